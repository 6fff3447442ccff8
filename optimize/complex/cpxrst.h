// Constraint restoration of a point of the Complex method.
#ifndef CVB_OPTIMIZE_COMPLEX_CPXRST_H
#define CVB_OPTIMIZE_COMPLEX_CPXRST_H

#include "frame/slots.h"

namespace cvb {

// Values of the state word that restoration hands back to its caller.
enum class CpxrstState : Int {
  kDone = 10,       // the point is feasible, or restoration gave up (failure flag)
  kEvaluate = 100,  // the point in X is to be evaluated
};

void CVB_CPXRST(Int& moves,
                Int limit,
                Int& failed,
                Real FOBJ,
                Int N,
                Slots<Real> X,
                Int M,
                Slots<const Real> F,
                Slots<const Real> GLOW,
                Slots<const Real> GHIGH,
                Slots<const Real> C,
                Real GAMMA,
                Int& state);

}  // namespace cvb

#endif  // CVB_OPTIMIZE_COMPLEX_CPXRST_H
