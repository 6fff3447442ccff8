/*
 * Binds the C arguments to one struct and calls cvb::CVB_OPTCPX, which works on the caller's
 * arrays through views. Unnamed positions are dropped, but UNUSED11 is still passed on as an
 * untyped pointer.
 */
#include "cvb/cvb.h"
#include "optimize/optcpx.h"

extern "C" void CVB_OPTCPX(double* X, double* XOLD, const int64_t* N, const double* F, double* FOLD,
                           const void*, const void*, int64_t* IGO, int64_t* ISTAT, const int64_t* INFO,
                           const void* UNUSED11, const int64_t* IC, double* RWORK, const void*,
                           int64_t* IWORK, const void*, const void*, const void*, const void*,
                           const void*, const double* RPARAM, const void*, const int64_t* IPARAM,
                           const void*, const double* XMIN, const double* XMAX, const double* FOBJ,
                           const void*, const void*, const void*, const void*, const void*,
                           const int64_t* M, int64_t* KFLAG) noexcept {
  // N sizes the variables and their bounds, M the functions F and FOLD. For N = 2 and M = 4, X is
  // bound at two elements and F at four.
  const cvb::Int n = *N;
  const cvb::Int m = *M;
  // IGO, ISTAT, FOBJ and KFLAG are dereferenced for this call, so each needs a valid pointer on
  // every pass.
  cvb::CVB_OPTCPX({.X = {X, n},
                   .XOLD = {XOLD, n},
                   .N = n,
                   .F = {F, m},
                   .FOLD = {FOLD, m},
                   .IGO = *IGO,
                   .ISTAT = *ISTAT,
                   .INFO = {INFO},
                   .UNUSED11 = UNUSED11,
                   .IC = *IC,
                   .RWORK = {RWORK},
                   .IWORK = {IWORK},
                   .RPARAM = {RPARAM},
                   .IPARAM = {IPARAM},
                   .XMIN = {XMIN, n},
                   .XMAX = {XMAX, n},
                   .FOBJ = *FOBJ,
                   .M = m,
                   .KFLAG = *KFLAG});
}
