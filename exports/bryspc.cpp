#include "cvb/cvb.h"
#include "equations/bryspc.h"

extern "C" void CVB_BRYSPC(double* X, double* XOLD, const int64_t* N, double* F, double* FOLD,
                           const int64_t* /*NSPEC*/, const double* /*TOL*/, int64_t* IGO, int64_t* ISTAT,
                           const int64_t* INFO, int64_t* /*P11*/, const int64_t* IC, double* RWORK,
                           int64_t* /*P14*/, int64_t* IWORK, int64_t* /*P16*/, double* RSCR, int64_t* /*P18*/,
                           int64_t* ISCR, int64_t* /*P20*/, const double* RPARAM, int64_t* /*P22*/,
                           const int64_t* /*IPARAM*/, int64_t* /*P24*/, double* XMIN, double* XMAX) noexcept {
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
