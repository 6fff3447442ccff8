// The BOBYQA optimization kernel: penalty layer, scaling onto -1..+1 and
// reverse communication around the BOBYQA optimizer.
#ifndef CVB_OPTIMIZE_BOBYQA_OPTBQA_H
#define CVB_OPTIMIZE_BOBYQA_OPTBQA_H

#include "cvb/cvb.h"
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
  kFinished = CVB_OPTBQA_FINISHED,
  kEvaluate = CVB_OPTBQA_EVALUATE,
  kViolated = CVB_OPTBQA_VIOLATED,  // X evaluated last
  kRejected = CVB_OPTBQA_REFUSED
};

void CVB_OPTBQA(const OptbqaArgs& a);

namespace for_testing::optbqa {
void reset_saved_for_testing();
}  // namespace for_testing::optbqa

}  // namespace cvb

#endif  // CVB_OPTIMIZE_BOBYQA_OPTBQA_H
