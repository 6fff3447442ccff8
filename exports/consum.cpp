#include "cvb/cvb.h"
#include "report/common/consum.h"

extern "C" void CVB_CONSUM(const int64_t* KIND, const int64_t* NROWS, const int64_t* NAME, const int64_t* NNAME,
                           const double* R5, const double* R6, const double* R7, const double* R8,
                           const int64_t* TEXT, const int64_t* FLAG, const int64_t* TEXT8, const int64_t* IPOS,
                           const int64_t* IDENT, const int64_t* NIDENT, const int64_t* LDESC, int64_t* ISTAT,
                           const int64_t* BLOCK) noexcept {
  cvb::CVB_CONSUM({.kind = *KIND, .nrows = *NROWS, .name = NAME, .nname = *NNAME, .r5 = *R5, .r6 = *R6,
                   .r7 = *R7, .r8 = *R8, .text = TEXT, .flag = *FLAG, .text8 = TEXT8, .position = *IPOS,
                   .ident = IDENT, .nident = *NIDENT, .desc = *LDESC, .status = ISTAT, .block = *BLOCK});
}
