/*
 * Adapts the C entry point to the C++ routine of the same name: the counts and selectors are read
 * here, ITEMS and NLINES stay pointers.
 */
#include "cvb/cvb.h"
#include "report/convergence/cbk.h"

extern "C" void CVB_CBKNMS2(const int64_t* ITEMS,
                            const int64_t* NITEMS,
                            const int64_t* P,
                            const void* /*UNUSED4*/,
                            const int64_t* LOC,
                            int64_t* NLINES,
                            const int64_t* G) noexcept {
  cvb::CVB_CBKNMS2({.ITEMS = ITEMS, .NITEMS = *NITEMS, .P = *P, .LOC = *LOC, .NLINES = NLINES, .G = *G});
}
