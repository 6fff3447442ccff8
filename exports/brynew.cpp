/*
 * Turns the flat C argument list into the struct that cvb::CVB_BRYNEW takes, and does no
 * calculation of its own. Vectors become views over the caller's memory, so nothing is copied back
 * after the call. Most positions named UNUSED go along through pass_on, which only changes their
 * pointer type.
 */
#include "cvb/cvb.h"
#include "equations/brynew.h"

namespace {
// The unread positions go on unread to the host's tear-stream step, whose
// list declares them as integer words.
int64_t* pass_on(const void* p) { return static_cast<int64_t*>(const_cast<void*>(p)); }
}  // namespace

extern "C" void CVB_BRYNEW(double* X, double* XOLD, const int64_t* N, double* F, double* FOLD, const int64_t* NSPEC,
                           const double* TOL, int64_t* IGO, int64_t* ISTAT, const int64_t* INFO, const void* UNUSED11,
                           const int64_t* IC, double* RWORK, const void* UNUSED14, int64_t* IWORK, const void* UNUSED16,
                           double* RSCR, const void* UNUSED18, int64_t* ISCR, const void* UNUSED20, const double* RPARAM,
                           const void* UNUSED22, const int64_t* IPARAM, const void* UNUSED24, double* XMIN, double* XMAX,
                           double* P27, double* P28, const double* P29, const int64_t* P30, int64_t* P31,
                           int64_t* P32, int64_t* P33, int64_t* P34) noexcept {
  // N sizes the views of F, FOLD and TOL as well as those of X and its bounds; NSPEC sizes none.
  // With N = 3, each of these seven arrays must hold three elements.
  const cvb::Int n = *N;
  // N, NSPEC and IC are dereferenced here and must not be null. IGO, ISTAT and the trailing
  // pointers P27, P28 and P30 to P34 are handed on without being read.
  cvb::CVB_BRYNEW({.X = {X, n},
                   .XOLD = {XOLD, n},
                   .N = n,
                   .F = {F, n},
                   .FOLD = {FOLD, n},
                   .NSPEC = *NSPEC,
                   .TOL = {TOL, n},
                   .IGO = IGO,
                   .ISTAT = ISTAT,
                   .INFO = {INFO},
                   .P11 = pass_on(UNUSED11),
                   .IC = *IC,
                   .RWORK = {RWORK},
                   .P14 = pass_on(UNUSED14),
                   .IWORK = {IWORK},
                   .P16 = pass_on(UNUSED16),
                   .RSCR = {RSCR},
                   .P18 = pass_on(UNUSED18),
                   .ISCR = {ISCR},
                   .P20 = pass_on(UNUSED20),
                   .RPARAM = {RPARAM},
                   .P22 = pass_on(UNUSED22),
                   .IPARAM = {IPARAM},
                   .P24 = pass_on(UNUSED24),
                   .XMIN = {XMIN, n},
                   .XMAX = {XMAX, n},
                   .P27 = P27,
                   .P28 = P28,
                   .P29 = {P29},
                   .P30 = P30,
                   .P31 = P31,
                   .P32 = P32,
                   .P33 = P33,
                   .P34 = P34});
}
