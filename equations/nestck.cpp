// The loop-nesting check of the specs-only Broyden method: when its design
// specs stop on a short step inside a loop of tear streams, converging the
// tears inside the specs instead (reversing the nesting) may help.
#include "cvb/host.h"
#include "equations/brynew.h"

namespace cvb {

namespace {

// Loops read from the sequence, nearest first; more are not examined.
constexpr Int kMaxLoops = 64;

}  // namespace

void CVB_NESTCK(Int& DEPTH, Int& NLOOPS, Int& REVERSE) {
  Int list[kMaxLoops * HVA_LOOP_WORDS] = {};
  const Int maxwords = kMaxLoops * HVA_LOOP_WORDS;
  Int nwords = 0;
  DEPTH = 0;
  HVA_GTLSTK(&DEPTH, list, &maxwords, &nwords);
  NLOOPS = 0;
  REVERSE = 0;
  const Int nloops = nwords / HVA_LOOP_WORDS;
  if (nloops < 1) return;
  // Entry 1 is the current block's own loop; the ones after it enclose it.
  const Int own = list[1];
  if (own != HVA_LOOP_SPECS && own != HVA_LOOP_TEARS_AND_SPECS) return;
  for (Int k = 1; k < nloops; ++k) {
    ++NLOOPS;
    const Int kind = list[k * HVA_LOOP_WORDS + 1];
    if (kind == HVA_LOOP_TEARS || kind == HVA_LOOP_TEARS_AND_SPECS) {
      REVERSE = 1;
      return;
    }
  }
}

}  // namespace cvb
