// The next point along a Newton step, within the caller's step limits and
// a damping factor that shrinks while the functions grow and recovers
// while they fall.
#include <algorithm>
#include <cmath>

#include "cvb/host.h"
#include "host/math/newton_linalg.h"

namespace {

// Work words (slot k of W).
constexpr int kLastRms = 0;
constexpr int kCalls = 1;
constexpr int kLastStep = 2;

double or_default(double v, double fallback, bool ok) { return ok ? v : fallback; }

}  // namespace

extern "C" void HMT_NEWTQX(const int64_t* N,
                           int64_t* IST,
                           int64_t* IST2,
                           const double* XB,
                           const double* FB,
                           double* DX,
                           const double* ALPHA,
                           const double* BETA,
                           double* X,
                           const double* /*F*/,
                           const double* C3,
                           const double* C4,
                           double* WMU,
                           double* TSTEP,
                           double* FRMS,
                           double* W,
                           const double* C5,
                           const int64_t* /*IFLAG*/,
                           const int64_t* /*NBND*/) {
  using namespace cvbhost;
  const std::int64_t n = *N;
  *IST = 0;
  if (n < 1) return;
  const auto un = static_cast<std::size_t>(n);
  const double cut = or_default(*C3, 0.5, *C3 > 0.0 && *C3 < 1.0);
  const double mu_min = or_default(*C4, 0.1, *C4 > 0.0 && *C4 <= 1.0);
  // Without a growth ratio there is no damping: Broyden's iterates may
  // well grow for a while on their way in.
  const bool damped = *C5 > 0.0 && *C5 < HDM_RGLOB[0];
  const double grow = *C5;

  double ss = 0.0;
  for (std::size_t j = 0; j < un; ++j) ss += FB[j] * FB[j];
  const double rms = std::sqrt(ss / static_cast<double>(n));
  double mu = *WMU > 0.0 && *WMU <= 1.0 ? *WMU : 1.0;
  const double last = W[kLastRms];
  if (!damped) {
    mu = 1.0;
  } else if (W[kCalls] > 0.0 && std::isfinite(rms) && std::isfinite(last)) {
    if (rms > grow * last) {
      mu = std::max(mu_min, mu * cut);
      *IST2 += 1;
    } else {
      mu = std::min(1.0, 2.0 * mu);
      *IST2 = 0;
    }
  }
  // A negative limit is kept: it comes from a point outside its bounds,
  // and the step then takes that variable back onto the bound.
  double t = std::min({*ALPHA, *BETA, mu});
  if (!std::isfinite(t) || !linalg::all_finite({DX, un}) || !linalg::all_finite({XB, un})) {
    linalg::note("HMT_NEWTQX", "STEP NOT FINITE; POINT KEPT");
    t = 0.0;
  }
  if (t < 1.0) *IST = 1;
  for (std::size_t j = 0; j < un; ++j) {
    DX[j] = t * DX[j];
    X[j] = XB[j] + DX[j];
  }
  *WMU = mu;
  *TSTEP = t;
  *FRMS = rms;
  W[kLastRms] = rms;
  W[kCalls] += 1.0;
  W[kLastStep] = t;
}
