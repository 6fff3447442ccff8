// Direct substitution: the next point is the calculated value, X + F. Keeps
// no state between calls.
#include "frame/direct.h"

#include "frame/values.h"

namespace cvb {

void CVB_DIRECT(const DirectArgs& a) {
  const Int N = a.N;
  if (N < 1) return;
  const Real RMISS = rmiss();
  for (Int i = 1; i <= N; ++i) {
    a.XOLD(i) = a.X(i);
    a.FOLD(i) = a.F(i);
    // An assumed value that was never given takes the calculated value
    // alone. Exact equality on purpose: a NaN is not RMISS and takes the sum.
    if (a.X(i) == RMISS) {
      a.X(i) = a.F(i);
    } else {
      a.X(i) = a.X(i) + a.F(i);
    }
  }
}

}  // namespace cvb
