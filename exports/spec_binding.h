// The binding of the 26 positions of the single design-spec kernels: one
// parameter list and one typed argument struct for their exports.
#ifndef CVB_EXPORTS_SPEC_BINDING_H
#define CVB_EXPORTS_SPEC_BINDING_H

#include "cvb/cvb.h"
#include "equations/secani.h"

// The parameter list as cvb.h declares it. One variable: N and NSPEC are
// not read.
#define CVB_SPEC_PARAMETERS                                                                                    \
  double *X, double *XOLD, const int64_t * /*N*/, const double *F, double *FOLD, const int64_t * /*NSPEC*/,    \
      const double *TOL, int64_t *IGO, int64_t *ISTAT, const int64_t *INFO, const void * /*UNUSED11*/,         \
      const int64_t *IC, double *RWORK, const void * /*UNUSED14*/, int64_t *IWORK, const int64_t *NIWORK,      \
      double *RSCR, const void * /*UNUSED18*/, int64_t *ISCR, const void * /*UNUSED20*/, const double *RPARAM, \
      const void * /*UNUSED22*/, const int64_t *IPARAM, const void * /*UNUSED24*/, double *XMIN, double *XMAX

// The pointers bound into the typed arguments; the one-value views have
// length 1.
#define CVB_SPEC_BIND                                                                                              \
  cvb::SpecArgs {                                                                                                  \
    .X = {X, 1}, .XOLD = {XOLD, 1}, .F = {F, 1}, .FOLD = {FOLD, 1}, .TOL = {TOL, 1}, .IGO = IGO, .ISTAT = ISTAT,   \
    .INFO = INFO, .IC = *IC, .RWORK = {RWORK}, .IWORK = {IWORK}, .NIWORK = NIWORK, .RSCR = {RSCR}, .ISCR = {ISCR}, \
    .RPARAM = {RPARAM}, .IPARAM = {IPARAM}, .XMIN = {XMIN, 1}, .XMAX = {                                           \
      XMAX,                                                                                                        \
      1                                                                                                            \
    }                                                                                                              \
  }

#endif  // CVB_EXPORTS_SPEC_BINDING_H
