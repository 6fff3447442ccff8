// Scale of a tear variable for the SQP block: a component flow by the
// total of its stream group, other kinds by their own magnitude with a
// floor.
#include <algorithm>
#include <cmath>

#include "frame/values.h"
#include "optimize/sqp/sqp.h"

namespace cvb {

Real CVB_TEARSC(Int I, Slots<const Real> XV, Int NT, Slots<const Int> KIND, Slots<const Int> GROUP) {
  const Real v = XV(I);
  Real S = std::abs(v);
  switch (KIND(I)) {
    case sqp::kComponentFlow: {
      Real total = 0.0;
      for (Int j = 1; j <= NT; ++j) {
        if (GROUP(j) == GROUP(I) && KIND(j) == sqp::kComponentFlow) total += XV(j);
      }
      // v with its sign: a negative flow does not raise the scale.
      S = std::max(0.001 * total, v);
      break;
    }
    case sqp::kReferencePressure: S = std::max(std::abs(v), 0.001); break;
    case sqp::kPressure: S = std::max(std::abs(v), 0.001 * sqp::reference_pressure()); break;
    default: break;
  }
  // Not positive (a NaN included) gets the default.
  if (!(S > 0.0)) S = 0.01;
  return S;
}

}  // namespace cvb
