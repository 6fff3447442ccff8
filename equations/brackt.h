// The bracket search of the bracketing secant: steps away from a point and
// then tries both bounds until the error changes sign.
#ifndef CVB_EQUATIONS_BRACKT_H
#define CVB_EQUATIONS_BRACKT_H

#include "equations/single_spec_layout.h"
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
void CVB_BRACKT(Int IC,
                const Int* INFO,
                Real x,
                Real F,
                Real lo,
                Real hi,
                Real h,
                Real& next,
                Real& A,
                Real& FA,
                Real& B,
                Real& FB,
                Slots<Int> STATE,
                Int& ISTAT);

// The steps of the search that interval halving runs as well. Points are
// scaled; h is the first step as a fraction of the range, `given` whether
// there is one.
struct BracketEnds {
  Real& A;
  Real& FA;
  Real& B;
  Real& FB;
};

// The bound a first step was cut back to, for the caller's message.
enum class StepClamp { kNone, kUpper, kLower };

// First call: (x, F) becomes the end of its half, `next` the first step
// away from it or, with no step, the far bound.
StepClamp bracket_first(const SearchState& st,
                        Real x,
                        Real F,
                        Real lo,
                        Real hi,
                        Real h,
                        bool given,
                        Real& next,
                        const BracketEnds& e);

// Later calls: (x, F) goes to the end the search state says it belongs to.
void bracket_record(const SearchState& st, Int IC, Real x, Real F, const BracketEnds& e);

// The sign has changed: the search is bracketed and (x, F) goes to the
// end whose error has its sign.
void bracket_found(const SearchState& st, Real x, Real F, const BracketEnds& e);

// No sign change yet: the next point and state. False once both bounds
// have been tried (`next` is left alone then).
bool bracket_step(const SearchState& st, Real x, Real lo, Real hi, Real h, bool given, Real& next);

}  // namespace cvb

#endif  // CVB_EQUATIONS_BRACKT_H
