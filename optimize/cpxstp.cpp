// The Complex method (M. J. Box, "A new method of constrained optimization
// and a comparison with other methods", Computer Journal 8, 1965): K points
// inside the bounds and the constraints; the worst is reflected through the
// centroid of the others, pulled back inside violated bounds, moved toward
// the centroid while a constraint is violated, and contracted once toward
// it when it is still no better than the rest. Reverse communication: the
// state word IWORK(2) says which point X holds when the host comes back.
#include "optimize/cpxstp.h"

#include <cmath>

#include "cvb/cvb.h"
#include "frame/output.h"
#include "frame/values.h"
#include "optimize/cpxrnd.h"
#include "optimize/cpxrst.h"
#include "optimize/optcpx_layout.h"
#include "optimize/optpr.h"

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
constexpr Int kBaseRestorationLimit = 1;
// Starting values of the search for the worst and the best vertex.
constexpr Real kFmaxStart = -1.0E10;
constexpr Real kFminStart = 1.0E10;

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
};

struct CpxstpSaved {
  Int word = 0;            // random generator's word: carried to the next draw
  Int limit = 0;           // restoration limit, set at each start: carried
  Int failed = 0;          // restoration failure flag: set and read in one call
  Int next_print = 0;      // iteration of the next complex table: carried
  Int failure_type = 0;    // which restoration failed: set and read in one call
};

CpxstpSaved g_saved;

Int as_int(CpxState s) { return static_cast<Int>(s); }

}  // namespace

namespace cpxstp {
void reset_saved_for_testing() { g_saved = CpxstpSaved{}; }
}  // namespace cpxstp

void CVB_CPXSTP(const CpxstpArgs& a) {
  CpxstpSaved& s = g_saved;
  cvb_opcpx1& blk = CVB_OPCPX1;
  const Int N = a.N;
  const Int M = a.M;
  const Int K = a.K;
  const Int LEVEL = a.LEVEL;
  const Int INFO18 = a.INFO(kInfoTerminalLevel);
  const Int t = INFO18 == imiss() ? default_print_level() : INFO18;
  Int& state = a.STATE;

  auto optpr = [&](OptprMode mode, bool to_trace, bool to_terminal) {
    CVB_OPTPR({.MODE = static_cast<Int>(mode),
               .N = N,
               .X = a.X,
               .M = M,
               .F = a.F,
               .XMAX = a.XMAX,
               .XMIN = a.XMIN,
               .FHIGH = a.GHIGH,
               .FLOW = a.GLOW,
               .FOBJ = a.FOBJ,
               .V = Matrix<const Real>(a.V.data(), a.V.ld(), a.V.rows(), a.V.cols()),
               .G = Matrix<const Real>(a.G.data(), a.G.ld(), a.G.rows(), a.G.cols()),
               .FV = a.FV,
               .C = a.C,
               .K = K,
               .ITRACE = to_trace ? 1 : 0,
               .ITERM = to_terminal ? 1 : 0});
  };
  auto restore = [&](Int limit) {
    CVB_CPXRST(blk.NMOVE, limit, s.failed, a.FOBJ, N, a.X, M, a.F, a.GLOW, a.GHIGH, a.C, a.GAMMA, state);
  };
  auto asks_evaluation = [&] { return state == static_cast<Int>(CpxrstState::kEvaluate); };
  // A new point goes to restoration, which sends it out as `out` (false).
  auto send_out = [&](CpxState out) {
    restore(s.limit);
    if (!asks_evaluation()) return true;
    state = as_int(out);
    return false;
  };
  // A point sent out as `out` is back: restoration goes on with it and may
  // send it out again (false); else the next step is `next`, or kFailure
  // with `failure_type` when restoration gave up.
  auto point_back = [&](CpxState out, Int failure_type, Step next, Step& step_out) {
    if (state == as_int(out)) restore(s.limit);
    if (asks_evaluation()) {
      state = as_int(out);
      return false;
    }
    if (s.failed != 0) {
      s.failure_type = failure_type;
      step_out = Step::kFailure;
    } else {
      step_out = next;
    }
    return true;
  };

  Step step = Step::kStart;
  switch (static_cast<CpxState>(state)) {
    case CpxState::kBase: step = Step::kBaseCheck; break;
    case CpxState::kVertex: step = Step::kVertexBack; break;
    case CpxState::kReflected: step = Step::kReflectBack; break;
    case CpxState::kContracted: step = Step::kContractBack; break;
    default: step = Step::kStart; break;
  }

  for (;;) {
    switch (step) {
      case Step::kStart: {
        s.limit = kRestorationLimit;
        s.word = kCpxStartWord;
        if (LEVEL >= 6) optpr(OptprMode::kFirstCall, true, false);
        for (Int j = 1; j <= N; ++j) a.C(j) = a.X(j);
        step = Step::kBaseCheck;
        break;
      }

      case Step::kBaseCheck: {
        restore(kBaseRestorationLimit);
        if (asks_evaluation()) {
          state = as_int(CpxState::kBase);
          return;
        }
        if (s.failed != 0) {
          trace_write(kBaseSet);
          if (t >= 5) terminal(kBaseSet);
          return;
        }
        if (LEVEL >= 4 || t >= 5) optpr(OptprMode::kSolution, LEVEL >= 4, t >= 5);
        blk.ITER = 0;
        blk.IVERT = 1;
        step = Step::kStore;
        break;
      }

      case Step::kStore: {
        const Int v = blk.IVERT;
        a.FV(v) = a.FOBJ;
        for (Int i = 1; i <= N; ++i) a.V(i, v) = a.X(i);
        for (Int i = 1; i <= M; ++i) a.G(i, v) = a.F(i);
        for (Int i = 1; i <= N; ++i) {
          a.C(i) = (a.C(i) * static_cast<Real>(v - 1) + a.X(i)) / static_cast<Real>(v);
        }
        if (v >= K) {
          step = Step::kComplete;
          break;
        }
        blk.IVERT = v + 1;
        for (Int i = 1; i <= N; ++i) {
          Real r = 0.0;
          Int next = 0;
          CVB_CPXRND(s.word, next, r);
          s.word = next;
          const Real V1 = a.V(i, 1);
          a.X(i) = V1 + ((a.XMIN(i) + (a.XMAX(i) - a.XMIN(i)) * r) - V1) * a.SPREAD(i);
        }
        if (!send_out(CpxState::kVertex)) return;
        step = Step::kVertexBack;  // not reached: a fresh point is always sent out
        break;
      }

      case Step::kVertexBack: {
        if (!point_back(CpxState::kVertex, 1, Step::kStore, step)) return;
        break;
      }

      case Step::kComplete: {
        const Int IPRINT = a.IPRINT;
        if (IPRINT >= 1 && LEVEL >= 8) {
          trace_write(kIteration0);
          optpr(OptprMode::kComplex, true, false);
        }
        s.next_print = IPRINT >= 1 ? IPRINT : a.MAXIT + 1;
        step = Step::kIterate;
        break;
      }

      case Step::kIterate: {
        blk.ITER = blk.ITER + 1;
        // Strict comparisons: among equal values the lowest index wins.
        // The worst index starts at vertex 1 so that it names a vertex even
        // when no objective exceeds the starting value.
        blk.FDEV = kFmaxStart;
        blk.IWORST = 1;
        blk.FMIN = kFminStart;
        for (Int j = 1; j <= K; ++j) {
          // A vertex whose objective is NaN is the worst: it is reflected
          // first, and the spread is NaN, so the complex never counts as
          // converged while it holds one.
          if (std::isnan(a.FV(j)) ? !std::isnan(blk.FDEV) : a.FV(j) > blk.FDEV) {
            blk.FDEV = a.FV(j);
            blk.IWORST = j;
          }
          if (a.FV(j) < blk.FMIN) blk.FMIN = a.FV(j);
        }
        blk.FDEV = blk.FDEV - blk.FMIN;
        const Int w = blk.IWORST;

        if (blk.FDEV - a.ABSTOL - std::fabs(blk.FMIN) * a.RELTOL <= 0.0) {
          if (LEVEL >= 4) {
            trace_write(kConverged, List{blk.ITER});
            trace_write(kSolution);
          }
          if (t >= 4) terminal(kConverged, List{blk.ITER});
          if (LEVEL >= 4 || t >= 5) optpr(OptprMode::kSolution, LEVEL >= 4, t >= 5);
          state = as_int(CpxState::kConverged);
          return;
        }

        if (blk.ITER > a.MAXIT) {
          if (LEVEL >= 2) {
            trace_write(kNotConverged, List{blk.ITER});
            trace_write(kTrial);
          }
          if (t >= 2) terminal(kNotConverged, List{blk.ITER});
          optpr(OptprMode::kSolution, LEVEL >= 2, t >= 5);
          optpr(OptprMode::kComplex, LEVEL >= 2, t >= 6);
          state = as_int(CpxState::kLimit);
          return;
        }

        // Centroid of every vertex but the worst.
        for (Int i = 1; i <= N; ++i) {
          Real sum = 0.0;
          for (Int j = 1; j <= K; ++j) sum += a.V(i, j);
          a.C(i) = (sum - a.V(i, w)) / static_cast<Real>(K - 1);
        }

        // Reflection through the centroid. A coordinate that reaches a bound
        // is put back between the centroid and that bound: reaching it
        // exactly counts as leaving (the strict < and > must stay).
        for (Int i = 1; i <= N; ++i) {
          const Real xr = a.C(i) - (a.V(i, w) - a.C(i)) * a.ALPHA;
          if (xr < a.XMAX(i) && xr > a.XMIN(i)) a.X(i) = xr;
          if (xr <= a.XMIN(i)) a.X(i) = a.XMIN(i) + (a.C(i) - a.XMIN(i)) * a.BETA;
          if (xr >= a.XMAX(i)) a.X(i) = a.XMAX(i) - (a.XMAX(i) - a.C(i)) * a.BETA;
        }
        if (!send_out(CpxState::kReflected)) return;
        step = Step::kReflectBack;  // not reached: a fresh point is always sent out
        break;
      }

      case Step::kReflectBack: {
        if (!point_back(CpxState::kReflected, 2, Step::kJudge, step)) return;
        break;
      }

      case Step::kJudge: {
        const Int w = blk.IWORST;
        bool better = false;
        for (Int j = 1; j <= K; ++j) {
          if (j != w && a.FOBJ < a.FV(j)) better = true;
        }
        if (better) {
          step = Step::kReplace;
          break;
        }
        for (Int i = 1; i <= N; ++i) a.X(i) = a.C(i) + (a.X(i) - a.C(i)) * a.GAMMA;
        if (!send_out(CpxState::kContracted)) return;
        step = Step::kContractBack;  // not reached: a fresh point is always sent out
        break;
      }

      case Step::kContractBack: {
        // Once feasible the contracted point is kept, whatever its value.
        if (!point_back(CpxState::kContracted, 3, Step::kReplace, step)) return;
        break;
      }

      case Step::kReplace: {
        const Int w = blk.IWORST;
        for (Int i = 1; i <= N; ++i) a.V(i, w) = a.X(i);
        for (Int i = 1; i <= M; ++i) a.G(i, w) = a.F(i);
        a.FV(w) = a.FOBJ;
        if (LEVEL >= 4 || t >= 5) optpr(OptprMode::kIteration, LEVEL >= 4, t >= 5);
        if (LEVEL >= 6 || t >= 6) optpr(OptprMode::kSolution, LEVEL >= 6, t >= 6);
        if (blk.ITER >= s.next_print) {
          if (LEVEL >= 8) optpr(OptprMode::kComplex, true, false);
          s.next_print = s.next_print + a.IPRINT;
        }
        step = Step::kIterate;
        break;
      }

      case Step::kFailure: {
        const Format& f = s.failure_type == 1 ? kType1 : (s.failure_type == 2 ? kType2 : kType3);
        trace_write(f);
        if (t >= 5) terminal(f);
        optpr(OptprMode::kSolution, true, t >= 5);
        optpr(OptprMode::kComplex, true, false);
        state = as_int(CpxState::kFailed);
        return;
      }
    }
  }
}

}  // namespace cvb
