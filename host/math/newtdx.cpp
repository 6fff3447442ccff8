// Newton step of J DX = -F with variables held at their bounds: a variable
// sitting on a bound that its step would cross is held there and the step
// of the others is solved again (least squares over the free columns).
//
// Between Broyden iterations J changes by rank one (HMT_FBROYD tells us
// how), so the inverse of the J last solved with is kept and given the
// same change (Sherman and Morrison): a step then costs O(N^2). The
// inverse is kept where the host keeps its vectors, in RSCR (N^2 slots),
// with the order in the first slot of RSCR from N^2 + 1 and the residual
// of its fresh step in the first slot of RSCR from N^2 + N + 1: a host that
// alternates blocks or restores their vectors keeps each block's inverse
// with them. The kept inverse is used only while it is the one of the
// matrix handed, which every such step proves: the residual F + J DX, from
// J itself, must be at rounding level, else J is factorized again. So is
// it after fresh differences (no update told since the last solve), when
// the update would make J (nearly) singular, or when a variable must be
// held.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cvb/host.h"
#include "cvb/refhost.h"
#include "host/core/reset.h"
#include "host/math/blas_threads.h"
#include "host/math/newton_linalg.h"
#include "host/math/newton_model.h"
#include "host/math/sweeps.h"

extern "C" {
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetrs_(const char* trans,
             const int* n,
             const int* nrhs,
             const double* a,
             const int* lda,
             const int* ipiv,
             double* b,
             const int* ldb,
             int* info,
             std::size_t trans_len);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork, int* info);
void dgecon_(const char* norm,
             const int* n,
             const double* a,
             const int* lda,
             const double* anorm,
             double* rcond,
             double* work,
             int* iwork,
             int* info,
             std::size_t norm_len);
}

namespace {

using cvbhost::linalg::kRcondSingular;

// How close to a bound a scaled variable must be to count as sitting on it.
constexpr double kOnBound = 1.0E-10;
// The residual of a step from the kept inverse, relative to the size of
// the terms it sums, may be this many times that of the step of the fresh
// factorization (or kResidualFloor, a few units of rounding) before J is
// factorized again: the kept inverse then solves as well as a fresh one.
constexpr double kDrift = 32.0;
constexpr double kResidualFloor = 1.0E-15;
// An update whose Sherman-Morrison denominator is this small against the
// terms it is made of makes J nearly singular: factorize instead.
constexpr double kDenominatorFloor = 1.0E-8;

// What HMT_FBROYD told since the last solve: J += r c'. It lives from the
// update to the next step of the same call of the kernel, never longer, so
// it is no block's state.
struct NewtdxSaved {
  const double* J = nullptr;  // re-derived each call: the matrix the change was made to
  std::int64_t n = 0;         // re-derived each call: its order; 0 when nothing was told
  bool changed = false;       // re-derived each call: false when J was left as it was
  std::vector<double> r, c;   // re-derived each call: the change
  // Work vectors, sized once per order (nothing of N^2 is taken per call).
  std::vector<double> u, w, res, rows;
  std::vector<int> ipiv, iwork;
  std::vector<double> lwork;
  std::int64_t factorizations = 0;  // counted for the tests and benches
};

NewtdxSaved saved;

[[maybe_unused]] const bool g_registered = cvbhost::register_reset([] { saved = NewtdxSaved{}; });
[[maybe_unused]] const bool g_nested = cvbhost::register_nested(saved);

// The kept inverse in the host's scratch vector: H in RSCR1, its order in
// RSCR2(1), the relative residual of its fresh step in RSCR3(1).
struct Kept {
  double* H;
  double* order;
  double* residual0;
  bool holds(std::int64_t n) const {
    return *order == static_cast<double>(n) && *residual0 >= 0.0 && std::isfinite(*residual0);
  }
  void forget() const { *order = 0.0; }
};

// Normwise backward error of DX as a solution of J DX = -F (infinity
// norms): |F + J DX| / (|J| |DX| + |F|), in one sweep of J by columns.
double relative_residual(std::size_t n, const double* F, const double* J, const double* DX) {
  double* __restrict res = saved.res.data();
  double* __restrict rows = saved.rows.data();
  double fmax = 0.0, dmax = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    res[i] = F[i];
    rows[i] = 0.0;
    fmax = std::max(fmax, std::fabs(F[i]));
    dmax = std::max(dmax, std::fabs(DX[i]));
  }
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {  // four columns at a time, as the sweeps do
    const double* __restrict a0 = J + j * n;
    const double* __restrict a1 = a0 + n;
    const double* __restrict a2 = a1 + n;
    const double* __restrict a3 = a2 + n;
    const double d0 = DX[j], d1 = DX[j + 1], d2 = DX[j + 2], d3 = DX[j + 3];
    for (std::size_t i = 0; i < n; ++i) {
      res[i] = (((res[i] + a0[i] * d0) + a1[i] * d1) + a2[i] * d2) + a3[i] * d3;
      rows[i] += (std::fabs(a0[i]) + std::fabs(a1[i])) + (std::fabs(a2[i]) + std::fabs(a3[i]));
    }
  }
  for (; j < n; ++j) {
    const double* __restrict a = J + j * n;
    const double d = DX[j];
    for (std::size_t i = 0; i < n; ++i) {
      res[i] += a[i] * d;
      rows[i] += std::fabs(a[i]);
    }
  }
  double rmax = 0.0, jnorm = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    rmax = std::max(rmax, std::fabs(res[i]));
    jnorm = std::max(jnorm, rows[i]);
  }
  const double size = jnorm * dmax + fmax;
  return size > 0.0 ? rmax / size : (rmax == 0.0 ? 0.0 : HUGE_VAL);
}

// DX = -H F with H given the told change first, and the check that DX
// solves the system handed. False (DX undefined) when it does not, or the
// update is unsafe, or the matrix is near singular.
bool kept_step(const Kept& kept, std::size_t n, const double* F, const double* J, double* DX) {
  double* H = kept.H;
  std::fill(DX, DX + n, 0.0);
  double* u = saved.u.data();
  double* w = saved.w.data();
  if (saved.changed) {
    // u = H r, w = c' H; J + r c' has the inverse H - u w' / (1 + w r).
    const double* r = saved.r.data();
    std::fill(u, u + n, 0.0);
    cvbhost::sweeps::gemv_and_dots(H, n, r, u, saved.c.data(), w);
    double wr = 0.0, wmax = 0.0, rmax = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
      wr += w[j] * r[j];
      wmax = std::max(wmax, std::fabs(w[j]));
      rmax = std::max(rmax, std::fabs(r[j]));
    }
    const double den = 1.0 + wr;
    if (!(std::fabs(den) > kDenominatorFloor * (1.0 + wmax * rmax))) return false;
    for (std::size_t j = 0; j < n; ++j) w[j] = -w[j] / den;
    // H changes here: from now on it is the inverse of J + r c' or nothing.
    kept.forget();
    cvbhost::sweeps::rank1_and_gemv(H, n, u, w, F, DX);
  } else {
    for (std::size_t i = 0; i < n; ++i) u[i] = -F[i];
    cvbhost::sweeps::gemv_and_dots(H, n, u, DX, nullptr, nullptr);
  }
  // A J near singular shows here too: the kept inverse then solves far
  // worse than a fresh factorization, which decides (and takes the
  // rank-revealing solve below its condition limit).
  const double residual = relative_residual(n, F, J, DX);
  if (!(residual <= std::max(kDrift * *kept.residual0, kResidualFloor))) return false;
  *kept.order = static_cast<double>(n);
  return true;
}

// Factorizes J into the kept storage and solves J DX = -F with it, as the
// plain solve does (same operations, same result); then keeps the inverse.
// False when J is not finite or not well conditioned (nothing kept).
bool fresh_step(const Kept& kept, std::size_t n, const double* F, const double* J, double* DX) {
  kept.forget();
  ++saved.factorizations;
  const cvbhost::blas::ThreadScope threads;
  const int in = static_cast<int>(n);
  double* H = kept.H;
  double anorm = 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    double col = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double v = J[j * n + i];
      if (!std::isfinite(v)) return false;
      H[j * n + i] = v;
      col += std::fabs(v);
    }
    anorm = std::max(anorm, col);
  }
  saved.ipiv.resize(n);
  saved.iwork.resize(n);
  int info = 0;
  dgetrf_(&in, &in, H, &in, saved.ipiv.data(), &info);
  if (info != 0 || anorm == 0.0) return false;
  double rcond = 0.0;
  saved.lwork.resize(std::max<std::size_t>(4 * n, 64 * n));
  dgecon_("1", &in, H, &in, &anorm, &rcond, saved.lwork.data(), saved.iwork.data(), &info, 1);
  if (!(info == 0 && std::isfinite(rcond) && rcond >= kRcondSingular)) return false;
  for (std::size_t i = 0; i < n; ++i) DX[i] = -F[i];
  const int one = 1;
  dgetrs_("N", &in, &one, H, &in, saved.ipiv.data(), DX, &in, &info, 1);
  if (info != 0 || !cvbhost::linalg::all_finite({DX, n})) return false;
  const int lwork = static_cast<int>(saved.lwork.size());
  dgetri_(&in, H, &in, saved.ipiv.data(), saved.lwork.data(), &lwork, &info);
  if (info != 0 || !cvbhost::linalg::all_finite({H, n * n})) return true;  // the step stands; nothing kept
  *kept.residual0 = relative_residual(n, F, J, DX);
  *kept.order = static_cast<double>(n);
  return true;
}

}  // namespace

namespace cvbhost {

void newtdx_told_update(const double* J, std::int64_t n, const double* r, const double* dx, double ss) {
  const auto un = static_cast<std::size_t>(n);
  saved.J = J;
  saved.n = n;
  saved.changed = r != nullptr;
  if (saved.changed) {
    saved.r.assign(r, r + un);
    saved.c.resize(un);
    // As HMT_FBROYD forms it, so that r c' is its change to the bit.
    for (std::size_t j = 0; j < un; ++j) saved.c[j] = dx[j] / ss;
  }
}

std::int64_t newtdx_factorizations() { return saved.factorizations; }

}  // namespace cvbhost

extern "C" void HMT_NEWTDX(const int64_t* N,
                           const double* X,
                           const double* F,
                           double* DX,
                           double* XL,
                           double* XU,
                           double* /*W1*/,
                           double* /*W2*/,
                           const double* J,
                           double* RSCR1,
                           double* RSCR2,
                           int64_t* /*ISCR*/,
                           int64_t* NFREE,
                           double* RSCR3,
                           const int64_t* /*NBND*/,
                           int64_t* IFLAG) {
  using namespace cvbhost;
  const std::int64_t n = *N;
  *IFLAG = 0;
  // What was told is for this step only.
  const double* told_J = saved.J;
  const std::int64_t told_n = saved.n;
  saved.n = 0;
  saved.J = nullptr;
  if (n < 1) {
    *NFREE = 0;
    return;
  }
  const Kept kept_inverse{RSCR1, RSCR2, RSCR3};
  const auto un = static_cast<std::size_t>(n);
  for (std::size_t j = 0; j < un; ++j) DX[j] = 0.0;
  *NFREE = n;
  for (auto* v : {&saved.u, &saved.w, &saved.res, &saved.rows}) v->resize(un);

  const bool f_ok = linalg::all_finite({F, un}) && linalg::all_finite({X, un});
  std::vector<bool> held;
  if (!f_ok) {
    *IFLAG = 1;
    kept_inverse.forget();
    linalg::note("HMT_NEWTDX", "FUNCTION VALUES NOT FINITE; ZERO STEP TAKEN");
  } else {
    // The full step: from the kept inverse when it still belongs to J,
    // else from a fresh factorization (kept for the next call).
    const bool kept = told_n == n && told_J == J && kept_inverse.holds(n) && kept_step(kept_inverse, un, F, J, DX);
    const bool solved = kept || fresh_step(kept_inverse, un, F, J, DX);
    bool any_held = false;
    if (solved) {
      for (std::size_t j = 0; j < un && !any_held; ++j) {
        any_held = (X[j] <= XL[j] + kOnBound && DX[j] < 0.0) || (X[j] >= XU[j] - kOnBound && DX[j] > 0.0);
      }
    }
    if (!solved || any_held) {
      // Held variables, or J singular (or not finite): least squares over
      // the free columns, passes until no further variable is held.
      bool replaced = false;
      const std::vector<double> a = linalg::copy_matrix(J, n, n, n, &replaced);
      held.assign(un, false);
      if (replaced) linalg::note("HMT_NEWTDX", "JACOBIAN ENTRIES NOT FINITE TAKEN AS ZERO");
      std::vector<double> rhs(un);
      for (std::size_t i = 0; i < un; ++i) rhs[i] = -F[i];
      for (std::size_t pass = 0; pass <= un; ++pass) {
        std::vector<std::size_t> cols;
        for (std::size_t j = 0; j < un; ++j)
          if (!held[j]) cols.push_back(j);
        if (cols.empty()) {
          for (std::size_t j = 0; j < un; ++j) DX[j] = 0.0;
          break;
        }
        bool singular = false;
        if (pass > 0 || !solved) {
          for (std::size_t j = 0; j < un; ++j) DX[j] = 0.0;
          std::vector<double> sub(un * cols.size());
          for (std::size_t c = 0; c < cols.size(); ++c)
            for (std::size_t i = 0; i < un; ++i) sub[c * un + i] = a[cols[c] * un + i];
          std::vector<double> z(cols.size());
          const auto nc = static_cast<std::int64_t>(cols.size());
          const std::int64_t rank = linalg::solve(std::move(sub), n, nc, rhs, z);
          singular = rank < nc;
          for (std::size_t c = 0; c < cols.size(); ++c) DX[cols[c]] = z[c];
        }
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
  }
  std::int64_t nfree = 0;
  for (std::size_t j = 0; j < un; ++j) {
    const double lower = XL[j] - X[j];
    const double upper = XU[j] - X[j];
    XL[j] = lower;
    XU[j] = upper;
    if (!held.empty() && held[j]) {
      // A held variable goes exactly onto the bound it sits on, so that its
      // step equals the room left to that bound.
      DX[j] = std::fabs(lower) <= std::fabs(upper) ? lower : upper;
    } else {
      ++nfree;
    }
  }
  *NFREE = nfree;
}

extern "C" int64_t cvbhost_newtdx_factorizations(void) { return cvbhost::newtdx_factorizations(); }
