// Scale of a tear variable for the SQP block: a component flow by the
// total of its stream group, other kinds by their own magnitude with a
// floor.
#include <algorithm>
#include <cmath>

#include "frame/values.h"
#include "optimize/sqp/sqp.h"

namespace cvb {

namespace {
enum class TearKind : Int { kComponentFlow = 0, kBounded = 2, kPressure = 3 };
}  // namespace

Real CVB_TEARSC(Int I, Slots<const Real> XV, Int NT, Slots<const Int> KIND, Slots<const Int> GROUP) {
  const Real v = XV(I);
  Real S = std::abs(v);
  switch (static_cast<TearKind>(KIND(I))) {
    case TearKind::kComponentFlow: {
      Real total = 0.0;
      for (Int j = 1; j <= NT; ++j) {
        if (GROUP(j) == GROUP(I) && KIND(j) == 0) total += XV(j);
      }
      // v with its sign: a negative flow does not raise the scale.
      S = std::max(0.001 * total, v);
      break;
    }
    case TearKind::kBounded:
      S = std::max(std::abs(v), 0.001);
      break;
    case TearKind::kPressure:
      S = std::max(std::abs(v), 0.001 * rglob(6));
      break;
    default:
      break;
  }
  // Not positive (a NaN included) gets the default.
  if (!(S > 0.0)) S = 0.01;
  return S;
}

}  // namespace cvb
