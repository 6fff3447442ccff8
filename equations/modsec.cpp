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
//   kMaxMinimiseSteps steps. IPARAM(2) not 0: message 5, ISTAT 13, the
//   variable set to the bound with the smaller error. Either way ISTAT 13
//   is an end: every later call of the pass returns it (IWORK(9)) and
//   leaves the variable.
// - Movement. A step of at most XTOL, or a bracket down to adjacent
//   numbers, ends the iteration with message 6.
// - Flat response. An error that changes by at most tol: with IPARAM(5) =
//   0 ISTAT 12 and message 1, whatever the move. Otherwise only a move of
//   at least 1.0E-4 of the scale counts: the second time outside a bracket
//   (IWORK(7)) it is ISTAT 12 and message 1; in the bracket the next step
//   halves (IWORK(5) = 2) and, outside, the secant (pointing far out or
//   nowhere) leads to the bracket search. A flat stretch outside the
//   bracket says nothing about its inside, so a new bracket starts with
//   regula falsi. A smaller move says nothing about flatness and is left
//   to the movement test.
// - A restart pass (INFO(6) >= 2) takes no first step: the slope of the
//   bracket the last pass ended with gives a Newton step where usable.
// - The messages of one call are collected and go out in one HDM_ERRPRT.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cvb/host.h"
#include "equations/bad_input.h"
#include "equations/brackt.h"
#include "equations/diagnostics.h"
#include "equations/secani.h"
#include "equations/single_spec_layout.h"
#include "equations/step_fraction.h"
#include "frame/output.h"
#include "frame/values.h"

namespace cvb {

namespace {

const Label kLabel{"MODSEC"};

constexpr Format kFlat1{"(6X,'SPEC FUNCTION NOT CHANGING, POSSIBLY HAS A FLAT ',' RESPONSE')"};
constexpr Format kFlat2{"(6X,'TO THE MANIPULATED PARAMETER WITHIN THE',' GIVEN BOUNDS.')"};
constexpr Format kBadBounds{"(6X,'INCORRECT INPUT OF BOUNDS FOR X.')"};
constexpr Format kStepTooLarge{"(6X,'STEP-SIZE LARGER THAN HALF THE RANGE -',' DEFAULT VALUE OF 1% OF RANGE TAKEN.')"};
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
constexpr Format kMaxStep{"(6X,'MAX-STEP-SIZE VIOLATED. STEP ATTEMPTED: ',G8.3,' STEP APPLIED: ',G8.3)"};
constexpr Format kOutUpper{"(6X,'EITHER SOLUTION OUTSIDE UPPER BOUND OR SPEC FUNCTION')"};
constexpr Format kOutLower{"(6X,'EITHER SOLUTION OUTSIDE LOWER BOUND OR SPEC FUNCTION')"};
constexpr Format kBracketing{"(6X,'IS NOT MONOTONIC.  ATTEMPTING BRACKETING.')"};
constexpr Format kOnceMore{"(6X,'THE CONVERGENCE LOOP WILL BE EVALUATED ONCE MORE.')"};
constexpr Format kResetExtremum{"(6X,'MANIPULATED PARAMETER RESET TO A POSSIBLE EXTREMUM.')"};
constexpr Format kLocalExtremum{"(6X,'POSSIBLY SPEC FUNCTION HAS A LOCAL EXTREMUM.')"};

constexpr Format kTraceOnceMore{"(6X,'THE CONVERGENCE LOOP WAS EVALUATED ONCE MORE.')"};
constexpr Format kTraceFlat{"(6X,'A FLAT RESPONSE REGION DETECTED FOR',' SPEC FUNCTION = ',G13.6)"};
constexpr Int kTraceLevel = kTraceEvents;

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
  kMsgBadCallNumber = 11,
};
Int level_of(Int number) {
  switch (number) {
    case kMsgOutUpper:
    case kMsgOutLower: return 4;
    case kMsgOnceMore: return 2;
    case kMsgBadCallNumber: return kBadCallNumberLevel;
    default: return 3;
  }
}

// Which variant of message 9 ends the search for the smallest error.
enum class Ending { kLower, kUpper, kExtremum };

constexpr Real kFlatMove = 1.0E-4;       // relative move that makes a flat response
constexpr Real kMaxExtrapolation = 4.0;  // secant step / last move, or
constexpr Real kMaxMove = 0.5;           // secant step / range, whichever is more
constexpr Real kMaxLead = 2.0;           // interpolated step / secant step, searching
constexpr Real kSlowRatio = 0.1;         // |F| ratio of a slow secant step
constexpr Int kMaxDoublings = 5;
constexpr Int kMaxMinimiseSteps = 30;  // steps of the search for the smallest error
constexpr Real kGolden = 0.3819660112501051;
constexpr Real kRestartLeastStep = 1.0E-7;    // restart Newton step / range below which it is not taken
constexpr Real kMinimiseResolution = 1.0E-6;  // least resolution of the minimum / range
constexpr Real kLocatedWidth = 4.0;           // neighbours this many resolutions apart locate the minimum
constexpr Int kKnownPointsAtMost = 2;         // points of a search the history can already hold: the bounds

// CVB_MODSEC keeps nothing between calls outside RWORK and IWORK; the
// struct is here so that a test can say so.
struct ModsecSaved {};
[[maybe_unused]] ModsecSaved g_saved{};

int sign(Real v) { return v >= 0.0 ? 1 : -1; }  // an error of 0 counts as positive
bool finite(Real v) { return std::isfinite(v); }

// Inverse quadratic interpolation through three points: the x where the
// parabola x(f) through them meets f = 0. NaN when two errors coincide.
Real inverse_quadratic(Real x1, Real f1, Real x2, Real f2, Real x3, Real f3) {
  if (f1 == f2 || f1 == f3 || f2 == f3) return std::numeric_limits<Real>::quiet_NaN();
  return x1 * f2 * f3 / ((f1 - f2) * (f1 - f3)) + x2 * f1 * f3 / ((f2 - f1) * (f2 - f3)) +
         x3 * f1 * f2 / ((f3 - f1) * (f3 - f2));
}

// The steps of one iterating call (IC >= 2); each names the next.
//   kSecant        no bracket yet: a sign change, an extremum, or a secant step
//   kStartSearch   messages 8 / 10, then the bracket search from the current point
//   kSearch        one call of CVB_BRACKT; a point the history holds is fed back
//   kSearchFailed  both bounds tried: messages 4 or 5
//   kEnterBracket  a new bracket: regula falsi flags reset
//   kBracket       the new point replaces the end of its sign (Anderson-Bjorck)
//   kPropose       the next point inside the bracket
//   kMinimise      the next point of the search for the smallest error
//   kStuck         no movement: message 6, IGO 0
//   kDone          the new point is set
enum class Step {
  kSecant,
  kStartSearch,
  kSearch,
  kSearchFailed,
  kEnterBracket,
  kBracket,
  kPropose,
  kMinimise,
  kStuck,
  kDone,
};

class Modsec {
 public:
  explicit Modsec(const SpecArgs& a) : a_(a), W_{a.RWORK, a.IWORK}, IGO_(*a.IGO), ISTAT_(*a.ISTAT) {}

  void run();

 private:
  bool message(Int number) { return msg_.open(kLabel, level_of(number), number, a_.INFO); }
  void line(const Format& f, const List& values = {}) { msg_.write(f, values); }

  bool flat_response(Real tol);
  void first_call();
  void iterate();
  Step phase() const;
  Step secant();
  Step start_search();
  Step search();
  Step search_failed();
  Step bracket();
  Step propose();
  Step minimise();
  Step stuck();
  void end_or_propose_minimum();
  void end_minimum(Ending e, Real at);
  bool sign_change_in_history();
  void form_bracket(Real xo, Real fo);
  void push_history();
  Int best_in_history() const;
  Int known_point(Real v) const;

  // The search for the smallest error, after a failed bracket search.
  bool minimising() const {
    return W_.bracketed() != 1 && W_.search_start() == 0 &&
           W_.search_state() == static_cast<Int>(SearchStep::kBothBounds);
  }
  Real clamp(Real v) const { return v < lo_ ? lo_ : (v > hi_ ? hi_ : v); }

  const SpecArgs& a_;
  const ModsecWork W_;
  Int& IGO_;
  Int& ISTAT_;
  MessageLines msg_;  // every message of the call, issued together
  Real S_ = 1.0, lo_ = 0.0, hi_ = 1.0, range_ = 1.0, XTOL_ = 0.0;
  Real x_ = 0.0, f_ = 0.0, new_ = 0.0;
  bool flat_ = false;       // a flat response while minimising
  bool search_up_ = false;  // kStartSearch: the bound the secant ran against is the upper one
  Int search_ic_ = 1;       // kSearch: the call of the search
  Int fed_ = 0;             // kSearch: known points fed back in this call
};

void Modsec::run() {
  const Int IC = a_.IC;
  const Real RMISS = rmiss();

  // A call number below 1 resumes nothing; nothing else is written.
  if (!call_number_valid(IC)) {
    IGO_ = 0;
    ISTAT_ = status(SpecStatus::kNotChanging);
    if (message(kMsgBadCallNumber)) line(kFmtBadCallNumber, List{IC});
    return;
  }

  // Deferred status: the host has evaluated the point we asked for once
  // more; now it hears why. The status stays for any later call.
  // Only 13 is ever deferred: another value in the slot is not ours (a
  // block not passed back unchanged) and is dropped.
  if (W_.deferred() != 0 && W_.deferred() != status(SpecStatus::kNoSignChange)) W_.deferred() = 0;
  if (IC >= 2 && W_.deferred() != 0) {
    ISTAT_ = W_.deferred();
    kernel_trace(a_.INFO, kTraceLevel, kTraceOnceMore);
    a_.XOLD(1) = a_.X(1);
    a_.FOLD(1) = a_.F(1);
    return;
  }

  const Real xmin_given = a_.XMIN(1);
  const Real xmax_given = a_.XMAX(1);
  S_ = std::fmax(std::fabs(xmin_given), std::fabs(xmax_given));
  if (!(finite(S_) && S_ > rtiny())) S_ = 1.0;
  const Real XTOL_GIVEN = a_.RPARAM(spec_param::kXTOL);
  // fmin/fmax: a NaN on one side yields the other.
  const Real tol = std::fmax(std::fmin(a_.TOL(1), XTOL_GIVEN), rtiny());

  bool stop = IC >= 2 && flat_response(tol);

  // Bounds: missing or non-finite ones are as wrong as inverted ones, and
  // there is nothing to search between equal ones.
  const bool bounds_ok = finite(xmin_given) && finite(xmax_given) && xmin_given < xmax_given &&
                         std::fabs(xmin_given) < RMISS && std::fabs(xmax_given) < RMISS;
  if (!bounds_ok) {
    if (ISTAT_ != status(SpecStatus::kFlatOrBounds) && message(kMsgBounds)) line(kBadBounds);
    ISTAT_ = status(SpecStatus::kFlatOrBounds);
    stop = true;
  }
  a_.XOLD(1) = a_.X(1);
  a_.FOLD(1) = a_.F(1);
  if (stop) return;

  lo_ = xmin_given / S_;
  hi_ = xmax_given / S_;
  range_ = hi_ - lo_;
  XTOL_ = (XTOL_GIVEN < RMISS && XTOL_GIVEN > 0.0) ? XTOL_GIVEN / S_ : 0.0;
  x_ = a_.X(1) / S_;
  if (std::isnan(x_)) x_ = 0.5 * (lo_ + hi_);  // no start given: the middle
  if (!finite(x_)) x_ = clamp(x_);             // an infinite one: its bound
  f_ = a_.F(1);
  new_ = x_;

  if (IC == 1) {
    first_call();
  } else {
    iterate();
  }

  // Whatever the host left in RWORK and IWORK (a block not passed back
  // unchanged), the next point is finite and between the bounds; for valid
  // input this changes nothing.
  new_ = within_bounds(new_, x_, lo_, hi_);
  // A step down to adjacent numbers in the host's units (a bracket, the
  // way back from a point without a value): the scaled point differs from
  // the current one, but times S it is the point just evaluated (x / S * S
  // need not be x), and the next call would hand it back again.
  if (IC >= 2 && IGO_ != 0 && ISTAT_ == status(SpecStatus::kNewPoint) && W_.deferred() == 0 &&
      new_ * S_ == a_.XOLD(1)) {
    stuck();
  }
  a_.X(1) = new_ * S_;
  // The bounds go back as the host gave them: (b / S) * S need not be b.
  a_.XMIN(1) = xmin_given;
  a_.XMAX(1) = xmax_given;
}

// An error that changed by at most tol. With IPARAM(5) = 0 it is an error
// whatever the move. Otherwise only a move of at least kFlatMove of the
// scale says something about flatness (a smaller one is left to the
// movement test): while minimising it ends that search; the second time
// outside a bracket it is an error; inside one the next step halves.
// True when the call ends here (ISTAT 12).
bool Modsec::flat_response(Real tol) {
  if (!(std::fabs(a_.F(1) - a_.FOLD(1)) <= tol)) return false;
  const bool moved = std::fabs(a_.X(1) - a_.XOLD(1)) / S_ >= kFlatMove;
  if (moved) {
    W_.flat_x() = a_.XOLD(1);
    if (W_.flat_f() == rmiss()) {
      W_.flat_f() = a_.FOLD(1);
      kernel_trace(a_.INFO, kTraceLevel, kTraceFlat, List{a_.FOLD(1)});
    }
  }
  const bool flat_is_error = a_.IPARAM(spec_param::kFlatResponse) == spec_param::kFlatIsError;
  if (moved && minimising()) {
    flat_ = true;  // at the smallest error: that search ends here
    return false;
  }
  if (flat_is_error || (moved && W_.flat_error() == 1)) {
    ISTAT_ = status(SpecStatus::kFlatOrBounds);
    if (message(kMsgFlat)) {
      line(kFlat1);
      line(kFlat2);
    }
    return true;
  }
  if (!moved) return false;
  if (W_.bracketed() == 1) {
    W_.rf_flag() = 2;
  } else {
    W_.flat_error() = 1;
  }
  return false;
}

void Modsec::first_call() {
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
  const Int PASS = Slots<const Int>(a_.INFO)(6);
  if (PASS >= 2) {
    // A later pass of the same block has no first step: the slope of the
    // bracket the last pass ended with gives a Newton step where it is
    // usable, else the point stays.
    const Real dx = W_.B() - W_.A();
    const Real df = W_.FB() - W_.FA();
    const Real step = -f_ * dx / df;
    if (finite(step) && dx != 0.0 && df != 0.0 && std::fabs(step) >= kRestartLeastStep * range_) {
      new_ = clamp(x_ + step);
    }
    return;
  }
  const Real given = a_.RPARAM(spec_param::kFirstStep);
  const StepFraction h = step_fraction(given, HalfRange::kAllowed);
  if (h.too_large && message(kMsgStep)) line(kStepTooLarge);
  const Real d = h.h * range_;
  new_ = x_ + d;
  if (new_ > hi_ || new_ < lo_) new_ = x_ - d;
  new_ = clamp(new_);
}

Step Modsec::phase() const {
  if (W_.bracketed() == 1) return Step::kBracket;
  if (W_.search_state() != 0 && W_.search_start() > 0) return Step::kSearch;
  if (minimising()) return Step::kMinimise;
  return Step::kSecant;
}

void Modsec::iterate() {
  ISTAT_ = status(SpecStatus::kNewPoint);
  if (!finite(f_)) {
    // The flowsheet failed here: half way back to the last point that gave
    // an error, which stays the latest point of the history. With no such
    // point (none of the pass had a value), or once the way back no longer
    // moves, there is nowhere to go.
    const Real back = W_.hx(1);
    if (!finite(back) || !finite(W_.hf(1))) {
      stuck();
      return;
    }
    new_ = clamp(0.5 * (x_ + back));
    if (!(std::fabs(new_ - x_) > XTOL_)) stuck();
    return;
  }
  push_history();
  Step step = phase();
  if (step == Step::kSearch) search_ic_ = a_.IC - W_.search_start() + 1;
  for (;;) {
    switch (step) {
      case Step::kSecant: step = secant(); continue;
      case Step::kStartSearch: step = start_search(); continue;
      case Step::kSearch: step = search(); continue;
      case Step::kSearchFailed: step = search_failed(); continue;
      case Step::kEnterBracket:
        W_.rf_flag() = 1;
        W_.bracket_steps() = 0;
        step = Step::kPropose;
        continue;
      case Step::kBracket: step = bracket(); continue;
      case Step::kPropose: step = propose(); continue;
      case Step::kMinimise: step = minimise(); continue;
      case Step::kStuck: step = stuck(); continue;
      case Step::kDone: return;
    }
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
    W_.latest_end() = ModsecWork::kEndB;
  } else {
    W_.A() = x_;
    W_.FA() = f_;
    W_.B() = xo;
    W_.FB() = fo;
    W_.latest_end() = ModsecWork::kEndA;
  }
  W_.search_state() = static_cast<Int>(SearchStep::kBracketed);
  W_.bracketed() = 1;
}

Step Modsec::secant() {
  if (sign_change_in_history()) return Step::kEnterBracket;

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
      search_up_ = x_ > W_.hx(2);
      return Step::kStartSearch;
    }
  }

  const Real x1 = W_.hx(2);
  const Real f1 = W_.hf(2);
  if (x1 == x_ || f1 == f_ || !finite(f1)) {
    search_up_ = x_ >= 0.5 * (lo_ + hi_);
    return Step::kStartSearch;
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
      W_.doublings() = std::min(W_.doublings() + 1, kMaxDoublings);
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
  // The count is ours, but it lives in IWORK: a host's value out of range
  // must not make an invalid shift.
  const Int doublings = std::clamp<Int>(W_.doublings(), 0, kMaxDoublings);
  d *= static_cast<Real>(Int{1} << doublings);
  if (limited && std::fabs(d) > r2 * range_) {
    const Real applied = std::copysign(r2 * range_, d);
    if (message(kMsgMaxStep)) line(kMaxStep, List{d * S_, applied * S_});
    d = applied;
  }
  if (!finite(d)) d = std::copysign(range_, d);
  const Real xn = clamp(x_ + d);
  if (xn == x_ && d != 0.0) {
    // On the bound the secant points beyond.
    search_up_ = d > 0.0;
    return Step::kStartSearch;
  }
  if (!(std::fabs(xn - x_) > XTOL_)) return Step::kStuck;
  new_ = xn;
  return Step::kDone;
}

Step Modsec::stuck() {
  IGO_ = 0;
  ISTAT_ = status(SpecStatus::kNotChanging);
  if (message(kMsgStuck)) {
    line(kStuck1);
    line(kStuck2);
  }
  new_ = x_;
  return Step::kDone;
}

// The search starts from the current point without a step (h = RMISS), so
// it goes straight to the bound on the far side of the middle: the secant
// has already explored the neighbourhood.
Step Modsec::start_search() {
  if (message(search_up_ ? kMsgOutUpper : kMsgOutLower)) {
    line(search_up_ ? kOutUpper : kOutLower);
    line(kBracketing);
  }
  const SearchState st{W_.search()};
  st.state() = 0;
  st.bracketed() = 0;
  st.previous() = 0;
  st.extension() = 0;
  W_.search_start() = a_.IC;
  search_ic_ = 1;
  return Step::kSearch;
}

// The one call of the bracket search. A point it asks for that the history
// already holds is fed back at once instead of being evaluated again; the
// fed point takes a search call that the host never makes.
Step Modsec::search() {
  Int st = ISTAT_;
  CVB_BRACKT(search_ic_, a_.INFO, x_, f_, lo_, hi_, rmiss(), new_, W_.A(), W_.FA(), W_.B(), W_.FB(), W_.search(), st);
  if (W_.bracketed() == 1) {
    // The search put the latest point at one end. The other end is one the
    // search recorded; one it never evaluated (a start without a value, a
    // block not passed back unchanged) makes no bracket: the nearest point
    // of the other sign in the history does.
    const bool a_latest = W_.A() == x_;
    const Real other = a_latest ? W_.B() : W_.A();
    const Real f_other = a_latest ? W_.FB() : W_.FA();
    if ((a_latest || W_.B() == x_) && known_point(other) != 0 && finite(f_other) && other >= lo_ && other <= hi_) {
      W_.latest_end() = a_latest ? ModsecWork::kEndA : ModsecWork::kEndB;
      return Step::kEnterBracket;
    }
    if (sign_change_in_history()) return Step::kEnterBracket;
    W_.bracketed() = 0;
    return Step::kStuck;
  }
  if (st == status(SpecStatus::kNoSignChange)) return Step::kSearchFailed;
  const Int k = known_point(new_);
  if (k == 0 || fed_ == kKnownPointsAtMost) return Step::kDone;  // the host evaluates it
  ++fed_;
  --W_.search_start();
  x_ = W_.hx(k);
  f_ = W_.hf(k);
  search_ic_ = a_.IC - W_.search_start() + 1;
  return Step::kSearch;
}

Int Modsec::known_point(Real v) const {
  for (Int k = 1; k <= ModsecWork::kHistory; ++k) {
    if (W_.hx(k) == v) return k;
  }
  return 0;
}

// Both bounds tried without a sign change. IPARAM(2) = 0: message 4 and
// the search for the smallest error. Otherwise message 5, the bound with
// the smaller error and ISTAT 13, which every later call of the pass
// returns with the variable left there.
Step Modsec::search_failed() {
  W_.search_start() = 0;
  W_.search_state() = static_cast<Int>(SearchStep::kBothBounds);
  if (a_.IPARAM(spec_param::kFailedBracket) == spec_param::kGoOnAfterFailedBracket) {
    if (message(kMsgNoSign)) {
      line(kNoSign1);
      line(kNoSign2);
      line(kNoSign3);
    }
    ISTAT_ = status(SpecStatus::kNewPoint);
    end_or_propose_minimum();
    return Step::kDone;
  }
  Int at = 0;
  for (Int k = 1; k <= ModsecWork::kHistory; ++k) {
    if (W_.hx(k) != lo_ && W_.hx(k) != hi_) continue;
    if (at == 0 || std::fabs(W_.hf(k)) < std::fabs(W_.hf(at))) at = k;
  }
  new_ = at != 0 ? W_.hx(at) : (std::fabs(W_.FA()) <= std::fabs(W_.FB()) ? lo_ : hi_);
  ISTAT_ = status(SpecStatus::kNoSignChange);
  W_.deferred() = ISTAT_;
  if (message(kMsgNotMonotonic)) {
    line(kNoSign2);
    line(kNesting1);
    line(kNesting2);
    line(kNesting3);
    line(new_ == hi_ ? kSetUpper : kSetLower);
  }
  return Step::kDone;
}

Step Modsec::bracket() {
  // The end with the sign of the new point is replaced by it.
  const bool replace_a = sign(f_) == sign(W_.FA());
  const Int replaced = replace_a ? ModsecWork::kEndA : ModsecWork::kEndB;
  Real& g = replace_a ? W_.FB() : W_.FA();  // retained end
  const Real g_prev = replace_a ? W_.FA() : W_.FB();
  if (W_.latest_end() == replaced) {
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
  W_.latest_end() = replaced;
  return Step::kPropose;
}

Step Modsec::propose() {
  const Real A = W_.A(), B = W_.B(), FA = W_.FA(), FB = W_.FB();
  const Real left = A < B ? A : B;
  const Real right = A < B ? B : A;
  const Real mid = 0.5 * (A + B);
  Real xn = mid;
  const bool halve = W_.rf_flag() != 1;
  W_.rf_flag() = 1;  // a flat response halves once
  if (!halve) {
    // Latest point (x, f) and retained end (xr, g).
    const bool latest_a = W_.latest_end() == ModsecWork::kEndA;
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
  if (!(xn > left && xn < right) || !(std::fabs(xn - x_) > XTOL_)) return Step::kStuck;
  new_ = xn;
  return Step::kDone;
}

Step Modsec::minimise() {
  if (sign_change_in_history()) return Step::kEnterBracket;
  ++W_.restarts();
  end_or_propose_minimum();
  return Step::kDone;
}

// The next point of the search for the smallest error: a parabola through
// the best point and its neighbours, safeguarded by golden section; or the
// end of that search (message 9).
void Modsec::end_or_propose_minimum() {
  const Int best = best_in_history();
  const Real m = W_.hx(best);
  const Real gm = std::fabs(W_.hf(best));
  Int il = 0, ir = 0;
  for (Int k = 1; k <= ModsecWork::kHistory; ++k) {
    const Real xk = W_.hx(k);
    if (xk < m && (il == 0 || xk > W_.hx(il))) il = k;
    if (xk > m && (ir == 0 || xk < W_.hx(ir))) ir = k;
  }
  if (il == 0 && m <= lo_) return end_minimum(Ending::kLower, m);
  if (ir == 0 && m >= hi_) return end_minimum(Ending::kUpper, m);
  const Real l = il != 0 ? W_.hx(il) : lo_;
  const Real r = ir != 0 ? W_.hx(ir) : hi_;
  const Real tol1 = std::fmax(XTOL_, kMinimiseResolution * range_);
  if (r - l <= kLocatedWidth * tol1 || W_.restarts() > kMaxMinimiseSteps) {
    return end_minimum(Ending::kExtremum, m);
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
  if (flat_ || (v > l && v < r && std::fabs(v - m) < tol1)) return end_minimum(Ending::kExtremum, m);
  if (!(v > l && v < r) || std::fabs(v - m) < tol1) {
    v = (r - m > m - l) ? m + kGolden * (r - m) : m - kGolden * (m - l);
  }
  if (std::fabs(v - m) < tol1) v = (r - m > m - l) ? m + tol1 : m - tol1;
  new_ = clamp(v);
}

void Modsec::end_minimum(Ending e, Real at) {
  if (message(kMsgOnceMore)) {
    line(kOnceMore);
    line(e == Ending::kLower ? kSetLower : (e == Ending::kUpper ? kSetUpper : kResetExtremum));
    line(kLocalExtremum);
  }
  W_.deferred() = status(SpecStatus::kNoSignChange);
  new_ = at;
}

}  // namespace

namespace for_testing::modsec {
void reset_saved_for_testing() { g_saved = ModsecSaved{}; }
}  // namespace for_testing::modsec

void CVB_MODSEC(const SpecArgs& a) {
  Modsec m(a);
  m.run();
}

}  // namespace cvb
