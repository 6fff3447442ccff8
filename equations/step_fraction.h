// The first step or perturbation of a variable, given as a fraction of its
// range: the one rule of the bracketing secant's first step and of the
// Broyden kernels' perturbations.
#ifndef CVB_EQUATIONS_STEP_FRACTION_H
#define CVB_EQUATIONS_STEP_FRACTION_H

#include <cmath>

#include "format/types.h"
#include "frame/values.h"

namespace cvb {

inline constexpr Real kDefaultStepFraction = 0.01;  // 1 % of the range
inline constexpr Real kLargestStepFraction = 0.5;   // half the range

// Whether a fraction of exactly half the range may still be taken.
enum class HalfRange { kAllowed, kTooLarge };

struct StepFraction {
  Real h;          // the fraction to take
  bool too_large;  // the given fraction was beyond half the range: the default was taken
};

// Not given (RMISS or above, NaN) or 0 (a step that would not move, or a
// zero difference column) takes the default silently; a given fraction
// beyond half the range takes it with a message.
inline StepFraction step_fraction(Real h, HalfRange half) {
  if (!(h < rmiss()) || h == 0.0) return {kDefaultStepFraction, false};
  const Real a = std::fabs(h);
  if (a > kLargestStepFraction || (half == HalfRange::kTooLarge && a == kLargestStepFraction)) {
    return {kDefaultStepFraction, true};
  }
  return {h, false};
}

}  // namespace cvb

#endif  // CVB_EQUATIONS_STEP_FRACTION_H
