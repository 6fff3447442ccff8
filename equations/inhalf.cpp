// CVB_INHALF: interval halving for one design spec. Searches for two points
// of opposite error between the bounds (a first step from the start point,
// one extension step on the other side, then the far and the near bound)
// and from then on halves the bracketing interval on every call.
#include "equations/inhalf.h"
#include "frame/saved.h"

#include <algorithm>
#include <cmath>

#include "equations/bad_input.h"
#include "equations/brackt.h"
#include "equations/diagnostics.h"
#include "equations/single_spec_layout.h"
#include "frame/output.h"
#include "frame/values.h"

namespace cvb {

namespace {

const Label kLabel{"INHALF"};
constexpr Int kLevel = 3;

// Exact text, including the stray H after the blanks.
constexpr Format kFmt1{
    "(6X,'HINCORRECT INPUT OF BOUNDS FOR X.  LOWER BOUND = ',A1,G13.5,A1/6X,'UPPER BOUND = ',A1,G13.5,A1)"};
constexpr Format kFmt2{"(6X,'STEP-SIZE WOULD RESULT IN VARIABLE EXCEEDING BOUND.'/6X,'VARIABLE SET TO BOUND.')"};
constexpr Format kFmt3{
    "(6X,'SPEC FUNCTION DOES NOT CHANGE SIGN BETWEEN UPPER AND ','LOWER BOUNDS.'/6X,'EITHER SOLUTION OUTSIDE BOUNDS OR "
    "SPEC FUNCTION ','IS NOT MONOTONIC.')"};
constexpr Format kFmt4{"(6X,'MANIPULATED VARIABLE NOT CHANGING.')"};
constexpr Format kTrace{
    "(6X,'X LEFT  = ',G13.5,1X,'F(X LEFT)  = ',G13.5/6X,'X RIGHT = ',G13.5,1X,'F(X RIGHT) = ',G13.5/6X,'NEW X   = "
    "',G13.5)"};
constexpr Int kTraceLevel = kTraceSteps;

const MessageDef kBadBounds{kLabel, kLevel, 1, kFmt1};
const MessageDef kSetToBound{kLabel, kLevel, 2, kFmt2};
const MessageDef kNoSignChange{kLabel, kLevel, 3, kFmt3};
const MessageDef kNotChanging{kLabel, kLevel, 4, kFmt4};
const MessageDef kBadCallNumber{kLabel, kBadCallNumberLevel, 5, kFmtBadCallNumber};

struct InhalfSaved {
  Real last_new = 0.0;  // the point proposed last (scaled); carried to the next call
};
InhalfSaved g_saved{};
[[maybe_unused]] const bool g_registered = register_saved(g_saved);

int sign(Real v) { return v >= 0.0 ? 1 : -1; }  // an error of 0 counts as positive
constexpr Int state(SearchStep s) { return static_cast<Int>(s); }

}  // namespace

namespace for_testing::inhalf {
void reset_saved_for_testing() { g_saved = InhalfSaved{}; }
}  // namespace for_testing::inhalf

void CVB_INHALF(const SpecArgs& a) {
  Int& IGO = *a.IGO;
  Int& ISTAT = *a.ISTAT;
  const Real RMISS = rmiss();
  const InhalfWork W{a.RWORK, a.IWORK};
  const SearchState st = W.search();

  // A call number below 1 resumes nothing; nothing else is written.
  if (!call_number_valid(a.IC)) {
    IGO = 0;
    ISTAT = status(SpecStatus::kNotChanging);
    issue(kBadCallNumber, a.INFO, List{a.IC});
    return;
  }

  // 1. Copies, and the bounds. Inverted bounds are only reported: the
  // search runs with the negative range. Missing or non-finite ones leave
  // nothing to scale by or step to, and the variable stays where it is.
  a.XOLD(1) = a.X(1);
  a.FOLD(1) = a.F(1);
  const Real xmin_given = a.XMIN(1);
  const Real xmax_given = a.XMAX(1);
  const bool bounds_given = std::isfinite(xmin_given) && std::isfinite(xmax_given) && std::fabs(xmin_given) < RMISS &&
                            std::fabs(xmax_given) < RMISS;
  if (xmax_given < xmin_given || !bounds_given) {
    const Int mark = message_marker();
    issue(kBadBounds, a.INFO, List{mark, xmin_given, mark, mark, xmax_given, mark});
    if (!bounds_given) {
      ISTAT = status(SpecStatus::kFlatOrBounds);
      return;
    }
  }

  // 2. Scale; a zero scale would divide by zero.
  Real S = std::fmax(std::fabs(xmin_given), std::fabs(xmax_given));
  if (!(S > rtiny())) S = 1.0;
  const Real lo = xmin_given / S;
  const Real hi = xmax_given / S;
  const Real mid = (hi + lo) / 2.0;
  Real x = a.X(1) / S;
  if (std::isnan(x)) x = mid;  // no start given: the middle
  if (std::isinf(x)) x = x < 0.0 ? std::min(lo, hi) : std::max(lo, hi);
  const Real F = a.F(1);
  // The first step, a fraction of the range, by its magnitude: the state
  // says which way it goes. Not given when at least RMISS (or NaN).
  const Real h = std::fabs(a.RPARAM(spec_param::kFirstStep));
  const bool given = a.RPARAM(spec_param::kFirstStep) < RMISS && std::isfinite(h);
  Real width_min = a.RPARAM(spec_param::kMinWidth);
  if (!(width_min < RMISS)) width_min = 0.0;  // not given (or NaN): no limit of its own

  Real A = W.A(), B = W.B(), FA = W.FA(), FB = W.FB();
  Real next = g_saved.last_new;

  const BracketEnds e{A, FA, B, FB};
  // The next point stays finite and between the bounds whatever the host
  // passed as X or left in RWORK and IWORK (a block not passed back
  // unchanged): for valid input these clamps change nothing.
  if (a.IC == 1) {
    // 3. First call: no interval test.
    W.halving_begun() = 0;
    if (bracket_first(st, x, F, lo, hi, h, given, next, e) != StepClamp::kNone) {
      issue(kSetToBound, a.INFO);
    }
    next = within_bounds(next, x, lo, hi);
  } else {
    // 3. Record the new value.
    bracket_record(st, a.IC, x, F, e);

    // 4. Search on, or halve.
    bool halving = false;
    if (sign(FA) == sign(FB)) {
      if (!bracket_step(st, x, lo, hi, h, given, next)) {
        ISTAT = status(SpecStatus::kNoSignChange);
        issue(kNoSignChange, a.INFO);
        next = x;  // the variable stays where it is
      }
    } else {
      bracket_found(st, x, F, e);
      W.halving_begun() = 1;
      next = (A + B) / 2.0;
      halving = true;
    }
    next = within_bounds(next, x, lo, hi);

    // A search state this method never writes (no sign change in the
    // halving state, or a value of the host's) takes the kept last new
    // point. A host keeping the protocol has just evaluated that point: it
    // is X. One that does not may be handed a point of another block; the
    // variable stays at X instead, and the block ends below.
    const Int s = st.state();
    const bool searching = s >= state(SearchStep::kStepUp) && s <= state(SearchStep::kBothBounds);
    if (!halving && !searching) next = within_bounds(x, x, lo, hi);

    // 5. The interval test; a midpoint that is one of the ends means the
    // interval is down to adjacent numbers and cannot narrow further. In
    // the host's units the midpoint can round to the point just evaluated
    // before that (X / S * S need not be X): then the next call would hand
    // the same point back for ever, as it would the kept point.
    const bool repeats = (halving && next * S == a.XOLD(1)) || (!halving && !searching);
    if (std::fabs(B - A) < width_min || (halving && (next == A || next == B)) || repeats) {
      issue(kNotChanging, a.INFO);
      IGO = 0;
      ISTAT = status(SpecStatus::kNotChanging);
    }
  }

  // 6. Store, trace.
  W.A() = A;
  W.B() = B;
  W.FA() = FA;
  W.FB() = FB;
  kernel_trace(a.INFO, kTraceLevel, kTrace, List{A, FA, B, FB, next});

  // 7. Back to the host's units; the bounds as the host gave them.
  a.X(1) = next * S;
  a.XMIN(1) = xmin_given;
  a.XMAX(1) = xmax_given;
  g_saved.last_new = next;
}

}  // namespace cvb
