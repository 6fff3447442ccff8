// Broyden's method for a block of tear-stream variables alone: a few plain
// substitution steps, then quasi-Newton steps of the tear equations from an
// inverse Jacobian that starts as minus the identity (so that its first
// step is a substitution step) and is updated by Broyden's formula.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cvb/host.h"
#include "host/math/newton_linalg.h"

namespace {

// How close to a bound a scaled variable must be to count as sitting on it.
constexpr double kOnBound = 1.0E-10;
constexpr int64_t kNormal = 2;
constexpr int64_t kStopped = 11;

// The scaled vectors of a quasi-Newton step: re-derived each call, sized
// once per order, so that a call allocates nothing.
struct BrystmSaved {
  std::vector<double> xs, fs, xo, fo, dx, lo, hi;
};
BrystmSaved saved;

// RWORK: the inverse Jacobian (N x N), the scales (N), the last step (N).
struct Layout {
  double* h;
  double* scale;
  double* step;
  explicit Layout(double* rwork, std::size_t n) : h(rwork), scale(rwork + n * n), step(rwork + n * n + n) {}
};

}  // namespace

extern "C" void HMT_BRYSTM(double* X,
                           double* XOLD,
                           const int64_t* N,
                           double* F,
                           double* FOLD,
                           const int64_t* /*NSPEC*/,
                           const double* /*TOL*/,
                           int64_t* IGO,
                           int64_t* ISTAT,
                           const int64_t* INFO,
                           int64_t* /*P11*/,
                           const int64_t* IC,
                           double* RWORK,
                           int64_t* /*P14*/,
                           int64_t* IWORK,
                           int64_t* /*P16*/,
                           double* /*RSCR*/,
                           int64_t* /*P18*/,
                           int64_t* /*ISCR*/,
                           int64_t* /*P20*/,
                           const double* /*RPARAM*/,
                           int64_t* /*P22*/,
                           const int64_t* IPARAM,
                           int64_t* /*P24*/,
                           double* XMIN,
                           double* XMAX,
                           double* /*P27*/,
                           double* /*P28*/,
                           const double* /*P29*/,
                           const int64_t* /*P30*/,
                           int64_t* /*P31*/,
                           int64_t* /*P32*/,
                           int64_t* /*P33*/,
                           int64_t* /*P34*/) {
  using namespace cvbhost;
  const std::int64_t n = *N;
  if (n < 1) {
    *IGO = 0;
    *ISTAT = kStopped;
    return;
  }
  const auto un = static_cast<std::size_t>(n);
  const double rmiss = HDM_RGLOB[0];
  const std::int64_t imiss = HDM_IGLOB[7];
  const Layout w(RWORK, un);
  *IGO = 1;
  *ISTAT = kNormal;

  const bool fresh = *IC == 1 && INFO[5] < 2;
  if (fresh) {
    for (std::size_t i = 0; i < un; ++i) {
      const double a = std::fabs(X[i]);
      w.scale[i] = std::isfinite(a) && a < rmiss ? std::max(a, 1.0) : 1.0;
      w.step[i] = 0.0;
      for (std::size_t j = 0; j < un; ++j) w.h[j * un + i] = i == j ? -1.0 : 0.0;
    }
  }

  if (!linalg::all_finite({F, un})) {
    for (std::size_t i = 0; i < un; ++i) {
      XOLD[i] = X[i];
      FOLD[i] = F[i];
    }
    *IGO = 0;
    *ISTAT = kStopped;
    linalg::note("HMT_BRYSTM", "FUNCTION VALUES NOT FINITE; ITERATION STOPPED");
    return;
  }

  std::int64_t wait = IPARAM[1];
  if (wait == imiss || wait < 0) wait = 1;

  if (*IC <= wait) {
    for (std::size_t i = 0; i < un; ++i) {
      XOLD[i] = X[i];
      FOLD[i] = F[i];
      const double next = X[i] == rmiss ? F[i] : X[i] + F[i];
      X[i] = std::clamp(next, std::min(XMIN[i], XMAX[i]), std::max(XMIN[i], XMAX[i]));
      w.step[i] = (X[i] - XOLD[i]) / w.scale[i];
    }
    IWORK[0] = 0;
    return;
  }

  // Quasi-Newton step in scaled variables; the pair (XOLD, FOLD) -> (X, F)
  // of the last step updates the inverse first (not on a pass's first call).
  for (auto* v : {&saved.xs, &saved.fs, &saved.xo, &saved.fo, &saved.dx, &saved.lo, &saved.hi}) v->resize(un);
  std::vector<double>&xs = saved.xs, &fs = saved.fs, &xo = saved.xo, &fo = saved.fo, &dx = saved.dx, &lo = saved.lo,
  &hi = saved.hi;
  for (std::size_t i = 0; i < un; ++i) {
    const double c = w.scale[i];
    xs[i] = X[i] / c;
    fs[i] = F[i] / c;
    xo[i] = XOLD[i] / c;
    fo[i] = FOLD[i] / c;
    lo[i] = std::min(XMIN[i], XMAX[i]) / c;
    hi[i] = std::max(XMIN[i], XMAX[i]) / c;
  }
  IWORK[0] = *IC > 1 ? 1 : 0;
  HMT_BROYDN(N, xs.data(), fs.data(), dx.data(), xo.data(), fo.data(), w.h, IWORK);

  double t = 1.0;
  for (std::size_t i = 0; i < un; ++i) {
    const double xn = xs[i] + dx[i];
    if (xn < lo[i]) {
      if (xs[i] - lo[i] <= kOnBound) {
        dx[i] = 0.0;
      } else {
        t = std::min(t, (lo[i] - xs[i]) / dx[i]);
      }
    } else if (xn > hi[i]) {
      if (hi[i] - xs[i] <= kOnBound) {
        dx[i] = 0.0;
      } else {
        t = std::min(t, (hi[i] - xs[i]) / dx[i]);
      }
    }
  }
  for (std::size_t i = 0; i < un; ++i) {
    const double c = w.scale[i];
    XOLD[i] = X[i];
    FOLD[i] = F[i];
    w.step[i] = t * dx[i];
    X[i] = std::clamp((xs[i] + w.step[i]) * c, lo[i] * c, hi[i] * c);
  }
}
