/*
 * Binds the C arguments of the optimizer step to one struct and calls cvb::CVB_OPTBQA. Unnamed
 * parameters only hold their places in the argument order and are dropped.
 */
#include "cvb/cvb.h"
#include "optimize/bobyqa/optbqa.h"

extern "C" void CVB_OPTBQA(double* X, double* XOLD, const int64_t* N, const double* F, double* FOLD,
                           const int64_t* NDEC, const double* TOL, int64_t* IGO, int64_t* ISTAT,
                           const int64_t* INFO, const void*, const int64_t* IC, double* RWORK, const void*,
                           int64_t* IWORK, const void*, const void*, const void*, const void*, const void*,
                           double* RPARAM, const void*, const int64_t* IPARAM, const void*, double* XMIN,
                           double* XMAX, const double* FOBJ, const int64_t* NEQ, const void*, const void*,
                           const void*, const void*, const int64_t* M) noexcept {
  // Two counts size the views: with N = 2 and M = 3, X, XOLD and the bounds have two elements, but
  // F, FOLD and TOL have three.
  const cvb::Int n = *N;
  const cvb::Int m = *M;
  // IGO and ISTAT are dereferenced here, so neither may be null. IWORK is bound at a fixed 4
  // elements, while RWORK and RPARAM are bound without a length.
  cvb::CVB_OPTBQA({.X = {X, n},
                   .XOLD = {XOLD, n},
                   .N = n,
                   .F = {F, m},
                   .FOLD = {FOLD, m},
                   .NDEC = *NDEC,
                   .TOL = {TOL, m},
                   .IGO = *IGO,
                   .ISTAT = *ISTAT,
                   .INFO = INFO,
                   .IC = *IC,
                   .RWORK = {RWORK},
                   .IWORK = {IWORK, 4},
                   .RPARAM = {RPARAM},
                   .IPARAM = {IPARAM},
                   .XMIN = {XMIN, n},
                   .XMAX = {XMAX, n},
                   .FOBJ = *FOBJ,
                   .NEQ = *NEQ,
                   .M = m});
}
