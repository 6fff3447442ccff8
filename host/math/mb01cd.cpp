// Inversion in place of a square block of a larger column-major matrix.
// The inverse is formed in the host's RSCR (N^2 slots), the block itself
// left as it is until then for the pseudo-inverse of a singular one.
#include <cmath>

#include "cvb/host.h"
#include "host/math/newton_linalg.h"

extern "C" void HMT_MB01CD(double* A, const int64_t* N, const int64_t* LD, int64_t* /*ISCR*/, double* RSCR) {
  using namespace cvbhost;
  const std::int64_t n = *N;
  const std::int64_t ld = *LD;
  if (n < 1 || ld < n) return;
  bool replaced = false;
  for (std::int64_t j = 0; j < n; ++j) {
    for (std::int64_t i = 0; i < n; ++i) {
      double& v = A[j * ld + i];
      if (!std::isfinite(v)) {
        v = 0.0;
        replaced = true;
      }
    }
  }
  if (replaced) linalg::note("HMT_MB01CD", "MATRIX ENTRIES NOT FINITE TAKEN AS ZERO");
  if (!linalg::invert(A, ld, n, RSCR)) linalg::note("HMT_MB01CD", "MATRIX SINGULAR; PSEUDO-INVERSE TAKEN");
  for (std::int64_t j = 0; j < n; ++j)
    for (std::int64_t i = 0; i < n; ++i) A[j * ld + i] = RSCR[j * n + i];
}
