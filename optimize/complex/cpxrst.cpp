// Constraint restoration of the Complex method (Box 1965): a point that
// violates a constraint is moved toward the centroid, one evaluation per
// move, until it is feasible or the move limit is reached.
#include "optimize/complex/cpxrst.h"

namespace cvb {

namespace {

// States 1 to 4 mean "the point in X has come back evaluated".
bool evaluated(Int state) { return state >= 1 && state <= 4; }

}  // namespace

void CVB_CPXRST(Int& moves,
                Int limit,
                Int& failed,
                Real /*FOBJ*/,
                Int N,
                Slots<Real> X,
                Int M,
                Slots<const Real> F,
                Slots<const Real> GLOW,
                Slots<const Real> GHIGH,
                Slots<const Real> C,
                Real GAMMA,
                Int& state) {
  if (!evaluated(state)) {
    moves = 1;
    // State 0 is the first call of a pass: the point was evaluated before
    // the call, so it is tested at once instead of being sent out again.
    if (state != 0) {
      failed = 0;
      state = static_cast<Int>(CpxrstState::kEvaluate);
      return;
    }
  }
  bool feasible = true;
  for (Int i = 1; i <= M; ++i) {
    // A value of exactly 0 satisfies a lower limit of 0.
    if (!(GLOW(i) <= F(i) && F(i) <= GHIGH(i))) {
      feasible = false;
      break;
    }
  }
  if (M < 1 || feasible) {
    state = static_cast<Int>(CpxrstState::kDone);
    failed = 0;
    return;
  }
  for (Int j = 1; j <= N; ++j) X(j) = C(j) + (X(j) - C(j)) * GAMMA;
  // The point is moved even when the limit is reached: the host is handed
  // the moved point, as the method has always done.
  if (moves >= limit) {
    state = static_cast<Int>(CpxrstState::kDone);
    failed = 1;
    return;
  }
  failed = 0;
  moves = moves + 1;
  state = static_cast<Int>(CpxrstState::kEvaluate);
}

}  // namespace cvb
