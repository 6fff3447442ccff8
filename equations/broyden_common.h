// What the Broyden kernels share: the pass indicator of INFO, captions of
// the trace printers, and guards on the bounds.
#ifndef CVB_EQUATIONS_BROYDEN_COMMON_H
#define CVB_EQUATIONS_BROYDEN_COMMON_H

#include <array>
#include <string_view>

#include "frame/slots.h"
#include "frame/text.h"

namespace cvb {

// Slot 6 of INFO: below 2 a pass starts afresh; 2 or more it keeps what the
// host kept from the earlier pass.
inline Int pass_indicator(Slots<const Int> INFO) { return INFO(6); }

// A caption of HMT_NVPRNT / HMT_NAPRNT: three words, 12 characters.
struct Caption {
  std::array<Int, 3> w{};
  constexpr explicit Caption(std::string_view s)
      : w{pack_word(s.substr(0, s.size() < 4 ? s.size() : 4)),
          pack_word(s.size() > 4 ? s.substr(4, 4) : std::string_view()),
          pack_word(s.size() > 8 ? s.substr(8) : std::string_view())} {}
  const Int* data() const { return w.data(); }
};

// True when every lower bound is at most its upper bound (NaN fails).
inline bool bounds_ordered(Slots<const Real> lo, Slots<const Real> hi, Int first, Int last) {
  for (Int j = first; j <= last; ++j) {
    if (!(lo(j) <= hi(j))) return false;
  }
  return true;
}

// A scale taken from the bounds: max(|lower|, |upper|), or 1 where both
// bounds are 0, so that no variable is divided by zero.
inline Real bound_scale(Real lo, Real hi) {
  const Real a = lo < 0 ? -lo : lo;
  const Real b = hi < 0 ? -hi : hi;
  const Real s = a > b ? a : b;
  return s == 0.0 ? 1.0 : s;
}

}  // namespace cvb

#endif  // CVB_EQUATIONS_BROYDEN_COMMON_H
