// Newton step of J DX = -F with variables held at their bounds: a variable
// sitting on a bound that its step would cross is held there and the step
// of the others is solved again (least squares over the free columns).
#include <cmath>
#include <vector>

#include "cvb/host.h"
#include "host/math/newton_linalg.h"

namespace {

// How close to a bound a scaled variable must be to count as sitting on it.
constexpr double kOnBound = 1.0E-10;

}  // namespace

extern "C" void HMT_NEWTDX(const int64_t* N, const double* X, const double* F, double* DX, double* XL,
                           double* XU, double* /*W1*/, double* /*W2*/, const double* J,
                           double* /*RSCR1*/, double* /*RSCR2*/, int64_t* /*ISCR*/, int64_t* NFREE,
                           double* /*RSCR3*/, const int64_t* /*NBND*/, int64_t* IFLAG) {
  using namespace cvbhost;
  const std::int64_t n = *N;
  *IFLAG = 0;
  if (n < 1) {
    *NFREE = 0;
    return;
  }
  const auto un = static_cast<std::size_t>(n);
  for (std::size_t j = 0; j < un; ++j) DX[j] = 0.0;
  *NFREE = n;

  const bool f_ok = linalg::all_finite({F, un}) && linalg::all_finite({X, un});
  bool replaced = false;
  const std::vector<double> a = linalg::copy_matrix(J, n, n, n, &replaced);
  std::vector<bool> held(un, false);
  if (!f_ok) {
    *IFLAG = 1;
    linalg::note("HMT_NEWTDX", "FUNCTION VALUES NOT FINITE; ZERO STEP TAKEN");
  } else {
    if (replaced) linalg::note("HMT_NEWTDX", "JACOBIAN ENTRIES NOT FINITE TAKEN AS ZERO");
    std::vector<double> rhs(un);
    for (std::size_t i = 0; i < un; ++i) rhs[i] = -F[i];
    for (std::size_t pass = 0; pass <= un; ++pass) {
      std::vector<std::size_t> cols;
      for (std::size_t j = 0; j < un; ++j)
        if (!held[j]) cols.push_back(j);
      for (std::size_t j = 0; j < un; ++j) DX[j] = 0.0;
      if (cols.empty()) break;
      std::vector<double> sub(un * cols.size());
      for (std::size_t c = 0; c < cols.size(); ++c)
        for (std::size_t i = 0; i < un; ++i) sub[c * un + i] = a[cols[c] * un + i];
      std::vector<double> z(cols.size());
      const auto nc = static_cast<std::int64_t>(cols.size());
      const std::int64_t rank = linalg::solve(std::move(sub), n, nc, rhs, z);
      const bool singular = rank < nc;
      for (std::size_t c = 0; c < cols.size(); ++c) DX[cols[c]] = z[c];
      bool more = false;
      for (std::size_t j : cols) {
        const bool at_lower = X[j] <= XL[j] + kOnBound && DX[j] < 0.0;
        const bool at_upper = X[j] >= XU[j] - kOnBound && DX[j] > 0.0;
        if (at_lower || at_upper) {
          held[j] = true;
          more = true;
        }
      }
      if (!more) {
        if (singular) {
          *IFLAG = 1;
          linalg::note("HMT_NEWTDX", "JACOBIAN SINGULAR; MINIMUM-NORM LEAST-SQUARES STEP TAKEN");
        }
        break;
      }
    }
  }
  std::int64_t nfree = 0;
  for (std::size_t j = 0; j < un; ++j) {
    const double lower = XL[j] - X[j];
    const double upper = XU[j] - X[j];
    XL[j] = lower;
    XU[j] = upper;
    if (held[j]) {
      // A held variable goes exactly onto the bound it sits on, so that its
      // step equals the room left to that bound.
      DX[j] = std::fabs(lower) <= std::fabs(upper) ? lower : upper;
    } else {
      ++nfree;
    }
  }
  *NFREE = nfree;
}
