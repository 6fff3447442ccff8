// The Broyden kernels of blocks with several variables: CVB_BRYNEW (the
// dispatch of tear streams, tear streams with specs, specs alone), its
// tear-and-spec solver CVB_BRYDEN, and CVB_NESTCK, the loop-nesting check.
#ifndef CVB_EQUATIONS_BRYNEW_H
#define CVB_EQUATIONS_BRYNEW_H

#include "cvb/cvb.h"
#include "frame/slots.h"

namespace cvb {

// The 34 positions of CVB_BRYNEW's list bound to 1-based views. Positions
// that the kernels do not read keep their pointers, so that the list goes
// on to HMT_BRYSTM and CVB_BRYDEN unchanged.
struct BrynewArgs {
  Slots<Real> X;
  Slots<Real> XOLD;
  Int N = 0;
  Slots<Real> F;  // scaled in place during the call
  Slots<Real> FOLD;
  Int NSPEC = 0;
  Slots<const Real> TOL;
  Int* IGO = nullptr;
  Int* ISTAT = nullptr;
  Slots<const Int> INFO;
  Int* P11 = nullptr;
  Int IC = 1;
  Slots<Real> RWORK;
  Int* P14 = nullptr;
  Slots<Int> IWORK;
  Int* P16 = nullptr;
  Slots<Real> RSCR;
  Int* P18 = nullptr;
  Slots<Int> ISCR;
  Int* P20 = nullptr;
  Slots<const Real> RPARAM;
  Int* P22 = nullptr;
  Slots<const Int> IPARAM;
  Int* P24 = nullptr;
  Slots<Real> XMIN;  // scaled in place during the call
  Slots<Real> XMAX;
  Real* P27 = nullptr;  // 27 to 34: handed on to the acceleration function
  Real* P28 = nullptr;
  Slots<const Real> P29;     // tolerances of the tear variables
  const Int* P30 = nullptr;  // entries of the tolerance vector beyond NT
  Int* P31 = nullptr;
  Int* P32 = nullptr;
  Int* P33 = nullptr;
  Int* P34 = nullptr;
};

void CVB_BRYNEW(const BrynewArgs& a);
void CVB_BRYDEN(const BrynewArgs& a);

// Whether the design-spec loop of the current block could be helped by
// reversing the nesting of the loops around it (REVERSE bit 0), with the
// depth of the loop stack and the enclosing loops examined.
void CVB_NESTCK(Int& DEPTH, Int& NLOOPS, Int& REVERSE);

// Status values of the Broyden kernels.
enum class BroydenStatus : Int {
  kNewPoint = CVB_BROYDEN_NEW_POINT,
  kOutsideBounds = CVB_BROYDEN_OUTSIDE_BOUNDS,
  kNotChanging = CVB_BROYDEN_NOT_CHANGING,
  kBadBounds = CVB_BROYDEN_BAD_BOUNDS,
  kMinimumStep = CVB_BROYDEN_MINIMUM_STEP,
};
const char* to_string(BroydenStatus s);
inline Int status(BroydenStatus s) { return static_cast<Int>(s); }

namespace for_testing::brynew {
void reset_saved_for_testing();
}
namespace for_testing::bryden {
void reset_saved_for_testing();
}

}  // namespace cvb

#endif  // CVB_EQUATIONS_BRYNEW_H
