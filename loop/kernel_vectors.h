// What the runner's reports read of a run beyond its outcome: the kernel's
// vectors as the run left them and the counts its report writer prints.
// Loop-internal: the public headers carry outcomes only.
#ifndef CVB_LOOP_KERNEL_VECTORS_H
#define CVB_LOOP_KERNEL_VECTORS_H

#include <cstdint>
#include <vector>

#include "cvb/converge.hpp"
#include "cvb/optimize.hpp"

namespace cvb::loop {

// The kernel's vectors at the end of a run (empty for the methods the loop
// does itself): what its report writer prints.
struct KernelVectors {
  std::vector<double> rparam, rwork;
  std::vector<std::int64_t> iparam, iwork;
  std::int64_t kiw = 0;
};

// What an optimization block's report writer takes of a run.
struct OptReportState {
  KernelVectors kernel;
  // The writers' status: 1 the optimum, the kernel's ISTAT where it is one
  // of theirs, 3 (the limit) when the loop stopped the method.
  std::int64_t status = 3;
  std::int64_t total = 0;     // the count the writer prints as the total
  std::int64_t lastloop = 0;  // and as that of the last loop
  std::int64_t kept = 0;      // SQP: the iterations the kept history holds
};

// cvb::converge and cvb::optimize, with what the reports read filled in.
Outcome converge(const Block& b, const Evaluate& evaluate, const Progress& progress, KernelVectors* kernel);
OptOutcome optimize(const OptBlock& b,
                    const OptEvaluate& evaluate,
                    const OptProgress& progress,
                    OptReportState* report);

}  // namespace cvb::loop

#endif  // CVB_LOOP_KERNEL_VECTORS_H
