/*
 * Gives the multivariable equation solver a C entry point that takes only pointers. The arrays
 * become views that carry a length, sized from a clamped copy of N, and the typed argument struct
 * goes to the kernel in one call. NSPEC, TOL, ISCR and IPARAM hold their places in the argument
 * list but are not passed on.
 */
#include <algorithm>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "equations/bad_input.h"
#include "equations/mltvar.h"

extern "C" void CVB_MLTVAR(double* X,
                           double* XOLD,
                           const int64_t* N,
                           const double* F,
                           double* FOLD,
                           const int64_t* /*NSPEC*/,
                           const double* /*TOL*/,
                           int64_t* IGO,
                           int64_t* ISTAT,
                           const int64_t* INFO,
                           const void* /*UNUSED11*/,
                           const int64_t* IC,
                           double* RWORK,
                           const void* /*UNUSED14*/,
                           int64_t* IWORK,
                           const void* /*UNUSED16*/,
                           double* RSCR,
                           const void* /*UNUSED18*/,
                           int64_t* /*ISCR*/,
                           const void* /*UNUSED20*/,
                           double* RPARAM,
                           const void* /*UNUSED22*/,
                           const int64_t* /*IPARAM*/,
                           const void* /*UNUSED24*/,
                           const double* XMIN,
                           const double* XMAX) noexcept {
  // View lengths: a count below 1 binds empty vectors, one the kernel
  // refuses (its square would overflow) no more than it could count.
  const cvb::Int n = std::clamp<cvb::Int>(*N, 0, cvb::kMaxBlockVariables);
  // N goes in unclamped so that the kernel can still refuse a bad count: for N = -3 the X view has
  // length 0 while .N is -3. The caller's RWORK, RPARAM and RSCR must be as long as the views
  // bound here, which depend on n; the IWORK length is fixed.
  cvb::CVB_MLTVAR({.X = {X, n},
                   .XOLD = {XOLD, n},
                   .N = *N,
                   .F = {F, n},
                   .FOLD = {FOLD, n},
                   .IGO = IGO,
                   .ISTAT = ISTAT,
                   .INFO = INFO,
                   .IC = *IC,
                   .RWORK = {RWORK, cvb::length_plus(6, n)},
                   .IWORK = {IWORK, HMT_YSOLVE_NSTATE},
                   .RSCR = {RSCR, cvb::length_squared(n)},
                   .RPARAM = {RPARAM, cvb::length_plus(HMT_YSOLVE_NPARAM, n)},
                   .XMIN = {XMIN, n},
                   .XMAX = {XMAX, n}});
}
