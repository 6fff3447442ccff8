// CVB_HISDST: one iteration history as a data set of the results summary,
// for every writer that keeps histories.
#ifndef CVB_REPORT_COMMON_HISDST_H
#define CVB_REPORT_COMMON_HISDST_H

#include "frame/slots.h"

namespace cvb {

// One history data set.
struct HisdstArgs {
  Int H;  // history kind 1 to 8
  Int npoint;
  Int ncurve;
  Slots<const Int> cflags;  // per curve; its mark is 1 when the flag is not 1
  const Int* ids;           // per curve an 8-character identifier (2 words)
  const Int* names;         // the name set of kinds 1, 2, 8 (2 words each)
  Int nnames;
  const Real* Y;  // Y(j, c) at Y[(c - 1) * ldy + j - 1]
  Int ldy;
  const Int* ident;
  Int block;
  Int first;  // kind 1: not 0 for the first plot of the block
};
void CVB_HISDST(const HisdstArgs& a);

}  // namespace cvb

#endif  // CVB_REPORT_COMMON_HISDST_H
