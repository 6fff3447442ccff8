// What HMT_FBROYD tells HMT_NEWTDX: the rank-one change it made to the
// Jacobian, so that the inverse kept from the last solve can be given the
// same change instead of factorizing J again.
#ifndef CVBHOST_MATH_NEWTON_MODEL_H
#define CVBHOST_MATH_NEWTON_MODEL_H

#include <cstdint>

namespace cvbhost {

// J (n by n, at that address) became J + r c' with c = dx / ss; r null: J
// was left as it was.
void newtdx_told_update(const double* J, std::int64_t n, const double* r, const double* dx, double ss);

// Fresh factorizations of HMT_NEWTDX since the last reset.
std::int64_t newtdx_factorizations();

}  // namespace cvbhost

#endif  // CVBHOST_MATH_NEWTON_MODEL_H
