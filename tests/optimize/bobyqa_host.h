// A BOBYQA optimization block as a host keeps it: the arrays of the
// argument list, RPARAM sized for the workspace and the history, and the
// call of CVB_OPTBQA inside the generic optimizer loop.
#ifndef CVB_TESTS_OPTIMIZE_BOBYQA_HOST_H
#define CVB_TESTS_OPTIMIZE_BOBYQA_HOST_H

#include <cmath>
#include <cstdint>
#include <vector>

#include "cvb/cvb.h"
#include "host_fixture.h"
#include "opt_loop.h"
#include "optimize/bobyqa/optbqa_layout.h"

namespace cvbtest {

struct BobyqaBlock {
  std::int64_t n = 0, NPT = 0, MAXFUN = 0, neq = 0, m = 0;
  std::vector<double> X, XOLD, XMIN, XMAX, F, FOLD, TOL;
  std::vector<double> RWORK = std::vector<double>(4, 0.0);
  std::vector<double> RPARAM;
  std::vector<std::int64_t> INFO = std::vector<std::int64_t>(20, 0);
  std::vector<std::int64_t> IWORK = std::vector<std::int64_t>(4, 0);
  std::vector<std::int64_t> IPARAM = std::vector<std::int64_t>(5, 0);
  std::int64_t IGO = 0, ISTAT = 2;

  // n decision variables in [lo, hi], NPT interpolation conditions,
  // RHOBEG and RHOEND in scaled units, m constraints of which neq are
  // equalities. RPARAM has room for the workspace and the history.
  BobyqaBlock(std::int64_t n_,
              std::int64_t npt,
              std::int64_t maxfun,
              double rhobeg,
              double rhoend,
              double lo = -1.0,
              double hi = 1.0,
              std::int64_t m_ = 0,
              std::int64_t neq_ = 0)
      : n(n_), NPT(npt), MAXFUN(maxfun), neq(neq_), m(m_) {
    X.assign(n, 0.0);
    XOLD.assign(n, 0.0);
    XMIN.assign(n, lo);
    XMAX.assign(n, hi);
    F.assign(m > 0 ? m : 1, 0.0);
    FOLD.assign(m > 0 ? m : 1, 0.0);
    TOL.assign(m > 0 ? m : 1, 1.0e-4);
    // The host's own sizing: 6 parameters, the workspace, the history.
    const std::int64_t npt_used = npt == cvbtest::imiss() ? 2 * n + 1 : npt;
    const std::int64_t ws = (npt_used + 5) * (npt_used + n) + 3 * n * (n + 5) / 2;
    const std::int64_t size = 6 + (npt_used > 0 ? ws : 0) + (maxfun + 1) * (n + 3 + m) + 16;
    RPARAM.assign(static_cast<std::size_t>(size > 64 ? size : 64), 0.0);
    RPARAM[0] = rhobeg;
    RPARAM[1] = rhoend;
    RPARAM[2] = 1.0;               // initial prefactor
    RPARAM[3] = 10.0;              // first increase
    RPARAM[4] = 10.0;              // later increases
    RPARAM[5] = cvbtest::rmiss();  // sharp inequality penalty
    IPARAM[0] = maxfun;
    IPARAM[1] = npt;
    IPARAM[2] = 1;  // constraints divided by their tolerances
    IPARAM[3] = 2;  // squares
    INFO[0] = 4;    // every message
    INFO[17] = 0;   // no terminal trace
  }

  void call(std::int64_t IC, double FOBJ) {
    CVB_OPTBQA(X.data(), XOLD.data(), &n, F.data(), FOLD.data(), &n, TOL.data(), &IGO, &ISTAT, INFO.data(), nullptr,
               &IC, RWORK.data(), nullptr, IWORK.data(), nullptr, nullptr, nullptr, nullptr, nullptr, RPARAM.data(),
               nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, &neq, nullptr, nullptr, nullptr,
               nullptr, &m);
  }

  OptKernel kernel() {
    return [this](std::int64_t IC, std::vector<double>& x, double FOBJ, const std::vector<double>& f, std::int64_t& igo,
                  std::int64_t& istat) {
      X = x;
      for (std::size_t i = 0; i < f.size(); ++i) F[i] = f[i];
      ISTAT = istat;
      call(IC, FOBJ);
      x = X;
      igo = IGO;
      istat = ISTAT;
    };
  }

  // Runs a pass from X until the kernel stops asking (ISTAT not 2).
  OptRun run(const OptFlowsheet& fs, std::int64_t max_calls = 100000) {
    std::vector<double> x = X;
    ISTAT = 2;
    return run_optimizer(
        x, fs, kernel(), [](std::int64_t, std::int64_t istat) { return istat == 2; }, max_calls);
  }

  cvb::BobyqaWorkspace workspace() {
    const std::int64_t npt_used = NPT == cvbtest::imiss() ? 2 * n + 1 : NPT;
    return cvb::bobyqa_workspace(cvb::Slots<double>(RPARAM.data() + 6, static_cast<std::int64_t>(RPARAM.size()) - 6), n,
                                 npt_used);
  }
};

// Largest violation of the conditions that define the interpolation
// system's inverse: Lagrange function t is 1 at point t, 0 at the others.
// Lagrange function t relative to XBASE: c_t + BMAT(t,.)x + 1/2 sum_j
// OMEGA(t,j) (x_j.x)^2, OMEGA = ZMAT ZMAT'; c_t from its value at KOPT.
inline double lagrange_error(const cvb::BobyqaWorkspace& w, std::int64_t KOPT) {
  const std::int64_t n = w.n, NPT = w.NPT;
  auto omega = [&](std::int64_t t, std::int64_t j) {
    double s = 0.0;
    for (std::int64_t jj = 1; jj <= w.NPTM; ++jj) s += w.ZMAT(t, jj) * w.ZMAT(j, jj);
    return s;
  };
  auto dotp = [&](std::int64_t a, std::int64_t b) {
    double s = 0.0;
    for (std::int64_t i = 1; i <= n; ++i) s += w.XPT(a, i) * w.XPT(b, i);
    return s;
  };
  auto part = [&](std::int64_t t, std::int64_t k) {  // Lagrange t at point k, less c_t
    double v = 0.0;
    for (std::int64_t i = 1; i <= n; ++i) v += w.BMAT(t, i) * w.XPT(k, i);
    for (std::int64_t j = 1; j <= NPT; ++j) v += 0.5 * omega(t, j) * dotp(j, k) * dotp(j, k);
    return v;
  };
  double worst = 0.0;
  for (std::int64_t t = 1; t <= NPT; ++t) {
    const double c = (t == KOPT ? 1.0 : 0.0) - part(t, KOPT);
    for (std::int64_t k = 1; k <= NPT; ++k) {
      const double want = t == k ? 1.0 : 0.0;
      worst = std::fmax(worst, std::fabs(c + part(t, k) - want));
    }
  }
  return worst;
}

// Largest misfit of the quadratic model at the interpolation points,
// relative to the value at KOPT: Q(x_k) - Q(x_opt) against FVAL(k) -
// FVAL(KOPT), with Q's gradient GOPT at XOPT.
inline double model_misfit(const cvb::BobyqaWorkspace& w, std::int64_t KOPT) {
  const std::int64_t n = w.n, NPT = w.NPT;
  double worst = 0.0;
  std::vector<double> d(n), hd(n);
  for (std::int64_t k = 1; k <= NPT; ++k) {
    for (std::int64_t i = 1; i <= n; ++i) d[i - 1] = w.XPT(k, i) - w.XOPT(i);
    for (std::int64_t i = 0; i < n; ++i) hd[i] = 0.0;
    std::int64_t ih = 0;
    for (std::int64_t j = 1; j <= n; ++j) {
      for (std::int64_t i = 1; i <= j; ++i) {
        ++ih;
        if (i < j) hd[j - 1] += w.HQ(ih) * d[i - 1];
        hd[i - 1] += w.HQ(ih) * d[j - 1];
      }
    }
    for (std::int64_t kk = 1; kk <= NPT; ++kk) {
      double s = 0.0;
      for (std::int64_t i = 1; i <= n; ++i) s += w.XPT(kk, i) * d[i - 1];
      for (std::int64_t i = 1; i <= n; ++i) hd[i - 1] += w.PQ(kk) * s * w.XPT(kk, i);
    }
    double q = 0.0;
    for (std::int64_t i = 1; i <= n; ++i) q += w.GOPT(i) * d[i - 1] + 0.5 * d[i - 1] * hd[i - 1];
    worst = std::fmax(worst, std::fabs(q - (w.FVAL(k) - w.FVAL(KOPT))));
  }
  return worst;
}

}  // namespace cvbtest

#endif  // CVB_TESTS_OPTIMIZE_BOBYQA_HOST_H
