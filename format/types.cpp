/*
 * Reports a failed CVB_DCHECK condition on standard error, then aborts the process.
 */
#include "format/types.h"

#include <cstdio>
#include <cstdlib>

namespace cvb {

void dcheck_failed(const char* expr, const char* file, int line) {
  std::fprintf(stderr, "cvb: check failed: %s (%s:%d)\n", expr, file, line);
  std::abort();
}

}  // namespace cvb
