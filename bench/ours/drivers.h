// Our kernels on the benchmark problems, each driven as a host drives it:
// evaluate the flowsheet where the kernel asks, call it with IC = 1, 2, ...
// until it stops. One JSON line per problem and method on standard output.
#ifndef CVB_BENCH_OURS_DRIVERS_H
#define CVB_BENCH_OURS_DRIVERS_H

#include <cstdint>

#include "cvb/host.h"
#include "cvb/refhost.h"

namespace cvbbench {

inline double rmiss() { return HDM_RGLOB[0]; }
inline std::int64_t imiss() { return HDM_IGLOB[7]; }

// A kernel whose export has not landed yet: one row per problem that says
// so, never a figure.
void record_not_built(const char* group, const char* problem, const char* method);

void run_roots();
void run_systems();
void run_bounds();
void run_constrained();
void run_nlp();

}  // namespace cvbbench

#endif  // CVB_BENCH_OURS_DRIVERS_H
