// Bounded Wegstein step (Wegstein 1958): per variable, the secant slope of
// the calculated value against the assumed one gives the acceleration
// factor q, held within [QMIN, QMAX].
#include <algorithm>
#include <cmath>

#include "cvb/host.h"
#include "host/math/newton_linalg.h"

namespace {

constexpr double kQminDefault = -5.0;
constexpr double kQmaxDefault = 0.0;

}  // namespace

// With FIRST at -1 there is no earlier point, so q stays 0 and the step is plain substitution, X +
// F. XOLD and FOLD are written on every call with a positive NT, and the next call takes its
// secant from them.
extern "C" void HMT_BNDWG2(const int64_t* /*IC*/,
                           const int64_t* FIRST,
                           int64_t* NT,
                           double* X,
                           double* XOLD,
                           const double* F,
                           double* FOLD,
                           double* QAVG,
                           const int64_t* /*MODE*/,
                           const double* QMIN,
                           const double* QMAX,
                           const double* XMIN,
                           const double* XMAX) {
  using namespace cvbhost;
  const std::int64_t nt = *NT;
  *QAVG = 0.0;
  if (nt < 1) {
    *NT = 0;
    return;
  }
  const double rmiss = HDM_RGLOB[0];
  double qmin = *QMIN;
  double qmax = *QMAX;
  // The negated tests also catch NaN. One unusable limit replaces both, so the pair stays ordered
  // for the clamp below.
  if (!(qmin < rmiss) || !(qmax < rmiss) || !(qmin <= qmax)) {
    qmin = kQminDefault;
    qmax = kQmaxDefault;
  }
  bool bad = false;
  double qsum = 0.0;
  for (std::int64_t i = 0; i < nt; ++i) {
    const double x = X[i];
    const double f = F[i];
    double q = 0.0;
    if (*FIRST != -1) {
      const double dx = x - XOLD[i];
      // Calculated values g = X + F at the two points.
      const double dg = (x + f) - (XOLD[i] + FOLD[i]);
      if (dx != 0.0 && std::isfinite(dx) && std::isfinite(dg)) {
        const double s = dg / dx;
        // A slope of 1 would divide by zero, so q stays 0. Example: x going 1 to 2 while g goes 3
        // to 3.5 gives s = 0.5, q = -1 and next = -2 + 7 = 5, where that secant meets g = x.
        if (s != 1.0) q = s / (s - 1.0);
      }
      // The fallback 0 is clamped too, so a positive QMIN still applies.
      q = std::clamp(std::isfinite(q) ? q : 0.0, qmin, qmax);
    }
    XOLD[i] = x;
    FOLD[i] = f;
    double next = q * x + (1.0 - q) * (x + f);
    if (!std::isfinite(next)) {
      next = x;
      bad = true;
    }
    // std::clamp needs ordered limits, hence the min and max in case XMIN exceeds XMAX.
    X[i] = std::clamp(next, std::min(XMIN[i], XMAX[i]), std::max(XMIN[i], XMAX[i]));
    qsum += q;
  }
  if (bad) linalg::note("HMT_BNDWG2", "VALUES NOT FINITE; VARIABLES KEPT");
  *QAVG = qsum / static_cast<double>(nt);
}
