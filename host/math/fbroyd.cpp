// Broyden's update of a Jacobian from the last step (Broyden 1965): the
// least change of J that makes J DX reproduce the change of F. The change
// is told to HMT_NEWTDX, which keeps the inverse of J up to date with it.
#include <cmath>
#include <vector>

#include "cvb/host.h"
#include "host/math/newton_linalg.h"
#include "host/math/newton_model.h"
#include "host/math/sweeps.h"

namespace {

struct FbroydSaved {
  std::vector<double> r;  // re-derived each call: the residual of the secant condition
  std::vector<double> c;  // re-derived each call: DX / DX'DX
};
FbroydSaved saved;

}  // namespace

extern "C" void HMT_FBROYD(const int64_t* N, const double* DX, const double* F, double* FB, double* J) {
  using namespace cvbhost;
  const std::int64_t n = *N;
  if (n < 1) return;
  const auto un = static_cast<std::size_t>(n);
  double ss = 0.0;
  for (std::size_t j = 0; j < un; ++j) ss += DX[j] * DX[j];
  const bool ok = linalg::all_finite({DX, un}) && linalg::all_finite({F, un}) && linalg::all_finite({FB, un});
  if (ok && ss > 0.0 && std::isfinite(ss)) {
    // r = (F - FB) - J DX, J swept by columns (each row's sum still in
    // the order of j).
    saved.r.assign(un, 0.0);
    saved.c.resize(un);
    double* r = saved.r.data();
    double* c = saved.c.data();
    sweeps::gemv_and_dots(J, un, DX, r, nullptr, nullptr);
    for (std::size_t i = 0; i < un; ++i) r[i] = (F[i] - FB[i]) - r[i];
    for (std::size_t j = 0; j < un; ++j) c[j] = DX[j] / ss;
    sweeps::rank1_and_gemv(J, un, r, c, nullptr, nullptr);
    newtdx_told_update(J, n, r, DX, ss);
  } else {
    if (!ok) linalg::note("HMT_FBROYD", "VALUES NOT FINITE; JACOBIAN NOT UPDATED");
    newtdx_told_update(J, n, nullptr, nullptr, 0.0);
  }
  for (std::size_t i = 0; i < un; ++i) FB[i] = F[i];
}
