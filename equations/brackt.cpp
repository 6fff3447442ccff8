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
constexpr Format kFmtBound{
    "(6X,'STEP-SIZE WOULD RESULT IN VARIABLE EXCEEDING BOUND.'/6X,'VARIABLE SET TO BOUND.')"};
const MessageDef kUpperExceeded{kLabel, 3, 1, kFmtBound};
const MessageDef kLowerExceeded{kLabel, 3, 2, kFmtBound};

int sign(Real v) { return v >= 0.0 ? 1 : -1; }  // an error of 0 counts as positive

constexpr Int state(SearchStep s) { return static_cast<Int>(s); }

}  // namespace

void CVB_BRACKT(Int IC, const Int* INFO, Real x, Real F, Real lo, Real hi, Real h, Real& next,
                Real& A, Real& FA, Real& B, Real& FB, Slots<Int> STATE, Int& ISTAT) {
  const SearchState st{STATE};
  const Real range = hi - lo;
  const Real mid = (hi + lo) / 2.0;
  const bool given = h < rmiss();  // "at least RMISS" is not given

  if (IC == 1) {
    st.previous() = 0;
    st.extension() = 0;
    // A start exactly at the middle counts as the upper half.
    if (x >= mid) {
      B = x;
      FB = F;
      if (!given) {
        next = lo;
        st.state() = state(SearchStep::kAtLower);
      } else {
        next = x - h * range;
        st.state() = state(SearchStep::kStepDown);
        if (next < lo) {
          issue(kLowerExceeded, INFO);
          next = lo;
          st.state() = state(SearchStep::kAtLower);
        }
      }
    } else {
      A = x;
      FA = F;
      if (!given) {
        next = hi;
        st.state() = state(SearchStep::kAtUpper);
      } else {
        next = x + h * range;
        st.state() = state(SearchStep::kStepUp);
        if (next > hi) {
          issue(kUpperExceeded, INFO);
          next = hi;
          st.state() = state(SearchStep::kAtUpper);
        }
      }
    }
    st.bracketed() = 0;
    return;
  }

  // Record F at x.
  const auto s = static_cast<SearchStep>(st.state());
  if (IC == 2) {
    if (s == SearchStep::kStepUp || s == SearchStep::kAtUpper) {
      B = x;
      FB = F;
    } else {
      A = x;
      FA = F;
    }
  } else if (IC == 3 && st.extension() != 0) {
    if (st.extension() == 1) {
      A = x;
      FA = F;
    } else {
      B = x;
      FB = F;
    }
  } else if (s == SearchStep::kAtUpper) {
    FB = F;
  } else if (s == SearchStep::kAtLower) {
    FA = F;
  } else if (s == SearchStep::kBothBounds) {
    if (st.previous() == state(SearchStep::kAtLower)) {
      FB = F;
    } else if (st.previous() == state(SearchStep::kAtUpper)) {
      FA = F;
    }
  }

  if (sign(FB) != sign(FA)) {
    // Bracketed: the point goes to the end of its sign; no new point.
    st.state() = state(SearchStep::kBracketed);
    st.bracketed() = 1;
    if (sign(F) == sign(FA)) {
      A = x;
      FA = F;
    } else {
      B = x;
      FB = F;
    }
    return;
  }

  switch (s) {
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
    case SearchStep::kBothBounds:
      ISTAT = 13;
      break;
    case SearchStep::kBracketed:
      break;
  }
  st.bracketed() = 0;
}

}  // namespace cvb
