// Broyden's update of a Jacobian from the last step (Broyden 1965): the
// least change of J that makes J DX reproduce the change of F.
#include <cmath>
#include <vector>

#include "cvb/host.h"
#include "host/math/newton_linalg.h"

extern "C" void HMT_FBROYD(const int64_t* N, const double* DX, const double* F, double* FB, double* J) {
  using namespace cvbhost;
  const std::int64_t n = *N;
  if (n < 1) return;
  const auto un = static_cast<std::size_t>(n);
  double ss = 0.0;
  for (std::size_t j = 0; j < un; ++j) ss += DX[j] * DX[j];
  const bool ok = linalg::all_finite({DX, un}) && linalg::all_finite({F, un}) && linalg::all_finite({FB, un});
  if (ok && ss > 0.0 && std::isfinite(ss)) {
    std::vector<double> r(un);
    for (std::size_t i = 0; i < un; ++i) {
      double jd = 0.0;
      for (std::size_t j = 0; j < un; ++j) jd += J[j * un + i] * DX[j];
      r[i] = (F[i] - FB[i]) - jd;
    }
    for (std::size_t j = 0; j < un; ++j) {
      const double c = DX[j] / ss;
      for (std::size_t i = 0; i < un; ++i) J[j * un + i] += r[i] * c;
    }
  } else if (!ok) {
    linalg::note("HMT_FBROYD", "VALUES NOT FINITE; JACOBIAN NOT UPDATED");
  }
  for (std::size_t i = 0; i < un; ++i) FB[i] = F[i];
}
