// Box's Complex method: the kernel entered by the host.
#ifndef CVB_OPTIMIZE_COMPLEX_OPTCPX_H
#define CVB_OPTIMIZE_COMPLEX_OPTCPX_H

#include "frame/slots.h"

namespace cvb {

// The arguments of CVB_OPTCPX that are read or written; the unread
// positions are only carried to the method's last argument.
struct OptcpxArgs {
  Slots<Real> X;
  Slots<Real> XOLD;
  Int N;
  Slots<const Real> F;
  Slots<Real> FOLD;
  Int& IGO;
  Int& ISTAT;
  Slots<const Int> INFO;
  const void* UNUSED11;  // handed on to CVB_CPXSTP, which does not read it
  Int IC;
  Slots<Real> RWORK;
  Slots<Int> IWORK;
  Slots<const Real> RPARAM;
  Slots<const Int> IPARAM;
  Slots<const Real> XMIN;
  Slots<const Real> XMAX;
  Real FOBJ;
  Int M;
  Int& KFLAG;
};

void CVB_OPTCPX(const OptcpxArgs& a);

namespace for_testing::optcpx {
void reset_saved_for_testing();
}  // namespace for_testing::optcpx

}  // namespace cvb

#endif  // CVB_OPTIMIZE_COMPLEX_OPTCPX_H
