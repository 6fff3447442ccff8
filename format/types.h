// Value types of the calling convention and the debug-only check macro. They
// live in the lowest layer, the formatter, so that every layer above shares
// them without an include running back down.
#ifndef CVB_FORMAT_TYPES_H
#define CVB_FORMAT_TYPES_H

#include <cstdint>

namespace cvb {

using Int = std::int64_t;
using Real = double;

[[noreturn]] void dcheck_failed(const char* expr, const char* file, int line);

}  // namespace cvb

// Guards programming invariants (view bounds, partition sizes) in debug and
// sanitizer builds. Conditions that have a status are behaviour, not checks.
#ifdef CVB_DEBUG_CHECKS
#define CVB_DCHECK(cond) ((cond) ? static_cast<void>(0) : ::cvb::dcheck_failed(#cond, __FILE__, __LINE__))
#else
#define CVB_DCHECK(cond) static_cast<void>(0)
#endif

#endif  // CVB_FORMAT_TYPES_H
