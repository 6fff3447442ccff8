// One result line of a benchmark run, as JSON on standard output.
#ifndef CVB_BENCH_RECORD_H
#define CVB_BENCH_RECORD_H

#include <cmath>
#include <cstdio>

namespace cvbbench {

// Equation solving: passes to the first evaluation within tolerance (0 when
// never), the smallest max |f| seen.
inline void record(const char* group,
                   const char* problem,
                   const char* method,
                   int passes,
                   double error,
                   bool converged) {
  std::printf(
      "{\"group\": \"%s\", \"problem\": \"%s\", \"method\": \"%s\", \"passes\": %d, \"error\": %.6e, "
      "\"converged\": %s}\n",
      group, problem, method, passes, std::isfinite(error) ? error : 1e300, converged ? "true" : "false");
  std::fflush(stdout);
}

// Optimization: evaluations to termination, the final objective and the
// largest constraint violation.
inline void record_opt(const char* group,
                       const char* problem,
                       const char* method,
                       int passes,
                       double f,
                       double violation,
                       bool converged) {
  std::printf(
      "{\"group\": \"%s\", \"problem\": \"%s\", \"method\": \"%s\", \"passes\": %d, \"f\": %.10e, "
      "\"violation\": %.3e, \"converged\": %s}\n",
      group, problem, method, passes, std::isfinite(f) ? f : 1e300, violation, converged ? "true" : "false");
  std::fflush(stdout);
}

}  // namespace cvbbench

#endif  // CVB_BENCH_RECORD_H
