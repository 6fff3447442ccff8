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

// Bounds a kernel can scale by and step between: finite, given (below
// RMISS in magnitude) and in order (equal allowed).
inline bool bounds_usable(Real lo, Real hi) {
  const Real RMISS = rmiss();
  return std::isfinite(lo) && std::isfinite(hi) && lo <= hi && std::fabs(lo) < RMISS &&
         std::fabs(hi) < RMISS;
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
