// Guards the equation kernels share against calls that no host following
// the protocol makes: a call number below 1, a next point that is not
// finite or lies outside its bounds. For valid input they change nothing.
#ifndef CVB_EQUATIONS_BAD_INPUT_H
#define CVB_EQUATIONS_BAD_INPUT_H

#include <cmath>

#include "frame/output.h"
#include "frame/values.h"

namespace cvb {

// A pass counts its calls from 1; below that there is no call to resume
// and no state to trust. Each kernel issues this under its own label.
inline constexpr Format kFmtBadCallNumber{"(6X,'IC NOT A VALID NUMBER ON ENTRY:',I12)"};
inline constexpr Int kBadCallNumberLevel = 2;

inline bool call_number_valid(Int IC) { return IC >= 1; }

// The checks of a block's input, each under the kernel's own label.
inline constexpr Int kBadInputLevel = 2;
inline constexpr Format kFmtBadSizes{"(6X,'INVALID BLOCK SIZES: N =',I12,'  NSPEC =',I12)"};
inline constexpr Format kFmtBadBounds{"(6X,'BOUNDS OF VARIABLE',I6,' ARE INVALID: LOWER =',G13.5,'  UPPER =',G13.5)"};
inline constexpr Format kFmtBadPoint{"(6X,'VARIABLE',I6,' HAS NO FINITE VALUE.')"};
inline constexpr Format kFmtBadFunction{"(6X,'FUNCTION',I6,' HAS NO FINITE VALUE.  ITERATION STOPPED.')"};

// The most variables a block of the Broyden kernels can have: their work
// vectors take N*N + 10 N + 10 slots, which must be countable.
inline constexpr Int kMaxBlockVariables = 3'000'000'000;
inline bool block_size_valid(Int N) { return N >= 1 && N <= kMaxBlockVariables; }

// A count a kernel keeps and adds 1 to stays below this; one above it
// is not the kernel's.
inline constexpr Int kMaxCount = Int{1} << 62;

// The first variable in first .. last whose value is not finite, 0 if none.
template <class V>
Int first_not_finite(const V& v, Int first, Int last) {
  for (Int i = first; i <= last; ++i) {
    if (!std::isfinite(v(i))) return i;
  }
  return 0;
}

// The first variable in first .. last whose bounds are not finite or not in
// order (equal allowed), 0 if none.
template <class V>
Int first_bad_bounds(const V& lo, const V& hi, Int first, Int last) {
  for (Int i = first; i <= last; ++i) {
    if (!(std::isfinite(lo(i)) && std::isfinite(hi(i)) && lo(i) <= hi(i))) return i;
  }
  return 0;
}

// Bounds a kernel can scale by and step between: finite, given (below
// RMISS in magnitude) and in order (equal allowed).
inline bool bounds_usable(Real lo, Real hi) {
  const Real RMISS = rmiss();
  return std::isfinite(lo) && std::isfinite(hi) && lo <= hi && std::fabs(lo) < RMISS && std::fabs(hi) < RMISS;
}

// The next point within [lo, hi]: a value that is not finite goes to
// `fallback` (itself clamped). Bounds the caller has not checked (NaN,
// inverted) leave the point alone.
inline Real within_bounds(Real v, Real fallback, Real lo, Real hi) {
  if (!(lo <= hi)) return std::isfinite(v) ? v : fallback;
  if (!std::isfinite(v)) v = fallback;
  if (!std::isfinite(v)) v = 0.5 * (lo + hi);
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace cvb

#endif  // CVB_EQUATIONS_BAD_INPUT_H
