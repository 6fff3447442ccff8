// The block's diagnostic level as every equation kernel reads it, and the
// trace levels the kernels use.
#ifndef CVB_EQUATIONS_DIAGNOSTICS_H
#define CVB_EQUATIONS_DIAGNOSTICS_H

#include "frame/output.h"
#include "frame/values.h"

namespace cvb {

// Trace levels of the equation kernels (slot 1 of INFO at least this).
enum TraceLevel : Int {
  kTraceEvents = 4,      // a base point, a flat response, a repeated evaluation
  kTraceSteps = 6,       // every step: its point, its progress
  kTraceMatrices = 8,    // the matrices and vectors of a step
  kTraceEverything = 9,  // every difference column, the point on leaving
};

// A level left at IMISS (none given) counts as 4 in every kernel: the level
// the message gate gives it, so that a kernel's traces and its messages
// agree whatever the host's default print level.
inline constexpr Int kLevelNotGiven = 4;

inline Int kernel_level(const Int* INFO) {
  const Int level = diagnostic_level(INFO);
  return level == imiss() ? kLevelNotGiven : level;
}

inline bool kernel_tracing(const Int* INFO, Int threshold) {
  return INFO != nullptr && kernel_level(INFO) >= threshold;
}

inline void kernel_trace(const Int* INFO, Int threshold, const Format& f, const List& values = {}) {
  if (kernel_tracing(INFO, threshold)) trace_write(f, values);
}

}  // namespace cvb

#endif  // CVB_EQUATIONS_DIAGNOSTICS_H
