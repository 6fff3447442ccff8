// The Complex method's random generator: a multiplicative congruence modulo
// 128, so that every start of the method draws the same short sequence
// (51/128, 103/128, 75/128, 31/128, ...) and runs repeat exactly.
#include "optimize/complex/cpxrnd.h"

namespace cvb {

void CVB_CPXRND(Int word, Int& next, Real& r) {
  constexpr Int kModulus = 128;
  constexpr Int kMultiplier = 125;
  constexpr Int kRestartWord = 111;
  if (word < 1 || word > kModulus) word = kRestartWord;
  next = (kMultiplier * word) % kModulus;
  r = static_cast<Real>(next) / static_cast<Real>(kModulus);
}

}  // namespace cvb
