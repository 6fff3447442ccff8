// The single design-spec kernels: the plain secant method, the bracketing
// secant and its bracket search. CVB_INHALF (inhalf.h) takes the same
// argument list.
#ifndef CVB_EQUATIONS_SECANI_H
#define CVB_EQUATIONS_SECANI_H

#include "cvb/cvb.h"
#include "frame/slots.h"

namespace cvb {

// The 26 positions of the common kernel list, bound to 1-based views. One
// variable: X, XOLD, F, FOLD, TOL, XMIN and XMAX hold one value each.
struct SpecArgs {
  Slots<Real> X;
  Slots<Real> XOLD;
  Int N = 1;
  Slots<const Real> F;
  Slots<Real> FOLD;
  Int NSPEC = 0;
  Slots<const Real> TOL;
  Int* IGO = nullptr;
  Int* ISTAT = nullptr;
  const Int* INFO = nullptr;
  Int IC = 1;
  Slots<Real> RWORK;
  Slots<Int> IWORK;
  const Int* NIWORK = nullptr;  // position 16: IWORK slots cleared at the start of a pass
  Slots<Real> RSCR;
  Slots<Int> ISCR;
  Slots<const Real> RPARAM;
  Slots<const Int> IPARAM;
  Slots<Real> XMIN;
  Slots<Real> XMAX;
};

// Selects the variant by IPARAM(4): 2 the bracketing secant, else plain.
void CVB_SECANI(const SpecArgs& a);
void CVB_SECANT(const SpecArgs& a);
void CVB_MODSEC(const SpecArgs& a);

// Status values of the single-spec kernels.
enum class SpecStatus : Int {
  kNormal = CVB_SPEC_NORMAL,
  kNewPoint = CVB_SPEC_NEW_POINT,
  kMaxIterations = CVB_SPEC_MAX_ITERATIONS,
  kOutsideBounds = CVB_SPEC_OUTSIDE_BOUNDS,
  kInfeasible = CVB_SPEC_INFEASIBLE,
  kNotChanging = CVB_SPEC_NOT_CHANGING,
  kFlatOrBounds = CVB_SPEC_FLAT_OR_BOUNDS,
  kNoSignChange = CVB_SPEC_NO_SIGN_CHANGE,
};
const char* to_string(SpecStatus s);
inline Int status(SpecStatus s) { return static_cast<Int>(s); }

namespace for_testing::secant {
void reset_saved_for_testing();
}
namespace for_testing::modsec {
void reset_saved_for_testing();
}

}  // namespace cvb

#endif  // CVB_EQUATIONS_SECANI_H
