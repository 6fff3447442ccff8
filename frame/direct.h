// Direct substitution of tear variables.
#ifndef CVB_FRAME_DIRECT_H
#define CVB_FRAME_DIRECT_H

#include "frame/slots.h"

namespace cvb {

struct DirectArgs {
  Slots<Real> X;
  Slots<Real> XOLD;
  Int N;
  Slots<const Real> F;
  Slots<Real> FOLD;
};

void CVB_DIRECT(const DirectArgs& a);

}  // namespace cvb

#endif  // CVB_FRAME_DIRECT_H
