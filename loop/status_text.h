// The kernels' ISTAT values in one table: per kernel family, what each
// value means in one line and whether the loop ends on it. The drivers,
// the runner and the bindings (cvb::status_text, and the C loop's
// cvb_status_text) all read this table; nothing else spells a status out.
#ifndef CVB_LOOP_STATUS_TEXT_H
#define CVB_LOOP_STATUS_TEXT_H

#include <cstdint>
#include <span>

#include "cvb/converge.hpp"

namespace cvb {

// Kernels that share their ISTAT values.
enum class KernelFamily {
  kMultivar,    // CVB_MLTVAR
  kSingleSpec,  // CVB_SECANI (plain and bracketing) and CVB_INHALF
  kBroyden,     // CVB_BRYNEW and CVB_BRYSPC
  kNewtonLoop,  // the loop's own Newton steps
  kNone,        // direct substitution and Wegstein: no ISTAT of their own
};

KernelFamily family_of(Method m);

// The values by name, per family (the kernels' own numbers and names).
namespace istat {
namespace multivar {
inline constexpr std::int64_t kConverged = 0;
inline constexpr std::int64_t kEvaluate = 2;  // evaluate X and call again
inline constexpr std::int64_t kNoImprovement = 11;
inline constexpr std::int64_t kIterationLimit = 14;
inline constexpr std::int64_t kOutsideBounds = 16;  // a start value outside its bounds
inline constexpr std::int64_t kZeroDiagonal = 17;
}  // namespace multivar
namespace spec {
inline constexpr std::int64_t kNormal = 0;
inline constexpr std::int64_t kNewPoint = 2;  // the bracketing secant's new point
inline constexpr std::int64_t kMaxIterations = 3;
inline constexpr std::int64_t kInfeasible = 7;
inline constexpr std::int64_t kNotChanging = 11;
inline constexpr std::int64_t kFlatOrBounds = 12;
inline constexpr std::int64_t kNoSignChange = 13;
}  // namespace spec
namespace broyden {
inline constexpr std::int64_t kNewPoint = 2;
inline constexpr std::int64_t kOutsideBounds = 4;
inline constexpr std::int64_t kNotChanging = 11;
inline constexpr std::int64_t kMinimumStep = 25;
}  // namespace broyden
namespace newton {
inline constexpr std::int64_t kNotFinite = 11;  // set by the loop itself
}  // namespace newton
}  // namespace istat

struct StatusRow {
  KernelFamily family;
  std::int64_t ISTAT;
  const char* text;   // one line, lower case, no full stop
  bool ends = false;  // the loop stops on it even where the kernel leaves IGO 1
};

// Every row, family by family.
std::span<const StatusRow> status_table();
// The row of (family, ISTAT); null when the family gives ISTAT no meaning.
const StatusRow* status_row(KernelFamily family, std::int64_t ISTAT);

}  // namespace cvb

#endif  // CVB_LOOP_STATUS_TEXT_H
