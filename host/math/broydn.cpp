// Quasi-Newton step from an inverse Jacobian, with Broyden's update of the
// inverse (Broyden 1965, the first method in Sherman-Morrison form).
#include <cmath>
#include <vector>

#include "cvb/host.h"
#include "host/math/newton_linalg.h"
#include "host/math/sweeps.h"

namespace {

// s' H y below this fraction of |s| |H y| leaves the inverse as it is:
// the update would divide by (almost) nothing.
constexpr double kUpdateFloor = 1.0E-12;

struct BroydnSaved {
  std::vector<double> s, y, hy, sh;  // re-derived each call; sized once per order
};
BroydnSaved saved;

}  // namespace

// The matrix is swept twice when it is updated (H y and s' H together;
// then the update and the step -H F together), once when it is not.
extern "C" void HMT_BROYDN(const int64_t* N,
                           const double* X,
                           const double* F,
                           double* DX,
                           double* XOLD,
                           double* FOLD,
                           double* H,
                           const int64_t* IWORK) {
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
    sweeps::gemv_and_dots(H, un, y, hy, s, sh);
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
    for (std::size_t j = 0; j < un; ++j) sh[j] /= shy;
    sweeps::rank1_and_gemv(H, un, s, sh, F, DX);
  } else if (finite) {
    for (std::size_t i = 0; i < un; ++i) y[i] = -F[i];
    sweeps::gemv_and_dots(H, un, y, DX, nullptr, nullptr);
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
