// The status codes a block's writers are given (slot 5 of the writer's
// results vector): the equation methods' and the optimizers' outcomes as
// the status writers box them and the summary writers record them.
#ifndef CVB_REPORT_COMMON_BLOCK_STATUS_H
#define CVB_REPORT_COMMON_BLOCK_STATUS_H

#include "format/types.h"

namespace cvb {

enum class BlockStatus : Int {
  kConverged = 1,
  kSearching = 2,  // the search goes on: the compact spec line shows OLD X
  kMaxIterations = 3,
  kOutsideBounds = 4,
  kSmallStep = 5,
  kNewtonIterations = 6,
  kInfeasible = 7,
  kZeroTolerance = 8,
  kNotChanging = 11,
  kFunctionNotChanging = 12,
  kNotMonotonic = 13,
  kBoundsInverted = 23,
  kLineSearch = 24,
  kMinimumStep = 25,
  kWarnings = 98,       // converged with warnings
  kWarningsOther = 99,  // a warning the summary records as one
};

// The status of an optimization block as its writers are given it (slot 5
// of the results vector) and box it.
enum class OptStatus : Int {
  kConverged = 1,
  kMaxIterations = 3,
  kInfeasible = 7,
  kZeroTolerance = 8,
  kLineSearch = 12,
  kUphill = 14,
  kNoFeasiblePoint = 15,
  kInconsistent = 16,
  kWorkspace = 17,
  kMeq = 18,
  kQpNotConverged = 19,
  kQpInfeasible = 20,
  kQpInput = 21,
  kOptIterations = 22,
  kBoundsInverted = 23,
  kMassBalance = 98,
  kStillViolated = 99,
};

inline bool is(Int status, BlockStatus s) { return status == static_cast<Int>(s); }

}  // namespace cvb

#endif  // CVB_REPORT_COMMON_BLOCK_STATUS_H
