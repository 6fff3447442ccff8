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

/* -- Broyden -- */

/* -- multivariable -- */

/* Multivariable solver: N functions in N variables through the host's
 * HMT_YSOLVE (see cvb/host.h for its parameter block). One call per
 * flowsheet evaluation, IC = 1, 2, ... Out: X the next point, XOLD and
 * FOLD the values on entry; ISTAT 2 (IGO 1) evaluate X and call again,
 * 0 (IGO 0) converged, 11..17 (IGO 0) the solver's errors -1..-7.
 * RPARAM: 16 + N (slots 1..16 the solver's block, RMISS read as 0; slot 5
 * set here; 17.. a weight per function, 1.0 when not given). RWORK: 6 + N.
 * IWORK: HMT_YSOLVE_NSTATE words. RSCR: N*N, kept between calls. Messages
 * and traces (INFO(1) >= 6 progress, >= 8 the inverse matrix) go to the
 * trace unit. Positions 6, 7, 11, 14, 16, 18 to 20 and 22 to 24 are not
 * read. */
CVB_API void CVB_MLTVAR(double *X,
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
                        const void *POS16,
                        double *RSCR,
                        const void *POS18,
                        int64_t *ISCR,
                        const void *POS20,
                        double *RPARAM,
                        const void *POS22,
                        const int64_t *IPARAM,
                        const void *POS24,
                        const double *XMIN,
                        const double *XMAX) CVB_NOEXCEPT;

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
