// The Complex method's random generator.
#ifndef CVB_OPTIMIZE_COMPLEX_CPXRND_H
#define CVB_OPTIMIZE_COMPLEX_CPXRND_H

#include "format/types.h"

namespace cvb {

// The word every start of the method sets; it is outside 1..128 on purpose,
// so the first draw restarts the sequence from 111.
inline constexpr Int kCpxStartWord = 1357;

void CVB_CPXRND(Int word, Int& next, Real& r);

}  // namespace cvb

#endif  // CVB_OPTIMIZE_COMPLEX_CPXRND_H
