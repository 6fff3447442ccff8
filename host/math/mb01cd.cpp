// Inversion in place of a square block of a larger column-major matrix.
#include <vector>

#include "cvb/host.h"
#include "host/math/newton_linalg.h"

extern "C" void HMT_MB01CD(double* A, const int64_t* N, const int64_t* LD, int64_t* /*ISCR*/, double* /*RSCR*/) {
  using namespace cvbhost;
  const std::int64_t n = *N;
  const std::int64_t ld = *LD;
  if (n < 1 || ld < n) return;
  bool replaced = false;
  std::vector<double> a = linalg::copy_matrix(A, ld, n, n, &replaced);
  if (replaced) linalg::note("HMT_MB01CD", "MATRIX ENTRIES NOT FINITE TAKEN AS ZERO");
  if (!linalg::invert(a, n)) linalg::note("HMT_MB01CD", "MATRIX SINGULAR; PSEUDO-INVERSE TAKEN");
  for (std::int64_t j = 0; j < n; ++j)
    for (std::int64_t i = 0; i < n; ++i) A[j * ld + i] = a[static_cast<std::size_t>(j * n + i)];
}
