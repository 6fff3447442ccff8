// The multivariable kernel: N functions in N variables through the host's
// solver with an inverse-Jacobian estimate.
#ifndef CVB_EQUATIONS_MLTVAR_H
#define CVB_EQUATIONS_MLTVAR_H

#include "cvb/cvb.h"
#include "frame/slots.h"

namespace cvb {

struct MltvarArgs {
  Slots<Real> X;
  Slots<Real> XOLD;
  Int N;
  Slots<const Real> F;
  Slots<Real> FOLD;
  Int* IGO;
  Int* ISTAT;
  const Int* INFO;
  Int IC;
  Slots<Real> RWORK;   // 6 + N
  Slots<Int> IWORK;    // the solver's state words
  Slots<Real> RSCR;    // N * N
  Slots<Real> RPARAM;  // 16 + N
  Slots<const Real> XMIN;
  Slots<const Real> XMAX;
};

// Outcomes in ISTAT (IGO is left as the host set it): 2 a new point to
// evaluate, 0 the solver finished, 11..17 the solver's errors -1..-7, 10 - c
// for any other code c.
enum class MltvarStatus : Int {
  kConverged = CVB_MLTVAR_CONVERGED,
  kNewPoint = CVB_MLTVAR_NEW_POINT,
  kNoImprovement = CVB_MLTVAR_NO_IMPROVEMENT,
  kMoreUnknowns = CVB_MLTVAR_MORE_UNKNOWNS,
  kNothingToVary = CVB_MLTVAR_NOTHING_TO_VARY,
  kIterationLimit = CVB_MLTVAR_ITERATION_LIMIT,
  kInvalidEntry = CVB_MLTVAR_INVALID_ENTRY,
  kOutsideBounds = CVB_MLTVAR_OUTSIDE_BOUNDS,
  kZeroDiagonal = CVB_MLTVAR_ZERO_DIAGONAL,
};
const char* to_string(MltvarStatus s);

void CVB_MLTVAR(const MltvarArgs& a);

namespace mltvar {
// ISTAT for a result code c other than 0 of the solver: 10 - c.
Int error_status(Int code);
}  // namespace mltvar
namespace for_testing::mltvar {
void reset_saved_for_testing();
}

}  // namespace cvb

#endif  // CVB_EQUATIONS_MLTVAR_H
