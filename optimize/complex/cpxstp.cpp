// The Complex method (M. J. Box, "A new method of constrained optimization
// and a comparison with other methods", Computer Journal 8, 1965): K points
// inside the bounds and the constraints; the worst is reflected through the
// centroid of the others, pulled back inside violated bounds, moved toward
// the centroid while a constraint is violated, and contracted once toward
// it when it is still no better than the rest. Reverse communication: the
// state word IWORK(2) says which point X holds when the host comes back.
#include "optimize/complex/cpxstp.h"
#include "frame/saved.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cvb/cvb.h"
#include "frame/output.h"
#include "frame/values.h"
#include "optimize/complex/cpxrnd.h"
#include "optimize/complex/cpxrst.h"
#include "optimize/complex/optcpx_layout.h"
#include "optimize/complex/optpr.h"

namespace cvb {

namespace {

constexpr Format kBaseSet{"(/5X,'** BASE SET OF VARIABLES VIOLATES SOME CONSTRAINT')"};
constexpr Format kType1{"(/5X,'** ERROR ENCOUNTERED IN OPTIM. TYPE 1',' CONSTRAINT VIOLATION')"};
constexpr Format kType2{"(/5X,'** ERROR ENCOUNTERED IN OPTIM. TYPE 2',' CONSTRAINT VIOLATION')"};
constexpr Format kType3{"(/5X,'** ERROR ENCOUNTERED IN OPTIM. TYPE 3',' CONSTRAINT VIOLATION')"};
constexpr Format kIteration0{"(10X,'ITERATION   0')"};
constexpr Format kConverged{"(/5X,'PROCEDURE HAS CONVERGED IN',I5,' ITERATIONS')"};
constexpr Format kSolution{"(5X,'THE SOLUTION IS AS FOLLOWS:')"};
constexpr Format kNotConverged{"(/5X,'PROCEDURE HAS NOT CONVERGED IN',I5,' ITERATIONS')"};
constexpr Format kTrial{"(5X,'THE CURRENT TRIAL SOLUTION AND SIMPLEX IS AS FOLLOWS:')"};

constexpr Int kRestorationLimit = 50;
// An iteration the count never reaches.
constexpr Int kNever = std::numeric_limits<Int>::max();
constexpr Int kBaseRestorationLimit = 1;

// Levels at which the method writes: diagnostic level (trace unit) and
// terminal level t.
constexpr Int kTraceFirstCall = 6;      // the first-call line
constexpr Int kTraceSolution = 4;       // the solution table after the base check, the convergence lines
constexpr Int kTraceIteration = 4;      // the line of each iteration
constexpr Int kTraceEverySolution = 6;  // the solution table after each iteration (both channels)
constexpr Int kTraceTable = 8;          // the complex table
constexpr Int kTraceLimit = 2;          // the iteration limit's lines
constexpr Int kTermConverged = 4;       // the convergence line on the terminal
constexpr Int kTermLimit = 2;           // the iteration limit's line on the terminal
constexpr Int kTermTables = 5;          // solution tables, iteration lines and errors on the terminal
constexpr Int kTermLimitTable = 6;      // the complex table on the terminal at the iteration limit

// Resume points of the method.
//   kStart         fresh start: limit, random word, first-call line, centroid
//   kBaseCheck     test the base point: at once on the first call of a pass,
//                  else send it out and test it when it comes back (state 1)
//   kStore         store the evaluated point as vertex v; draw the next one
//   kVertexBack    an initial vertex came back (state 2): restoration test
//   kComplete      the complex is built: table, first print iteration
//   kIterate       one iteration: worst and best, convergence, limit, reflection
//   kReflectBack   the reflected point came back (state 3): restoration test
//   kJudge         a feasible reflected point: keep it or contract once
//   kContractBack  the contracted point came back (state 4): restoration test
//   kReplace       the point replaces the worst vertex
//   kFailure       restoration gave up: messages, restart on the next call
//   kHost          the call returns to the host
enum class Step {
  kStart,
  kBaseCheck,
  kStore,
  kVertexBack,
  kComplete,
  kIterate,
  kReflectBack,
  kJudge,
  kContractBack,
  kReplace,
  kFailure,
  kHost,
};

struct CpxstpSaved {
  Int word = 0;          // random generator's word: carried to the next draw
  Int limit = 0;         // restoration limit, set at each start: carried
  Int failed = 0;        // restoration failure flag: set and read in one call
  Int next_print = 0;    // iteration of the next complex table: carried
  Int failure_type = 0;  // which restoration failed: set and read in one call
};

CpxstpSaved g_saved;
[[maybe_unused]] const bool g_registered = register_saved(g_saved);

Int as_int(CpxState s) { return static_cast<Int>(s); }

// One call of the method, one member per step.
class Method {
 public:
  explicit Method(const CpxstpArgs& a)
      : a_(a),
        s_(g_saved),
        blk_(CVB_OPCPX1),
        N_(a.N),
        M_(a.M),
        K_(a.K),
        LEVEL_(a.LEVEL),
        t_(a.INFO(kInfoTerminalLevel) == imiss() ? default_print_level() : a.INFO(kInfoTerminalLevel)),
        state_(a.STATE) {}

  Step first();
  Step start();
  Step base_check();
  Step store();
  Step vertex_back() { return point_back(CpxState::kVertex, 1, Step::kStore); }
  Step complete();
  Step iterate();
  Step reflect_back() { return point_back(CpxState::kReflected, 2, Step::kJudge); }
  Step judge();
  Step contract_back() {
    // Once feasible the contracted point is kept, whatever its value.
    return point_back(CpxState::kContracted, 3, Step::kReplace);
  }
  Step replace();
  Step failure();

 private:
  void optpr(OptprMode mode, bool to_trace, bool to_terminal) const;
  void restore(Int limit) {
    CVB_CPXRST(blk_.NMOVE, limit, s_.failed, a_.FOBJ, N_, a_.X, M_, a_.F, a_.GLOW, a_.GHIGH, a_.C, a_.GAMMA, state_);
  }
  bool asks_evaluation() const { return state_ == static_cast<Int>(CpxrstState::kEvaluate); }
  Step send_out(CpxState out, Step back);
  Step point_back(CpxState out, Int failure_type, Step next);
  void worst_and_best();
  void reflect(Int w);
  bool in_bounds(Slots<const Real> x) const;
  bool sound() const;

  const CpxstpArgs& a_;
  CpxstpSaved& s_;
  cvb_opcpx1& blk_;
  const Int N_;
  const Int M_;
  const Int K_;
  const Int LEVEL_;
  const Int t_;  // terminal print level
  Int& state_;   // IWORK(2)
};

void Method::optpr(OptprMode mode, bool to_trace, bool to_terminal) const {
  CVB_OPTPR({.MODE = static_cast<Int>(mode),
             .N = N_,
             .X = a_.X,
             .M = M_,
             .F = a_.F,
             .XMAX = a_.XMAX,
             .XMIN = a_.XMIN,
             .FHIGH = a_.GHIGH,
             .FLOW = a_.GLOW,
             .FOBJ = a_.FOBJ,
             .V = Matrix<const Real>(a_.V.data(), a_.V.ld(), a_.V.rows(), a_.V.cols()),
             .G = Matrix<const Real>(a_.G.data(), a_.G.ld(), a_.G.rows(), a_.G.cols()),
             .FV = a_.FV,
             .C = a_.C,
             .K = K_,
             .ITRACE = to_trace ? 1 : 0,
             .ITERM = to_terminal ? 1 : 0});
}

// A new point goes to restoration, which sends it out as `out`. A fresh
// point is always sent out; were it not, its test would follow (`back`).
Step Method::send_out(CpxState out, Step back) {
  restore(s_.limit);
  if (!asks_evaluation()) return back;
  state_ = as_int(out);
  return Step::kHost;
}

// A point sent out as `out` is back: restoration goes on with it and may
// send it out again; else the next step is `next`, or kFailure with
// `failure_type` when restoration gave up.
Step Method::point_back(CpxState out, Int failure_type, Step next) {
  if (state_ == as_int(out)) restore(s_.limit);
  if (asks_evaluation()) {
    state_ = as_int(out);
    return Step::kHost;
  }
  if (s_.failed != 0) {
    s_.failure_type = failure_type;
    return Step::kFailure;
  }
  return next;
}

// A point of the complex as the method stores it: finite and in the
// bounds, with room for the rounding of the means and moves that made it.
bool Method::in_bounds(Slots<const Real> x) const {
  for (Int i = 1; i <= N_; ++i) {
    const Real lo = a_.XMIN(i), hi = a_.XMAX(i);
    const Real slack = 1.0e-6 * std::max({hi - lo, std::fabs(lo), std::fabs(hi)});
    if (!(x(i) >= lo - slack && x(i) <= hi + slack)) return false;
  }
  return true;
}

// Whether RWORK and CVB_OPCPX1 hold what the method left there when it
// sent out the point of `state_`: the centroid and the vertices built so
// far in the bounds, and the counts and indices it resumes with in range.
bool Method::sound() const {
  const Int state = state_;
  if (!in_bounds(a_.C)) return false;
  if (blk_.NMOVE < 1 || blk_.NMOVE > kRestorationLimit) return false;
  if (state == as_int(CpxState::kBase)) return true;
  Int built = K_;
  if (state == as_int(CpxState::kVertex)) {
    if (blk_.IVERT < 2 || blk_.IVERT > K_ || blk_.ITER != 0) return false;
    built = blk_.IVERT - 1;
  } else if (blk_.IWORST < 1 || blk_.IWORST > K_ || blk_.ITER < 1 || blk_.ITER > a_.MAXIT) {
    return false;
  }
  for (Int v = 1; v <= built; ++v) {
    if (!in_bounds(a_.V.column(v))) return false;
  }
  return true;
}

Step Method::first() {
  // Work that does not hold the method's own state (a host that did not
  // pass RWORK back as it was, or another block's running values) starts
  // the method again at X, as on the first call of a pass: X has just been
  // evaluated.
  if (state_ >= as_int(CpxState::kBase) && state_ <= as_int(CpxState::kContracted) && !sound()) {
    state_ = as_int(CpxState::kStart);
  }
  switch (static_cast<CpxState>(state_)) {
    case CpxState::kBase: return Step::kBaseCheck;
    case CpxState::kVertex: return Step::kVertexBack;
    case CpxState::kReflected: return Step::kReflectBack;
    case CpxState::kContracted: return Step::kContractBack;
    default: return Step::kStart;
  }
}

Step Method::start() {
  s_.limit = kRestorationLimit;
  s_.word = kCpxStartWord;
  if (LEVEL_ >= kTraceFirstCall) optpr(OptprMode::kFirstCall, true, false);
  for (Int j = 1; j <= N_; ++j) a_.C(j) = a_.X(j);
  return Step::kBaseCheck;
}

Step Method::base_check() {
  restore(kBaseRestorationLimit);
  if (asks_evaluation()) {
    state_ = as_int(CpxState::kBase);
    return Step::kHost;
  }
  if (s_.failed != 0) {
    trace_write(kBaseSet);
    if (t_ >= kTermTables) terminal(kBaseSet);
    return Step::kHost;
  }
  if (LEVEL_ >= kTraceSolution || t_ >= kTermTables) {
    optpr(OptprMode::kSolution, LEVEL_ >= kTraceSolution, t_ >= kTermTables);
  }
  blk_.ITER = 0;
  blk_.IVERT = 1;
  return Step::kStore;
}

Step Method::store() {
  const Int v = blk_.IVERT;
  a_.FV(v) = a_.FOBJ;
  for (Int i = 1; i <= N_; ++i) a_.V(i, v) = a_.X(i);
  for (Int i = 1; i <= M_; ++i) a_.G(i, v) = a_.F(i);
  for (Int i = 1; i <= N_; ++i) {
    a_.C(i) = (a_.C(i) * static_cast<Real>(v - 1) + a_.X(i)) / static_cast<Real>(v);
  }
  if (v >= K_) return Step::kComplete;
  blk_.IVERT = v + 1;
  for (Int i = 1; i <= N_; ++i) {
    Real r = 0.0;
    Int next = 0;
    CVB_CPXRND(s_.word, next, r);
    s_.word = next;
    const Real V1 = a_.V(i, 1);
    a_.X(i) = V1 + ((a_.XMIN(i) + (a_.XMAX(i) - a_.XMIN(i)) * r) - V1) * a_.SPREAD(i);
  }
  return send_out(CpxState::kVertex, Step::kVertexBack);
}

Step Method::complete() {
  const Int IPRINT = a_.IPRINT;
  if (IPRINT >= 1 && LEVEL_ >= kTraceTable) {
    trace_write(kIteration0);
    optpr(OptprMode::kComplex, true, false);
  }
  // Without an interval the table is never due: the count stops at MAXIT + 1.
  s_.next_print = IPRINT >= 1 ? IPRINT : kNever;
  return Step::kIterate;
}

// FDEV (first the highest objective, then the spread), FMIN and the worst
// vertex of the complex.
void Method::worst_and_best() {
  // Both searches start from the first vertex, so that objectives of any
  // size are ranked. Strict comparisons: among equal values the lowest
  // index wins.
  blk_.FDEV = a_.FV(1);
  blk_.IWORST = 1;
  blk_.FMIN = a_.FV(1);
  for (Int j = 2; j <= K_; ++j) {
    // A vertex whose objective is NaN is the worst: it is reflected first,
    // and the spread is NaN, so the complex never counts as converged
    // while it holds one.
    if (std::isnan(a_.FV(j)) ? !std::isnan(blk_.FDEV) : a_.FV(j) > blk_.FDEV) {
      blk_.FDEV = a_.FV(j);
      blk_.IWORST = j;
    }
    // FMIN is the least of the values that are numbers: a NaN first vertex
    // gives way to the first one that is not.
    if (a_.FV(j) < blk_.FMIN || std::isnan(blk_.FMIN)) blk_.FMIN = a_.FV(j);
  }
  blk_.FDEV = blk_.FDEV - blk_.FMIN;
}

// The worst vertex w reflected through the centroid of the others. A
// coordinate that reaches a bound is put back between the centroid and
// that bound: reaching it exactly counts as leaving (the strict < and >
// must stay).
void Method::reflect(Int w) {
  for (Int i = 1; i <= N_; ++i) {
    Real sum = 0.0;
    for (Int j = 1; j <= K_; ++j) sum += a_.V(i, j);
    a_.C(i) = (sum - a_.V(i, w)) / static_cast<Real>(K_ - 1);
  }
  for (Int i = 1; i <= N_; ++i) {
    const Real xr = a_.C(i) - (a_.V(i, w) - a_.C(i)) * a_.ALPHA;
    if (xr < a_.XMAX(i) && xr > a_.XMIN(i)) a_.X(i) = xr;
    if (xr <= a_.XMIN(i)) a_.X(i) = a_.XMIN(i) + (a_.C(i) - a_.XMIN(i)) * a_.BETA;
    if (xr >= a_.XMAX(i)) a_.X(i) = a_.XMAX(i) - (a_.XMAX(i) - a_.C(i)) * a_.BETA;
  }
}

Step Method::iterate() {
  blk_.ITER = blk_.ITER + 1;
  worst_and_best();

  if (blk_.FDEV - a_.ABSTOL - std::fabs(blk_.FMIN) * a_.RELTOL <= 0.0) {
    if (LEVEL_ >= kTraceSolution) {
      trace_write(kConverged, List{blk_.ITER});
      trace_write(kSolution);
    }
    if (t_ >= kTermConverged) terminal(kConverged, List{blk_.ITER});
    if (LEVEL_ >= kTraceSolution || t_ >= kTermTables) {
      optpr(OptprMode::kSolution, LEVEL_ >= kTraceSolution, t_ >= kTermTables);
    }
    state_ = as_int(CpxState::kConverged);
    return Step::kHost;
  }

  if (blk_.ITER > a_.MAXIT) {
    if (LEVEL_ >= kTraceLimit) {
      trace_write(kNotConverged, List{blk_.ITER});
      trace_write(kTrial);
    }
    if (t_ >= kTermLimit) terminal(kNotConverged, List{blk_.ITER});
    optpr(OptprMode::kSolution, LEVEL_ >= kTraceLimit, t_ >= kTermTables);
    optpr(OptprMode::kComplex, LEVEL_ >= kTraceLimit, t_ >= kTermLimitTable);
    state_ = as_int(CpxState::kLimit);
    return Step::kHost;
  }

  reflect(blk_.IWORST);
  return send_out(CpxState::kReflected, Step::kReflectBack);
}

Step Method::judge() {
  const Int w = blk_.IWORST;
  bool better = false;
  for (Int j = 1; j <= K_; ++j) {
    if (j != w && a_.FOBJ < a_.FV(j)) better = true;
  }
  if (better) return Step::kReplace;
  for (Int i = 1; i <= N_; ++i) a_.X(i) = a_.C(i) + (a_.X(i) - a_.C(i)) * a_.GAMMA;
  return send_out(CpxState::kContracted, Step::kContractBack);
}

Step Method::replace() {
  const Int w = blk_.IWORST;
  for (Int i = 1; i <= N_; ++i) a_.V(i, w) = a_.X(i);
  for (Int i = 1; i <= M_; ++i) a_.G(i, w) = a_.F(i);
  a_.FV(w) = a_.FOBJ;
  if (LEVEL_ >= kTraceIteration || t_ >= kTermTables) {
    optpr(OptprMode::kIteration, LEVEL_ >= kTraceIteration, t_ >= kTermTables);
  }
  if (LEVEL_ >= kTraceEverySolution || t_ >= kTraceEverySolution) {
    optpr(OptprMode::kSolution, LEVEL_ >= kTraceEverySolution, t_ >= kTraceEverySolution);
  }
  if (blk_.ITER >= s_.next_print) {
    if (LEVEL_ >= kTraceTable) optpr(OptprMode::kComplex, true, false);
    if (__builtin_add_overflow(s_.next_print, a_.IPRINT, &s_.next_print)) s_.next_print = kNever;
  }
  return Step::kIterate;
}

Step Method::failure() {
  const Format& f = s_.failure_type == 1 ? kType1 : (s_.failure_type == 2 ? kType2 : kType3);
  trace_write(f);
  if (t_ >= kTermTables) terminal(f);
  optpr(OptprMode::kSolution, true, t_ >= kTermTables);
  optpr(OptprMode::kComplex, true, false);
  state_ = as_int(CpxState::kFailed);
  return Step::kHost;
}

}  // namespace

namespace for_testing::cpxstp {
void reset_saved_for_testing() { g_saved = CpxstpSaved{}; }
}  // namespace for_testing::cpxstp

void CVB_CPXSTP(const CpxstpArgs& a) {
  Method m(a);
  Step step = m.first();
  for (;;) {
    switch (step) {
      case Step::kStart: step = m.start(); break;
      case Step::kBaseCheck: step = m.base_check(); break;
      case Step::kStore: step = m.store(); break;
      case Step::kVertexBack: step = m.vertex_back(); break;
      case Step::kComplete: step = m.complete(); break;
      case Step::kIterate: step = m.iterate(); break;
      case Step::kReflectBack: step = m.reflect_back(); break;
      case Step::kJudge: step = m.judge(); break;
      case Step::kContractBack: step = m.contract_back(); break;
      case Step::kReplace: step = m.replace(); break;
      case Step::kFailure: step = m.failure(); break;
      case Step::kHost: return;
    }
  }
}

}  // namespace cvb
