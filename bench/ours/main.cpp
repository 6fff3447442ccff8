/*
 * Runs the benchmark groups in a fixed order within one process, and supplies the placeholder row
 * that stands in for a kernel left out of the build.
 */
#include <cstdio>
#include <cstring>

#include "bench/ours/drivers.h"

namespace cvbbench {

void record_not_built(const char* group, const char* problem, const char* method) {
  std::printf("{\"group\": \"%s\", \"problem\": \"%s\", \"method\": \"%s\", \"not_built\": true}\n", group, problem,
              method);
  // Flushed per row, so a crash in a later kernel loses no finished rows.
  std::fflush(stdout);
}

}  // namespace cvbbench

// Optional argument: one group (roots, systems, bounds, constrained, nlp).
int main(int argc, char** argv) {
  const char* only = argc > 1 ? argv[1] : nullptr;
  // The match is exact: an unknown name runs no group and still exits with 0.
  auto want = [&](const char* g) { return only == nullptr || std::strcmp(only, g) == 0; };
  if (want("roots")) cvbbench::run_roots();
  if (want("systems")) cvbbench::run_systems();
  if (want("bounds")) cvbbench::run_bounds();
  if (want("constrained")) cvbbench::run_constrained();
  if (want("nlp")) cvbbench::run_nlp();
  return 0;
}
