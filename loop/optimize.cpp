// The optimization loop, as a host drives an optimization block: evaluate
// the model at the kernel's point, hand the objective and the function
// values to the kernel with the vectors the host keeps, follow its status,
// and stop at the pass limit whatever the kernel says.
#include "cvb/optimize.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "frame/slots.h"
#include "optimize/bobyqa/workspace.h"
#include "optimize/optcpx_layout.h"
#include "optimize/sqp/work_areas.h"

namespace cvb {

namespace {

constexpr double kNoBound = 1.0E35;

double rmiss() { return HDM_RGLOB[0]; }
std::int64_t imiss() { return HDM_IGLOB[7]; }

bool is_sqp(OptMethod m) { return m == OptMethod::kSqp || m == OptMethod::kSqpDgopt || m == OptMethod::kSlp; }

std::int64_t kalg_of(OptMethod m) { return m == OptMethod::kSqpDgopt ? 2 : m == OptMethod::kSlp ? 3 : 1; }

void refuse(const std::string& why) { throw std::invalid_argument("cvb::optimize: " + why); }

// The loop's view of one evaluation, in the kernels' sense (minimised).
struct Point {
  std::vector<double> x, f;
  double fobj = 0.0;
};

// What every method shares: the callback, the pass count and limit, the
// largest violation over tolerance, the iteration history.
class Loop {
 public:
  Loop(const OptBlock& b, const OptEvaluate& evaluate, const OptProgress& progress)
      : b_(b), evaluate_(evaluate), progress_(progress), ntear_(b.tears.size()), ncon_(b.constraints.size()) {}

  bool out_of_passes() const { return passes_ >= b_.max_passes; }

  // Evaluates at x; the objective in the kernels' sense. The point just
  // evaluated, asked for again bit for bit (the SQP block's base point
  // before its differences, the final point), is served from memory:
  // passes count real evaluations only.
  double eval(std::span<const double> x, std::span<double> f) {
    if (evaluated_ && x.size() == last_.x.size() && f.size() == last_.f.size() &&
        std::memcmp(x.data(), last_.x.data(), x.size_bytes()) == 0) {
      std::copy(last_.f.begin(), last_.f.end(), f.begin());
      return last_.fobj;
    }
    evaluated_ = false;
    ++passes_;
    std::fill(f.begin(), f.end(), 0.0);
    const double obj = evaluate_(x, f);
    last_.x.assign(x.begin(), x.end());
    last_.f.assign(f.begin(), f.end());
    last_.fobj = b_.maximize ? -obj : obj;
    evaluated_ = true;
    return last_.fobj;
  }

  // Largest |error| / tolerance of the tears and the equalities, and of
  // the violation of the inequalities (a NaN counts as infinite).
  double violation(std::span<const double> x, std::span<const double> f) const {
    double worst = 0.0;
    auto take = [&](double r) { worst = std::isnan(r) ? HUGE_VAL : std::max(worst, r); };
    for (std::size_t i = 0; i < ntear_; ++i) take(std::abs(f[i]) / absolute_tolerance(b_.tears[i], x[i]));
    for (std::size_t c = 0; c < ncon_; ++c) {
      const Constraint& k = b_.constraints[c];
      const double v = f[ntear_ + c];
      take((k.equality ? std::abs(v) : std::max(0.0, -v)) / k.tol);
    }
    return worst;
  }

  // A callback asked to stop (cvb::StopRun): the run ends at once.
  bool stop_requested() const { return stop_requested_; }
  void request_stop(const char* why) {
    stop_requested_ = true;
    stop_reason_ = why;
  }

  // Evaluates, or notes a request to stop; false when the run must end.
  bool try_eval(std::span<const double> x, std::span<double> f, double* fobj) {
    try {
      *fobj = eval(x, f);
      return true;
    } catch (const StopRun&) {
      request_stop("the evaluation asked to stop");
      return false;
    }
  }

  void iteration(int k, double fobj, std::span<const double> x, double viol) {
    OptIteration it;
    it.iteration = k;
    it.passes = passes_;
    it.objective = b_.maximize ? -fobj : fobj;
    it.max_err_tol = viol;
    it.x.assign(x.begin(), x.end());
    history_.push_back(it);
    if (!progress_) return;
    try {
      progress_(history_.back());
    } catch (const StopRun&) {
      request_stop("the progress callback asked to stop");
    }
  }

  // The outcome at x: evaluated once more unless it is the last point
  // evaluated (and passes remain).
  OptOutcome finish(std::span<const double> x,
                    bool method_done,
                    std::int64_t istat,
                    std::int64_t igo,
                    const std::string& reason) {
    OptOutcome out;
    Point at = last_;
    if (!stop_requested_ && !out_of_passes() &&
        std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); })) {
      std::vector<double> f(ntear_ + ncon_);
      double fobj = 0.0;
      if (try_eval(x, f, &fobj)) at = last_;
    }
    out.x = at.x;
    out.f = at.f;
    out.objective = b_.maximize ? -at.fobj : at.fobj;
    out.max_err_tol = violation(out.x, out.f);
    out.converged = method_done && out.max_err_tol <= 1.0 && std::isfinite(at.fobj);
    out.passes = passes_;
    out.iterations = history_.empty() ? 0 : history_.back().iteration;
    out.istat = istat;
    out.igo = igo;
    const char* text = opt_status_text(b_.method, istat);
    out.status = text != nullptr ? text : "ISTAT " + std::to_string(istat);
    out.reason = stop_requested_ ? stop_reason_ : reason;
    if (method_done && !out.converged && !stop_requested_) {
      out.reason += "; not every constraint within its tolerance";
    }
    out.converged = out.converged && !stop_requested_;
    out.stop = out.converged                     ? Stop::kConverged
               : stop_requested_                 ? Stop::kStopRequested
               : out_of_passes() && !method_done ? Stop::kPassLimit
                                                 : Stop::kMethodStopped;
    out.history = history_;
    return out;
  }

  const OptBlock& b_;
  const OptEvaluate& evaluate_;
  const OptProgress& progress_;
  std::size_t ntear_, ncon_;
  int passes_ = 0;
  Point last_;
  bool evaluated_ = false;  // last_ holds a completed evaluation
  std::vector<OptIteration> history_;
  bool stop_requested_ = false;
  std::string stop_reason_;
};

std::int64_t neq_of(const OptBlock& b) {
  return std::count_if(b.constraints.begin(), b.constraints.end(), [](const Constraint& c) { return c.equality; });
}

// A text padded to 16 characters, packed 4 characters a word.
void pack16(const std::string& text, std::int64_t* words) {
  std::string padded = text.substr(0, 16);
  padded.resize(16, ' ');
  for (int w = 0; w < 4; ++w) {
    std::int64_t word = 0x2020202020202020LL;
    std::memcpy(&word, padded.data() + 4 * w, 4);
    words[w] = word;
  }
}

// ------------------------------------------------------------------- SQP

OptOutcome run_sqp(const OptBlock& b, Loop& loop) {
  namespace sqp = cvb::sqp;
  // The block's ISTAT of a failed line search and of an uphill direction.
  constexpr std::int64_t kSearchFailed = 12, kUphill = 14;
  const std::int64_t KALG = kalg_of(b.method);
  const std::int64_t NTEAR = static_cast<std::int64_t>(b.tears.size());
  std::int64_t NDEC = static_cast<std::int64_t>(b.decisions.size());
  std::int64_t N = NTEAR + NDEC;
  std::int64_t NCON = static_cast<std::int64_t>(b.constraints.size());
  std::int64_t M = NTEAR + NCON;
  std::int64_t NEQ = neq_of(b), NINEQ = NCON - NEQ;
  const std::int64_t P = b.history;
  std::int64_t KIW = 2 * N + 20, KIW31 = 0, LDESC = 10;
  const sqp::RworkLayout l = sqp::rwork_layout(N, M, NTEAR);
  const std::int64_t library = KALG == 1 ? 3 * N + 3 * M + 25 : KALG == 2 ? 10 * N + 7 * M + 26 : 5 * N + 8 * M + 25;
  std::int64_t LRWORK = l.LLIB - 1 + library;

  std::vector<double> X(N), XOLD(N, 0.0), F(std::max<std::int64_t>(M, 1), 0.0), FOLD(F.size(), 0.0), TOL(F.size(), 1.0),
      RWORK(LRWORK, 0.0), RSCR(N + M + 1, 0.0), XMIN(N), XMAX(N);
  for (std::int64_t i = 0; i < NTEAR; ++i) {
    const Variable& v = b.tears[i];
    X[i] = v.start;
    XMIN[i] = v.min > -kNoBound ? v.min : -rmiss();
    XMAX[i] = v.max < kNoBound ? v.max : rmiss();
    TOL[i] = v.tol;
  }
  for (std::int64_t j = 0; j < NDEC; ++j) {
    const Decision& d = b.decisions[j];
    X[NTEAR + j] = d.start;
    XMIN[NTEAR + j] = d.min;
    XMAX[NTEAR + j] = d.max;
  }
  for (std::int64_t c = 0; c < NCON; ++c) TOL[NTEAR + c] = b.constraints[c].tol;
  const sqp::HistoryLayout h = sqp::history_layout(NDEC, P, NCON);
  std::vector<double> RPARAM(h.length, rmiss());
  const sqp::IworkLayout il = sqp::iwork_layout(N, NTEAR, KIW, KIW31);
  std::vector<std::int64_t> IWORK(il.length, 0);
  // Tear variables of one stream make one group.
  std::map<std::string, std::int64_t> groups;
  for (std::int64_t i = 0; i < NTEAR; ++i) {
    const auto [it, fresh] = groups.emplace(b.tears[i].stream, static_cast<std::int64_t>(groups.size()) + 1);
    IWORK[il.GROUP - 1 + i] = it->second;
    IWORK[il.KTYP - 1 + i] = 9;  // neither flow nor enthalpy nor pressure: the plain relative step
  }
  std::vector<std::int64_t> IPARAM(sqp::kIparamLength, 0);
  const auto ip = slots_of(IPARAM);
  ip(sqp::kIpOptionCode) = std::clamp(b.initial_tear_passes, 0, 49);
  ip(sqp::kIpHistory) = P;
  ip(sqp::kIpFinalTears) = 50;
  // Tear iterations per line-search point: they converge the tears
  // further but move the point the line search judges; 5 (and 10 initial
  // substitutions) converged Williams-Otto from ten perturbed starts in the
  // fewest passes, where 30 lost two of them. Successive LP keeps 30:
  // with 5 it needed more than 500 iterations there.
  ip(sqp::kIpSearchTears) = NTEAR == 0 ? 0 : KALG == 3 ? 30 : 5;
  ip(sqp::kIpMaxSearch) = 10;
  // Difference steps relative to each decision's value (method 2), not
  // to its bound range: the derivatives' accuracy must not depend on the
  // box.
  ip(sqp::kIpStepMethod) = 2;
  ip(sqp::kIpStepSign) = 2;
  ip(sqp::kIpKalg) = KALG;
  // The successive-LP step counts its own iterations against slot 13 (and
  // the history's room); the others stop by their own tests.
  if (KALG == 3) ip(sqp::kIpLibInt13) = b.max_iterations;
  ip(sqp::kIpLibInt25) = 1;
  const auto rp = slots_of(RPARAM);
  rp(sqp::kRpLibReal) = 1.0;
  rp(sqp::kRpTearBox) = 1.0;
  rp(sqp::kRpObjTol) = b.objective_tol;
  rp(sqp::kRpWegMin) = -5.0;
  rp(sqp::kRpWegMax) = 0.0;
  rp(sqp::kRpPertClass20) = 1.0E-5;
  rp(sqp::kRpPertClass40) = 1.0E-5;
  rp(sqp::kRpPertOther) = 1.0E-5;
  rp(sqp::kRpPertClass13) = 1.0E-5;
  // A value near 0 steps from 1e-3 of its scale (the larger bound
  // magnitude) instead.
  rp(sqp::kRpStepFloor) = 1.0E-3;
  // The forward difference that balances truncation against the error of
  // the values: the square root of that error, relative to the value
  // (1.5e-8 for a smooth model, rounding only).
  const double step = std::sqrt(std::max(b.noise, std::numeric_limits<double>::epsilon()));
  for (std::int64_t j = 1; j <= NDEC; ++j) rp(h.STEP + j - 1) = step;
  std::vector<std::int64_t> INFO(20, 0);
  INFO[0] = b.diag_level;
  std::vector<std::int64_t> IVDESC(LDESC * (N + NCON), 0);
  for (std::int64_t r = 0; r < N + NCON; ++r) {
    const std::string name = r < NTEAR ? b.tears[r].stream + " " + b.tears[r].component
                             : r < N   ? b.decisions[r - NTEAR].name
                                       : b.constraints[r - N].name;
    pack16(name, &IVDESC[r * LDESC]);
  }

  double FOBJ = 0.0;
  std::int64_t IGO = 1, ISTAT = 0, IC = 0, KFLAG = 0, NUNCV = 0;
  auto evaluate = [&] {
    if (!loop.try_eval(X, std::span<double>(F.data(), M), &FOBJ)) return false;
    NUNCV = 0;
    for (std::int64_t i = 0; i < NTEAR; ++i) {
      if (!(std::abs(F[i]) <= absolute_tolerance(b.tears[i], X[i]))) ++NUNCV;
    }
    return true;
  };
  const std::int64_t iter_slot = sqp::iteration_slot(KALG);
  std::int64_t seen = 0;
  auto report_iterations = [&] {
    const sqp::HistoryViews hv = sqp::history_views(slots_of(RPARAM), NDEC, P, NCON);
    const std::int64_t k = IWORK[iter_slot - 1];
    for (; seen < k; ++seen) {
      const std::int64_t it = seen + 1;
      // The iteration's row of the history where it has one; the last
      // point evaluated otherwise.
      const bool kept = it <= P && hv.OBJ(it) < rmiss();
      std::vector<double> x = X;
      if (kept) {
        for (std::int64_t j = 1; j <= NDEC; ++j) x[NTEAR + j - 1] = hv.XHIST(j, it + 1);
      }
      loop.iteration(static_cast<int>(it), kept ? hv.OBJ(it) : FOBJ, x,
                     kept ? hv.ERR(it) : loop.violation(X, std::span<const double>(F.data(), M)));
    }
  };

  std::string reason = "pass limit reached";
  for (bool go = evaluate(); go;) {
    IGO = 1;
    ++IC;
    CVB_OPTIPH(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), &NDEC, TOL.data(), &IGO, &ISTAT, INFO.data(), nullptr,
               &IC, RWORK.data(), &LRWORK, IWORK.data(), &KIW, RSCR.data(), nullptr, IVDESC.data(), nullptr,
               RPARAM.data(), nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, &NEQ, &NINEQ, &NCON,
               &KIW31, &NUNCV, &M, &KFLAG, &LDESC);
    report_iterations();
    if (loop.stop_requested()) break;
    if (ISTAT != 2) {
      const char* text = opt_status_text(b.method, ISTAT);
      reason = text != nullptr ? text : "the block stopped with ISTAT " + std::to_string(ISTAT);
      break;
    }
    // IGO 0 with ISTAT 2 does not happen; a host that trusts IGO stops on it.
    if (IGO == 0) {
      reason = "the block gave up";
      break;
    }
    if (loop.out_of_passes()) break;
    go = evaluate();
  }
  const bool done = ISTAT == 1;
  OptOutcome out = loop.finish(X, done, ISTAT, IGO, reason);
  if (KALG <= 2 && !loop.stop_requested() &&
      (ISTAT == kSearchFailed || ISTAT == kUphill)) {
    // The step found no descent, or its line search no better point, at
    // a base whose constraints meet their tolerances and whose objective
    // is optimal there within its tolerance: the block's test, which
    // also asks the constraint errors times their multipliers to be
    // within the objective's, was not met. Not the block's optimum, not
    // a failure either: the reason says which.
    const double FOBJS = RWORK[l.LFOBJ - 1];
    const double acc = std::max(std::abs(FOBJS * b.objective_tol), b.objective_tol);
    const double gain = RWORK[l.LRES + sqp::kResKtObjective - 1];
    if (out.max_err_tol <= 1.0 && gain <= acc) {
      out.reason += "; the point is optimal within the tolerances (every constraint within its tolerance, the objective "
                    "within objective_tol) though not by the block's own test";
    }
  }
  if (NCON > 0) {
    const sqp::HistoryViews hv = sqp::history_views(slots_of(RPARAM), NDEC, P, NCON);
    for (std::int64_t c = 1; c <= NCON; ++c) out.multipliers.push_back(hv.PRICE(c));
  }
  out.rparam = RPARAM;
  out.rwork = RWORK;
  out.iparam = IPARAM;
  out.iwork = IWORK;
  out.kiw = KIW;
  return out;
}

// ---------------------------------------------------------------- Complex

OptOutcome run_complex(const OptBlock& b, Loop& loop) {
  std::int64_t N = static_cast<std::int64_t>(b.decisions.size());
  std::int64_t M = static_cast<std::int64_t>(b.constraints.size());
  std::vector<double> X(N), XOLD(N, 0.0), F(std::max<std::int64_t>(M, 1), 0.0), FOLD(F.size(), 0.0), XMIN(N), XMAX(N);
  for (std::int64_t j = 0; j < N; ++j) {
    X[j] = b.decisions[j].start;
    XMIN[j] = b.decisions[j].min;
    XMAX[j] = b.decisions[j].max;
  }
  std::vector<double> RWORK(cpx_rwork_slots(N, M) + 1, 0.0), RPARAM(cpx_rparam_slots(N) + 1, 0.0);
  std::vector<std::int64_t> IPARAM(kCpxIparamSlots + 1, 0), IWORK(kCpxIworkSlots + 2, 0), INFO(32, 0);
  const CpxParams<double, std::int64_t> p{slots_of(RPARAM), slots_of(IPARAM)};
  p.ALPHA() = 1.3;
  p.GAMMA() = 0.5;
  p.BETA() = 0.5;
  p.RELTOL() = b.objective_tol;
  p.ABSTOL() = 0.0;
  for (std::int64_t i = 1; i <= N; ++i) p.SPREAD(i) = b.spread;
  p.MAXIT() = b.max_iterations;
  p.NPOINT() = imiss();
  p.IPRINT() = 0;
  INFO[kInfoLevel - 1] = b.diag_level;
  INFO[kInfoTerminalLevel - 1] = 0;
  const CpxIwork<std::int64_t> iw{slots_of(IWORK)};
  double FOBJ = 0.0;
  std::int64_t IGO = 1, ISTAT = 0, IC = 0, KFLAG = 1;
  auto evaluate = [&] { return loop.try_eval(X, std::span<double>(F.data(), M), &FOBJ); };
  std::int64_t seen = 0;
  std::string reason = "pass limit reached";
  for (bool go = evaluate(); go;) {
    ++IC;
    CVB_OPTCPX(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), nullptr, nullptr, &IGO, &ISTAT, INFO.data(), nullptr,
               &IC, RWORK.data(), nullptr, IWORK.data(), nullptr, nullptr, nullptr, nullptr, nullptr, RPARAM.data(),
               nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, nullptr, nullptr, nullptr, nullptr,
               nullptr, &M, &KFLAG);
    if (CVB_OPCPX1.ITER > seen) {
      seen = CVB_OPCPX1.ITER;
      loop.iteration(static_cast<int>(seen), CVB_OPCPX1.FMIN, X, 0.0);
    }
    if (loop.stop_requested()) break;
    const std::int64_t state = iw.state();
    if (state >= 1 && state <= 4 && IGO != 0) {
      if (loop.out_of_passes()) break;
      go = evaluate();
      continue;
    }
    if (state == -1) {
      reason = "the complex converged";
    } else if (state == -2) {
      reason = "iteration limit of the method reached";
      ISTAT = 3;
    } else if (state == 10) {
      reason = "no feasible point found in restoring a vertex";
    } else {
      const char* text = opt_status_text(b.method, ISTAT);
      reason = text != nullptr ? text : "the method stopped with ISTAT " + std::to_string(ISTAT);
    }
    break;
  }
  const bool done = iw.state() == -1;
  OptOutcome out = loop.finish(X, done, ISTAT, IGO, reason);
  out.iterations = static_cast<int>(CVB_OPCPX1.ITER);
  out.rparam = RPARAM;
  out.rwork = RWORK;
  out.iparam = IPARAM;
  out.iwork = IWORK;
  return out;
}

// ----------------------------------------------------------------- BOBYQA

OptOutcome run_bobyqa(const OptBlock& b, Loop& loop) {
  std::int64_t n = static_cast<std::int64_t>(b.decisions.size());
  std::int64_t M = static_cast<std::int64_t>(b.constraints.size());
  std::int64_t NEQ = neq_of(b);
  const std::int64_t NPT = 2 * n + 1;
  const std::int64_t MAXFUN = b.max_passes;
  std::vector<double> X(n), XOLD(n, 0.0), XMIN(n), XMAX(n), F(std::max<std::int64_t>(M, 1), 0.0), FOLD(F.size(), 0.0),
      TOL(F.size(), 1.0), RWORK(4, 0.0);
  for (std::int64_t j = 0; j < n; ++j) {
    X[j] = b.decisions[j].start;
    XMIN[j] = b.decisions[j].min;
    XMAX[j] = b.decisions[j].max;
  }
  for (std::int64_t c = 0; c < M; ++c) TOL[c] = b.constraints[c].tol;
  std::vector<double> RPARAM(bobyqa_rparam_slots(n, NPT, MAXFUN, M) + 1, 0.0);
  RPARAM[0] = rmiss();          // RHOBEG: the kernel's default
  RPARAM[1] = b.objective_tol;  // RHOEND
  // The penalty on the constraints in their own units: divided by tight
  // tolerances and squared it would swamp the objective from the start.
  RPARAM[2] = b.penalty;  // initial penalty prefactor
  RPARAM[3] = 10.0;       // its first increase
  RPARAM[4] = 10.0;       // and the later ones
  RPARAM[5] = rmiss();    // sharp inequality penalty
  std::vector<std::int64_t> IPARAM{MAXFUN, NPT, 0, 2, 0}, IWORK(4, 0), INFO(20, 0);
  INFO[0] = b.diag_level;
  INFO[17] = 0;
  double FOBJ = 0.0;
  std::int64_t IGO = 1, ISTAT = 2, IC = 0;
  std::string reason = "pass limit reached";
  double best = HUGE_VAL;
  int improved = 0;
  std::int64_t cycle = 0;
  while (loop.try_eval(X, std::span<double>(F.data(), M), &FOBJ)) {
    ++IC;
    CVB_OPTBQA(X.data(), XOLD.data(), &n, F.data(), FOLD.data(), &n, TOL.data(), &IGO, &ISTAT, INFO.data(), nullptr,
               &IC, RWORK.data(), nullptr, IWORK.data(), nullptr, nullptr, nullptr, nullptr, nullptr, RPARAM.data(),
               nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, &NEQ, nullptr, nullptr, nullptr,
               nullptr, &M);
    // An iteration of a derivative-free method: a new least value of the
    // penalised objective.
    // The penalised values of a new penalty cycle are not comparable with
    // the old ones.
    if (IWORK[3] != cycle) {
      cycle = IWORK[3];
      best = HUGE_VAL;
    }
    if (CVB_BOBYQA1.FOPT < best) {
      best = CVB_BOBYQA1.FOPT;
      loop.iteration(++improved, loop.last_.fobj, loop.last_.x,
                     loop.violation(loop.last_.x, std::span<const double>(loop.last_.f.data(), M)));
    }
    if (loop.stop_requested()) break;
    if (ISTAT != 2) {
      const char* text = opt_status_text(b.method, ISTAT);
      reason = text != nullptr ? text : "the method stopped with ISTAT " + std::to_string(ISTAT);
      break;
    }
    if (loop.out_of_passes()) break;
  }
  OptOutcome out = loop.finish(X, ISTAT == 1, ISTAT, IGO, reason);
  out.rparam = RPARAM;
  out.rwork = RWORK;
  out.iparam = IPARAM;
  out.iwork = IWORK;
  return out;
}

}  // namespace

const char* to_string(OptMethod m) {
  switch (m) {
    case OptMethod::kSqp: return "sqp";
    case OptMethod::kSqpDgopt: return "sqp-dgopt";
    case OptMethod::kSlp: return "slp";
    case OptMethod::kComplex: return "complex";
    case OptMethod::kBobyqa: return "bobyqa";
  }
  return "?";
}

bool opt_method_from_string(const std::string& name, OptMethod* m) {
  for (OptMethod k :
       {OptMethod::kSqp, OptMethod::kSqpDgopt, OptMethod::kSlp, OptMethod::kComplex, OptMethod::kBobyqa}) {
    if (name == to_string(k)) {
      *m = k;
      return true;
    }
  }
  return false;
}

const char* opt_status_text(OptMethod m, std::int64_t ISTAT) {
  if (is_sqp(m)) {
    switch (ISTAT) {
      case 1: return "optimum found (with every tear variable converged, where there are any)";
      case 2: return "the block asks for another evaluation";
      case 12: return "line search failed after the final tear iterations";
      // The library's failures 4 to 11 come back as 14 to 21; the texts say
      // what the block's message for each says.
      case 14: return "an uphill search direction was predicted";
      case 15: return "no feasible point to the quadratic subproblem: constraints inconsistent or steps too restricted";
      case 16: return "an artificial bound was active at the subproblem's solution: constraints may be inconsistent";
      case 17: return "workspace too small";
      case 18: return "internal consistency error: the sizes do not agree";
      case 19: return "the quadratic subproblem did not converge";
      case 20: return "the quadratic subproblem cannot find a feasible point";
      case 21: return "internal consistency error in the input to the quadratic subproblem";
      case 22: return "iteration limit of the method reached";
      case 26: return "the optimization library gave an answer the block cannot act on";
      case 99: return "converged with constraints violated";
      case 100: return "the block refused its input";
    }
    return nullptr;
  }
  if (m == OptMethod::kComplex) {
    switch (ISTAT) {
      case 1: return "the complex converged";
      case 3: return "iteration limit of the method reached";
      case 4: return "stopped on the host's request";
      case 10: return "no feasible start, or sizes out of range";
    }
    return nullptr;
  }
  switch (ISTAT) {
    case 1: return "the trust region closed at its final radius";
    case 2: return "the method asks for another evaluation";
    case 99: return "the penalty cycles are spent and a constraint is still violated";
    case 100: return "the method refused its input";
  }
  return nullptr;
}

void check(const OptBlock& b) {
  if (b.decisions.empty()) refuse("block " + b.id + " has no decision variable");
  for (const Decision& d : b.decisions) {
    if (!std::isfinite(d.min) || !std::isfinite(d.max) || std::abs(d.min) >= kNoBound || std::abs(d.max) >= kNoBound) {
      refuse("decision variable " + d.name + " needs both bounds");
    }
    if (!(d.min < d.max)) refuse("bounds of decision variable " + d.name + " not in order");
    if (!(d.start >= d.min && d.start <= d.max)) refuse("start of decision variable " + d.name + " outside its bounds");
  }
  if (!b.tears.empty() && !is_sqp(b.method)) {
    refuse(std::string("method ") + to_string(b.method) +
           " takes no tear variables: converge them inside the callback");
  }
  for (const Variable& v : b.tears) {
    const std::string name = v.stream + " " + v.component;
    if (!(v.min < v.max)) refuse("bounds of tear variable " + name + " not in order");
    if (!(v.start >= v.min && v.start <= v.max)) refuse("start of tear variable " + name + " outside its bounds");
    if (v.tol == 0.0 || !std::isfinite(v.tol)) refuse("tolerance of tear variable " + name + " is zero or not finite");
  }
  bool inequality_seen = false;
  for (const Constraint& c : b.constraints) {
    if (!(c.tol > 0.0) || !std::isfinite(c.tol)) refuse("tolerance of constraint " + c.name + " not above 0");
    if (c.equality && inequality_seen) refuse("equality " + c.name + " after an inequality: equalities come first");
    if (c.equality && b.method == OptMethod::kComplex) {
      refuse("the complex method takes inequalities only: equality " + c.name);
    }
    inequality_seen = inequality_seen || !c.equality;
  }
  if (b.max_passes < 1) refuse("max_passes below 1");
  if (b.max_iterations < 1) refuse("max_iterations below 1");
  if (is_sqp(b.method) && b.history < 1) refuse("history below 1");
  if (!(b.objective_tol > 0.0) || !std::isfinite(b.objective_tol)) refuse("objective_tol not above 0");
  if (!(b.spread > 0.0 && b.spread <= 1.0)) refuse("spread outside (0, 1]");
  if (!(b.penalty > 0.0) || !std::isfinite(b.penalty)) refuse("penalty not above 0");
  if (b.initial_tear_passes < 0 || b.initial_tear_passes > 49) refuse("initial_tear_passes outside 0..49");
  if (!(b.noise >= 0.0 && b.noise < 1.0)) refuse("noise outside 0 to below 1");
}

OptOutcome optimize(const OptBlock& b, const OptEvaluate& evaluate, const OptProgress& progress) {
  const std::lock_guard<std::recursive_mutex> serialised(run_lock());
  check(b);
  if (!evaluate) refuse("no evaluation callback");
  Loop loop(b, evaluate, progress);
  switch (b.method) {
    case OptMethod::kSqp:
    case OptMethod::kSqpDgopt:
    case OptMethod::kSlp: return run_sqp(b, loop);
    case OptMethod::kComplex: return run_complex(b, loop);
    case OptMethod::kBobyqa: return run_bobyqa(b, loop);
  }
  refuse("unknown method");
  return {};
}

}  // namespace cvb
