// A host loop for the optimization kernels: evaluate a closed-form
// "flowsheet" (objective and constraints) at the kernel's point, call the
// kernel with IC = 1, 2, ..., and record every call.
#ifndef CVB_TESTS_SUPPORT_OPT_LOOP_H
#define CVB_TESTS_SUPPORT_OPT_LOOP_H

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace cvbtest {

struct OptFlowsheet {
  std::function<double(std::span<const double> x)> objective;
  // Fills the constraint values (equalities first); may be empty when m = 0.
  std::function<void(std::span<const double> x, std::span<double> f)> constraints;
  std::int64_t m = 0;
};

// What one call of the kernel handed back.
struct OptCall {
  std::int64_t IC = 0;
  std::vector<double> X;  // the next point (or the final one)
  std::int64_t IGO = 0;
  std::int64_t ISTAT = 0;
};

struct OptRun {
  std::vector<OptCall> calls;
  std::vector<std::vector<double>> evaluated;  // every point the flowsheet ran at
  double FOBJ = 0.0;                           // at the last evaluation
  std::vector<double> F;                       // constraints at the last evaluation
  bool stopped = false;                        // the kernel said stop within the call limit
};

// The kernel step: given IC and the values at X, update X (in place) and
// return the call's IGO and ISTAT.
using OptKernel = std::function<void(std::int64_t IC,
                                     std::vector<double>& X,
                                     double FOBJ,
                                     const std::vector<double>& F,
                                     std::int64_t& IGO,
                                     std::int64_t& ISTAT)>;

// `more` says from IGO and ISTAT whether the host evaluates again.
using OptContinue = std::function<bool(std::int64_t IGO, std::int64_t ISTAT)>;

OptRun run_optimizer(std::vector<double>& X,
                     const OptFlowsheet& fs,
                     const OptKernel& kernel,
                     const OptContinue& more,
                     std::int64_t max_calls,
                     std::int64_t istat_first = 2);

}  // namespace cvbtest

#endif  // CVB_TESTS_SUPPORT_OPT_LOOP_H
