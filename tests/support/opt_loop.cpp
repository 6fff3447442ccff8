/*
 * Alternates flowsheet evaluations with kernel calls until the caller's predicate says stop or the
 * call limit is reached, carrying IGO and ISTAT from call to call.
 */
#include "opt_loop.h"

namespace cvbtest {

OptRun run_optimizer(std::vector<double>& X,
                     const OptFlowsheet& fs,
                     const OptKernel& kernel,
                     const OptContinue& more,
                     std::int64_t max_calls,
                     std::int64_t istat_first) {
  OptRun run;
  run.F.assign(static_cast<std::size_t>(fs.m), 0.0);
  std::int64_t IGO = 1;
  std::int64_t ISTAT = istat_first;
  for (std::int64_t IC = 1; IC <= max_calls; ++IC) {
    // Copied before the kernel runs, because the kernel overwrites X in place.
    run.evaluated.push_back(X);
    run.FOBJ = fs.objective(X);
    if (fs.m > 0) fs.constraints(X, run.F);
    kernel(IC, X, run.FOBJ, run.F, IGO, ISTAT);
    run.calls.push_back({IC, X, IGO, ISTAT});
    if (!more(IGO, ISTAT)) {
      run.stopped = true;
      break;
    }
  }
  return run;
}

}  // namespace cvbtest
