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

struct BroydnSaved {
  std::vector<double> s, y, hy, sh;  // re-derived each call; sized once per order
};
BroydnSaved saved;

// c' h with four partial sums: a single chain of additions would cost
// more than the sweep's memory traffic.
double dot4(const double* __restrict c, const double* __restrict h, std::size_t n) {
  double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    a0 += c[i] * h[i];
    a1 += c[i + 1] * h[i + 1];
    a2 += c[i + 2] * h[i + 2];
    a3 += c[i + 3] * h[i + 3];
  }
  for (; i < n; ++i) a0 += c[i] * h[i];
  return (a0 + a1) + (a2 + a3);
}

}  // namespace

// The matrix is swept twice when it is updated (H y and s' H together;
// then the update and the step -H F together), once when it is not.
extern "C" void HMT_BROYDN(const int64_t* N, const double* X, const double* F, double* DX, double* XOLD,
                           double* FOLD, double* H, const int64_t* IWORK) {
  using namespace cvbhost;
  const std::int64_t n = *N;
  if (n < 1) return;
  const auto un = static_cast<std::size_t>(n);
  for (auto* v : {&saved.s, &saved.y, &saved.hy, &saved.sh}) v->resize(un);
  double* __restrict s = saved.s.data();
  double* __restrict y = saved.y.data();
  double* __restrict hy = saved.hy.data();
  double* __restrict sh = saved.sh.data();
  bool finite = linalg::all_finite({F, un});
  bool update = false;
  double shy = 0.0;

  if (IWORK[0] == 1) {
    double ss = 0.0;
    for (std::size_t i = 0; i < un; ++i) {
      s[i] = X[i] - XOLD[i];
      y[i] = F[i] - FOLD[i];
      hy[i] = 0.0;
      ss += s[i] * s[i];
    }
    for (std::size_t j = 0; j < un; ++j) {
      const double* __restrict h = H + j * un;
      const double yj = y[j];
      for (std::size_t i = 0; i < un; ++i) hy[i] += h[i] * yj;
      sh[j] = dot4(s, h, un);
    }
    double hyhy = 0.0;
    for (std::size_t i = 0; i < un; ++i) {
      shy += s[i] * hy[i];
      hyhy += hy[i] * hy[i];
    }
    const bool values_finite = linalg::all_finite(saved.s) && linalg::all_finite(saved.y) &&
                               linalg::all_finite(saved.hy) && linalg::all_finite(saved.sh) && std::isfinite(shy);
    if (!values_finite) {
      linalg::note("HMT_BROYDN", "VALUES NOT FINITE; MATRIX NOT UPDATED");
    } else if (ss > 0.0 && std::fabs(shy) > kUpdateFloor * std::sqrt(ss * hyhy)) {
      update = true;
    } else if (ss > 0.0) {
      linalg::note("HMT_BROYDN", "UPDATE DENOMINATOR NEGLIGIBLE; MATRIX NOT UPDATED");
    }
  }

  for (std::size_t i = 0; i < un; ++i) DX[i] = 0.0;
  if (update) {
    // H += (s - H y) (s' H) / (s' H y), and DX = -H F from the new columns.
    for (std::size_t i = 0; i < un; ++i) s[i] -= hy[i];
    for (std::size_t j = 0; j < un; ++j) {
      double* __restrict h = H + j * un;
      const double c = sh[j] / shy;
      const double fj = F[j];
      for (std::size_t i = 0; i < un; ++i) {
        const double v = h[i] + s[i] * c;
        h[i] = v;
        DX[i] -= v * fj;
      }
    }
  } else if (finite) {
    for (std::size_t j = 0; j < un; ++j) {
      const double* __restrict h = H + j * un;
      const double fj = F[j];
      for (std::size_t i = 0; i < un; ++i) DX[i] -= h[i] * fj;
    }
  }
  if (finite) finite = linalg::all_finite({DX, un});
  if (!finite) {
    for (std::size_t i = 0; i < un; ++i) DX[i] = 0.0;
    linalg::note("HMT_BROYDN", "STEP NOT FINITE; ZERO STEP TAKEN");
  }
  for (std::size_t i = 0; i < un; ++i) {
    XOLD[i] = X[i];
    FOLD[i] = F[i];
  }
}
