/*
 * Reads the scalar arguments through their pointers and passes them on in one struct. R5 to R8 are
 * single numbers read whatever KIND is, so each needs a valid pointer. ISTAT stays a pointer, the
 * only writable argument.
 */
#include "cvb/cvb.h"
#include "report/common/consum.h"

extern "C" void CVB_CONSUM(const int64_t* KIND, const int64_t* NROWS, const int64_t* NAME, const int64_t* NNAME,
                           const double* R5, const double* R6, const double* R7, const double* R8,
                           const int64_t* TEXT, const int64_t* FLAG, const int64_t* TEXT8, const int64_t* IPOS,
                           const int64_t* IDENT, const int64_t* NIDENT, const int64_t* LDESC, int64_t* ISTAT,
                           const int64_t* BLOCK) noexcept {
  cvb::CVB_CONSUM({.KIND = *KIND, .NROWS = *NROWS, .NAME = NAME, .NNAME = *NNAME, .R5 = *R5, .R6 = *R6,
                   .R7 = *R7, .R8 = *R8, .TEXT = TEXT, .FLAG = *FLAG, .TEXT8 = TEXT8, .IPOS = *IPOS,
                   .IDENT = IDENT, .NIDENT = *NIDENT, .LDESC = *LDESC, .ISTAT = ISTAT, .BLOCK = *BLOCK});
}
