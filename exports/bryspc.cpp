/*
 * Gathers the C arguments into the struct that cvb::CVB_BRYSPC takes. Positions with commented-out
 * names, NSPEC, TOL and IPARAM among them, hold their place in the argument order and are dropped.
 */
#include "cvb/cvb.h"
#include "equations/bryspc.h"

extern "C" void CVB_BRYSPC(double* X, double* XOLD, const int64_t* N, double* F, double* FOLD,
                           const int64_t* /*NSPEC*/, const double* /*TOL*/, int64_t* IGO, int64_t* ISTAT,
                           const int64_t* INFO, const void* /*UNUSED11*/, const int64_t* IC, double* RWORK,
                           const void* /*UNUSED14*/, int64_t* IWORK, const void* /*UNUSED16*/, double* RSCR,
                           const void* /*UNUSED18*/, int64_t* ISCR, const void* /*UNUSED20*/,
                           const double* RPARAM, const void* /*UNUSED22*/, const int64_t* /*IPARAM*/,
                           const void* /*UNUSED24*/, double* XMIN, double* XMAX) noexcept {
  // With NSPEC ignored, N alone gives the view lengths: for N = 2, F and FOLD are bound at two
  // elements, just like X, XOLD, XMIN and XMAX.
  const cvb::Int n = *N;
  cvb::CVB_BRYSPC({.X = {X, n},
                   .XOLD = {XOLD, n},
                   .N = n,
                   .F = {F, n},
                   .FOLD = {FOLD, n},
                   .IGO = IGO,
                   .ISTAT = ISTAT,
                   .INFO = {INFO},
                   .IC = *IC,
                   .RWORK = {RWORK},
                   .IWORK = {IWORK},
                   .RSCR = {RSCR},
                   .ISCR = {ISCR},
                   .RPARAM = {RPARAM},
                   .XMIN = {XMIN, n},
                   .XMAX = {XMAX, n}});
}
