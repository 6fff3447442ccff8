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
#include <array>
#include <cmath>
#include <vector>

#include "frame/output.h"
#include "frame/saved.h"
#include "frame/values.h"
#include "optimize/bobyqa/optbqa.h"
#include "optimize/bobyqa/routines.h"

namespace cvb {

namespace {

// Our own message, for bounds that give no usable scaled problem.
constexpr Format kBadBounds{
    "(6X,'RETURN FROM BOBYQA BECAUSE THE BOUNDS OF VARIABLE',I6/6X,' ARE MISSING OR SPAN NO RANGE.')"};
const MessageDef kMsgBadBounds{kBobyqaLabel, 2, 7, kBadBounds};
// Ours as well: counts that contradict each other, or a workspace and
// history whose size does not fit in an integer.
constexpr Format kBadSize{
    "(6X,'RETURN FROM BOBYQA BECAUSE THE PROBLEM SIZE IS NOT VALID.'/6X,'N    =',I20,'  NDEC   =',I20/6X,"
    "'M    =',I20,'  NEQ    =',I20/6X,'NPT  =',I20,'  MAXFUN =',I20)"};
const MessageDef kMsgBadSize{kBobyqaLabel, 2, 9, kBadSize};
// Ours: a penalty that cannot grow, or that rewards a violation.
constexpr Format kBadPenalty{
    "(6X,'RETURN FROM BOBYQA BECAUSE A PENALTY PARAMETER IS NOT VALID.'/6X,'PREFACTOR AND FACTORS =',3G13.5/6X,"
    "'EXPONENT =',I20/6X,'THEY MUST BE GIVEN, POSITIVE AND FINITE; THE EXPONENT 1 TO',I4,'.')"};
const MessageDef kMsgBadPenalty{kBobyqaLabel, 2, 10, kBadPenalty};
// Ours: the pass ends with its constraints still violated.
constexpr Format kCycleCap{
    "(6X,'RETURN FROM BOBYQA BECAUSE THE CONSTRAINTS ARE STILL VIOLATED'/6X,'AFTER',I4,' PENALTY CYCLES.')"};
const MessageDef kMsgCycleCap{kBobyqaLabel, 3, 11, kCycleCap};
// Ours: a tolerance is the constraint's scale in the penalty and its test.
constexpr Format kBadTolerance{
    "(6X,'RETURN FROM BOBYQA BECAUSE THE TOLERANCE OF CONSTRAINT',I6/6X,' IS NOT POSITIVE AND FINITE.')"};
const MessageDef kMsgBadTolerance{kBobyqaLabel, 2, 13, kBadTolerance};
// Ours: the point the host evaluated must be a point.
constexpr Format kBadPoint{"(6X,'RETURN FROM BOBYQA BECAUSE VARIABLE',I6,' IS NOT FINITE.')"};
const MessageDef kMsgBadPoint{kBobyqaLabel, 2, 14, kBadPoint};

// The most optimizer runs of one pass. Each cycle multiplies the
// prefactor, so a constraint that cannot be met would otherwise run for
// ever while the penalty grows to Inf; the pass also ends when the next
// prefactor would not be finite.
constexpr Int kMaxPenaltyCycles = 30;
// The largest penalty exponent: the power is taken by repeated
// multiplication, which keeps the published rounding of small powers.
constexpr Int kMaxPenaltyPower = 100;

// Default initial radius in scaled units, where every range is 2: a fifth
// of each variable's range.
constexpr Real kDefaultRhobeg = 0.4;

// The parameters as the layer reads them.
struct Params {
  Real RHOBEG_GIVEN;  // RMISS: the pass's radius, or the default
  Real RHOEND;
  Real PFAC0;       // initial prefactor
  Real PFAC_FIRST;  // factor of the first increase
  Real PFAC_LATER;  // factor of every later increase
  Real WIDTH;       // width of the smooth inequality penalty; RMISS: sharp
  Int MAXFUN;
  Int NPT;            // 2*NDEC + 1 when missing
  bool SCALE_BY_TOL;  // constraint values divided by their tolerances
  Int P;              // exponent of the penalty terms
};

Params params(const OptbqaArgs& a) {
  const BqaParams<Real, const Int> q{a.RPARAM, a.IPARAM};
  Params p{};
  p.RHOBEG_GIVEN = q.RHOBEG();
  p.RHOEND = q.RHOEND();
  p.PFAC0 = q.PFAC0();
  p.PFAC_FIRST = q.PFAC_FIRST();
  p.PFAC_LATER = q.PFAC_LATER();
  p.WIDTH = q.WIDTH();
  p.MAXFUN = q.MAXFUN();
  // The default only for a count whose default cannot overflow; the size
  // check refuses the others.
  const bool countable = a.NDEC >= 1 && a.NDEC <= kMaxDecisionCount;
  p.NPT = q.NPT() == imiss() ? (countable ? 2 * a.NDEC + 1 : 0) : q.NPT();
  p.SCALE_BY_TOL = q.scale_by_tol() == 1;
  p.P = q.power();
  return p;
}

// p is 1 .. kMaxPenaltyPower (checked before any penalty is summed).
Real int_power(Real x, Int p) {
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
  bool handed = false;                          // carried: IWORK_out holds what a call handed back
  std::array<Int, kBqaIworkSlots> IWORK_out{};  // carried: IWORK as the last call handed it back
  bool restart = false;                         // carried: the run began after a penalty increase
  Real RHOBEG = 0.0;                            // carried: the initial radius of the current run
  Real FPEN = 0.0;                              // carried: penalised value at the start, at the run's prefactor
  std::vector<Real> X;                          // carried: the start point, host units, NDEC entries
  bool best_held = false;                       // carried: some call of the pass brought values within every tolerance
  Real best_FOBJ = 0.0;                         // carried: the least objective of those calls
  std::vector<Real> best_X;                     // carried: its point as entered, host units, NDEC entries
  bool at_best = false;                         // carried: the host is evaluating best_X as the pass's final point
  // Re-derived each call: X and the bounds in host units while the
  // optimizer sees them scaled (kept here so that a call takes no storage).
  std::vector<Real> x_host, lo_host, hi_host;
};
OptbqaSaved g_saved{};
[[maybe_unused]] const bool g_registered = register_saved(g_saved);
// The exported running values are of the run as well.
[[maybe_unused]] const bool g_block_registered = register_saved(CVB_BOBYQA1);

// The counts agree with each other, and the workspace and the history of
// an NPT in its interval have a size that fits in an Int. An NPT outside
// its interval is left to the optimizer's own message.
bool sizes_valid(const OptbqaArgs& a, const Params& p) {
  const Int n = a.NDEC;
  if (a.N < 1 || n < 1 || n > a.N || n > kMaxDecisionCount || a.M < 0 || a.NEQ < 0 || a.NEQ > a.M) return false;
  if (p.NPT < n + 2 || p.NPT > (n + 1) * (n + 2) / 2) return true;
  Int slots = 0;
  return bobyqa_rparam_slots_fit(n, p.NPT, p.MAXFUN, a.M, slots);
}

// With constraints, the penalty must be able to grow and must not reward
// a violation: a prefactor and factors that are given, positive and
// finite, an exponent of at least 1 (and one that the repeated
// multiplication can take). Without constraints they are not read.
bool penalty_valid(const OptbqaArgs& a, const Params& p) {
  if (a.M < 1) return true;
  const auto usable = [](Real v) { return v > 0.0 && v < rmiss() && std::isfinite(v); };
  return usable(p.PFAC0) && usable(p.PFAC_FIRST) && usable(p.PFAC_LATER) && p.P >= 1 && p.P <= kMaxPenaltyPower;
}

// The first constraint whose tolerance is not positive and finite (it
// divides the values and the smooth penalty's argument), 0 when none.
Int bad_tolerance(const OptbqaArgs& a) {
  for (Int i = 1; i <= a.M; ++i) {
    if (!(a.TOL(i) > 0.0 && std::isfinite(a.TOL(i)))) return i;
  }
  return 0;
}

// The first decision variable that is not finite, 0 when none.
Int bad_point(const OptbqaArgs& a) {
  for (Int i = 1; i <= a.NDEC; ++i) {
    if (!std::isfinite(a.X(i))) return i;
  }
  return 0;
}

// Bounds that give a usable scaled variable: both given, a positive range.
bool usable_bounds(Real lo, Real hi) {
  const Real RMISS = rmiss();
  return std::abs(lo) < RMISS && std::abs(hi) < RMISS && hi - lo > 0.0 && std::isfinite(hi - lo);
}

// The constraint test at the end of a run, equalities first, stopping at
// the first violation. Exactly at the tolerance counts as satisfied.
bool violated(const OptbqaArgs& a) {
  for (Int i = 1; i <= a.M; ++i) {
    // Negated tests, so that a NaN value counts as violated.
    const bool out = i <= a.NEQ ? !(std::abs(a.F(i)) - a.TOL(i) <= 0.0) : !(a.F(i) + a.TOL(i) >= 0.0);
    if (out) return true;
  }
  return false;
}

}  // namespace

namespace for_testing::optbqa {
void reset_saved_for_testing() { g_saved = OptbqaSaved{}; }
}  // namespace for_testing::optbqa

namespace {

constexpr Int as_int(OptbqaStatus s) { return static_cast<Int>(s); }

// One call of the layer: the pass and run bookkeeping around one step of
// the optimizer on the scaled problem.
class Layer {
 public:
  Layer(const OptbqaArgs& a, const Params& p) : a_(a), p_(p), s_(bobyqa1()), work_{a.IWORK, a.RWORK} {}

  void start_pass();
  bool iwork_ours() const;
  void refuse(const MessageDef& m, std::span<const Value> values) const;
  void prepare();
  // The optimizer's step; false when the call returns to the host, true
  // when the run has ended.
  bool optimizer_step();
  // After the end of a run: false when the call returns to the host, true
  // when a new run starts at once with the values at hand.
  bool end_of_run();
  bool final_point_back() const { return work_.final_point() == 1; }

 private:
  void record_history();
  void keep_best();
  void print_request() const {
    if (A_ || B_) CVB_BQPRNT(BqprntBlock::kRequest, a_.NDEC, a_.X, a_.XMIN, a_.XMAX, FPEN_, 0.0, A_, B_);
  }
  void reject() const {
    work_.resume() = 0;
    work_.final_point() = 0;
  }
  // Hands X to the host for one more evaluation as the pass's final point.
  void ask_final() const {
    a_.ISTAT = as_int(OptbqaStatus::kEvaluate);
    work_.final_point() = 1;
    print_request();
  }
  static Real saved(const std::vector<Real>& v, Int i) { return v[static_cast<std::size_t>(i - 1)]; }

  const OptbqaArgs& a_;
  const Params& p_;
  cvb_bobyqa1_block& s_;
  const BqaWork<> work_;
  BobyqaLevels levels_;
  bool A_ = false;  // traces to the trace unit
  bool B_ = false;  // traces to the terminal
  Real RHOBEG_ = 0.0;
  Real PSUM_ = 0.0;
  Real FPEN_ = 0.0;
};

void Layer::start_pass() {
  work_.resume() = 0;
  work_.count() = 1;
  work_.final_point() = 0;
  work_.cycle() = 1;
  work_.radius() = rmiss();
  work_.passes() += 1.0;
  // Every word of the block starts the pass afresh, so that a pass does
  // not depend on what an earlier one (of this block or another) left.
  s_ = cvb_bobyqa1_block{};
  s_.PFAC = p_.PFAC0;
  g_saved = OptbqaSaved{};
}

// IWORK must come back as the last call left it: the optimizer resumes
// from it and from its own saved state together, and a count, cycle or
// resume code it did not hand back would send it into a run it never
// built (or keep another problem's best point). Such a call starts the
// pass afresh at X, as a first call does.
bool Layer::iwork_ours() const {
  if (!g_saved.handed) return false;
  for (Int k = 1; k <= kBqaIworkSlots; ++k) {
    if (a_.IWORK(k) != g_saved.IWORK_out[static_cast<std::size_t>(k - 1)]) return false;
  }
  return true;
}

// A call refused before anything is read: X, XMIN and XMAX as they came.
void Layer::refuse(const MessageDef& m, std::span<const Value> values) const {
  a_.ISTAT = as_int(OptbqaStatus::kRejected);
  issue(m, a_.INFO, values);
  reject();
}

// Levels, radius, penalised value, history and best point of this call.
void Layer::prepare() {
  levels_.message = trace_level(a_.INFO);
  const Int terminal = Slots<const Int>(a_.INFO)(kBqaInfoTerminal);
  levels_.terminal = terminal == imiss() ? default_print_level() : terminal;
  s_.LRESUM = kBqaResume;
  s_.LWSPAC = kBobyqaWorkspaceSlot;

  if (!is_rmiss(p_.RHOBEG_GIVEN)) {
    RHOBEG_ = p_.RHOBEG_GIVEN;
    work_.radius() = RHOBEG_;
  } else if (!is_rmiss(work_.radius())) {
    RHOBEG_ = work_.radius();
  } else {
    RHOBEG_ = kDefaultRhobeg;
    work_.radius() = RHOBEG_;
  }

  PSUM_ = penalty(a_, p_);
  s_.PSUM = PSUM_;
  FPEN_ = a_.FOBJ + s_.PFAC * PSUM_;
  record_history();
  keep_best();

  A_ = levels_.message >= kTraceVariables;
  B_ = levels_.terminal >= kTraceVariables;
  if (A_ || B_) CVB_BQPRNT(BqprntBlock::kVariables, a_.NDEC, a_.X, a_.XMIN, a_.XMAX, FPEN_, 0.0, A_, B_);
}

// The history: calls beyond its room, or of a problem whose layout is not
// sound (NPT out of its interval), are not stored.
void Layer::record_history() {
  const Int NDEC = a_.NDEC;
  const Int M = a_.M;
  const bool layout_sound = NDEC >= 1 && p_.NPT >= NDEC + 2 && p_.NPT <= (NDEC + 1) * (NDEC + 2) / 2;
  if (!layout_sound) return;
  const BobyqaHistory h = bobyqa_history(NDEC, p_.NPT, p_.MAXFUN, M);
  if (!h.has_room(a_.IC)) return;
  for (Int i = 1; i <= NDEC; ++i) a_.RPARAM(h.points(a_.IC) + i - 1) = a_.X(i);
  a_.RPARAM(h.values(a_.IC)) = a_.FOBJ;
  if (M >= 1) {
    a_.RPARAM(h.values(a_.IC) + 1) = s_.PFAC * PSUM_;
    a_.RPARAM(h.values(a_.IC) + 2) = s_.PFAC;
    for (Int i = 1; i <= M; ++i) a_.RPARAM(h.constraints(a_.IC) + i - 1) = a_.F(i);
  }
}

// The best point of the pass within every tolerance. Without constraints
// the optimizer's own least value is the answer and nothing is kept.
void Layer::keep_best() {
  if (a_.M >= 1 && !violated(a_) && (!g_saved.best_held || a_.FOBJ < g_saved.best_FOBJ)) {
    const std::span<Real> x = a_.X.span(1, std::min(a_.N, a_.NDEC));
    g_saved.best_held = true;
    g_saved.best_FOBJ = a_.FOBJ;
    g_saved.best_X.assign(x.begin(), x.end());
  }
}

bool Layer::optimizer_step() {
  const Int N = a_.N;
  const Int NDEC = a_.NDEC;
  for (Int i = 1; i <= N; ++i) a_.XOLD(i) = a_.X(i);
  for (Int i = 1; i <= a_.M; ++i) a_.FOLD(i) = a_.F(i);
  for (Int i = 1; i <= NDEC; ++i) {
    if (!usable_bounds(a_.XMIN(i), a_.XMAX(i))) {
      a_.ISTAT = as_int(OptbqaStatus::kRejected);
      issue(kMsgBadBounds, a_.INFO, List{i});
      reject();
      return false;
    }
  }

  // Scaled units: v becomes (v - c)/h with h the half range and c the
  // centre. Entries beyond NDEC whose bounds are not usable are left as
  // they are (the optimizer does not see them).
  std::vector<Real>& x_saved = g_saved.x_host;
  std::vector<Real>& lo_saved = g_saved.lo_host;
  std::vector<Real>& hi_saved = g_saved.hi_host;
  x_saved.assign(a_.X.span(1, N).begin(), a_.X.span(1, N).end());
  lo_saved.assign(a_.XMIN.span(1, N).begin(), a_.XMIN.span(1, N).end());
  hi_saved.assign(a_.XMAX.span(1, N).begin(), a_.XMAX.span(1, N).end());
  if (work_.resume() == 0) {
    // A run starts here, and the values at hand belong to X.
    g_saved.restart = work_.cycle() >= 2;
    g_saved.FPEN = FPEN_;
    g_saved.X.assign(x_saved.begin(), x_saved.begin() + std::min(N, NDEC));
    g_saved.RHOBEG = RHOBEG_;
  } else {
    // The radius the run was built with: its initial set and steps are in
    // that scale, whatever RWORK(1) holds now.
    RHOBEG_ = g_saved.RHOBEG;
  }
  for (Int i = 1; i <= N; ++i) {
    if (!usable_bounds(saved(lo_saved, i), saved(hi_saved, i))) continue;
    const Real hw = (saved(hi_saved, i) - saved(lo_saved, i)) / 2.0;
    const Real c = saved(lo_saved, i) + hw;
    a_.X(i) = (a_.X(i) - c) / hw;
    a_.XMIN(i) = (a_.XMIN(i) - c) / hw;
    a_.XMAX(i) = (a_.XMAX(i) - c) / hw;
  }

  CVB_BOBYQA({.n = NDEC,
              .NPT = p_.NPT,
              .X = a_.X.from(1, NDEC),
              .XL = a_.XMIN.from(1, NDEC),
              .XU = a_.XMAX.from(1, NDEC),
              .RHOBEG = RHOBEG_,
              .RHOEND = p_.RHOEND,
              .levels = levels_,
              .MAXFUN = p_.MAXFUN,
              .W = a_.RPARAM.from(kBobyqaWorkspaceSlot),
              .IWORK = a_.IWORK,
              .IC = a_.IC,
              .ISTAT = a_.ISTAT,
              .FPEN = FPEN_,
              .INFO = a_.INFO});

  // Back to host units from the saved bounds: v = v_s*h + (XMIN + h). The
  // centre is grouped as in the scaling above, so that bounds of -1 and +1
  // map exactly both ways; other bounds may come back different in their
  // last bits.
  for (Int i = 1; i <= N; ++i) {
    if (!usable_bounds(saved(lo_saved, i), saved(hi_saved, i))) continue;
    const Real hw = (saved(hi_saved, i) - saved(lo_saved, i)) / 2.0;
    const Real c = saved(lo_saved, i) + hw;
    a_.X(i) = a_.X(i) * hw + c;
    a_.XMIN(i) = a_.XMIN(i) * hw + c;
    a_.XMAX(i) = a_.XMAX(i) * hw + c;
  }

  if (a_.ISTAT >= as_int(OptbqaStatus::kEvaluate)) {
    if (a_.ISTAT == as_int(OptbqaStatus::kEvaluate)) {
      print_request();
    } else {
      // A rejected start hands back X, XMIN and XMAX as they came.
      for (Int i = 1; i <= N; ++i) {
        a_.X(i) = saved(x_saved, i);
        a_.XMIN(i) = saved(lo_saved, i);
        a_.XMAX(i) = saved(hi_saved, i);
      }
      reject();
    }
    return false;
  }

  // The run has ended. A restart whose least value lies above its start
  // point's (same prefactor) ends at the start point: the host evaluates
  // it below, as any final point it did not evaluate last. Unmoved, the
  // start point is the run's first value, so this never fires then.
  if (g_saved.restart && s_.FCUR > g_saved.FPEN) {
    for (Int i = 1; i <= static_cast<Int>(g_saved.X.size()); ++i) a_.X(i) = saved(g_saved.X, i);
  }
  g_saved.restart = false;
  return true;
}

bool Layer::end_of_run() {
  // The run's final point must be the point evaluated last.
  if (work_.final_point() != 1) {
    bool moved = false;
    for (Int i = 1; i <= a_.N; ++i) {
      if (std::abs(a_.X(i) - a_.XOLD(i)) >= rtiny()) moved = true;
    }
    if (moved) {
      ask_final();
      return false;
    }
  }

  const bool at_best = g_saved.at_best;
  g_saved.at_best = false;
  if (!violated(a_)) {
    // An earlier call within every tolerance had a lower objective: end
    // there. Asked once per pass end, so a host whose values at that point
    // come back different cannot keep the pass going.
    if (a_.M >= 1 && !at_best && g_saved.best_held && g_saved.best_FOBJ < a_.FOBJ) {
      for (Int i = 1; i <= static_cast<Int>(g_saved.best_X.size()); ++i) a_.X(i) = saved(g_saved.best_X, i);
      g_saved.at_best = true;
      ask_final();
      return false;
    }
    work_.resume() = 0;
    work_.final_point() = 0;
    a_.ISTAT = as_int(OptbqaStatus::kFinished);
    return false;
  }

  // A larger penalty and a new run from the final point; after the last
  // cycle, or when the prefactor would no longer be finite, the pass ends
  // with its constraints violated at X, the point evaluated last, or at
  // the best point within every tolerance when the pass has seen one.
  const Real PFAC = s_.PFAC * (work_.cycle() < 2 ? p_.PFAC_FIRST : p_.PFAC_LATER);
  if (work_.cycle() >= kMaxPenaltyCycles || !std::isfinite(PFAC)) {
    if (a_.M >= 1 && !at_best && g_saved.best_held) {
      for (Int i = 1; i <= static_cast<Int>(g_saved.best_X.size()); ++i) a_.X(i) = saved(g_saved.best_X, i);
      g_saved.at_best = true;
      ask_final();
      return false;
    }
    work_.resume() = 0;
    work_.final_point() = 0;
    a_.ISTAT = as_int(OptbqaStatus::kViolated);
    issue(kMsgCycleCap, a_.INFO, List{work_.cycle()});
    return false;
  }
  s_.PFAC = PFAC;
  work_.resume() = 0;
  a_.ISTAT = as_int(OptbqaStatus::kEvaluate);
  work_.count() = 1;
  work_.cycle() += 1;
  if (work_.final_point() == 1) {
    // The values at hand belong to X: the new run starts at once and takes
    // the value with the new prefactor as its first.
    FPEN_ = a_.FOBJ + s_.PFAC * PSUM_;
    work_.final_point() = 0;
    return true;
  }
  print_request();
  return false;
}

}  // namespace

namespace {

void one_call(const OptbqaArgs& a, const Params& p) {
  Layer layer(a, p);
  if (a.IC <= 1 || !layer.iwork_ours()) layer.start_pass();
  if (!sizes_valid(a, p)) {
    const Int given_npt = BqaParams<Real, const Int>{a.RPARAM, a.IPARAM}.NPT();
    layer.refuse(kMsgBadSize, List{a.N, a.NDEC, a.M, a.NEQ, given_npt, p.MAXFUN}.items());
    return;
  }
  if (!penalty_valid(a, p)) {
    layer.refuse(kMsgBadPenalty, List{p.PFAC0, p.PFAC_FIRST, p.PFAC_LATER, p.P, kMaxPenaltyPower}.items());
    return;
  }
  if (const Int i = bad_tolerance(a); i != 0) {
    layer.refuse(kMsgBadTolerance, List{i}.items());
    return;
  }
  if (const Int i = bad_point(a); i != 0) {
    layer.refuse(kMsgBadPoint, List{i}.items());
    return;
  }
  layer.prepare();
  for (;;) {
    if (layer.final_point_back()) {
      // This call brings the values at the final point of a finished run.
      a.ISTAT = as_int(OptbqaStatus::kFinished);
    } else if (!layer.optimizer_step()) {
      return;
    }
    if (!layer.end_of_run()) return;
  }
}

}  // namespace

void CVB_OPTBQA(const OptbqaArgs& a) {
  const Params p = params(a);
  a.IGO = 1;
  one_call(a, p);
  for (Int k = 1; k <= kBqaIworkSlots; ++k) g_saved.IWORK_out[static_cast<std::size_t>(k - 1)] = a.IWORK(k);
  g_saved.handed = true;
}

}  // namespace cvb
