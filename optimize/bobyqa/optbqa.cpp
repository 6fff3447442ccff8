// The BOBYQA kernel of an optimization block. The constraints enter the
// objective as a penalty; when a run of the optimizer ends with a
// constraint outside its tolerance the prefactor grows and a new run
// starts from the final point. Each decision variable is scaled onto
// -1..+1 by its bounds for the optimizer and back for the host.
//
// A new run moves a start point that lies closer than RHOBEG to a bound
// away from it and never sees the point itself. After a penalty increase
// that point is the best the pass has, and under a large prefactor the
// moved one can be far worse; the run may then end above its start. Such
// a run's final point is its start point instead: a restart never ends
// worse than the point it was given.
//
// The penalised values the optimizer minimises rank a point with a small
// violation, still within its tolerance, above a point that holds every
// constraint strictly, however much lower its objective; and a run that
// ends early may lose a point it saw. A pass with constraints therefore
// keeps the least objective among its calls within every tolerance, and
// when it would end at a point of higher objective it ends at that one
// instead, asking the host to evaluate it once more so that the final
// point is, as always, the point evaluated last.
#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/output.h"
#include "frame/values.h"
#include "optimize/bobyqa/optbqa.h"
#include "optimize/bobyqa/routines.h"

namespace cvb {

namespace {

// Our own message, for bounds that give no usable scaled problem.
constexpr Format kBadBounds{
    "(6X,'RETURN FROM BOBYQA BECAUSE THE BOUNDS OF VARIABLE',I6/6X,' ARE MISSING OR SPAN NO RANGE.')"};
const MessageDef kMsgBadBounds{kBobyqaLabel, 2, 7, kBadBounds};

// Default initial radius in scaled units, where every range is 2: a fifth
// of each variable's range.
constexpr Real kDefaultRhobeg = 0.4;

// Named slots of the parameter and work vectors.
struct Params {
  Real RHOBEG_GIVEN;  // RPARAM(1)
  Real RHOEND;        // RPARAM(2)
  Real PFAC0;         // RPARAM(3): initial prefactor
  Real PFAC_FIRST;    // RPARAM(4): factor of the first increase
  Real PFAC_LATER;    // RPARAM(5): factor of every later increase
  Real WIDTH;         // RPARAM(6): width of the smooth inequality penalty
  Int MAXFUN;         // IPARAM(1)
  Int NPT;            // IPARAM(2), 2*NDEC + 1 when missing
  bool SCALE_BY_TOL;  // IPARAM(3) = 1
  Int P;              // IPARAM(4): exponent of the penalty terms
};

Params params(const OptbqaArgs& a) {
  Params p{};
  p.RHOBEG_GIVEN = a.RPARAM(1);
  p.RHOEND = a.RPARAM(2);
  p.PFAC0 = a.RPARAM(3);
  p.PFAC_FIRST = a.RPARAM(4);
  p.PFAC_LATER = a.RPARAM(5);
  p.WIDTH = a.RPARAM(6);
  p.MAXFUN = a.IPARAM(1);
  p.NPT = a.IPARAM(2) == imiss() ? 2 * a.NDEC + 1 : a.IPARAM(2);
  p.SCALE_BY_TOL = a.IPARAM(3) == 1;
  p.P = a.IPARAM(4);
  return p;
}

// IWORK slots.
constexpr Int kResume = 1;    // resume code of the optimizer
constexpr Int kCount = 2;     // 1 + values received in the run
constexpr Int kFinal = 3;     // 1 = the host evaluates the final point
constexpr Int kCycle = 4;     // penalty cycle
// RWORK slots.
constexpr Int kRadius = 1;    // initial radius of the pass
constexpr Int kPasses = 3;    // count of passes
// INFO slot of the terminal trace level.
constexpr Int kTerminalLevel = 18;

Real int_power(Real x, Int p) {
  if (p < 0) return 1.0 / int_power(x, -p);
  Real r = 1.0;
  for (Int k = 0; k < p; ++k) r *= x;
  return r;
}

Real penalty(const OptbqaArgs& a, const Params& p) {
  Real PSUM = 0.0;
  const bool smooth = p.WIDTH < rmiss();
  for (Int i = 1; i <= a.M; ++i) {
    const Real si = p.SCALE_BY_TOL ? 1.0 / a.TOL(i) : 1.0;
    const Real Fi = a.F(i);
    if (i <= a.NEQ) {
      PSUM += int_power(std::abs(Fi) * si, p.P);
    } else if (!smooth) {
      if (Fi < 0.0) PSUM += int_power(-Fi * si, p.P);
    } else {
      // The tanh argument divides by TOL whether or not the values are.
      PSUM += 0.5 * int_power(-Fi * si, p.P) * (1.0 + std::tanh(-Fi / (a.TOL(i) * p.WIDTH)));
    }
  }
  return PSUM;
}

// The start point of the current run, when the run is a restart, and the
// best point of the pass within every tolerance (passes with constraints).
struct OptbqaSaved {
  bool restart = false;     // carried: the run began after a penalty increase
  Real FPEN = 0.0;          // carried: penalised value at the start, at the run's prefactor
  std::vector<Real> X;      // carried: the start point, host units, NDEC entries
  bool best_held = false;   // carried: some call of the pass brought values within every tolerance
  Real best_FOBJ = 0.0;     // carried: the least objective of those calls
  std::vector<Real> best_X; // carried: its point as entered, host units, NDEC entries
  bool at_best = false;     // carried: the host is evaluating best_X as the pass's final point
};
OptbqaSaved g_saved{};

// Bounds that give a usable scaled variable: both given, a positive range.
bool usable_bounds(Real lo, Real hi) {
  const Real RMISS = rmiss();
  return std::abs(lo) < RMISS && std::abs(hi) < RMISS && hi - lo > 0.0 && std::isfinite(hi - lo);
}

// The constraint test at the end of a run, equalities first, stopping at
// the first violation. Exactly at the tolerance counts as satisfied.
bool violated(const OptbqaArgs& a) {
  for (Int i = 1; i <= a.M; ++i) {
    const bool out = i <= a.NEQ ? std::abs(a.F(i)) - a.TOL(i) > 0.0 : a.F(i) + a.TOL(i) < 0.0;
    if (out) return true;
  }
  return false;
}

}  // namespace

namespace optbqa {
void reset_saved_for_testing() { g_saved = OptbqaSaved{}; }
}  // namespace optbqa

void CVB_OPTBQA(const OptbqaArgs& a) {
  cvb_bobyqa1_block& s = bobyqa1();
  const Int N = a.N;
  const Int NDEC = a.NDEC;
  const Int M = a.M;
  const Params p = params(a);
  a.IGO = 1;

  if (a.IC <= 1) {
    a.IWORK(kResume) = 0;
    a.IWORK(kCount) = 1;
    a.IWORK(kFinal) = 0;
    a.IWORK(kCycle) = 1;
    a.RWORK(kRadius) = rmiss();
    a.RWORK(kPasses) += 1.0;
    s.PFAC = p.PFAC0;
    g_saved.best_held = false;
    g_saved.at_best = false;
  }

  BobyqaLevels levels;
  levels.message = diagnostic_level(a.INFO);
  levels.terminal = a.INFO[kTerminalLevel - 1] == imiss() ? default_print_level() : a.INFO[kTerminalLevel - 1];
  s.LRESUM = kResume;
  s.LWSPAC = kBobyqaWorkspaceSlot;

  Real RHOBEG = 0.0;
  if (!is_rmiss(p.RHOBEG_GIVEN)) {
    RHOBEG = p.RHOBEG_GIVEN;
    a.RWORK(kRadius) = RHOBEG;
  } else if (!is_rmiss(a.RWORK(kRadius))) {
    RHOBEG = a.RWORK(kRadius);
  } else {
    RHOBEG = kDefaultRhobeg;
    a.RWORK(kRadius) = RHOBEG;
  }

  const Real PSUM = penalty(a, p);
  s.PSUM = PSUM;
  Real FPEN = a.FOBJ + s.PFAC * PSUM;

  // The history: calls beyond its room, or of a problem whose layout is
  // not sound (NPT out of its interval), are not stored.
  const bool layout_sound = NDEC >= 1 && p.NPT >= NDEC + 2 && p.NPT <= (NDEC + 1) * (NDEC + 2) / 2;
  const BobyqaHistory h = bobyqa_history(NDEC, p.NPT, p.MAXFUN, M);
  if (layout_sound && h.has_room(a.IC)) {
    for (Int i = 1; i <= NDEC; ++i) a.RPARAM(h.points(a.IC) + i - 1) = a.X(i);
    a.RPARAM(h.values(a.IC)) = a.FOBJ;
    if (M >= 1) {
      a.RPARAM(h.values(a.IC) + 1) = s.PFAC * PSUM;
      a.RPARAM(h.values(a.IC) + 2) = s.PFAC;
      for (Int i = 1; i <= M; ++i) a.RPARAM(h.constraints(a.IC) + i - 1) = a.F(i);
    }
  }

  // The best point of the pass within every tolerance. Without constraints
  // the optimizer's own least value is the answer and nothing is kept.
  if (M >= 1 && !violated(a) && (!g_saved.best_held || a.FOBJ < g_saved.best_FOBJ)) {
    g_saved.best_held = true;
    g_saved.best_FOBJ = a.FOBJ;
    g_saved.best_X.assign(a.X.span(1, std::min(N, NDEC)).begin(), a.X.span(1, std::min(N, NDEC)).end());
  }

  const bool A = levels.message >= 5;
  const bool B = levels.terminal >= 5;
  if (A || B) CVB_BQPRNT(BqprntBlock::kVariables, NDEC, a.X, a.XMIN, a.XMAX, FPEN, 0.0, A, B);
  auto print_request = [&] {
    if (A || B) CVB_BQPRNT(BqprntBlock::kRequest, NDEC, a.X, a.XMIN, a.XMAX, FPEN, 0.0, A, B);
  };
  auto reject = [&] {
    a.IWORK(kResume) = 0;
    a.IWORK(kFinal) = 0;
  };

  std::vector<Real> x_saved, lo_saved, hi_saved;
  auto saved = [](const std::vector<Real>& v, Int i) { return v[static_cast<std::size_t>(i - 1)]; };
  for (;;) {
    if (a.IWORK(kFinal) == 1) {
      // This call brings the values at the final point of a finished run.
      a.ISTAT = static_cast<Int>(OptbqaStatus::kFinished);
    } else {
      for (Int i = 1; i <= N; ++i) a.XOLD(i) = a.X(i);
      for (Int i = 1; i <= M; ++i) a.FOLD(i) = a.F(i);
      for (Int i = 1; i <= NDEC; ++i) {
        if (!usable_bounds(a.XMIN(i), a.XMAX(i))) {
          a.ISTAT = static_cast<Int>(OptbqaStatus::kRejected);
          issue(kMsgBadBounds, a.INFO, List{i});
          reject();
          return;
        }
      }

      // Scaled units: v becomes (v - c)/h with h the half range and c the
      // centre. Entries beyond NDEC whose bounds are not usable are left
      // as they are (the optimizer does not see them).
      x_saved.assign(a.X.span(1, N).begin(), a.X.span(1, N).end());
      lo_saved.assign(a.XMIN.span(1, N).begin(), a.XMIN.span(1, N).end());
      hi_saved.assign(a.XMAX.span(1, N).begin(), a.XMAX.span(1, N).end());
      if (a.IWORK(kResume) == 0) {
        // A run starts here, and the values at hand belong to X.
        g_saved.restart = a.IWORK(kCycle) >= 2;
        g_saved.FPEN = FPEN;
        g_saved.X.assign(x_saved.begin(), x_saved.begin() + std::min(N, NDEC));
      }
      for (Int i = 1; i <= N; ++i) {
        if (!usable_bounds(saved(lo_saved, i), saved(hi_saved, i))) continue;
        const Real hw = (saved(hi_saved, i) - saved(lo_saved, i)) / 2.0;
        const Real c = saved(lo_saved, i) + hw;
        a.X(i) = (a.X(i) - c) / hw;
        a.XMIN(i) = (a.XMIN(i) - c) / hw;
        a.XMAX(i) = (a.XMAX(i) - c) / hw;
      }

      CVB_BOBYQA({.n = NDEC, .NPT = p.NPT, .X = a.X.from(1, NDEC), .XL = a.XMIN.from(1, NDEC),
                  .XU = a.XMAX.from(1, NDEC), .RHOBEG = RHOBEG, .RHOEND = p.RHOEND, .levels = levels,
                  .MAXFUN = p.MAXFUN, .W = a.RPARAM.from(kBobyqaWorkspaceSlot), .IWORK = a.IWORK, .IC = a.IC,
                  .ISTAT = a.ISTAT, .FPEN = FPEN, .INFO = a.INFO});

      // Back to host units from the saved bounds: v = v_s*h + (XMIN + h).
      // The centre is grouped as in the scaling above, so that bounds of
      // -1 and +1 map exactly both ways; other bounds may come back
      // different in their last bits.
      for (Int i = 1; i <= N; ++i) {
        if (!usable_bounds(saved(lo_saved, i), saved(hi_saved, i))) continue;
        const Real hw = (saved(hi_saved, i) - saved(lo_saved, i)) / 2.0;
        const Real c = saved(lo_saved, i) + hw;
        a.X(i) = a.X(i) * hw + c;
        a.XMIN(i) = a.XMIN(i) * hw + c;
        a.XMAX(i) = a.XMAX(i) * hw + c;
      }

      if (a.ISTAT >= 2) {
        if (a.ISTAT == static_cast<Int>(OptbqaStatus::kEvaluate)) {
          print_request();
        } else {
          // A rejected start hands back X, XMIN and XMAX as they came.
          for (Int i = 1; i <= N; ++i) {
            a.X(i) = saved(x_saved, i);
            a.XMIN(i) = saved(lo_saved, i);
            a.XMAX(i) = saved(hi_saved, i);
          }
          reject();
        }
        return;
      }

      // The run has ended. A restart whose least value lies above its start
      // point's (same prefactor) ends at the start point: the host
      // evaluates it below, as any final point it did not evaluate last.
      // Unmoved, the start point is the run's first value, so this never
      // fires then.
      if (g_saved.restart && s.FCUR > g_saved.FPEN) {
        for (Int i = 1; i <= static_cast<Int>(g_saved.X.size()); ++i) a.X(i) = saved(g_saved.X, i);
      }
      g_saved.restart = false;
    }

    // The run has ended. Its final point must be the point evaluated last.
    if (a.IWORK(kFinal) != 1) {
      bool moved = false;
      for (Int i = 1; i <= N; ++i) {
        if (std::abs(a.X(i) - a.XOLD(i)) >= rtiny()) moved = true;
      }
      if (moved) {
        a.ISTAT = static_cast<Int>(OptbqaStatus::kEvaluate);
        a.IWORK(kFinal) = 1;
        print_request();
        return;
      }
    }

    const bool at_best = g_saved.at_best;
    g_saved.at_best = false;
    if (!violated(a)) {
      // An earlier call within every tolerance had a lower objective: end
      // there. Asked once per pass end, so a host whose values at that
      // point come back different cannot keep the pass going.
      if (M >= 1 && !at_best && g_saved.best_held && g_saved.best_FOBJ < a.FOBJ) {
        for (Int i = 1; i <= static_cast<Int>(g_saved.best_X.size()); ++i) a.X(i) = saved(g_saved.best_X, i);
        g_saved.at_best = true;
        a.ISTAT = static_cast<Int>(OptbqaStatus::kEvaluate);
        a.IWORK(kFinal) = 1;
        print_request();
        return;
      }
      a.IWORK(kResume) = 0;
      a.IWORK(kFinal) = 0;
      a.ISTAT = static_cast<Int>(OptbqaStatus::kFinished);
      return;
    }

    // A larger penalty and a new run from the final point.
    s.PFAC *= a.IWORK(kCycle) < 2 ? p.PFAC_FIRST : p.PFAC_LATER;
    a.IWORK(kResume) = 0;
    a.ISTAT = static_cast<Int>(OptbqaStatus::kEvaluate);
    a.IWORK(kCount) = 1;
    a.IWORK(kCycle) += 1;
    if (a.IWORK(kFinal) == 1) {
      // The values at hand belong to X: the new run starts at once and
      // takes the value with the new prefactor as its first.
      FPEN = a.FOBJ + s.PFAC * PSUM;
      a.IWORK(kFinal) = 0;
      continue;
    }
    print_request();
    return;
  }
}

}  // namespace cvb
