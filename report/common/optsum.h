// The block's status and counts as an "OPT_STAT" data set of the results
// summary.
#ifndef CVB_REPORT_COMMON_OPTSUM_H
#define CVB_REPORT_COMMON_OPTSUM_H

#include "format/types.h"

namespace cvb {

// Method class of the block.
enum class MethodClass : Int { kOther = 0, kSqp = 1, kSearch = 2, kNewton = 3 };

// (position 3, IDENT2, is not read.)
struct OptsumArgs {
  Int ISTAT = 0;               //  1 status
  const Int* IDENT = nullptr;  //  2 slots 17 to 19 the method name
  Int C1 = 0;                  //  4-7 the counts the method has
  Int C2 = 0;
  Int C3 = 0;
  Int C4 = 0;
  Int MCLASS = 0;             //  8 a MethodClass
  const Real* OBJ = nullptr;  //  9 objective: read for classes 1 and 2 only; null: stored as RMISS
  Int BLOCK = 0;              // 10 the block
};
void CVB_OPTSUM(const OptsumArgs& a);

}  // namespace cvb

#endif  // CVB_REPORT_COMMON_OPTSUM_H
