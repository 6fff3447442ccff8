// The block's status and counts as an "OPT_STAT" data set of the results
// summary.
#ifndef CVB_REPORT_COMMON_OPTSUM_H
#define CVB_REPORT_COMMON_OPTSUM_H

#include "frame/types.h"

namespace cvb {

// Method class of the block.
enum class MethodClass : Int { kOther = 0, kSqp = 1, kSearch = 2, kNewton = 3 };

struct OptsumArgs {
  Int status;
  const Int* ident;  // slots 17 to 19 the method name
  Int c1, c2, c3, c4;
  Int mclass;
  Real objective;    // classes 1 and 2 only
  Int block;
};
void CVB_OPTSUM(const OptsumArgs& a);

}  // namespace cvb

#endif  // CVB_REPORT_COMMON_OPTSUM_H
