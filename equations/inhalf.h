// Interval halving for one design spec.
#ifndef CVB_EQUATIONS_INHALF_H
#define CVB_EQUATIONS_INHALF_H

#include "equations/secani.h"

namespace cvb {

void CVB_INHALF(const SpecArgs& a);

namespace for_testing::inhalf {
void reset_saved_for_testing();
}

}  // namespace cvb

#endif  // CVB_EQUATIONS_INHALF_H
