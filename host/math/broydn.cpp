// Quasi-Newton step from an inverse Jacobian, with Broyden's update of the
// inverse (Broyden 1965, the first method in Sherman-Morrison form).
#include <cmath>
#include <vector>

#include "cvb/host.h"
#include "host/math/newton_linalg.h"

namespace {

// s' H y below this fraction of |s| |H y| leaves the inverse as it is:
// the update would divide by (almost) nothing.
constexpr double kUpdateFloor = 1.0E-12;

}  // namespace

extern "C" void HMT_BROYDN(const int64_t* N, const double* X, const double* F, double* DX, double* XOLD,
                           double* FOLD, double* H, const int64_t* IWORK) {
  using namespace cvbhost;
  const std::int64_t n = *N;
  if (n < 1) return;
  const auto un = static_cast<std::size_t>(n);
  auto h = [&](std::size_t i, std::size_t j) -> double& { return H[j * un + i]; };

  if (IWORK[0] == 1) {
    std::vector<double> s(un), y(un), hy(un, 0.0), sh(un, 0.0);
    double ss = 0.0;
    for (std::size_t i = 0; i < un; ++i) {
      s[i] = X[i] - XOLD[i];
      y[i] = F[i] - FOLD[i];
      ss += s[i] * s[i];
    }
    for (std::size_t j = 0; j < un; ++j)
      for (std::size_t i = 0; i < un; ++i) {
        hy[i] += h(i, j) * y[j];
        sh[j] += s[i] * h(i, j);
      }
    double shy = 0.0;
    double hyhy = 0.0;
    for (std::size_t i = 0; i < un; ++i) {
      shy += s[i] * hy[i];
      hyhy += hy[i] * hy[i];
    }
    const bool finite = linalg::all_finite(s) && linalg::all_finite(y) && linalg::all_finite(hy) &&
                        linalg::all_finite(sh) && std::isfinite(shy);
    if (!finite) {
      linalg::note("HMT_BROYDN", "VALUES NOT FINITE; MATRIX NOT UPDATED");
    } else if (ss > 0.0 && std::fabs(shy) > kUpdateFloor * std::sqrt(ss * hyhy)) {
      for (std::size_t j = 0; j < un; ++j) {
        const double c = sh[j] / shy;
        for (std::size_t i = 0; i < un; ++i) h(i, j) += (s[i] - hy[i]) * c;
      }
    } else if (ss > 0.0) {
      linalg::note("HMT_BROYDN", "UPDATE DENOMINATOR NEGLIGIBLE; MATRIX NOT UPDATED");
    }
  }

  bool finite = linalg::all_finite({F, un});
  if (finite) {
    for (std::size_t i = 0; i < un; ++i) {
      double d = 0.0;
      for (std::size_t j = 0; j < un; ++j) d -= h(i, j) * F[j];
      DX[i] = d;
    }
    finite = linalg::all_finite({DX, un});
  }
  if (!finite) {
    for (std::size_t i = 0; i < un; ++i) DX[i] = 0.0;
    linalg::note("HMT_BROYDN", "STEP NOT FINITE; ZERO STEP TAKEN");
  }
  for (std::size_t i = 0; i < un; ++i) {
    XOLD[i] = X[i];
    FOLD[i] = F[i];
  }
}
