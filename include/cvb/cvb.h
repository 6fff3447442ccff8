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

/* Broyden solver of blocks with several variables, 34 positions: NSPEC 0
 * (tear streams only) goes to the host's HMT_BRYSTM, 0 < NSPEC < N (tear
 * streams and specs) to the tear-and-spec method, NSPEC = N (specs only)
 * to the specs-only method. Positions 11, 14, 16, 18, 20, 22 and 24 are
 * not read. Positions 27 to 34 (tear streams with specs) are handed to the
 * results library's convergence check: 27 the tear errors and 28 the tear
 * values it compares (the reference host's KV_ACNVGD), 29 the tear
 * tolerances, 30 the count of entries beyond the N - NSPEC tear variables
 * in 27 to 29; 31 to 34 are passed on unread. N below 1 or NSPEC outside
 * 0 .. N: IGO 0, ISTAT 11; a lower bound above its upper bound: IGO 0,
 * ISTAT 12. */
CVB_API void CVB_BRYNEW(double *X,
                        double *XOLD,
                        const int64_t *N,
                        double *F,
                        double *FOLD,
                        const int64_t *NSPEC,
                        const double *TOL,
                        int64_t *IGO,
                        int64_t *ISTAT,
                        const int64_t *INFO,
                        int64_t *P11,
                        const int64_t *IC,
                        double *RWORK,
                        int64_t *P14,
                        int64_t *IWORK,
                        int64_t *P16,
                        double *RSCR,
                        int64_t *P18,
                        int64_t *ISCR,
                        int64_t *P20,
                        const double *RPARAM,
                        int64_t *P22,
                        const int64_t *IPARAM,
                        int64_t *P24,
                        double *XMIN,
                        double *XMAX,
                        double *P27,
                        double *P28,
                        const double *P29,
                        const int64_t *P30,
                        int64_t *P31,
                        int64_t *P32,
                        int64_t *P33,
                        int64_t *P34) CVB_NOEXCEPT;

/* Broyden's method for N design specs together, 26 positions (NSPEC, TOL,
 * IPARAM and the positions 11, 14, 16, 18, 20, 22, 24 are not read). N
 * below 1: IGO 0, ISTAT 11; a lower bound above its upper bound: IGO 0,
 * ISTAT 12. */
CVB_API void CVB_BRYSPC(double *X,
                        double *XOLD,
                        const int64_t *N,
                        double *F,
                        double *FOLD,
                        const int64_t *NSPEC,
                        const double *TOL,
                        int64_t *IGO,
                        int64_t *ISTAT,
                        const int64_t *INFO,
                        int64_t *P11,
                        const int64_t *IC,
                        double *RWORK,
                        int64_t *P14,
                        int64_t *IWORK,
                        int64_t *P16,
                        double *RSCR,
                        int64_t *P18,
                        int64_t *ISCR,
                        int64_t *P20,
                        const double *RPARAM,
                        int64_t *P22,
                        const int64_t *IPARAM,
                        int64_t *P24,
                        double *XMIN,
                        double *XMAX) CVB_NOEXCEPT;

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
