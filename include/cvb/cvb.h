/*
 * cvb: the convergence-block library. Exported routines and blocks, C
 * linkage, every argument by reference (int64_t integers, double reals,
 * vectors by their first element, matrices by columns). Positions that a
 * routine does not read are still parameters.
 */
#ifndef CVB_CVB_H
#define CVB_CVB_H

#include <stdint.h>

#if defined(CVB_BUILDING_LIBRARY) && defined(__GNUC__)
#define CVB_API __attribute__((visibility("default")))
#else
#define CVB_API
#endif

#ifdef __cplusplus
extern "C" {
#define CVB_NOEXCEPT noexcept
#else
#define CVB_NOEXCEPT
#endif

/* ===================================================================== */
/* Equation-solving kernels                                              */
/* ===================================================================== */

/* Direct substitution of tear variables: XOLD = X, FOLD = F, X = X + F
 * (X = F where X is exactly RMISS). N below 1 writes nothing. */
CVB_API void CVB_DIRECT(double *X,
                        double *XOLD,
                        const int64_t *N,
                        const double *F,
                        double *FOLD) CVB_NOEXCEPT;

/* -- single design spec -- */

/* One design spec by the secant method. IPARAM(4) = 2 selects the
 * bracketing variant (which reads NIWORK, the IWORK slots to clear at the
 * start of a pass), any other value the plain method through HMT_ROOT1N.
 * The common kernel list of 26 positions, one variable (X, XOLD, F, FOLD,
 * TOL, XMIN, XMAX hold one value; N and NSPEC are not read). POSnn are
 * positions no single-spec kernel reads; they are still parameters. */
CVB_API void CVB_SECANI(double *X,
                        double *XOLD,
                        const int64_t *N,
                        const double *F,
                        double *FOLD,
                        const int64_t *NSPEC,
                        const double *TOL,
                        int64_t *IGO,
                        int64_t *ISTAT,
                        const int64_t *INFO,
                        const void *POS11,
                        const int64_t *IC,
                        double *RWORK,
                        const void *POS14,
                        int64_t *IWORK,
                        const int64_t *NIWORK,
                        double *RSCR,
                        const void *POS18,
                        int64_t *ISCR,
                        const void *POS20,
                        const double *RPARAM,
                        const void *POS22,
                        const int64_t *IPARAM,
                        const void *POS24,
                        double *XMIN,
                        double *XMAX) CVB_NOEXCEPT;

/* One design spec by interval halving: a search for a sign change
 * between the bounds, then halving of the bracketing interval.
 * The common kernel list of 26 positions, one variable (X, XOLD, F, FOLD,
 * TOL, XMIN, XMAX hold one value; N and NSPEC are not read). POSnn are
 * positions no single-spec kernel reads; they are still parameters. */
CVB_API void CVB_INHALF(double *X,
                        double *XOLD,
                        const int64_t *N,
                        const double *F,
                        double *FOLD,
                        const int64_t *NSPEC,
                        const double *TOL,
                        int64_t *IGO,
                        int64_t *ISTAT,
                        const int64_t *INFO,
                        const void *POS11,
                        const int64_t *IC,
                        double *RWORK,
                        const void *POS14,
                        int64_t *IWORK,
                        const int64_t *NIWORK,
                        double *RSCR,
                        const void *POS18,
                        int64_t *ISCR,
                        const void *POS20,
                        const double *RPARAM,
                        const void *POS22,
                        const int64_t *IPARAM,
                        const void *POS24,
                        double *XMIN,
                        double *XMAX) CVB_NOEXCEPT;

/* -- Broyden -- */

/* -- multivariable -- */

/* ===================================================================== */
/* Optimization kernels and exported blocks                              */
/* ===================================================================== */
/* -- Complex method -- */

/* -- BOBYQA -- */

/* ===================================================================== */
/* Convergence block report                                              */
/* ===================================================================== */

/* ===================================================================== */
/* Optimization report                                                   */
/* ===================================================================== */

#ifdef __cplusplus
}
#endif

#endif /* CVB_CVB_H */
