// The bracket search of the bracketing secant: steps away from a point and
// then tries both bounds until the error changes sign.
#ifndef CVB_EQUATIONS_BRACKT_H
#define CVB_EQUATIONS_BRACKT_H

#include "frame/slots.h"

namespace cvb {

// Search states (shared with interval halving).
enum class SearchStep : Int {
  kBracketed = 0,
  kStepUp = 1,      // first step went up from the start point
  kAtUpper = 2,     // jumped to the upper bound
  kStepDown = 3,    // first step went down
  kAtLower = 4,     // jumped to the lower bound
  kBothBounds = 5,  // both bounds tried
};

// One call: IC counts the calls of this search (1 starts it); x and F the
// point just evaluated and its error; lo, hi the bounds and h the first step
// as a fraction of the range (at least RMISS: straight to a bound), all
// scaled. Sets `next` unless the bracket was found (STATE(2) = 1 then, and
// A, FA, B, FB hold it); sets ISTAT = 13 once both bounds failed.
void CVB_BRACKT(Int IC, const Int* INFO, Real x, Real F, Real lo, Real hi, Real h, Real& next,
                Real& A, Real& FA, Real& B, Real& FB, Slots<Int> STATE, Int& ISTAT);

}  // namespace cvb

#endif  // CVB_EQUATIONS_BRACKT_H
