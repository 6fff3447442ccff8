/*
 * Drives the Broyden kernels the way a host does and counts evaluations for two comparison solvers
 * on the same System. BroydenBlock owns the work vectors; run evaluates F, tests the tolerances
 * and, when they are not met, hands the point to call, which gets the next point back in x. The
 * two comparison solvers judge convergence by the same within_tolerances, so their counts compare
 * directly with the passes of run. They return 0 on failure, which cannot be mistaken for a
 * success because the start point already costs one evaluation.
 */
#include "broyden_loop.h"

#include <algorithm>
#include <cmath>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "equations/brynew_layout.h"
#include "frame/slots.h"

namespace cvbtest {

namespace {

double rmiss_value() { return HDM_RGLOB[0]; }

double norm2(std::span<const double> v) {
  double s = 0.0;
  for (double x : v) s += x * x;
  return std::sqrt(s);
}

// Gaussian elimination with partial pivoting; false when singular.
bool gauss_solve(std::vector<double> a, std::vector<double> b, std::size_t n, std::vector<double>& x) {
  // The matrix is stored by columns: a[c * n + r] is row r of column c, as the Jacobian below is
  // built. Both a and b are copies, so the caller's J survives the elimination.
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t p = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(a[c * n + r]) > std::fabs(a[c * n + p])) p = r;
    // The negated comparison makes a NaN pivot count as singular too.
    if (!(std::fabs(a[c * n + p]) > 1.0E-300)) return false;
    if (p != c) {
      for (std::size_t k = 0; k < n; ++k) std::swap(a[k * n + c], a[k * n + p]);
      std::swap(b[c], b[p]);
    }
    for (std::size_t r = c + 1; r < n; ++r) {
      const double m = a[c * n + r] / a[c * n + c];
      for (std::size_t k = c; k < n; ++k) a[k * n + r] -= m * a[k * n + c];
      b[r] -= m * b[c];
    }
  }
  x.assign(n, 0.0);
  // The test comes before the decrement, so the unsigned index stops after row 0 and n = 0 does
  // nothing.
  for (std::size_t c = n; c-- > 0;) {
    double s = b[c];
    for (std::size_t k = c + 1; k < n; ++k) s -= a[k * n + c] * x[k];
    x[c] = s / a[c * n + c];
  }
  return std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

bool within_tolerances(const System& s, std::span<const double> x, std::span<const double> f) {
  for (std::size_t i = 0; i < x.size(); ++i) {
    // A tolerance of -0.001 at x = 50 allows |F| up to 0.05; at x = 0 it allows only an exact
    // zero. A NaN in F fails the negated test below.
    const double t = s.tol[i] >= 0.0 ? s.tol[i] : std::fabs(s.tol[i] * x[i]);
    if (!(std::fabs(f[i]) <= t)) return false;
  }
  return true;
}

BroydenBlock::BroydenBlock(Kernel kernel, std::int64_t n, std::int64_t nspec) : kernel_(kernel), n_(n), nspec_(nspec) {
  // Sizes are for at least one variable, so the vectors have storage even when n is 0; n_ still
  // gives the kernel the count as passed in.
  const auto un = static_cast<std::size_t>(std::max<std::int64_t>(n, 1));
  rparam.assign(cvb::broyden_param::rparam_size(static_cast<std::int64_t>(un)) + 16, rmiss_value());
  // CVB_BRYSPC reads RPARAM(k) as the perturbation of variable k, so its
  // sixth slot stays "not given" like the others.
  if (kernel == Kernel::kBrynew) cvb::slots_of(rparam)(cvb::broyden_param::kMinStep) = 1.0E-10;
  iparam.assign(16, 0);
  info.assign(16, 0);
  p29.assign(un + 8, 0.0);
  rwork.assign(un * un + 10 * un + 16, 0.0);
  iwork.assign(16, 0);
  rscr.assign(un * un + 4 * un + 16, 0.0);
  iscr.assign(2 * un + 16, 0);
  xold.assign(un, 0.0);
  fold.assign(un, 0.0);
}

void BroydenBlock::call(std::vector<double>& x,
                        std::vector<double>& f,
                        std::int64_t ic,
                        std::vector<double>& xmin,
                        std::vector<double>& xmax,
                        const std::vector<double>& tol,
                        std::int64_t& igo,
                        std::int64_t& istat) {
  std::int64_t unused[8] = {};
  // Copies of F and X at the evaluated point, separate from the x that the kernel overwrites.
  std::vector<double> p27(f), p28(x);
  std::int64_t p31[2] = {}, p32[2] = {}, p33[2] = {}, p34[2] = {};
  if (kernel_ == Kernel::kBrynew) {
    // The results library compares the tear errors (27) with the tear
    // tolerances at the tear values (28).
    CVB_BRYNEW(x.data(), xold.data(), &n_, f.data(), fold.data(), &nspec_, tol.data(), &igo, &istat, info.data(),
               &unused[0], &ic, rwork.data(), &unused[1], iwork.data(), &unused[2], rscr.data(), &unused[3],
               iscr.data(), &unused[4], rparam.data(), &unused[5], iparam.data(), &unused[6], xmin.data(), xmax.data(),
               p27.data(), p28.data(), p29.data(), &p30, p31, p32, p33, p34);
  } else {
    CVB_BRYSPC(x.data(), xold.data(), &n_, f.data(), fold.data(), &nspec_, tol.data(), &igo, &istat, info.data(),
               &unused[0], &ic, rwork.data(), &unused[1], iwork.data(), &unused[2], rscr.data(), &unused[3],
               iscr.data(), &unused[4], rparam.data(), &unused[5], iparam.data(), &unused[6], xmin.data(), xmax.data());
  }
}

LoopResult BroydenBlock::run(const System& s, int max_passes, std::vector<double> x) {
  LoopResult r;
  if (x.empty()) x = s.x0;
  // The call takes its bounds by non-const reference and s is const, hence the copies, made once
  // for the whole run.
  std::vector<double> xmin = s.xmin, xmax = s.xmax;
  std::vector<double> f(x.size(), 0.0);
  for (int pass = 1; pass <= max_passes; ++pass) {
    s.eval(x, f);
    r.passes = pass;
    // Recorded before the call replaces x, so r.x and r.f stay a matching pair. The Call pushed
    // below holds the new point, not yet evaluated.
    r.x = x;
    r.f = f;
    if (within_tolerances(s, x, f)) {
      r.converged = true;
      return r;
    }
    std::int64_t igo = 1;
    std::int64_t istat = 0;
    // The pass number is IC, so each run starts again at 1 while xold, fold and the work vectors
    // keep what the previous run left.
    call(x, f, pass, xmin, xmax, s.tol, igo, istat);
    r.calls.push_back(Call{pass, x, igo, istat});
    r.igo = igo;
    r.istat = istat;
    if (igo == 0) return r;
  }
  return r;
}

int fd_hybrid_evaluations(const System& s, int max_evals) {
  const std::size_t n = s.x0.size();
  std::vector<double> x = s.x0, f(n), fn(n), xn(n), J(n * n), ft(n);
  auto clamp = [&](std::vector<double>& v) {
    for (std::size_t i = 0; i < n; ++i) v[i] = std::clamp(v[i], s.xmin[i], s.xmax[i]);
  };
  int evals = 0;
  s.eval(x, f);
  ++evals;
  if (within_tolerances(s, x, f)) return evals;
  double delta = 100.0 * std::max(1.0, norm2(x));
  while (evals < max_evals) {
    // Each Jacobian costs n evaluations and the limit is not tested in here, so the count can
    // exceed max_evals by up to n - 1.
    for (std::size_t j = 0; j < n; ++j) {
      const double h = 1.0E-7 * std::max(1.0, std::fabs(x[j]));
      std::vector<double> xp = x;
      xp[j] += h;
      s.eval(xp, ft);
      ++evals;
      for (std::size_t i = 0; i < n; ++i) J[j * n + i] = (ft[i] - f[i]) / h;
    }
    // g = J' f, the gradient of half the squared residual.
    std::vector<double> g(n, 0.0), jg(n, 0.0), gn;
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) g[j] += J[j * n + i] * f[i];
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) jg[i] += J[j * n + i] * g[j];
    std::vector<double> minus_f(n);
    for (std::size_t i = 0; i < n; ++i) minus_f[i] = -f[i];
    const bool have_gn = gauss_solve(J, minus_f, n, gn);
    const double gg = norm2(g) * norm2(g);
    const double jgjg = norm2(jg) * norm2(jg);
    std::vector<double> sd(n, 0.0);
    // The minimum of the linear model along -g; it stays zero when J g vanishes, which avoids the
    // division.
    if (jgjg > 0.0)
      for (std::size_t i = 0; i < n; ++i) sd[i] = -(gg / jgjg) * g[i];
    bool accepted = false;
    // A rejected trial only shrinks delta and tries again with the same J, so it costs one
    // evaluation, not n + 1.
    while (!accepted && evals < max_evals) {
      std::vector<double> p(n, 0.0);
      if (have_gn && norm2(gn) <= delta) {
        p = gn;
      } else if (!have_gn || norm2(sd) >= delta) {
        const double ng = norm2(g);
        if (ng > 0.0)
          for (std::size_t i = 0; i < n; ++i) p[i] = -delta * g[i] / ng;
      } else {
        // The point of the dogleg path from sd to gn at distance delta.
        std::vector<double> d(n);
        for (std::size_t i = 0; i < n; ++i) d[i] = gn[i] - sd[i];
        // Solves |sd + tau d| = delta. With sd = (1, 0), gn = (3, 0) and delta = 2: a = 4, b = 4,
        // c = -3, so tau = (-4 + 8) / 8 = 0.5 and p = (2, 0).
        double a = 0.0, b = 0.0, c = -delta * delta;
        for (std::size_t i = 0; i < n; ++i) {
          a += d[i] * d[i];
          b += 2.0 * sd[i] * d[i];
          c += sd[i] * sd[i];
        }
        const double tau = (-b + std::sqrt(std::max(0.0, b * b - 4.0 * a * c))) / (2.0 * a);
        for (std::size_t i = 0; i < n; ++i) p[i] = sd[i] + tau * d[i];
      }
      for (std::size_t i = 0; i < n; ++i) xn[i] = x[i] + p[i];
      clamp(xn);
      // The bounds may have shortened the step, so the prediction and the radius update must use
      // the step really taken.
      for (std::size_t i = 0; i < n; ++i) p[i] = xn[i] - x[i];
      const double pn = norm2(p);
      if (!(pn > 0.0)) return 0;
      s.eval(xn, fn);
      ++evals;
      std::vector<double> lin(f);
      for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < n; ++i) lin[i] += J[j * n + i] * p[j];
      const double f2 = norm2(f) * norm2(f);
      const double pred = f2 - norm2(lin) * norm2(lin);
      const double act = f2 - norm2(fn) * norm2(fn);
      // Actual over predicted reduction of the squared residual; a model that predicts no gain
      // counts as -1, which shrinks the radius and rejects the point.
      const double rho = pred > 0.0 ? act / pred : -1.0;
      if (rho < 0.25) {
        delta = 0.25 * pn;
      } else if (rho > 0.75 && pn >= 0.99 * delta) {
        delta = 2.0 * delta;
      }
      // Acceptance is looser than the radius rule: rho = 0.1 moves to the new point and still
      // reduces delta.
      if (rho > 1.0E-4 && std::all_of(fn.begin(), fn.end(), [](double v) { return std::isfinite(v); })) {
        x = xn;
        f = fn;
        accepted = true;
        if (within_tolerances(s, x, f)) return evals;
      } else if (delta < 1.0E-14 * std::max(1.0, norm2(x))) {
        return 0;
      }
    }
  }
  return 0;
}

int substitution_evaluations(const System& s, int max_evals) {
  std::vector<double> x = s.x0, f(x.size());
  for (int k = 1; k <= max_evals; ++k) {
    s.eval(x, f);
    if (within_tolerances(s, x, f)) return k;
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::clamp(x[i] + f[i], s.xmin[i], s.xmax[i]);
  }
  return 0;
}

}  // namespace cvbtest
