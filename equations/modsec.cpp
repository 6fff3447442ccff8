// CVB_MODSEC: the bracketing secant for one design spec. Secant steps until
// two errors of opposite sign bracket the root, then regula falsi with the
// Anderson-Bjorck correction of the retained end (Anderson and Bjorck, BIT
// 13, 1973), or halving where the response was found flat. A secant that
// runs against a bound, a flat response or a suspected extremum hands over
// to the bracket search CVB_BRACKT; when that finds no sign change either,
// the method ends at a bound or looks for the smallest error.
//
// How the next point is chosen (phases follow from IWORK, see below):
// - Secant phase. A sign change between the new point and any point of the
//   history forms the bracket with the nearest such point. Otherwise, if
//   the point with the smallest |F| has worse points of the same sign on
//   both sides, |F| has a local minimum: a root, if any, lies elsewhere,
//   and the bracket search starts (an extremum restart). Otherwise a secant
//   step from the last two points, of at most half the range or
//   kMaxExtrapolation times the last move, whichever is more. From the third point on,
//   when |F| has fallen twice in a row, the inverse parabola through the
//   last three points may reach further in the same direction (a curved or
//   multiple root, approached by ever shorter secant steps); it is taken
//   up to kMaxLead times the secant step. When secant steps converge only
//   linearly (see below), the root is likely multiple and approached from
//   one side only: the step is doubled once more each time, to cross.
//   Steps held back by the largest step do not count. The step is then cut
//   to the largest step when one is given (message 7) and clamped to the
//   bounds; when it cannot move because the point already sits on the
//   bound it points beyond, or when the last two points give no slope, the
//   bracket search starts (messages 8, 10).
// - Bracket search. CVB_BRACKT is started from the current point without a
//   step, so it goes straight to the bound on the far side of the middle,
//   then to the near one: the secant has already explored the
//   neighbourhood. A point it asks for that the history already holds is
//   fed back at once instead of being evaluated again.
// - Bracket. The end with the sign of the new point is replaced by it. When
//   the same end is replaced twice running, the retained end's error is
//   scaled by m = 1 - f / g_prev (0.5 when m <= 0, as in the Illinois
//   method) and keeps that scaling; when the ends alternate it is left
//   alone. The next point is the regula falsi point of the two ends, or the
//   midpoint when halving was set by a flat response in the bracket (once
//   per flat response), when the regula falsi step is not less than half
//   the step before last (Brent's rule: the steps halve at least every
//   second pass, so a lopsided bracket or a very curved or multiple root
//   costs at most about twice bisection), or when the point would not lie
//   strictly inside.
// - Search failed (both bounds tried, no sign change). IPARAM(2) = 0: the
//   search restarts from the lowest error in the history (message 4,
//   ISTAT 2) and minimises |F| with parabolic steps safeguarded by golden
//   section; a sign change met on the way forms a bracket. It ends, with
//   message 9 and status 13 on the next call, when the minimum is located
//   (or the response turns flat there), sits on a bound, or after
//   kMaxMinimiseSteps steps. IPARAM(2) not 0:
//   message 5, ISTAT 13, the variable set to the bound with the smaller
//   error.
// - Movement. A step of at most XTOL, or a bracket down to adjacent
//   numbers, ends the iteration with message 6.
// - Flat response. An error that changes by at most tol over a move of at
//   least 1.0E-4 of the scale: with IPARAM(5) = 0, or the second time
//   outside a bracket (IWORK(7)), ISTAT 12 and message 1; otherwise, in the
//   bracket, the next step halves (IWORK(5) = 2) and, outside, the secant
//   (pointing far out or nowhere) leads to the bracket search. A flat
//   stretch outside the bracket says nothing about its inside, so a new
//   bracket starts with regula falsi. A smaller move says nothing about
//   flatness and is left to the movement test.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cvb/host.h"
#include "equations/brackt.h"
#include "equations/secani.h"
#include "equations/single_spec_layout.h"
#include "frame/output.h"
#include "frame/values.h"

namespace cvb {

namespace {

const Label kLabel{"MODSEC"};

constexpr Format kFlat1{"(6X,'SPEC FUNCTION NOT CHANGING, POSSIBLY HAS A FLAT ',' RESPONSE')"};
constexpr Format kFlat2{"(6X,'TO THE MANIPULATED PARAMETER WITHIN THE',' GIVEN BOUNDS.')"};
constexpr Format kBadBounds{"(6X,'INCORRECT INPUT OF BOUNDS FOR X.')"};
constexpr Format kStepTooLarge{
    "(6X,'STEP-SIZE LARGER THAN HALF THE RANGE -',' DEFAULT VALUE OF 1% OF RANGE TAKEN.')"};
constexpr Format kNoSign1{"(6X,'SPEC FUNCTION DOES NOT CHANGE SIGN BETWEEN UPPER',' AND LOWER BOUNDS.')"};
constexpr Format kNoSign2{"(6X,'EITHER SOLUTION OUTSIDE BOUNDS OR SPEC FUNCTION',' IS NOT MONOTONIC.')"};
constexpr Format kNoSign3{"(6X,'ITERATION WILL GO ON TO FIND A POSSIBLE SOLUTION.')"};
constexpr Format kNesting1{"(6X,'REVERSING THE NESTING OF THE LOOPS BY CHANGING')"};
constexpr Format kNesting2{"(6X,'DESIGN SPEC NESTING AND USER NESTING ON THE')"};
constexpr Format kNesting3{"(6X,'CONV-OPTIONS.DEFAULTS.SEQUENCING SHEET MAY AID',' CONVERGENCE.')"};
constexpr Format kSetUpper{"(6X,'MANIPULATED PARAMETER SET TO THE UPPER BOUND.')"};
constexpr Format kSetLower{"(6X,'MANIPULATED PARAMETER SET TO THE LOWER BOUND.')"};
constexpr Format kStuck1{"(6X,'MANIPULATED PARAMETER NOT CHANGING. PROBABLE CAUSE:')"};
constexpr Format kStuck2{"(6X,'EITHER TOL-SPEC TOO SMALL OR XTOL TOO LARGE.')"};
constexpr Format kMaxStep{
    "(6X,'MAX-STEP-SIZE VIOLATED. STEP ATTEMPTED: ',G8.3,' STEP APPLIED: ',G8.3)"};
constexpr Format kOutUpper{"(6X,'EITHER SOLUTION OUTSIDE UPPER BOUND OR SPEC FUNCTION')"};
constexpr Format kOutLower{"(6X,'EITHER SOLUTION OUTSIDE LOWER BOUND OR SPEC FUNCTION')"};
constexpr Format kBracketing{"(6X,'IS NOT MONOTONIC.  ATTEMPTING BRACKETING.')"};
constexpr Format kOnceMore{"(6X,'THE CONVERGENCE LOOP WILL BE EVALUATED ONCE MORE.')"};
constexpr Format kResetExtremum{"(6X,'MANIPULATED PARAMETER RESET TO A POSSIBLE EXTREMUM.')"};
// Kept in the catalogue; the rules here end at a bound or an extremum.
[[maybe_unused]] constexpr Format kResetInitial{"(6X,'MANIPULATED PARAMETER RESET TO THE INITIAL VALUE.')"};
constexpr Format kLocalExtremum{"(6X,'POSSIBLY SPEC FUNCTION HAS A LOCAL EXTREMUM.')"};

constexpr Format kTraceOnceMore{"(6X,'THE CONVERGENCE LOOP WAS EVALUATED ONCE MORE.')"};
constexpr Format kTraceFlat{"(6X,'A FLAT RESPONSE REGION DETECTED FOR',' SPEC FUNCTION = ',G13.6)"};
constexpr Int kTraceLevel = 4;

// Message numbers and their levels.
enum Msg : Int {
  kMsgFlat = 1,
  kMsgBounds = 2,
  kMsgStep = 3,
  kMsgNoSign = 4,
  kMsgNotMonotonic = 5,
  kMsgStuck = 6,
  kMsgMaxStep = 7,
  kMsgOutUpper = 8,
  kMsgOnceMore = 9,
  kMsgOutLower = 10,
};
Int level_of(Int number) {
  switch (number) {
    case kMsgOutUpper:
    case kMsgOutLower: return 4;
    case kMsgOnceMore: return 2;
    default: return 3;
  }
}

// Which variant of message 9 ends the search for the smallest error.
enum class Ending { kLower, kUpper, kExtremum };

// Ends of the bracket, for the record of which end the latest point took.
constexpr Int kEndA = 1;
constexpr Int kEndB = 2;

constexpr Real kFlatMove = 1.0E-4;        // relative move that makes a flat response
constexpr Real kMaxExtrapolation = 4.0;   // secant step / last move, or
constexpr Real kMaxMove = 0.5;            // secant step / range, whichever is more
constexpr Real kMaxLead = 2.0;            // interpolated step / secant step, searching
constexpr Real kSlowRatio = 0.1;          // |F| ratio of a slow secant step
constexpr Int kMaxDoublings = 5;
constexpr Int kMaxMinimiseSteps = 30;     // steps of the search for the smallest error
constexpr Real kGolden = 0.3819660112501051;

struct ModsecSaved {
  Int records = 0;  // message-buffer records written in this call; cleared on entry
};
ModsecSaved g_saved{};

int sign(Real v) { return v >= 0.0 ? 1 : -1; }  // an error of 0 counts as positive
bool finite(Real v) { return std::isfinite(v); }

// Inverse quadratic interpolation through three points: the x where the
// parabola x(f) through them meets f = 0. NaN when two errors coincide.
Real inverse_quadratic(Real x1, Real f1, Real x2, Real f2, Real x3, Real f3) {
  if (f1 == f2 || f1 == f3 || f2 == f3) return std::numeric_limits<Real>::quiet_NaN();
  return x1 * f2 * f3 / ((f1 - f2) * (f1 - f3)) + x2 * f1 * f3 / ((f2 - f1) * (f2 - f3)) +
         x3 * f1 * f2 / ((f3 - f1) * (f3 - f2));
}

class Modsec {
 public:
  explicit Modsec(const SpecArgs& a)
      : a_(a), W_{a.RWORK, a.IWORK}, IGO_(*a.IGO), ISTAT_(*a.ISTAT) {}

  void run();

 private:
  // -- messages, collected line by line and issued together --
  bool want(Int number) { return message_wanted(kLabel, level_of(number), number, a_.INFO); }
  void line(const Format& f, const List& values = {}) {
    if (g_saved.records >= HDM_MSGBUF_RECORDS) return;
    g_saved.records += fmt::write_internal(&HDM_MSGBUF[0][0], HDM_RECORD_LENGTH, HDM_MSGBUF_RECORDS,
                                           g_saved.records + 1, f, values.items());
  }
  void flush() {
    if (g_saved.records > 0) HDM_ERRPRT(&g_saved.records);
    g_saved.records = 0;
  }

  void first_call();
  void iterate();
  void secant_phase();
  void start_search(bool upward);
  void search_phase();
  void after_search(Int search_status);
  Int known_point(Real v) const;
  void search_failed();
  void bracketed_phase();
  void form_bracket(Real xo, Real fo);
  void enter_bracket();
  void propose_in_bracket();
  void minimise_phase();
  void propose_minimum();
  void end_minimum(Ending e, Real at);
  void stuck();
  bool sign_change_in_history();
  void push_history();
  Int best_in_history() const;

  Int local_ic() const { return a_.IC - W_.mark() + 1; }
  // The search for the smallest error, after a failed bracket search.
  bool minimising() const {
    return W_.bracketed() != 1 && W_.mark() == 0 &&
           W_.search_state() == static_cast<Int>(SearchStep::kBothBounds);
  }
  Real clamp(Real v) const { return v < lo_ ? lo_ : (v > hi_ ? hi_ : v); }

  const SpecArgs& a_;
  const ModsecWork W_;
  Int& IGO_;
  Int& ISTAT_;
  Real S_ = 1.0, lo_ = 0.0, hi_ = 1.0, range_ = 1.0, XTOL_ = 0.0;
  Real x_ = 0.0, f_ = 0.0, new_ = 0.0;
  bool flat_ = false;  // a flat response while minimising
};

void Modsec::run() {
  g_saved.records = 0;
  const Slots<const Int> INFO(a_.INFO);
  const Int IC = a_.IC;
  const Real RMISS = rmiss();

  // Deferred status: the host has evaluated the point we asked for once
  // more; now it hears why.
  if (IC >= 2 && W_.deferred() != 0) {
    ISTAT_ = W_.deferred();
    trace(a_.INFO, kTraceLevel, kTraceOnceMore);
    a_.XOLD(1) = a_.X(1);
    a_.FOLD(1) = a_.F(1);
    return;
  }

  const Real xmin_given = a_.XMIN(1);
  const Real xmax_given = a_.XMAX(1);
  S_ = std::fmax(std::fabs(xmin_given), std::fabs(xmax_given));
  if (!(finite(S_) && S_ > rtiny())) S_ = 1.0;
  const Real TOL = a_.TOL(1);
  const Real XTOL_GIVEN = a_.RPARAM(spec_param::kXTOL);
  // fmin/fmax: a NaN on one side yields the other.
  const Real tol = std::fmax(std::fmin(TOL, XTOL_GIVEN), rtiny());

  // Flat response.
  bool stop = false;
  if (IC >= 2 && std::fabs(a_.F(1) - a_.FOLD(1)) <= tol &&
      std::fabs(a_.X(1) - a_.XOLD(1)) / S_ >= kFlatMove) {
    W_.flat_x() = a_.XOLD(1);
    if (W_.flat_f() == RMISS) {
      W_.flat_f() = a_.FOLD(1);
      trace(a_.INFO, kTraceLevel, kTraceFlat, List{a_.FOLD(1)});
    }
    if (minimising()) {
      flat_ = true;  // at the smallest error: that search ends here
    } else if (a_.IPARAM(spec_param::kFlatResponse) == spec_param::kFlatIsError || W_.flat_error() == 1) {
      ISTAT_ = status(SpecStatus::kFlatOrBounds);
      if (want(kMsgFlat)) {
        line(kFlat1);
        line(kFlat2);
      }
      stop = true;
    } else if (W_.bracketed() == 1) {
      W_.rf_flag() = 2;
    } else {
      W_.flat_error() = 1;
    }
  }

  // Bounds: missing or non-finite ones are as wrong as inverted ones, and
  // there is nothing to search between equal ones.
  const bool bounds_ok = finite(xmin_given) && finite(xmax_given) && xmin_given < xmax_given &&
                         std::fabs(xmin_given) < RMISS && std::fabs(xmax_given) < RMISS;
  if (!bounds_ok) {
    if (ISTAT_ != status(SpecStatus::kFlatOrBounds) && want(kMsgBounds)) line(kBadBounds);
    ISTAT_ = status(SpecStatus::kFlatOrBounds);
    stop = true;
  }
  a_.XOLD(1) = a_.X(1);
  a_.FOLD(1) = a_.F(1);
  if (stop) {
    flush();
    return;
  }

  lo_ = xmin_given / S_;
  hi_ = xmax_given / S_;
  range_ = hi_ - lo_;
  XTOL_ = (XTOL_GIVEN < RMISS && XTOL_GIVEN > 0.0) ? XTOL_GIVEN / S_ : 0.0;
  x_ = a_.X(1) / S_;
  if (std::isnan(x_)) x_ = 0.5 * (lo_ + hi_);  // no start given: the middle
  if (!finite(x_)) x_ = clamp(x_);            // an infinite one: its bound
  f_ = a_.F(1);
  new_ = x_;

  if (IC == 1) {
    first_call();
  } else {
    iterate();
  }

  a_.X(1) = new_ * S_;
  // The bounds go back as the host gave them: (b / S) * S need not be b.
  a_.XMIN(1) = xmin_given;
  a_.XMAX(1) = xmax_given;
  flush();
}

void Modsec::first_call() {
  const Slots<const Int> INFO(a_.INFO);
  const Int PASS = INFO(6);
  const Real RMISS = rmiss();
  // Clear the host's count of IWORK slots, and at least ours; IMISS there
  // is no count.
  Int n = a_.NIWORK != nullptr ? *a_.NIWORK : 0;
  if (!(n > ModsecWork::kIworkSlots && n < imiss())) n = ModsecWork::kIworkSlots;
  for (Int k = 1; k <= n; ++k) a_.IWORK(k) = 0;
  W_.rf_flag() = 1;

  // History: the start point, or the bound it lies within XTOL of.
  Real x0 = x_;
  if (std::fabs(x0 - lo_) <= XTOL_) x0 = lo_;
  if (std::fabs(x0 - hi_) <= XTOL_) x0 = hi_;
  for (Int k = 1; k <= ModsecWork::kHistory; ++k) {
    W_.hx(k) = x0;
    W_.hf(k) = f_;
  }
  W_.flat_x() = RMISS;
  W_.flat_f() = RMISS;

  ISTAT_ = status(SpecStatus::kNewPoint);
  if (PASS >= 2) {
    // A later pass of the same block: the slope of the bracket the last
    // pass ended with gives a Newton step, where it is usable.
    const Real dx = W_.B() - W_.A();
    const Real df = W_.FB() - W_.FA();
    const Real step = -f_ * dx / df;
    if (finite(step) && dx != 0.0 && df != 0.0 && std::fabs(step) >= 1.0E-7 * range_) {
      new_ = clamp(x_ + step);
      if (new_ != x_) return;
    }
  }
  Real h = a_.RPARAM(spec_param::kFirstStep);
  if (h == RMISS || h == 0.0) {
    h = 0.01;  // not given, or a step that would not move
  } else if (!(std::fabs(h) <= 0.5)) {
    if (want(kMsgStep)) line(kStepTooLarge);
    h = 0.01;
  }
  const Real d = h * range_;
  new_ = x_ + d;
  if (new_ > hi_ || new_ < lo_) new_ = x_ - d;
  new_ = clamp(new_);
}

void Modsec::iterate() {
  ISTAT_ = status(SpecStatus::kNewPoint);
  if (!finite(f_)) {
    // The flowsheet failed here: half way back to the last point that gave
    // an error, which stays the latest point of the history.
    new_ = clamp(0.5 * (x_ + W_.hx(1)));
    return;
  }
  push_history();
  if (W_.bracketed() == 1) {
    bracketed_phase();
  } else if (W_.search_state() != 0 && W_.mark() > 0) {
    search_phase();
  } else if (minimising()) {
    minimise_phase();
  } else {
    secant_phase();
  }
}

void Modsec::push_history() {
  for (Int k = ModsecWork::kHistory; k >= 2; --k) {
    W_.hx(k) = W_.hx(k - 1);
    W_.hf(k) = W_.hf(k - 1);
  }
  W_.hx(1) = x_;
  W_.hf(1) = f_;
}

Int Modsec::best_in_history() const {
  Int best = 1;
  for (Int k = 2; k <= ModsecWork::kHistory; ++k) {
    if (std::fabs(W_.hf(k)) < std::fabs(W_.hf(best))) best = k;
  }
  return best;
}

// A sign change between the new point and the history: bracket with the
// nearest point of the other sign.
bool Modsec::sign_change_in_history() {
  Int at = 0;
  for (Int k = 2; k <= ModsecWork::kHistory; ++k) {
    if (!finite(W_.hf(k)) || W_.hx(k) == x_ || sign(W_.hf(k)) == sign(f_)) continue;
    if (at == 0 || std::fabs(W_.hx(k) - x_) < std::fabs(W_.hx(at) - x_)) at = k;
  }
  if (at == 0) return false;
  form_bracket(W_.hx(at), W_.hf(at));
  return true;
}

void Modsec::form_bracket(Real xo, Real fo) {
  if (xo < x_) {
    W_.A() = xo;
    W_.FA() = fo;
    W_.B() = x_;
    W_.FB() = f_;
    W_.mark() = kEndB;
  } else {
    W_.A() = x_;
    W_.FA() = f_;
    W_.B() = xo;
    W_.FB() = fo;
    W_.mark() = kEndA;
  }
  W_.search_state() = static_cast<Int>(SearchStep::kBracketed);
  W_.bracketed() = 1;
  enter_bracket();
}

void Modsec::enter_bracket() {
  W_.rf_flag() = 1;
  W_.bracket_steps() = 0;
  propose_in_bracket();
}

void Modsec::secant_phase() {
  if (sign_change_in_history()) return;

  // Extremum: the best point has worse points on both sides.
  const Int best = best_in_history();
  if (best != 1) {
    const Real xb = W_.hx(best);
    bool left = false, right = false;
    for (Int k = 1; k <= ModsecWork::kHistory; ++k) {
      left = left || W_.hx(k) < xb;
      right = right || W_.hx(k) > xb;
    }
    if (left && right) {
      ++W_.restarts();
      start_search(x_ > W_.hx(2));
      return;
    }
  }

  const Real x1 = W_.hx(2);
  const Real f1 = W_.hf(2);
  if (x1 == x_ || f1 == f_ || !finite(f1)) {
    start_search(x_ >= 0.5 * (lo_ + hi_));
    return;
  }
  Real d = -f_ * (x_ - x1) / (f_ - f1);
  const Real r2 = a_.RPARAM(spec_param::kMaxStep);
  const bool limited = finite(r2) && r2 > 0.0 && r2 < 1.0;
  // One move goes at most half the range, or kMaxExtrapolation times the
  // last move where that is more: a secant from two close points (the
  // first step is small) may point far out, and a bound met at once leaves
  // a lopsided bracket; a few moves of this size reach any point. A step
  // held back (by this cap or the largest step) makes slow progress for
  // its own reasons and teaches nothing about the root.
  const Real cap = std::fmax(kMaxExtrapolation * std::fabs(x_ - x1), kMaxMove * range_);
  const bool held_back = std::fabs(d) > cap || (limited && std::fabs(d) > r2 * range_);
  if (std::fabs(d) > cap) d = std::copysign(cap, d);
  // Linear, not superlinear: the last two points came from secant steps
  // (not the first step), the latest cut |F| by less than kSlowRatio and by
  // no more than twice as much as the one before. A simple root soon shows
  // ever smaller ratios; a multiple one keeps them. The doubling is kept
  // once learnt: it measures the root, not the step.
  if (a_.IC >= 4 && !held_back) {
    const Real ratio_now = std::fabs(f_) / std::fabs(f1);
    const Real ratio_before = std::fabs(f1) / std::fabs(W_.hf(3));
    if (ratio_now > kSlowRatio && ratio_now > 0.5 * ratio_before) {
      W_.mark() = std::min(W_.mark() + 1, kMaxDoublings);
    }
  }
  // Three points of one sign with |F| falling: the parabola x(F) through
  // them bends where a straight line cannot (a curved or a multiple root
  // is approached by secant steps that fall ever shorter). Where it
  // reaches further in the secant's direction, go up to kMaxLead times the
  // secant step: a point beyond the root brackets it.
  if (a_.IC >= 3 && W_.hx(3) != x1 && W_.hx(3) != x_ && std::fabs(f_) < std::fabs(f1) &&
      std::fabs(f1) < std::fabs(W_.hf(3))) {
    const Real dq = inverse_quadratic(x_, f_, x1, f1, W_.hx(3), W_.hf(3)) - x_;
    if (finite(dq) && dq * d > 0.0 && std::fabs(dq) > std::fabs(d)) {
      d = std::fabs(dq) < kMaxLead * std::fabs(d) ? dq : kMaxLead * d;
    }
  }
  d *= static_cast<Real>(Int{1} << W_.mark());
  if (limited && std::fabs(d) > r2 * range_) {
    const Real applied = std::copysign(r2 * range_, d);
    if (want(kMsgMaxStep)) line(kMaxStep, List{d * S_, applied * S_});
    d = applied;
  }
  if (!finite(d)) d = std::copysign(range_, d);
  const Real xn = clamp(x_ + d);
  if (xn == x_ && d != 0.0) {
    // On the bound the secant points beyond.
    start_search(d > 0.0);
    return;
  }
  if (!(std::fabs(xn - x_) > XTOL_)) {
    stuck();
    return;
  }
  new_ = xn;
}

void Modsec::stuck() {
  IGO_ = 0;
  ISTAT_ = status(SpecStatus::kNotChanging);
  if (want(kMsgStuck)) {
    line(kStuck1);
    line(kStuck2);
  }
  new_ = x_;
}

void Modsec::start_search(bool upward) {
  const Int number = upward ? kMsgOutUpper : kMsgOutLower;
  if (want(number)) {
    line(upward ? kOutUpper : kOutLower);
    line(kBracketing);
  }
  // The search writes messages of its own from record 1.
  flush();
  const ModsecWork& W = W_;
  for (Int k = 1; k <= 4; ++k) W.search()(k) = 0;
  W.mark() = a_.IC;
  Int st = ISTAT_;
  CVB_BRACKT(1, a_.INFO, x_, f_, lo_, hi_, rmiss(), new_, W.A(), W.FA(), W.B(), W.FB(), W.search(), st);
  after_search(st);
}

void Modsec::search_phase() {
  Int st = ISTAT_;
  CVB_BRACKT(local_ic(), a_.INFO, x_, f_, lo_, hi_, rmiss(), new_, W_.A(), W_.FA(), W_.B(), W_.FB(),
             W_.search(), st);
  after_search(st);
}

void Modsec::after_search(Int search_status) {
  // At most the two bounds can be known already.
  for (int fed = 0; fed <= 2; ++fed) {
    if (W_.bracketed() == 1) {
      // The search put the latest point at one end.
      W_.mark() = W_.A() == x_ ? kEndA : kEndB;
      enter_bracket();
      return;
    }
    if (search_status == status(SpecStatus::kNoSignChange)) {
      search_failed();
      return;
    }
    const Int k = known_point(new_);
    if (k == 0) return;  // the host evaluates it
    // A point the history already holds: feed its error to the search
    // instead of spending an evaluation on it. The fed point takes a
    // search call that the host never makes.
    --W_.mark();
    x_ = W_.hx(k);
    f_ = W_.hf(k);
    search_status = ISTAT_;
    CVB_BRACKT(local_ic(), a_.INFO, x_, f_, lo_, hi_, rmiss(), new_, W_.A(), W_.FA(), W_.B(), W_.FB(),
               W_.search(), search_status);
  }
}

Int Modsec::known_point(Real v) const {
  for (Int k = 1; k <= ModsecWork::kHistory; ++k) {
    if (W_.hx(k) == v) return k;
  }
  return 0;
}

void Modsec::search_failed() {
  W_.mark() = 0;
  W_.search_state() = static_cast<Int>(SearchStep::kBothBounds);
  if (a_.IPARAM(spec_param::kFailedBracket) == spec_param::kGoOnAfterFailedBracket) {
    if (want(kMsgNoSign)) {
      line(kNoSign1);
      line(kNoSign2);
      line(kNoSign3);
    }
    ISTAT_ = status(SpecStatus::kNewPoint);
    propose_minimum();
    return;
  }
  // The bound with the smaller error.
  Int at = 0;
  for (Int k = 1; k <= ModsecWork::kHistory; ++k) {
    if (W_.hx(k) != lo_ && W_.hx(k) != hi_) continue;
    if (at == 0 || std::fabs(W_.hf(k)) < std::fabs(W_.hf(at))) at = k;
  }
  new_ = at != 0 ? W_.hx(at) : (std::fabs(W_.FA()) <= std::fabs(W_.FB()) ? lo_ : hi_);
  ISTAT_ = status(SpecStatus::kNoSignChange);
  if (want(kMsgNotMonotonic)) {
    line(kNoSign2);
    line(kNesting1);
    line(kNesting2);
    line(kNesting3);
    line(new_ == hi_ ? kSetUpper : kSetLower);
  }
}

void Modsec::bracketed_phase() {
  // The end with the sign of the new point is replaced by it.
  const bool replace_a = sign(f_) == sign(W_.FA());
  const Int replaced = replace_a ? kEndA : kEndB;
  Real& g = replace_a ? W_.FB() : W_.FA();  // retained end
  const Real g_prev = replace_a ? W_.FA() : W_.FB();
  if (W_.mark() == replaced) {
    // Same end twice running: the retained end's error is scaled down
    // (Anderson-Bjorck), and the scaling is kept.
    Real m = (g_prev == 0.0 || g_prev == f_) ? 1.0 : 1.0 - f_ / g_prev;
    if (!(m > 0.0)) m = 0.5;
    g *= m;
  }
  if (replace_a) {
    W_.A() = x_;
    W_.FA() = f_;
  } else {
    W_.B() = x_;
    W_.FB() = f_;
  }
  W_.mark() = replaced;
  propose_in_bracket();
}

void Modsec::propose_in_bracket() {
  const Real A = W_.A(), B = W_.B(), FA = W_.FA(), FB = W_.FB();
  const Real left = A < B ? A : B;
  const Real right = A < B ? B : A;
  const Real mid = 0.5 * (A + B);
  Real xn = mid;
  bool halve = W_.rf_flag() != 1;
  W_.rf_flag() = 1;  // a flat response halves once
  if (!halve) {
    // Latest point (x, f) and retained end (xr, g).
    const bool latest_a = W_.mark() == kEndA;
    const Real x = latest_a ? A : B, f = latest_a ? FA : FB;
    const Real xr = latest_a ? B : A, g = latest_a ? FB : FA;
    const Real rf = f != g ? (xr * f - g * x) / (f - g) : mid;
    // Brent's safeguard (Algorithms for Minimization without Derivatives,
    // 1973, ch. 4): the step must be less than half the step before last,
    // measured here from the latest point, or the bracket is halved. At
    // most two steps can go by without a halving of the steps, so a
    // lopsided bracket or a correction that keeps one end does not cost
    // more than a few passes over bisection; a converging sequence shrinks
    // its steps far faster and is never held up. The first two steps of a
    // bracket are measured against its width.
    const Real before_last = W_.bracket_steps() < 2 ? right - left : std::fabs(W_.hx(2) - W_.hx(3));
    if (W_.bracket_steps() < 2) ++W_.bracket_steps();
    xn = std::fabs(rf - x_) < 0.5 * before_last ? rf : mid;
  }
  if (!(xn > left && xn < right)) xn = mid;
  if (!(xn > left && xn < right) || !(std::fabs(xn - x_) > XTOL_)) {
    stuck();
    return;
  }
  new_ = xn;
}

void Modsec::minimise_phase() {
  if (sign_change_in_history()) return;
  ++W_.restarts();
  propose_minimum();
}

void Modsec::propose_minimum() {
  const Int best = best_in_history();
  const Real m = W_.hx(best);
  const Real gm = std::fabs(W_.hf(best));
  Int il = 0, ir = 0;
  for (Int k = 1; k <= ModsecWork::kHistory; ++k) {
    const Real xk = W_.hx(k);
    if (xk < m && (il == 0 || xk > W_.hx(il))) il = k;
    if (xk > m && (ir == 0 || xk < W_.hx(ir))) ir = k;
  }
  if (il == 0 && m <= lo_) {
    end_minimum(Ending::kLower, m);
    return;
  }
  if (ir == 0 && m >= hi_) {
    end_minimum(Ending::kUpper, m);
    return;
  }
  const Real l = il != 0 ? W_.hx(il) : lo_;
  const Real r = ir != 0 ? W_.hx(ir) : hi_;
  const Real tol1 = std::fmax(XTOL_, 1.0E-6 * range_);
  if (r - l <= 4.0 * tol1 || W_.restarts() > kMaxMinimiseSteps) {
    end_minimum(Ending::kExtremum, m);
    return;
  }
  Real v = l;  // rejected below unless the parabola gives better
  if (il != 0 && ir != 0) {
    const Real gl = std::fabs(W_.hf(il)), gr = std::fabs(W_.hf(ir));
    const Real p = (m - l) * (m - l) * (gm - gr) - (m - r) * (m - r) * (gm - gl);
    const Real q = 2.0 * ((m - l) * (gm - gr) - (m - r) * (gm - gl));
    if (q != 0.0) v = m - p / q;
  }
  // The parabola through the best point and its neighbours has its vertex
  // there: the minimum is located as well as it can be.
  if (flat_ || (v > l && v < r && std::fabs(v - m) < tol1)) {
    end_minimum(Ending::kExtremum, m);
    return;
  }
  if (!(v > l && v < r) || std::fabs(v - m) < tol1) {
    v = (r - m > m - l) ? m + kGolden * (r - m) : m - kGolden * (m - l);
  }
  if (std::fabs(v - m) < tol1) v = (r - m > m - l) ? m + tol1 : m - tol1;
  new_ = clamp(v);
}

void Modsec::end_minimum(Ending e, Real at) {
  if (want(kMsgOnceMore)) {
    line(kOnceMore);
    line(e == Ending::kLower ? kSetLower : (e == Ending::kUpper ? kSetUpper : kResetExtremum));
    line(kLocalExtremum);
  }
  W_.deferred() = status(SpecStatus::kNoSignChange);
  new_ = at;
}

}  // namespace

namespace modsec_testing {
void reset_saved_for_testing() { g_saved = ModsecSaved{}; }
}  // namespace modsec_testing

void CVB_MODSEC(const SpecArgs& a) {
  Modsec m(a);
  m.run();
}

}  // namespace cvb
