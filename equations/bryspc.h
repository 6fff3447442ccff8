// Broyden's method for several design specs together (CVB_BRYSPC).
#ifndef CVB_EQUATIONS_BRYSPC_H
#define CVB_EQUATIONS_BRYSPC_H

#include "frame/slots.h"

namespace cvb {

// The 26 positions of the common kernel list that CVB_BRYSPC reads.
struct BryspcArgs {
  Slots<Real> X;
  Slots<Real> XOLD;
  Int N = 0;
  Slots<Real> F;  // exchanged with the base point's values after the Jacobian
  Slots<Real> FOLD;
  Int* IGO = nullptr;
  Int* ISTAT = nullptr;
  Slots<const Int> INFO;
  Int IC = 1;
  Slots<Real> RWORK;
  Slots<Int> IWORK;
  Slots<Real> RSCR;
  Slots<Int> ISCR;
  Slots<const Real> RPARAM;
  Slots<Real> XMIN;  // scaled in place during the call
  Slots<Real> XMAX;
};

void CVB_BRYSPC(const BryspcArgs& a);

namespace for_testing::bryspc {
void reset_saved_for_testing();
}

}  // namespace cvb

#endif  // CVB_EQUATIONS_BRYSPC_H
