/*
 * Gives the optimization summary routine a C entry point, reading the scalar inputs by value and
 * dropping IDENT2.
 */
#include "report/common/optsum.h"
#include "cvb/cvb.h"

extern "C" void CVB_OPTSUM(const int64_t* ISTAT,
                           const int64_t* IDENT,
                           const int64_t* /*IDENT2*/,
                           const int64_t* C1,
                           const int64_t* C2,
                           const int64_t* C3,
                           const int64_t* C4,
                           const int64_t* MCLASS,
                           const double* OBJ,
                           const int64_t* BLOCK) noexcept {
  // OBJ is handed on as a pointer and not read here, unlike ISTAT, C1 to C4, MCLASS and BLOCK,
  // which must point to valid values.
  cvb::CVB_OPTSUM({.ISTAT = *ISTAT,
                   .IDENT = IDENT,
                   .C1 = *C1,
                   .C2 = *C2,
                   .C3 = *C3,
                   .C4 = *C4,
                   .MCLASS = *MCLASS,
                   .OBJ = OBJ,
                   .BLOCK = *BLOCK});
}
