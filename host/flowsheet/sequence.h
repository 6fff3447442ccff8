// The loop sequence of the flowsheet: which convergence loops are open
// where the current block is being converged, innermost last. The host's
// sequencing (or a test) sets it; HVA_GTLSTK hands it to the library.
#ifndef CVBHOST_FLOWSHEET_SEQUENCE_H
#define CVBHOST_FLOWSHEET_SEQUENCE_H

#include <cstdint>
#include <vector>

#include "cvb/host.h"

namespace cvbhost {

enum class LoopKind : std::int64_t {
  kTears = HVA_LOOP_TEARS,                   // tear streams only
  kSpecs = HVA_LOOP_SPECS,                   // design specs only
  kTearsAndSpecs = HVA_LOOP_TEARS_AND_SPECS  // both
};

struct Loop {
  std::int64_t block = 0;  // the convergence block's number
  LoopKind kind = LoopKind::kTears;
};

// The open loops, outermost first; the last is the current block's loop.
// Empty after cvbhost_reset().
void set_loop_stack(std::vector<Loop> loops);
const std::vector<Loop>& loop_stack();

}  // namespace cvbhost

#endif  // CVBHOST_FLOWSHEET_SEQUENCE_H
