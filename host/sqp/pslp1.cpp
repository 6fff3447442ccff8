// HSQ_PSLP1: successive linear programming in a trust region on the L1
// exact-penalty function (the elastic form of Fletcher's SL1QP without its
// quadratic term). Each LP is solved by COIN-OR CLP; the multipliers are
// its row duals. The state lives in W (layout below) so the routine serves
// any block.
#include <Clp_C_Interface.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "cvb/host.h"
#include "host/sqp/sqp_engine.h"

namespace {

namespace sq = cvbhost::sqp;

constexpr std::int64_t kScalars = 25;
// Radius factor of a variable whose step reversed the last accepted one
// (0.7 took the fewest evaluations on the benchmark programs; 0.5 to 0.8
// all work).
constexpr double kReversal = 0.7;
// CLP reads a bound at or beyond this as absent.
constexpr double kLpInf = std::numeric_limits<double>::max();

// Scalars after xk(N), ck(M), lam(M), dk(N).
enum Scalar : int {
  kF = 0,    // objective at the base point
  kPhi0,     // merit at the base point
  kPred,     // predicted reduction of the LP step
  kRadius,   // trust-region radius
  kMu,       // penalty weight
  kPhiT,     // merit at the last evaluated point
  kErr,      // largest constraint error at the base point
  kStep,     // largest step component of the last accepted step
  kDone,     // completed iterations
  kTrials,   // trial points since the last base point
  kPhase,    // 1 trial out, 2 derivatives awaited, 4 done
  kWorst,    // function with the largest error (1-based)
  kTrialRadius,
};

struct Options {
  int lp_iter;
  std::int64_t max_fail, max_iter;
  double radius0, shrink, expand, eta_shrink, eta_expand, eta_accept, pred_tol, radius_tol,
      feastol, mu0;
};

double real_or(const double* rb, int k, double dflt, double lo, double hi) {
  const double v = rb[k - 1];
  return v > lo && v < hi ? v : dflt;
}

Options read_options(const int64_t* ib, const double* rb) {
  Options o;
  auto int_or = [&](int k, std::int64_t dflt) { return ib[k - 1] > 0 ? ib[k - 1] : dflt; };
  o.lp_iter = static_cast<int>(std::min<std::int64_t>(int_or(1, 0), 1000000000));
  o.max_fail = int_or(2, 10);
  o.max_iter = int_or(6, 100);
  if (ib[7] > 0) o.max_iter = std::min(o.max_iter, ib[7]);
  o.radius0 = real_or(rb, 1, 1.0, 0.0, 1.0E10);
  o.shrink = real_or(rb, 2, 0.25, 0.0, 1.0);
  o.expand = real_or(rb, 3, 2.0, 1.0, 1.0E3);
  o.eta_shrink = real_or(rb, 4, 0.25, 0.0, 1.0);
  o.eta_expand = real_or(rb, 5, 0.75, 0.0, 1.0);
  o.eta_accept = real_or(rb, 6, 1.0E-4, 0.0, 1.0);
  o.pred_tol = real_or(rb, 7, 1.0E-8, 0.0, 1.0);
  o.radius_tol = real_or(rb, 8, 1.0E-8, 0.0, 1.0);
  o.feastol = real_or(rb, 9, 1.0, 0.0, 1.0E10);
  o.mu0 = real_or(rb, 10, 1.0, 0.0, 1.0E20);
  return o;
}

struct LpResult {
  int status = 4;  // CLP's: 0 optimal, 1 primal infeasible, 2 dual infeasible, 3 limit, 4 error
  std::vector<double> d, duals;
  double objective = 0.0;
  bool slack_priced = false;  // some row dual at the penalty weight with its slack in use
  double infeasibility = 0.0;  // sum of the slacks: the linearised constraint errors left
};

class Slp {
 public:
  Slp(std::int64_t n, std::int64_t m, std::int64_t meq, double* w, double* w2, const Options& o)
      : n_(n), m_(m), meq_(meq), w_(w), w2_(w2), sc_(w + 2 * n + 2 * m), o_(o) {}

  double* xk() { return w_; }
  double* ck() { return w_ + n_; }
  double* lam() { return w_ + n_ + m_; }
  double* dk() { return w_ + n_ + 2 * m_; }
  double* rad() { return w2_; }         // per-variable radii (in W2)
  double* dprev() { return w2_ + n_; }  // the last accepted step (in W2)
  double* sc() { return sc_; }

  static double viol(double c, bool eq) { return eq ? std::fabs(c) : std::max(0.0, -c); }
  double merit(double f, const double* c, double mu) const {
    double s = 0.0;
    for (std::int64_t i = 0; i < m_; ++i) s += viol(c[i], i < meq_);
    return f + mu * s;
  }

  // The LP of the penalty function's linear model in the box.
  LpResult solve_lp(const double* g, const double* a, std::int64_t ia, const double* lo,
                    const double* hi, double mu) {
    const int n = static_cast<int>(n_), m = static_cast<int>(m_), meq = static_cast<int>(meq_);
    const int ncols = n + 2 * meq + (m - meq);
    std::vector<CoinBigIndex> start(ncols + 1, 0);
    std::vector<int> index;
    std::vector<double> value, collb(ncols, 0.0), colub(ncols, kLpInf), obj(ncols, mu),
        rowlb(std::max(m, 1)), rowub(std::max(m, 1));
    for (int j = 0; j < n; ++j) {
      start[j] = static_cast<CoinBigIndex>(index.size());
      for (int i = 0; i < m; ++i) {
        const double v = a[i + static_cast<std::size_t>(j) * ia];
        if (v != 0.0) {
          index.push_back(i);
          value.push_back(v);
        }
      }
      collb[j] = lo[j];
      colub[j] = hi[j];
      obj[j] = g[j];
    }
    int col = n;
    for (int i = 0; i < m; ++i) {
      const bool eq = i < meq;
      for (int k = 0; k < (eq ? 2 : 1); ++k) {
        start[col] = static_cast<CoinBigIndex>(index.size());
        index.push_back(i);
        value.push_back(eq && k == 0 ? 1.0 : (eq ? -1.0 : 1.0));
        ++col;
      }
      const double c = ck()[i];
      rowlb[i] = -c;
      rowub[i] = eq ? -c : kLpInf;
    }
    start[ncols] = static_cast<CoinBigIndex>(index.size());
    LpResult r;
    Clp_Simplex* model = Clp_newModel();
    Clp_setLogLevel(model, 0);
    Clp_loadProblem(model, ncols, m, start.data(), index.empty() ? nullptr : index.data(),
                    value.empty() ? nullptr : value.data(), collb.data(), colub.data(), obj.data(),
                    rowlb.data(), rowub.data());
    const int cap = o_.lp_iter > 0 ? o_.lp_iter : 100 * (n + m) + 1000;
    Clp_setMaximumIterations(model, cap);
    Clp_dual(model, 0);
    r.status = Clp_status(model);
    const double* sol = Clp_getColSolution(model);
    const double* price = Clp_getRowPrice(model);
    r.d.assign(sol, sol + n);
    r.duals.assign(m, 0.0);
    for (int i = 0; i < m; ++i) r.duals[i] = price[i];
    double objv = 0.0;
    for (int j = 0; j < ncols; ++j) objv += obj[j] * sol[j];
    r.objective = objv;
    for (int i = 0, c2 = n; i < m; ++i) {
      const bool eq = i < meq;
      double slack = 0.0;
      for (int k = 0; k < (eq ? 2 : 1); ++k) slack += sol[c2++];
      if (slack > 1.0E-9 && std::fabs(r.duals[i]) >= 0.99 * mu) r.slack_priced = true;
      r.infeasibility += slack;
    }
    Clp_deleteModel(model);
    for (double v : r.d)
      if (!std::isfinite(v)) r.status = 4;
    return r;
  }

 private:
  std::int64_t n_, m_, meq_;
  double* w_;
  double* w2_;
  double* sc_;
  const Options& o_;
};

}  // namespace

extern "C" void HSQ_PSLP1(int64_t* MODE, const int64_t* N, const int64_t* M,
                          const int64_t* IPRINT, const int64_t* IUNIT, double* X,
                          const double* XL, const double* XU, double* F, double* C,
                          const double* G, const double* A, const int64_t* IA,
                          const int64_t* IBLK, const double* RBLK, int64_t* KW, double* RES,
                          double* W, const int64_t* LW, double* W2, const int64_t* LW2,
                          double* D, double* LAM, const int64_t* NTEAR, const int64_t* NINEQ,
                          int64_t* ITER, const int64_t* SCOPE, const int64_t* MAXTEAR) {
  const std::int64_t n = *N, m = *M, nineq = *NINEQ, meq = m - nineq;
  if (n < 1 || m < 0 || nineq < 0 || nineq > m || *NTEAR < 0 || *NTEAR > n ||
      *IA < std::max<std::int64_t>(m, 1)) {
    *MODE = sq::kModeSizes;
    return;
  }
  if (*LW < 2 * n + 2 * m + kScalars || *LW2 < 3 * n + 6 * m) {
    *MODE = sq::kModeWorkspace;
    return;
  }
  const Options o = read_options(IBLK, RBLK);
  Slp s(n, m, meq, W, W2, o);
  double* sc = s.sc();
  // An unstarted state may hold anything: a word that is no small integer reads as -1.
  auto geti = [&](int k) -> std::int64_t {
    const double v = sc[k];
    return v >= -1.0E15 && v <= 1.0E15 ? static_cast<std::int64_t>(v) : -1;
  };
  auto seti = [&](int k, std::int64_t v) { sc[k] = static_cast<double>(v); };
  const std::int64_t trial_mode =
      *NTEAR == 0 || *MAXTEAR < 1 ? sq::kModeTrialNoTear : sq::kModeTrial;
  const double rmax = 1.0E10;

  auto finite_values = [&] {
    bool ok = std::isfinite(*F);
    for (std::int64_t i = 0; i < m; ++i) ok = ok && std::isfinite(C[i]);
    for (std::int64_t j = 0; j < n; ++j) ok = ok && std::isfinite(X[j]);
    return ok;
  };
  auto finite_derivatives = [&] {
    bool ok = true;
    for (std::int64_t j = 0; j < n; ++j) {
      ok = ok && std::isfinite(G[j]);
      for (std::int64_t i = 0; i < m; ++i) ok = ok && std::isfinite(A[i + j * *IA]);
    }
    return ok;
  };
  auto restore = [&] {
    for (std::int64_t j = 0; j < n; ++j) X[j] = s.xk()[j];
    *F = sc[kF];
    for (std::int64_t i = 0; i < m; ++i) C[i] = s.ck()[i];
  };
  auto trace = [&](const char* text) {
    if (*IPRINT >= sq::kTraceLevel) sq::trace_line(*IUNIT, text);
  };
  char line[160];
  auto finish = [&](std::int64_t mode, bool back) {
    std::snprintf(line, sizeof line, " HSQ_PSLP1 MODE %3lld", static_cast<long long>(mode));
    trace(line);
    if (back) restore();
    seti(kPhase, 4);
    *MODE = mode;
  };
  auto take_base = [&] {
    for (std::int64_t j = 0; j < n; ++j) s.xk()[j] = X[j];
    sc[kF] = *F;
    for (std::int64_t i = 0; i < m; ++i) s.ck()[i] = C[i];
    double worst = 0.0;
    std::int64_t iw = 0;
    for (std::int64_t i = 0; i < m; ++i) {
      const double v = Slp::viol(C[i], i < meq);
      if (v > worst) {
        worst = v;
        iw = i + 1;
      }
    }
    sc[kErr] = worst;
    seti(kWorst, iw);
    seti(kTrials, 0);
  };

  // LP at the base point within the current radius; hands out the trial
  // point or ends.
  auto step = [&]() {
    double radius = 0.0;
    for (std::int64_t j = 0; j < n; ++j) radius = std::max(radius, s.rad()[j]);
    sc[kRadius] = radius;
    double xnorm = 0.0;
    for (std::int64_t j = 0; j < n; ++j) xnorm = std::max(xnorm, std::fabs(s.xk()[j]));
    const bool feasible = sc[kErr] <= o.feastol;
    if (radius <= o.radius_tol * (1.0 + xnorm))
      return finish(feasible ? sq::kModeConverged : sq::kModeArtificialBound, true);
    if (geti(kDone) >= o.max_iter) return finish(sq::kModeIterationLimit, true);
    std::vector<double> lo(n), hi(n);
    for (std::int64_t j = 0; j < n; ++j) {
      double l = XL[j], u = XU[j];
      if (std::isnan(l) || std::isnan(u)) return finish(sq::kModeBadInput, true);
      if (l > u) return finish(sq::kModeQpInfeasibleBounds, true);
      const double r = s.rad()[j];
      l = l <= -rmax ? -r : std::max(l, -r);
      u = u >= rmax ? r : std::min(u, r);
      // A base point farther outside its bounds than the radius steps onto them.
      if (l > u) {
        if (XL[j] > r) u = l;
        else l = u;
      }
      lo[j] = l;
      hi[j] = u;
    }
    LpResult lp;
    lp = s.solve_lp(G, A, *IA, lo.data(), hi.data(), sc[kMu]);
    // Prices at the penalty weight with slack in use: the weight may be too
    // low to be exact. It rises only while that buys a clearly smaller
    // linearised error, so that an inconsistent linearisation does not send
    // it soaring.
    for (int k = 0; k < 8 && lp.status == 0 && lp.slack_priced && sc[kMu] < 1.0E12; ++k) {
      LpResult up = s.solve_lp(G, A, *IA, lo.data(), hi.data(), 10.0 * sc[kMu]);
      if (up.status != 0 || !(up.infeasibility < 0.9 * lp.infeasibility - 1.0E-12)) break;
      sc[kMu] *= 10.0;
      lp = std::move(up);
    }
    if (lp.status == 3) return finish(sq::kModeQpNotConverged, true);
    if (lp.status != 0) return finish(sq::kModeQpInfeasible, true);
    for (std::int64_t j = 0; j < n; ++j) s.dk()[j] = lp.d[j];
    for (std::int64_t i = 0; i < m; ++i) s.lam()[i] = lp.duals[i];
    sc[kPhi0] = s.merit(sc[kF], s.ck(), sc[kMu]);
    const double pred = sc[kPhi0] - (sc[kF] + lp.objective);
    sc[kPred] = pred;
    std::snprintf(line, sizeof line, " HSQ_PSLP1 ITER %4lld  PRED %11.4E  RADIUS %11.4E  MAX ERR %11.4E  MU %10.3E",
                  static_cast<long long>(geti(kDone)), pred, radius, sc[kErr], sc[kMu]);
    trace(line);
    if (pred <= o.pred_tol * (1.0 + std::fabs(sc[kF]))) {
      if (feasible) return finish(sq::kModeConverged, true);
      // Infeasible: go on while the linearisation can still cut the errors.
      double base_inf = 0.0;
      for (std::int64_t i = 0; i < m; ++i) base_inf += Slp::viol(s.ck()[i], i < meq);
      if (!(lp.infeasibility < 0.99 * base_inf)) return finish(sq::kModeArtificialBound, true);
    }
    sc[kTrialRadius] = radius;
    for (std::int64_t j = 0; j < n; ++j) X[j] = s.xk()[j] + s.dk()[j];
    seti(kTrials, geti(kTrials) + 1);
    seti(kPhase, 1);
    *MODE = trial_mode;
  };

  const std::int64_t mode = *MODE;
  const std::int64_t phase = geti(kPhase);
  if (mode == sq::kModeStart) {
    bool keep = *SCOPE >= 2;
    for (std::int64_t j = 0; j < n; ++j) keep = keep && s.rad()[j] > 0.0 && s.rad()[j] < rmax;
    std::vector<double> kept(s.rad(), s.rad() + n);
    for (std::int64_t k = 0; k < 2 * n + 2 * m + kScalars; ++k) W[k] = 0.0;
    for (std::int64_t k = 0; k < 2 * n; ++k) W2[k] = 0.0;
    // A kept radius is floored at a thousandth of the first one, so that a
    // pass that ended with its radius collapsed does not end the next at once.
    for (std::int64_t j = 0; j < n; ++j) s.rad()[j] = keep ? std::max(kept[j], 1.0E-3 * o.radius0) : o.radius0;
    sc[kMu] = o.mu0;
    if (!finite_values() || !finite_derivatives()) {
      for (std::int64_t j = 0; j < n; ++j)
        if (!std::isfinite(X[j])) X[j] = 0.0;
      finish(sq::kModeBadInput, false);
    } else {
      take_base();
      step();
    }
  } else if (mode == sq::kModeBase && phase == 2) {
    if (!finite_values() || !finite_derivatives()) {
      finish(sq::kModeBadInput, true);
    } else {
      take_base();
      step();
    }
  } else if ((mode == sq::kModeTrial || mode == sq::kModeTrialNoTear) && phase == 1) {
    const double phit = finite_values() ? s.merit(*F, C, sc[kMu]) : std::numeric_limits<double>::infinity();
    sc[kPhiT] = phit;
    const double ratio = (sc[kPhi0] - phit) / sc[kPred];
    std::snprintf(line, sizeof line, " HSQ_PSLP1 TRIAL MERIT %14.6E  BASE %14.6E  RATIO %11.4E  %s", phit, sc[kPhi0],
                  ratio, ratio >= o.eta_accept ? "ACCEPTED" : "REJECTED");
    trace(line);
    double dmax = 0.0;
    for (std::int64_t j = 0; j < n; ++j) dmax = std::max(dmax, std::fabs(s.dk()[j]));
    if (ratio >= o.eta_accept) {
      // Per variable: a step that reverses the last one cuts its radius
      // (the zig-zag of LP steps around an optimum off the vertices); a good
      // step that used the whole radius widens it; a poor one shrinks all.
      for (std::int64_t j = 0; j < n; ++j) {
        double& r = s.rad()[j];
        const double dj = s.dk()[j];
        if (ratio < o.eta_shrink) r *= o.shrink;
        else if (dj * s.dprev()[j] < 0.0) r *= kReversal;
        else if (ratio >= o.eta_expand && std::fabs(dj) >= 0.99 * r) r = std::min(o.expand * r, rmax);
        s.dprev()[j] = dj;
      }
      sc[kStep] = dmax;
      seti(kDone, geti(kDone) + 1);
      seti(kPhase, 2);
      *MODE = sq::kModeBase;
    } else {
      for (std::int64_t j = 0; j < n; ++j) s.rad()[j] = o.shrink * std::min(s.rad()[j], dmax);
      if (geti(kTrials) > o.max_fail) finish(sq::kModeLineSearch, true);
      else step();
    }
  } else {
    *MODE = sq::kModeBadInput;  // out of sequence: nothing else is written
    return;
  }

  for (std::int64_t j = 0; j < n; ++j) D[j] = s.dk()[j];
  for (std::int64_t i = 0; i < m; ++i) LAM[i] = s.lam()[i];
  LAM[m] = sc[kF];
  const double fb = std::fabs(sc[kF]);
  RES[0] = sc[kPred] / (1.0 + fb);
  RES[1] = sc[kTrialRadius];
  RES[2] = sc[kStep];
  RES[3] = sc[kPred];
  RES[4] = sc[kMu];
  RES[5] = sc[kPhiT];
  RES[6] = sc[kPhi0];
  RES[7] = sc[kErr];
  const std::int64_t out = *MODE;
  const std::int64_t iter = geti(kDone) + (out <= sq::kModeBase ? 1 : 0);
  KW[0] = iter;
  KW[5] = geti(kTrials);
  KW[6] = geti(kPhase);
  KW[8] = geti(kWorst);
  *ITER = iter;
}
