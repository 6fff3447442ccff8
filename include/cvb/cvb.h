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
