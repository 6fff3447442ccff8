/*
 * Gives the Complex method's print routine a C entry point: the three counts are read first
 * because they size the views, then the remaining scalars are read and the call is forwarded. The
 * two unnamed pointers are ignored.
 */
#include "optimize/complex/optpr.h"
#include "cvb/cvb.h"
#include "optimize/complex/optcpx_layout.h"

extern "C" void CVB_OPTPR(const int64_t* MODE,
                          const int64_t* N,
                          const double* X,
                          const int64_t* M,
                          const double* F,
                          const double* XMAX,
                          const double* XMIN,
                          const double* FHIGH,
                          const double* FLOW,
                          const double* FOBJ,
                          const double*,
                          const double*,
                          const double* V,
                          const double* G,
                          const double* FV,
                          const double* C,
                          const int64_t* K,
                          const int64_t* ITRACE,
                          const int64_t* ITERM) noexcept {
  const cvb::Int n = *N;
  const cvb::Int m = *M;
  const cvb::Int k = *K;
  // V and G share the column count k but differ in column length, n and m: with n = 2, m = 3, k =
  // 4 they are bound as 2 by 4 and 3 by 4. The upper limits come before the lower ones in both
  // pairs.
  cvb::CVB_OPTPR({.MODE = *MODE,
                  .N = n,
                  .X = {X, n},
                  .M = m,
                  .F = {F, m},
                  .XMAX = {XMAX, n},
                  .XMIN = {XMIN, n},
                  .FHIGH = {FHIGH, m},
                  .FLOW = {FLOW, m},
                  .FOBJ = *FOBJ,
                  .V = cvb::cpx_columns(V, n, k),
                  .G = cvb::cpx_columns(G, m, k),
                  .FV = {FV, k},
                  .C = {C, n},
                  .K = k,
                  .ITRACE = *ITRACE,
                  .ITERM = *ITERM});
}
