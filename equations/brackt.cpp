// CVB_BRACKT: the bracket search of the bracketing secant. From a point it
// steps away (or, with no step given, jumps to the bound on the far side of
// the middle), tries one extension step on the other side, then the far and
// the near bound, until two errors of opposite sign bracket the root.
#include "equations/brackt.h"

#include <algorithm>

#include "equations/single_spec_layout.h"
#include "frame/output.h"
#include "frame/values.h"

namespace cvb {

namespace {

const Label kLabel{"BRACKT"};
constexpr Format kFmtBound{"(6X,'STEP-SIZE WOULD RESULT IN VARIABLE EXCEEDING BOUND.'/6X,'VARIABLE SET TO BOUND.')"};
const MessageDef kUpperExceeded{kLabel, 3, 1, kFmtBound};
const MessageDef kLowerExceeded{kLabel, 3, 2, kFmtBound};

int sign(Real v) { return v >= 0.0 ? 1 : -1; }  // an error of 0 counts as positive

constexpr Int state(SearchStep s) { return static_cast<Int>(s); }

}  // namespace

StepClamp bracket_first(const SearchState& st,
                        Real x,
                        Real F,
                        Real lo,
                        Real hi,
                        Real h,
                        bool given,
                        Real& next,
                        const BracketEnds& e) {
  const Real range = hi - lo;
  st.previous() = 0;
  st.extension() = 0;
  // A start exactly at the middle counts as the upper half.
  if (x >= (hi + lo) / 2.0) {
    e.B = x;
    e.FB = F;
    if (!given) {
      next = lo;
      st.state() = state(SearchStep::kAtLower);
      return StepClamp::kNone;
    }
    next = x - h * range;
    st.state() = state(SearchStep::kStepDown);
    if (next < lo) {
      next = lo;
      st.state() = state(SearchStep::kAtLower);
      return StepClamp::kLower;
    }
  } else {
    e.A = x;
    e.FA = F;
    if (!given) {
      next = hi;
      st.state() = state(SearchStep::kAtUpper);
      return StepClamp::kNone;
    }
    next = x + h * range;
    st.state() = state(SearchStep::kStepUp);
    if (next > hi) {
      next = hi;
      st.state() = state(SearchStep::kAtUpper);
      return StepClamp::kUpper;
    }
  }
  return StepClamp::kNone;
}

void bracket_record(const SearchState& st, Int IC, Real x, Real F, const BracketEnds& e) {
  const auto s = static_cast<SearchStep>(st.state());
  if (IC == 2) {
    if (s == SearchStep::kStepUp || s == SearchStep::kAtUpper) {
      e.B = x;
      e.FB = F;
    } else {
      e.A = x;
      e.FA = F;
    }
  } else if (IC == 3 && st.extension() != 0) {
    if (st.extension() == 1) {
      e.A = x;
      e.FA = F;
    } else {
      e.B = x;
      e.FB = F;
    }
  } else if (s == SearchStep::kAtUpper) {
    e.FB = F;
  } else if (s == SearchStep::kAtLower) {
    e.FA = F;
  } else if (s == SearchStep::kBothBounds) {
    if (st.previous() == state(SearchStep::kAtLower)) {
      e.FB = F;
    } else if (st.previous() == state(SearchStep::kAtUpper)) {
      e.FA = F;
    }
  }
}

bool bracket_step(const SearchState& st, Real x, Real lo, Real hi, Real h, bool given, Real& next) {
  const Real range = hi - lo;
  switch (static_cast<SearchStep>(st.state())) {
    case SearchStep::kStepUp:
      if (given && st.extension() == 0) {
        st.extension() = 1;
        next = std::max(lo, x - 2.0 * range * h);
      } else {
        next = hi;
        st.state() = state(SearchStep::kAtUpper);
      }
      break;
    case SearchStep::kAtUpper:
      next = lo;
      st.state() = state(SearchStep::kBothBounds);
      st.previous() = state(SearchStep::kAtUpper);
      break;
    case SearchStep::kStepDown:
      if (given && st.extension() == 0) {
        st.extension() = 2;
        next = std::min(hi, x + 2.0 * range * h);
      } else {
        next = lo;
        st.state() = state(SearchStep::kAtLower);
      }
      break;
    case SearchStep::kAtLower:
      next = hi;
      st.state() = state(SearchStep::kBothBounds);
      st.previous() = state(SearchStep::kAtLower);
      break;
    case SearchStep::kBothBounds: return false;
    default: break;  // bracketed: the kept last new point
  }
  return true;
}

void bracket_found(const SearchState& st, Real x, Real F, const BracketEnds& e) {
  st.state() = state(SearchStep::kBracketed);
  if (sign(F) == sign(e.FA)) {
    e.A = x;
    e.FA = F;
  } else {
    e.B = x;
    e.FB = F;
  }
}

void CVB_BRACKT(Int IC,
                const Int* INFO,
                Real x,
                Real F,
                Real lo,
                Real hi,
                Real h,
                Real& next,
                Real& A,
                Real& FA,
                Real& B,
                Real& FB,
                Slots<Int> STATE,
                Int& ISTAT) {
  const SearchState st{STATE};
  const bool given = h < rmiss();  // "at least RMISS" is not given
  const BracketEnds e{A, FA, B, FB};

  if (IC == 1) {
    const StepClamp clamp = bracket_first(st, x, F, lo, hi, h, given, next, e);
    if (clamp == StepClamp::kLower) issue(kLowerExceeded, INFO);
    if (clamp == StepClamp::kUpper) issue(kUpperExceeded, INFO);
    st.bracketed() = 0;
    return;
  }

  bracket_record(st, IC, x, F, e);

  if (sign(FB) != sign(FA)) {
    // Bracketed: the point goes to the end of its sign; no new point.
    bracket_found(st, x, F, e);
    st.bracketed() = 1;
    return;
  }

  if (!bracket_step(st, x, lo, hi, h, given, next)) ISTAT = 13;
  st.bracketed() = 0;
}

}  // namespace cvb
