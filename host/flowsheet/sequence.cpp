/*
 * Holds the open convergence loops in one shared vector, replaced as a whole by the setter,
 * emptied by a reset and copied out in reverse order by the library call.
 */
#include "host/flowsheet/sequence.h"

#include <utility>

#include "host/core/reset.h"

namespace cvbhost {

namespace {

std::vector<Loop>& stack() {
  static std::vector<Loop> s;
  return s;
}

void reset_sequence() { stack().clear(); }

[[maybe_unused]] const bool g_registered = register_reset(reset_sequence);

}  // namespace

void set_loop_stack(std::vector<Loop> loops) { stack() = std::move(loops); }

const std::vector<Loop>& loop_stack() { return stack(); }

}  // namespace cvbhost

// DEPTH is the full number of loops even when MAXWORDS cuts the list; NWORDS counts the words
// written.
extern "C" void HVA_GTLSTK(int64_t* DEPTH, int64_t* LIST, const int64_t* MAXWORDS, int64_t* NWORDS) {
  const auto& s = cvbhost::loop_stack();
  *DEPTH = static_cast<int64_t>(s.size());
  int64_t written = 0;
  // Innermost first, so that a short list keeps the loops nearest the block.
  for (auto it = s.rbegin(); it != s.rend() && written + HVA_LOOP_WORDS <= *MAXWORDS; ++it) {
    LIST[written] = it->block;
    LIST[written + 1] = static_cast<int64_t>(it->kind);
    written += HVA_LOOP_WORDS;
  }
  *NWORDS = written;
}
