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
  kF = 0,   // objective at the base point
  kPhi0,    // merit at the base point
  kPred,    // predicted reduction of the LP step
  kRadius,  // trust-region radius
  kMu,      // penalty weight
  kPhiT,    // merit at the last evaluated point
  kErr,     // largest constraint error at the base point
  kStep,    // largest step component of the last accepted step
  kDone,    // completed iterations
  kTrials,  // trial points since the last base point
  kPhase,   // 1 trial out, 2 derivatives awaited, 4 done
  kWorst,   // function with the largest error (1-based)
  kTrialRadius,
  kKt,  // Kuhn-Tucker error of the last LP at the base point
};

struct Options {
  int lp_iter;
  std::int64_t max_fail, max_iter;
  double radius0, shrink, expand, eta_shrink, eta_expand, eta_accept, pred_tol, radius_tol, feastol, mu0, mu_floor;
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
  o.mu_floor = real_or(rb, 11, 1.0E-8, 0.0, 1.0E20);
  return o;
}

// CLP's status of an LP, and ours for data CLP does not take.
constexpr int kLpOptimal = 0;
constexpr int kLpLimit = 3;
constexpr int kLpError = 4;
constexpr int kLpRange = 5;
// CLP asserts (ending the process) on an objective coefficient of 1.0E25
// or more and takes row bounds of 1.0E27 or more as absent; the LP data are
// refused well below both, and when not finite.
constexpr double kLpRangeMax = 1.0E20;

struct LpResult {
  int status = kLpError;  // CLP's: 0 optimal, 1 primal infeasible, 2 dual infeasible, 3 limit, 4 error
  std::vector<double> d, duals;
  double objective = 0.0;
  bool slack_priced = false;   // some row dual at the penalty weight with its slack in use
  double infeasibility = 0.0;  // sum of the slacks: the linearised constraint errors left
};

class Slp {
 public:
  Slp(std::int64_t n, std::int64_t m, std::int64_t meq, double* w, double* w2, const Options& o)
      : n_(n), m_(m), meq_(meq), w_(w), w2_(w2), sc_(w + 2 * n + 2 * m), o_(o) {}

  double* xk() { return w_; }
  double* ck() { return w_ + n_; }
  const double* ck() const { return w_ + n_; }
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
  LpResult solve_lp(const double* g, const double* a, std::int64_t ia, const double* lo, const double* hi, double mu) {
    const int n = static_cast<int>(n_), m = static_cast<int>(m_), meq = static_cast<int>(meq_);
    const int ncols = n + 2 * meq + (m - meq);
    std::vector<CoinBigIndex> start(ncols + 1, 0);
    std::vector<int> index;
    std::vector<double> value, collb(ncols, 0.0), colub(ncols, kLpInf), obj(ncols, mu), rowlb(std::max(m, 1)),
        rowub(std::max(m, 1));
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
    auto in_range = [](double v) { return std::fabs(v) < kLpRangeMax; };
    if (!std::all_of(obj.begin(), obj.end(), in_range) || !std::all_of(value.begin(), value.end(), in_range) ||
        !std::all_of(rowlb.begin(), rowlb.begin() + m, in_range)) {
      r.status = kLpRange;
      return r;
    }
    Clp_Simplex* model = Clp_newModel();
    Clp_setLogLevel(model, 0);
    Clp_loadProblem(model, ncols, m, start.data(), index.empty() ? nullptr : index.data(),
                    value.empty() ? nullptr : value.data(), collb.data(), colub.data(), obj.data(), rowlb.data(),
                    rowub.data());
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
      if (!std::isfinite(v)) r.status = kLpError;
    return r;
  }

 private:
  std::int64_t n_, m_, meq_;
  double* w_;
  double* w2_;
  double* sc_;
  const Options& o_;
};

// Phases of the state (scalar kPhase).
enum Phase : int {
  kTrialOut = 1,            // a trial point is out
  kDerivativesAwaited = 2,  // an accepted point: the base's derivatives are awaited
  kFinished = 4,            // a MODE above 0 has been given
};

// Words of KW this routine places (host.h); 9 is the engine's.
constexpr int kKwIter = 1;
constexpr int kKwTrials = 6;  // trials since the last base point

// One call: the arguments and the steps of the protocol.
class Call {
 public:
  struct Args {
    int64_t* MODE;
    std::int64_t n, m, meq;
    const int64_t* IPRINT;
    const int64_t* IUNIT;
    double* X;
    const double* XL;
    const double* XU;
    double* F;
    double* C;
    const double* G;
    const double* A;
    std::int64_t IA;
    int64_t* KW;
    double* RES;
    double* W;
    double* W2;
    double* D;
    double* LAM;
    int64_t* ITER;
    std::int64_t SCOPE;
    std::int64_t trial_mode;
  };

  Call(const Args& a, const Options& o) : a_(a), o_(o), s_(a.n, a.m, a.meq, a.W, a.W2, o), sc_(s_.sc()) {}

  std::int64_t phase() const { return geti(kPhase); }
  void start();
  void base_back();
  void trial_back();
  void write_out();

 private:
  // An unstarted state may hold anything: a word that is no small integer reads as -1.
  std::int64_t geti(int k) const {
    const double v = sc_[k];
    return v >= -1.0E15 && v <= 1.0E15 ? static_cast<std::int64_t>(v) : -1;
  }
  void seti(int k, std::int64_t v) { sc_[k] = static_cast<double>(v); }
  bool finite_values() const;
  bool finite_derivatives() const;
  void restore();
  void trace(const char* text) const {
    if (*a_.IPRINT >= sq::kTraceLevel) sq::trace_line(*a_.IUNIT, text);
  }
  void finish(std::int64_t mode, bool back);
  void take_base();
  void point_errors();
  bool step_box(std::vector<double>& lo, std::vector<double>& hi);
  LpResult solve_with_weight(const std::vector<double>& lo, const std::vector<double>& hi);
  double kt_error(const LpResult& lp);
  void step();

  const Args& a_;
  const Options& o_;
  Slp s_;
  double* sc_;
  char line_[160] = {};
  static constexpr double kRmax = 1.0E10;
};

bool Call::finite_values() const {
  bool ok = std::isfinite(*a_.F);
  for (std::int64_t i = 0; i < a_.m; ++i) ok = ok && std::isfinite(a_.C[i]);
  for (std::int64_t j = 0; j < a_.n; ++j) ok = ok && std::isfinite(a_.X[j]);
  return ok;
}

bool Call::finite_derivatives() const {
  bool ok = true;
  for (std::int64_t j = 0; j < a_.n; ++j) {
    ok = ok && std::isfinite(a_.G[j]);
    for (std::int64_t i = 0; i < a_.m; ++i) ok = ok && std::isfinite(a_.A[i + j * a_.IA]);
  }
  return ok;
}

void Call::restore() {
  for (std::int64_t j = 0; j < a_.n; ++j) a_.X[j] = s_.xk()[j];
  *a_.F = sc_[kF];
  for (std::int64_t i = 0; i < a_.m; ++i) a_.C[i] = s_.ck()[i];
}

void Call::finish(std::int64_t mode, bool back) {
  std::snprintf(line_, sizeof line_, " HSQ_PSLP1 MODE %3lld", static_cast<long long>(mode));
  trace(line_);
  if (back) restore();
  seti(kPhase, kFinished);
  *a_.MODE = mode;
}

void Call::take_base() {
  for (std::int64_t j = 0; j < a_.n; ++j) s_.xk()[j] = a_.X[j];
  sc_[kF] = *a_.F;
  for (std::int64_t i = 0; i < a_.m; ++i) s_.ck()[i] = a_.C[i];
  point_errors();
  seti(kTrials, 0);
}

// The largest error at the point in C and its function: the error ratio
// the results report describes the point an iteration ends at.
void Call::point_errors() {
  double worst = 0.0;
  std::int64_t iw = 0;
  for (std::int64_t i = 0; i < a_.m; ++i) {
    const double v = Slp::viol(a_.C[i], i < a_.meq);
    if (v > worst) {
      worst = v;
      iw = i + 1;
    }
  }
  sc_[kErr] = worst;
  seti(kWorst, iw);
}

// The step bounds within the radii. False (and the call finished) when
// the bounds are not usable.
bool Call::step_box(std::vector<double>& lo, std::vector<double>& hi) {
  for (std::int64_t j = 0; j < a_.n; ++j) {
    double l = a_.XL[j], u = a_.XU[j];
    if (std::isnan(l) || std::isnan(u)) {
      finish(HSQ_MODE_BAD_INPUT, true);
      return false;
    }
    if (l > u) {
      finish(HSQ_MODE_BOUNDS_INVERTED, true);
      return false;
    }
    const double r = s_.rad()[j];
    l = l <= -kRmax ? -r : std::max(l, -r);
    u = u >= kRmax ? r : std::min(u, r);
    // A base point farther outside its bounds than the radius steps onto them.
    if (l > u) {
      if (a_.XL[j] > r)
        u = l;
      else
        l = u;
    }
    lo[j] = l;
    hi[j] = u;
  }
  return true;
}

// The LP at the current penalty weight. Prices at the weight with slack in
// use: the weight may be too low to be exact. It rises only while that
// buys a clearly smaller linearised error, so that an inconsistent
// linearisation does not send it soaring.
LpResult Call::solve_with_weight(const std::vector<double>& lo, const std::vector<double>& hi) {
  LpResult lp = s_.solve_lp(a_.G, a_.A, a_.IA, lo.data(), hi.data(), sc_[kMu]);
  for (int k = 0; k < 8 && lp.status == kLpOptimal && lp.slack_priced && sc_[kMu] < 1.0E12; ++k) {
    LpResult up = s_.solve_lp(a_.G, a_.A, a_.IA, lo.data(), hi.data(), 10.0 * sc_[kMu]);
    if (up.status != kLpOptimal || !(up.infeasibility < 0.9 * lp.infeasibility - 1.0E-12)) break;
    sc_[kMu] *= 10.0;
    lp = std::move(up);
  }
  return lp;
}

// The Kuhn-Tucker error at the base point, on the scale of an objective
// error so that it meets the same tolerance as the quadratic routines'
// |G'd|. Its first-order part e is the gain the linear model of the merit
// function offers over a unit step (or up to a nearer bound): by LP duality
// the least, over multipliers within the penalty weight, of the Lagrangian
// gradient's gain there, taken from an LP of its own because the row duals
// of a degenerate trust-region LP need not be those multipliers. It stands
// for an objective error of about e^2 / (1 + |F|); to it the
// complementarity sum of the step's duals. It does not depend
// on the radius, so a trust region that closes cannot pass for an optimum.
double Call::kt_error(const LpResult& lp) {
  std::vector<double> lo(a_.n), hi(a_.n);
  for (std::int64_t j = 0; j < a_.n; ++j) {
    lo[j] = std::clamp(a_.XL[j], -1.0, 0.0);
    hi[j] = std::clamp(a_.XU[j], 0.0, 1.0);
  }
  // Errors within tolerance are the feasibility test's: the gain is measured
  // as if they were met, so that it is optimality alone.
  const std::vector<double> c(s_.ck(), s_.ck() + a_.m);
  for (std::int64_t i = 0; i < a_.m; ++i)
    if (Slp::viol(c[i], i < a_.meq) <= o_.feastol) s_.ck()[i] = i < a_.meq ? 0.0 : std::max(c[i], 0.0);
  const LpResult unit = s_.solve_lp(a_.G, a_.A, a_.IA, lo.data(), hi.data(), sc_[kMu]);
  double gain = std::numeric_limits<double>::infinity();
  if (unit.status == kLpOptimal)
    gain = std::max(0.0, s_.merit(sc_[kF], s_.ck(), sc_[kMu]) - (sc_[kF] + unit.objective));
  std::copy(c.begin(), c.end(), s_.ck());
  double kt = gain * gain / (1.0 + std::fabs(sc_[kF]));
  // Only a multiplier on an inequality that holds with room counts here.
  for (std::int64_t i = a_.meq; i < a_.m; ++i) kt += std::fabs(lp.duals[i]) * std::max(0.0, s_.ck()[i]);
  return kt;
}

// LP at the base point within the current radius; hands out the trial
// point or ends. The end is MODE 1 only where the Kuhn-Tucker test and the
// feasibility test both hold; a radius or a predicted gain that collapses
// without them is the step control's failure (MODE 3 feasible, MODE 6 not).
void Call::step() {
  const std::int64_t n = a_.n, m = a_.m;
  double radius = 0.0;
  for (std::int64_t j = 0; j < n; ++j) radius = std::max(radius, s_.rad()[j]);
  sc_[kRadius] = radius;
  double xnorm = 0.0;
  for (std::int64_t j = 0; j < n; ++j) xnorm = std::max(xnorm, std::fabs(s_.xk()[j]));
  const bool feasible = sc_[kErr] <= o_.feastol;
  const double tol = o_.pred_tol * (1.0 + std::fabs(sc_[kF]));
  std::vector<double> lo(n), hi(n);
  if (!step_box(lo, hi)) return;
  if (geti(kTrials) == 0 && geti(kDone) > 0) {
    // A new feasible base: the weight follows the multipliers down, halfway
    // at a time and never below twice the largest (Powell's rule). With
    // constraints in units of their tolerances the multipliers can be
    // orders below the first weight, and a merit ruled by errors within
    // tolerance rejects the steps that gain objective.
    double lmax = 0.0;
    for (std::int64_t i = 0; i < m; ++i) lmax = std::max(lmax, std::fabs(s_.lam()[i]));
    const double target = std::max(o_.mu_floor, 2.0 * lmax);
    if (feasible && lmax < 0.99 * sc_[kMu]) sc_[kMu] = std::max(target, 0.5 * (sc_[kMu] + target));
  }
  const LpResult lp = solve_with_weight(lo, hi);
  if (lp.status == kLpLimit) return finish(HSQ_MODE_QP_NOT_CONVERGED, true);
  if (lp.status == kLpRange) return finish(HSQ_MODE_BAD_INPUT, true);
  if (lp.status != kLpOptimal) return finish(HSQ_MODE_QP_INFEASIBLE, true);
  for (std::int64_t j = 0; j < n; ++j) s_.dk()[j] = lp.d[j];
  for (std::int64_t i = 0; i < m; ++i) s_.lam()[i] = lp.duals[i];
  sc_[kKt] = kt_error(lp);
  sc_[kPhi0] = s_.merit(sc_[kF], s_.ck(), sc_[kMu]);
  const double pred = sc_[kPhi0] - (sc_[kF] + lp.objective);
  sc_[kPred] = pred;
  std::snprintf(line_, sizeof line_,
                " HSQ_PSLP1 ITER %4lld  KT ERROR %11.4E  PRED %11.4E  RADIUS %11.4E  MAX ERR %11.4E  MU %10.3E",
                static_cast<long long>(geti(kDone)), sc_[kKt], pred, radius, sc_[kErr], sc_[kMu]);
  trace(line_);
  if (feasible && sc_[kKt] <= tol) return finish(HSQ_MODE_CONVERGED, true);
  const auto stalled = [&] { return finish(feasible ? HSQ_MODE_SEARCH_FAILED : HSQ_MODE_ARTIFICIAL_BOUND, true); };
  if (radius <= o_.radius_tol * (1.0 + xnorm)) return stalled();
  if (geti(kDone) >= o_.max_iter) return finish(HSQ_MODE_ITERATION_LIMIT, true);
  // A feasible point whose model gains too little tries the step anyway:
  // its ratio shrinks the radius down to the floor unless the point moves.
  if (pred <= tol && !feasible) {
    // Infeasible: go on while the linearisation can still cut the errors.
    double base_inf = 0.0;
    for (std::int64_t i = 0; i < m; ++i) base_inf += Slp::viol(s_.ck()[i], i < a_.meq);
    if (!(lp.infeasibility < 0.99 * base_inf)) return finish(HSQ_MODE_ARTIFICIAL_BOUND, true);
  }
  sc_[kTrialRadius] = radius;
  for (std::int64_t j = 0; j < n; ++j) a_.X[j] = s_.xk()[j] + s_.dk()[j];
  seti(kTrials, geti(kTrials) + 1);
  seti(kPhase, kTrialOut);
  *a_.MODE = a_.trial_mode;
}

// MODE 0: the radii (kept from the last run when SCOPE asks), the weight,
// the first base point.
void Call::start() {
  const std::int64_t n = a_.n, m = a_.m;
  bool keep = a_.SCOPE >= 2;
  for (std::int64_t j = 0; j < n; ++j) keep = keep && s_.rad()[j] > 0.0 && s_.rad()[j] < kRmax;
  std::vector<double> kept(s_.rad(), s_.rad() + n);
  for (std::int64_t k = 0; k < 2 * n + 2 * m + kScalars; ++k) a_.W[k] = 0.0;
  for (std::int64_t k = 0; k < 2 * n; ++k) a_.W2[k] = 0.0;
  // A kept radius is floored at a thousandth of the first one, so that a
  // pass that ended with its radius collapsed does not end the next at once.
  for (std::int64_t j = 0; j < n; ++j) s_.rad()[j] = keep ? std::max(kept[j], 1.0E-3 * o_.radius0) : o_.radius0;
  sc_[kMu] = o_.mu0;
  if (!finite_values() || !finite_derivatives()) {
    for (std::int64_t j = 0; j < n; ++j)
      if (!std::isfinite(a_.X[j])) a_.X[j] = 0.0;
    finish(HSQ_MODE_BAD_INPUT, false);
    return;
  }
  take_base();
  step();
}

// -10 after an accepted trial: the derivatives of the new base point.
void Call::base_back() {
  if (!finite_values() || !finite_derivatives()) {
    finish(HSQ_MODE_BAD_INPUT, true);
    return;
  }
  take_base();
  step();
}

// A trial point came back: accept it and adapt the radii, or shrink them
// and try again.
void Call::trial_back() {
  const std::int64_t n = a_.n;
  const double phit = finite_values() ? s_.merit(*a_.F, a_.C, sc_[kMu]) : std::numeric_limits<double>::infinity();
  sc_[kPhiT] = phit;
  const double ratio = (sc_[kPhi0] - phit) / sc_[kPred];
  std::snprintf(line_, sizeof line_, " HSQ_PSLP1 TRIAL MERIT %14.6E  BASE %14.6E  RATIO %11.4E  %s", phit, sc_[kPhi0],
                ratio, ratio >= o_.eta_accept ? "ACCEPTED" : "REJECTED");
  trace(line_);
  double dmax = 0.0;
  for (std::int64_t j = 0; j < n; ++j) dmax = std::max(dmax, std::fabs(s_.dk()[j]));
  if (ratio >= o_.eta_accept) {
    // Per variable: a step that reverses the last one cuts its radius
    // (the zig-zag of LP steps around an optimum off the vertices); a good
    // step that used the whole radius widens it; a poor one shrinks all.
    for (std::int64_t j = 0; j < n; ++j) {
      double& r = s_.rad()[j];
      const double dj = s_.dk()[j];
      if (ratio < o_.eta_shrink)
        r *= o_.shrink;
      else if (dj * s_.dprev()[j] < 0.0)
        r *= kReversal;
      else if (ratio >= o_.eta_expand && std::fabs(dj) >= 0.99 * r)
        r = std::min(o_.expand * r, kRmax);
      s_.dprev()[j] = dj;
    }
    sc_[kStep] = dmax;
    point_errors();
    seti(kDone, geti(kDone) + 1);
    seti(kPhase, kDerivativesAwaited);
    *a_.MODE = HSQ_MODE_BASE;
    return;
  }
  for (std::int64_t j = 0; j < n; ++j) s_.rad()[j] = o_.shrink * std::min(s_.rad()[j], dmax);
  if (geti(kTrials) > o_.max_fail)
    finish(HSQ_MODE_SEARCH_FAILED, true);
  else
    step();
}

// The step, multipliers, best objective, results and counters out.
void Call::write_out() {
  const std::int64_t n = a_.n, m = a_.m;
  for (std::int64_t j = 0; j < n; ++j) a_.D[j] = s_.dk()[j];
  for (std::int64_t i = 0; i < m; ++i) a_.LAM[i] = s_.lam()[i];
  a_.LAM[m] = sc_[kF];
  const double fb = std::fabs(sc_[kF]);
  auto res = [&](int k) -> double& { return sq::result_slot(a_.RES, k); };
  res(HSQ_RES_KT_ERROR) = sc_[kKt] / (1.0 + fb);
  res(HSQ_RES_TRIAL_STEP) = sc_[kTrialRadius];
  res(HSQ_RES_SEARCH_STEP) = sc_[kStep];
  res(HSQ_RES_PREDICTED) = sc_[kPred];
  res(HSQ_RES_PENALTY) = sc_[kMu];
  res(HSQ_RES_MERIT_TRIAL) = sc_[kPhiT];
  res(HSQ_RES_MERIT_BASE) = sc_[kPhi0];
  res(HSQ_RES_ERROR_PSLP1) = sc_[kErr];
  const std::int64_t out = *a_.MODE;
  const std::int64_t iter = geti(kDone) + (out <= HSQ_MODE_BASE ? 1 : 0);
  sq::kw_word(a_.KW, kKwIter) = iter;
  sq::kw_word(a_.KW, kKwTrials) = geti(kTrials);
  sq::kw_word(a_.KW, sq::kKwPhase) = geti(kPhase);
  sq::kw_word(a_.KW, sq::kKwWorst) = geti(kWorst);
  *a_.ITER = iter;
}

}  // namespace

extern "C" void HSQ_PSLP1(int64_t* MODE,
                          const int64_t* N,
                          const int64_t* M,
                          const int64_t* IPRINT,
                          const int64_t* IUNIT,
                          double* X,
                          const double* XL,
                          const double* XU,
                          double* F,
                          double* C,
                          const double* G,
                          const double* A,
                          const int64_t* IA,
                          const int64_t* IBLK,
                          const double* RBLK,
                          int64_t* KW,
                          double* RES,
                          double* W,
                          const int64_t* LW,
                          double* W2,
                          const int64_t* LW2,
                          double* D,
                          double* LAM,
                          const int64_t* NTEAR,
                          const int64_t* NINEQ,
                          int64_t* ITER,
                          const int64_t* SCOPE,
                          const int64_t* MAXTEAR) {
  const std::int64_t n = *N, m = *M, nineq = *NINEQ, meq = m - nineq;
  if (n < 1 || m < 0 || nineq < 0 || nineq > m || *NTEAR < 0 || *NTEAR > n || *IA < std::max<std::int64_t>(m, 1)) {
    *MODE = HSQ_MODE_SIZES;
    return;
  }
  if (*LW < 2 * n + 2 * m + kScalars || *LW2 < 3 * n + 6 * m) {
    *MODE = HSQ_MODE_WORKSPACE;
    return;
  }
  const Options o = read_options(IBLK, RBLK);
  const Call::Args args{.MODE = MODE,
                        .n = n,
                        .m = m,
                        .meq = meq,
                        .IPRINT = IPRINT,
                        .IUNIT = IUNIT,
                        .X = X,
                        .XL = XL,
                        .XU = XU,
                        .F = F,
                        .C = C,
                        .G = G,
                        .A = A,
                        .IA = *IA,
                        .KW = KW,
                        .RES = RES,
                        .W = W,
                        .W2 = W2,
                        .D = D,
                        .LAM = LAM,
                        .ITER = ITER,
                        .SCOPE = *SCOPE,
                        .trial_mode = *NTEAR == 0 || *MAXTEAR < 1 ? HSQ_MODE_TRIAL_NO_TEARS : HSQ_MODE_TRIAL};
  Call call(args, o);
  const std::int64_t mode = *MODE;
  const std::int64_t phase = call.phase();
  if (mode == HSQ_MODE_START) {
    call.start();
  } else if (mode == HSQ_MODE_BASE && phase == kDerivativesAwaited) {
    call.base_back();
  } else if ((mode == HSQ_MODE_TRIAL || mode == HSQ_MODE_TRIAL_NO_TEARS) && phase == kTrialOut) {
    call.trial_back();
  } else {
    *MODE = HSQ_MODE_BAD_INPUT;  // out of sequence: nothing else is written
    return;
  }
  call.write_out();
}
