// SQP iteration step (Powell 1978, "A fast algorithm for nonlinearly
// constrained optimization calculations"; merit function of Han 1977): the
// quadratic subproblem with a damped BFGS Hessian, the linearisation relaxed
// by Powell's factor when inconsistent, and an L1 exact-penalty line search
// with safeguarded quadratic interpolation.
#include "host/sqp/sqp_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "cvb/host.h"
#include "host/sqp/qp.h"

namespace cvbhost::sqp {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Scalars of the state vector (offsets from EngineLayout::sc).
enum Scalar : int {
  kF = 0,     // objective at the base point
  kPhi0,      // merit at the base point
  kPred,      // predicted merit reduction along d
  kAlpha,     // step length of the trial point out
  kPhiT,      // merit at the last evaluated point
  kZeta,      // relaxation of the last subproblem (0: consistent)
  kKkt,       // Kuhn-Tucker error at the base point
  kErr,       // largest constraint error at the base point
  kAlphaAcc,  // step length of the last completed line search
  kIter,      // EngineCounts fields, kept as reals (small integers, exact)
  kTrials,
  kLsStart,
  kLsSteps,
  kNotDone,
  kWarn,
  kPhase,
  kRestarts,
  kWorst,
  kUpdated,  // 1 once the first BFGS update has scaled B
  kMuMax,    // largest penalty weight
  kLsEval,   // trial points of the current line search evaluated so far
  kKktObj,   // Kuhn-Tucker error less the constraint errors' part
};
static_assert(kKktObj < kEngineScalars);

// Phases between calls.
enum Phase : std::int64_t {
  kPhaseNone = 0,
  kPhaseTrial = 1,        // a trial point is out
  kPhaseDerivatives = 2,  // -10 returned: derivatives at the new base awaited
  kPhaseTears = 3,        // HSQ_DGOPT1: accepted point out with the flag set
  kPhaseDone = 4,         // a final MODE was returned
};

struct Engine {
  const EngineArgs& a;
  std::int64_t n, m, meq;
  EngineLayout L;
  double* st;
  double* sc;

  explicit Engine(const EngineArgs& args)
      : a(args),
        n(args.n),
        m(args.m),
        meq(args.meq),
        L(engine_layout(args.n, args.m)),
        st(args.state),
        sc(args.state + L.sc) {}

  double* xk() { return st + L.xk; }
  double* ck() { return st + L.ck; }
  double* mu() { return st + L.mu; }
  double* lamk() { return st + L.lam; }
  double* dk() { return st + L.dk; }
  double* gl() { return st + L.gl; }
  // A state vector the routine never started may hold anything: a word that
  // is no small integer reads as -1 (no phase), never as a cast out of range.
  std::int64_t geti(int k) const {
    const double v = sc[k];
    return v >= -1.0E15 && v <= 1.0E15 ? static_cast<std::int64_t>(v) : -1;
  }
  bool out_of_sequence = false;
  void seti(int k, std::int64_t v) { sc[k] = static_cast<double>(v); }
  double A(std::int64_t i, std::int64_t j) const { return a.a[i + j * a.ia]; }
  double& B(std::int64_t i, std::int64_t j) { return a.h[i + j * a.ldh]; }

  static double viol(double c, bool eq) { return eq ? std::fabs(c) : std::max(0.0, -c); }

  template <class... T>
  void trace(const char* fmt, T... v) const {
    if (a.level < kTraceLevel) return;
    char line[160];
    std::snprintf(line, sizeof line, fmt, a.label, v...);
    trace_line(a.unit, line);
  }

  double merit(double f, const double* c) const {
    double p = f;
    for (std::int64_t i = 0; i < m; ++i) p += st[L.mu + i] * viol(c[i], i < meq);
    return p;
  }

  bool finite_values(double f, const double* c) const {
    if (!std::isfinite(f)) return false;
    for (std::int64_t i = 0; i < m; ++i)
      if (!std::isfinite(c[i])) return false;
    return true;
  }
  bool finite_derivatives() const {
    for (std::int64_t j = 0; j < n; ++j) {
      if (!std::isfinite(a.g[j])) return false;
      for (std::int64_t i = 0; i < m; ++i)
        if (!std::isfinite(A(i, j))) return false;
    }
    return true;
  }

  void reset_hessian() {
    for (std::int64_t j = 0; j < n; ++j)
      for (std::int64_t i = 0; i < n; ++i) B(i, j) = i == j ? 1.0 : 0.0;
  }

  // Gradient of the Lagrangian at the current derivatives with multipliers lam.
  void lagrangian_gradient(const double* lam, double* out) const {
    for (std::int64_t j = 0; j < n; ++j) {
      double s = a.g[j];
      for (std::int64_t i = 0; i < m; ++i) s -= lam[i] * A(i, j);
      out[j] = s;
    }
  }

  void base_errors() { point_errors(ck()); }
  // The largest error and its function at the values c: the error ratio
  // the results report describes the point the iteration ends at.
  void point_errors(const double* c) {
    double worst = 0.0;
    std::int64_t iw = 0;
    for (std::int64_t i = 0; i < m; ++i) {
      const double v = viol(c[i], i < meq);
      if (v > worst) {
        worst = v;
        iw = i + 1;
      }
    }
    sc[kErr] = worst;
    seti(kWorst, iw);
  }

  void write_results() {
    double* r = a.res;
    if (r == nullptr) return;
    auto slot = [&](int k) -> double& { return result_slot(r, k); };
    slot(HSQ_RES_KT_ERROR) = sc[kKkt];
    slot(HSQ_RES_TRIAL_STEP) = sc[kAlpha];
    slot(HSQ_RES_SEARCH_STEP) = sc[kAlphaAcc];
    slot(HSQ_RES_PREDICTED) = sc[kPred];
    slot(HSQ_RES_PENALTY) = sc[kMuMax];
    slot(HSQ_RES_MERIT_TRIAL) = sc[kPhiT];
    slot(HSQ_RES_MERIT_BASE) = sc[kPhi0];
    slot(HSQ_RES_KT_OBJECTIVE) = sc[kKktObj];
    slot(a.err_slot) = sc[kErr];
    if (a.quality_slot > 0) slot(a.quality_slot) = 1.0 - sc[kZeta];
  }

  void write_outputs() {
    for (std::int64_t j = 0; j < n; ++j) a.d[j] = dk()[j];
    if (a.lam)
      for (std::int64_t i = 0; i < m; ++i) a.lam[i] = lamk()[i];
    if (a.w1) {
      for (std::int64_t j = 0; j < n; ++j) a.w1[j] = gl()[j];
      a.w1[n] = 0.0;
      for (std::int64_t i = 0; i < m; ++i) a.w1[n + 1 + i] = lamk()[i];
      a.w1[n + 1 + m] = sc[kF];
    }
    write_results();
  }

  // The base point back in X, F, C: the last good point.
  void restore_base() {
    for (std::int64_t j = 0; j < n; ++j) a.x[j] = xk()[j];
    *a.f = sc[kF];
    for (std::int64_t i = 0; i < m; ++i) a.c[i] = ck()[i];
  }

  void finish(std::int64_t mode, bool restore) {
    trace(" %s MODE %3lld", (long long)mode);
    if (restore) restore_base();
    seti(kPhase, kPhaseDone);
    *a.mode = mode;
    if (a.lsflag) *a.lsflag = 0;
  }

  void take_base() {
    for (std::int64_t j = 0; j < n; ++j) xk()[j] = a.x[j];
    sc[kF] = *a.f;
    for (std::int64_t i = 0; i < m; ++i) ck()[i] = a.c[i];
    seti(kRestarts, 0);
    seti(kNotDone, 0);
    base_errors();
  }

  void hand_out_trial(double alpha, std::int64_t mode) {
    sc[kAlpha] = alpha;
    for (std::int64_t j = 0; j < n; ++j) a.x[j] = xk()[j] + alpha * dk()[j];
    seti(kTrials, geti(kTrials) + 1);
    seti(kLsSteps, geti(kLsSteps) + 1);
    seti(kPhase, kPhaseTrial);
    *a.mode = mode;
  }

  // Solves the subproblem at the base point and hands out the first trial
  // point, or ends with a final MODE.
  void direction() {
    const std::int64_t nv = n + (m > 0 ? 1 : 0);  // d, then Powell's relaxation zeta
    std::vector<double> G(nv * nv, 0.0), lin(nv, 0.0), lo(nv), hi(nv), rows(std::max<std::int64_t>(m, 1) * nv, 0.0),
        rhs(std::max<std::int64_t>(m, 1), 0.0);
    const double big = kInf;
    for (std::int64_t j = 0; j < n; ++j) {
      double l = a.xl[j], u = a.xu[j];
      if (std::isnan(l) || std::isnan(u)) return finish(HSQ_MODE_BAD_INPUT, true);
      l = l <= -a.infbound ? -big : l;
      u = u >= a.infbound ? big : u;
      const double tiny = 1.0E-14 * std::max({1.0, std::fabs(l == -big ? 0.0 : l), std::fabs(u == big ? 0.0 : u)});
      if (l > u + tiny) return finish(HSQ_MODE_BOUNDS_INVERTED, true);
      const double width = a.eps ? std::max(a.eps[j], 0.0) : 0.0;
      if (u - l <= std::max(width, tiny)) l = u = 0.5 * (l + u);
      lo[j] = l;
      hi[j] = u;
    }
    double gmax = 0.0;
    for (std::int64_t j = 0; j < n; ++j) gmax = std::max(gmax, std::fabs(a.g[j]));
    double sigma = 1.0E6 * std::max({1.0, gmax, sc[kMuMax]});
    if (m > 0) {
      lo[n] = 0.0;
      hi[n] = 1.0;
    }
    for (std::int64_t i = 0; i < m; ++i) {
      for (std::int64_t j = 0; j < n; ++j) rows[i + j * m] = A(i, j);
      const double c = ck()[i];
      const bool relax = i < meq || c < 0.0;
      rows[i + n * m] = relax ? -c : 0.0;
      rhs[i] = -c;
    }
    for (std::int64_t j = 0; j < n; ++j) lin[j] = a.g[j];

    QpResult qp;
    bool reset_once = false;
    for (int pass = 0; pass < 4; ++pass) {
      for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t i = 0; i < n; ++i) G[i + j * nv] = 0.5 * (B(i, j) + B(j, i));
      if (m > 0) {
        G[n + n * nv] = sigma;
        lin[n] = sigma;
      }
      QpProblem p;
      p.n = static_cast<int>(nv);
      p.G = G.data();
      p.ldg = static_cast<int>(nv);
      p.a = lin.data();
      p.m = static_cast<int>(m);
      p.meq = static_cast<int>(meq);
      p.A = rows.data();
      p.lda = static_cast<int>(std::max<std::int64_t>(m, 1));
      p.b = rhs.data();
      p.xl = lo.data();
      p.xu = hi.data();
      p.inf = kInf;
      p.max_iter = static_cast<int>(a.maxqp);
      qp = solve_qp(p);
      if (qp.status == QpStatus::kNotConvex && !reset_once) {
        // The approximation lost definiteness to rounding: start it again.
        reset_once = true;
        reset_hessian();
        --pass;
        continue;
      }
      if (qp.status != QpStatus::kOptimal) break;
      const double zeta = m > 0 ? qp.x[n] : 0.0;
      // A relaxation that a larger weight removes was only the weight's doing.
      if (zeta > 1.0E-9 && zeta < 1.0 - 1.0E-9 && sigma < 1.0E14) {
        sigma *= 100.0;
        continue;
      }
      break;
    }
    switch (qp.status) {
      case QpStatus::kOptimal: break;
      case QpStatus::kInfeasible: return finish(HSQ_MODE_QP_INFEASIBLE, true);
      case QpStatus::kIterationLimit: return finish(HSQ_MODE_QP_NOT_CONVERGED, true);
      case QpStatus::kNotConvex:
      case QpStatus::kBadInput: return finish(HSQ_MODE_BAD_INPUT, true);
    }
    const double zeta = m > 0 ? std::clamp(qp.x[n], 0.0, 1.0) : 0.0;
    sc[kZeta] = zeta;
    for (std::int64_t j = 0; j < n; ++j) dk()[j] = qp.x[j];
    for (std::int64_t i = 0; i < m; ++i) lamk()[i] = qp.lambda[i];
    lagrangian_gradient(lamk(), gl());

    double gd = 0.0, lc = 0.0, slc = 0.0;
    for (std::int64_t j = 0; j < n; ++j) gd += a.g[j] * dk()[j];
    for (std::int64_t i = 0; i < m; ++i) {
      lc += std::fabs(lamk()[i] * ck()[i]);
      slc += lamk()[i] * ck()[i];
    }
    sc[kKkt] = std::fabs(gd) + lc;
    // What the step gains beyond closing the constraint errors (G'd =
    // -d'Bd - LAM'C where the linearisation holds): the objective's own
    // distance from optimality at the present constraint errors.
    sc[kKktObj] = std::fabs(gd + slc);
    trace(" %s ITER %4lld  KT ERROR %11.4E  MAX ERR %11.4E  ZETA %10.3E  QP STEPS %4d", (long long)geti(kIter),
          sc[kKkt], sc[kErr], zeta, qp.iterations);
    const bool feasible = sc[kErr] <= a.feastol;
    const bool optimal = sc[kKkt] <= a.acc;
    seti(kWarn, optimal && !feasible ? geti(kIter) : a.imiss);
    sc[kAlpha] = 0.0;
    if (optimal && feasible) {
      sc[kPred] = 0.0;
      return finish(HSQ_MODE_CONVERGED, true);
    }
    if (m > 0 && zeta >= 1.0 - 1.0E-8 && !feasible) return finish(HSQ_MODE_ARTIFICIAL_BOUND, true);
    if (geti(kIter) >= a.maxit) return finish(HSQ_MODE_ITERATION_LIMIT, true);

    // Penalty weights (Powell 1978): never below the multipliers, and
    // lowered only halfway towards them.
    double mumax = 0.0;
    for (std::int64_t i = 0; i < m; ++i) {
      const double l = std::fabs(lamk()[i]);
      double& w = mu()[i];
      w = std::max(l, 0.5 * (w + l));
      mumax = std::max(mumax, w);
    }
    sc[kMuMax] = mumax;
    sc[kPhi0] = merit(sc[kF], ck());
    // Reduction that the linear model of the merit function predicts at d.
    double pred = -gd;
    for (std::int64_t i = 0; i < m; ++i) {
      double lin_c = ck()[i];
      for (std::int64_t j = 0; j < n; ++j) lin_c += A(i, j) * dk()[j];
      pred += mu()[i] * (viol(ck()[i], i < meq) - viol(lin_c, i < meq));
    }
    sc[kPred] = pred;
    if (!(pred > 0.0)) return finish(HSQ_MODE_UPHILL, true);
    seti(kLsStart, geti(kTrials));
    seti(kLsSteps, 0);
    seti(kLsEval, 0);
    hand_out_trial(1.0, HSQ_MODE_TRIAL);
  }

  // A full step that the model said gains at most ACC, that changed the
  // objective by at most ACC and ends feasible: the optimum is reached
  // without derivatives at the new point (they would cost a pass a variable).
  bool settled() const {
    if (sc[kAlphaAcc] != 1.0 || !(sc[kPred] <= a.acc) || !(std::fabs(*a.f - sc[kF]) <= a.acc)) return false;
    for (std::int64_t i = 0; i < m; ++i)
      if (!(viol(a.c[i], i < meq) <= a.feastol)) return false;
    return true;
  }
  void converge_here() {
    take_base();
    finish(HSQ_MODE_CONVERGED, false);
  }

  void line_search(std::int64_t mode_in) {
    const bool good = finite_values(*a.f, a.c);
    bool xfinite = true;
    for (std::int64_t j = 0; j < n; ++j) xfinite = xfinite && std::isfinite(a.x[j]);
    const double phit = good && xfinite ? merit(*a.f, a.c) : kInf;
    sc[kPhiT] = phit;
    seti(kLsEval, geti(kLsEval) + 1);
    const double alpha = sc[kAlpha];
    const bool accept = phit <= sc[kPhi0] - 0.1 * alpha * sc[kPred];
    trace(" %s STEP %11.4E  MERIT %14.6E  BASE %14.6E  %s", alpha, phit, sc[kPhi0], accept ? "ACCEPTED" : "CUT");
    if (accept) {
      sc[kAlphaAcc] = alpha;
      if (a.lsflag) {
        // HSQ_DGOPT1: the caller may iterate its tears at the accepted point first.
        *a.lsflag = 1;
        seti(kPhase, kPhaseTears);
        *a.mode = HSQ_MODE_TRIAL;
        return;
      }
      point_errors(a.c);
      seti(kIter, geti(kIter) + 1);
      if (settled()) return converge_here();
      seti(kPhase, kPhaseDerivatives);
      *a.mode = HSQ_MODE_BASE;
      return;
    }
    (void)mode_in;
    if (geti(kLsSteps) >= a.maxls) {
      sc[kAlphaAcc] = alpha;
      if (geti(kRestarts) < a.restarts) {
        // Start the line search again along the direction of the identity.
        seti(kRestarts, geti(kRestarts) + 1);
        seti(kNotDone, 1);
        reset_hessian();
        return direction();
      }
      return finish(HSQ_MODE_SEARCH_FAILED, true);
    }
    // Minimum of the quadratic through phi(0), its slope -pred and phi(alpha),
    // kept within [0.1, 0.5] alpha; a value that is not finite takes 0.1.
    double next = 0.1 * alpha;
    if (std::isfinite(phit)) {
      const double curv = (phit - sc[kPhi0] + alpha * sc[kPred]) / (alpha * alpha);
      if (curv > 0.0) next = std::clamp(sc[kPred] / (2.0 * curv), 0.1 * alpha, 0.5 * alpha);
    }
    hand_out_trial(next, a.lsflag ? HSQ_MODE_TRIAL_NO_TEARS : HSQ_MODE_TRIAL);
  }

  void new_base() {
    if (!finite_values(*a.f, a.c) || !finite_derivatives()) return finish(HSQ_MODE_BAD_INPUT, true);
    for (std::int64_t j = 0; j < n; ++j)
      if (!std::isfinite(a.x[j])) return finish(HSQ_MODE_BAD_INPUT, true);
    std::vector<double> s(n), y(n);
    lagrangian_gradient(lamk(), y.data());
    for (std::int64_t j = 0; j < n; ++j) {
      s[j] = a.x[j] - xk()[j];
      y[j] -= gl()[j];
    }
    if (damped_bfgs(n, a.h, a.ldh, s.data(), y.data(), geti(kUpdated) == 0)) seti(kUpdated, 1);
    take_base();
    direction();
  }

  void start() {
    bool ok = finite_values(*a.f, a.c) && finite_derivatives();
    for (std::int64_t j = 0; j < n; ++j) ok = ok && std::isfinite(a.x[j]);
    for (std::int64_t j = 0; j < n && ok; ++j)
      for (std::int64_t i = 0; i < n; ++i) ok = ok && std::isfinite(B(i, j));
    for (std::int64_t k = 0; k < L.total; ++k) st[k] = 0.0;
    for (std::int64_t j = 0; j < n; ++j) xk()[j] = std::isfinite(a.x[j]) ? a.x[j] : 0.0;
    sc[kF] = std::isfinite(*a.f) ? *a.f : 0.0;
    seti(kWarn, a.imiss);
    if (!ok) {
      // No good point yet: X is left as given, never set to a value that is not finite.
      for (std::int64_t j = 0; j < n; ++j) a.x[j] = xk()[j];
      seti(kPhase, kPhaseDone);
      *a.mode = HSQ_MODE_BAD_INPUT;
      return;
    }
    take_base();
    direction();
  }

  EngineCounts counts() const {
    EngineCounts k;
    k.iter = geti(kIter);
    k.trials = geti(kTrials);
    k.ls_start = geti(kLsStart);
    k.ls_steps = geti(kLsSteps);
    k.ls_eval = geti(kLsEval);
    k.not_completed = geti(kNotDone);
    k.warn = geti(kWarn);
    k.phase = geti(kPhase);
    k.restarts = geti(kRestarts);
    k.worst = geti(kWorst);
    return k;
  }

  void run() {
    const std::int64_t mode = *a.mode;
    const std::int64_t phase = mode == HSQ_MODE_START ? kPhaseNone : geti(kPhase);
    if (a.lsflag && mode != HSQ_MODE_START) *a.lsflag = 0;
    if (mode == HSQ_MODE_START) {
      start();
    } else if (mode == HSQ_MODE_BASE && phase == kPhaseDerivatives) {
      new_base();
    } else if ((mode == HSQ_MODE_TRIAL || mode == HSQ_MODE_TRIAL_NO_TEARS) && phase == kPhaseTears) {
      // The accepted point, its tears iterated: the new base.
      bool ok = finite_values(*a.f, a.c);
      for (std::int64_t j = 0; j < n; ++j) ok = ok && std::isfinite(a.x[j]);
      if (!ok) return finish(HSQ_MODE_BAD_INPUT, true);
      point_errors(a.c);
      seti(kIter, geti(kIter) + 1);
      if (settled()) return converge_here();
      seti(kPhase, kPhaseDerivatives);
      *a.mode = HSQ_MODE_BASE;
    } else if ((mode == HSQ_MODE_TRIAL || mode == HSQ_MODE_TRIAL_NO_TEARS) && phase == kPhaseTrial) {
      line_search(mode);
    } else {
      // A MODE out of sequence: nothing is changed but the MODE.
      *a.mode = HSQ_MODE_BAD_INPUT;
      out_of_sequence = true;
      return;
    }
  }
};

}  // namespace

void trace_line(std::int64_t unit, const char* text) {
  const std::int64_t len = static_cast<std::int64_t>(std::strlen(text));
  const std::int64_t advance = 1;
  HPF_WRITE(&unit, text, &len, &advance);
}

bool damped_bfgs(std::int64_t n, double* B, std::int64_t ld, const double* s, const double* yin, bool scale_first) {
  std::vector<double> Bs(n, 0.0), y(yin, yin + n);
  double ss = 0.0;
  for (std::int64_t j = 0; j < n; ++j) ss += s[j] * s[j];
  if (!(ss > 0.0) || !std::isfinite(ss)) return false;
  for (std::int64_t j = 0; j < n; ++j)
    if (!std::isfinite(y[j])) return false;
  double sy = 0.0;
  for (std::int64_t j = 0; j < n; ++j) sy += s[j] * y[j];
  if (scale_first && sy > 0.0) {
    // First update: the identity scaled down to the curvature seen along s
    // (never up, so that the next steps are not cut short).
    const double gamma = std::min(1.0, sy / ss);
    for (std::int64_t j = 0; j < n; ++j)
      for (std::int64_t i = 0; i < n; ++i) B[i + j * ld] = i == j ? gamma : 0.0;
  }
  for (std::int64_t i = 0; i < n; ++i) {
    double v = 0.0;
    for (std::int64_t j = 0; j < n; ++j) v += B[i + j * ld] * s[j];
    Bs[i] = v;
  }
  double sBs = 0.0;
  for (std::int64_t j = 0; j < n; ++j) sBs += s[j] * Bs[j];
  if (!(sBs > 1.0E-300) || !std::isfinite(sBs)) return false;
  if (sy < 0.2 * sBs) {
    // Powell's damping: y moves towards Bs so that s'y = 0.2 s'Bs.
    const double theta = 0.8 * sBs / (sBs - sy);
    for (std::int64_t j = 0; j < n; ++j) y[j] = theta * y[j] + (1.0 - theta) * Bs[j];
    sy = 0.2 * sBs;
  }
  if (!(sy > 0.0)) return false;
  for (std::int64_t j = 0; j < n; ++j)
    for (std::int64_t i = 0; i < n; ++i) B[i + j * ld] += y[i] * y[j] / sy - Bs[i] * Bs[j] / sBs;
  return true;
}

EngineCounts run_engine(const EngineArgs& a) {
  Engine e(a);
  e.run();
  if (e.out_of_sequence) {
    EngineCounts none;
    none.written = false;
    return none;
  }
  e.write_outputs();
  return e.counts();
}

EngineArgs bind_common(const CommonArgs& c) {
  EngineArgs a;
  a.n = c.n;
  a.m = c.m;
  a.meq = c.meq;
  a.x = c.X;
  a.f = c.F;
  a.g = c.G;
  a.c = c.C;
  a.a = c.A;
  a.ia = c.ia;
  a.acc = *c.ACC > 0.0 && std::isfinite(*c.ACC) ? *c.ACC : 1.0E-8;
  a.mode = c.MODE;
  a.h = c.H;
  a.ldh = c.n + 1;
  a.xl = c.XL;
  a.xu = c.XU;
  a.d = c.D;
  a.w1 = c.W1;
  a.res = c.RES;
  a.level = c.level;
  a.unit = c.unit;
  a.infbound = c.RBLK[0] > 0.0 && std::isfinite(c.RBLK[0]) ? c.RBLK[0] : 1.0E10;
  a.feastol = c.RBLK[1] > 0.0 && c.RBLK[1] < 1.0E10 ? c.RBLK[1] : 1.0;
  return a;
}

void place_common(const EngineCounts& k, std::int64_t* KW, std::int64_t* ITER) {
  kw_word(KW, kKwPhase) = k.phase;
  kw_word(KW, kKwRestarts) = k.restarts;
  kw_word(KW, kKwWorst) = k.worst;
  *ITER = k.iter;
}

}  // namespace cvbhost::sqp
