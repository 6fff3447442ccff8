// The BOBYQA optimization kernel: penalty layer, scaling onto -1..+1 and
// reverse communication around the BOBYQA optimizer.
#ifndef CVB_OPTIMIZE_BOBYQA_OPTBQA_H
#define CVB_OPTIMIZE_BOBYQA_OPTBQA_H

#include "frame/slots.h"

namespace cvb {

struct OptbqaArgs {
  Slots<Real> X;
  Slots<Real> XOLD;
  Int N;
  Slots<const Real> F;
  Slots<Real> FOLD;
  Int NDEC;
  Slots<const Real> TOL;
  Int& IGO;
  Int& ISTAT;
  const Int* INFO;
  Int IC;
  Slots<Real> RWORK;
  Slots<Int> IWORK;
  Slots<Real> RPARAM;
  Slots<const Int> IPARAM;
  Slots<Real> XMIN;
  Slots<Real> XMAX;
  Real FOBJ;
  Int NEQ;
  Int M;
};

// ISTAT values handed back to the host.
enum class OptbqaStatus : Int {
  kFinished = 1,   // X is the final point, evaluated last
  kEvaluate = 2,   // evaluate at X and call again
  kViolated = 99,  // the penalty cycles are spent with a constraint still violated; X evaluated last
  kRejected = 100  // the optimizer cannot start; a message says why
};

void CVB_OPTBQA(const OptbqaArgs& a);

namespace for_testing::optbqa {
void reset_saved_for_testing();
}  // namespace for_testing::optbqa

}  // namespace cvb

#endif  // CVB_OPTIMIZE_BOBYQA_OPTBQA_H
