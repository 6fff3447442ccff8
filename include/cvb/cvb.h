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

/* Running values of the Complex method, read by CVB_OPTPR: six 8-byte
 * words. */
typedef struct cvb_opcpx1 {
  double FDEV;    /* word 1: highest objective of the complex, then FDEV
                   * (highest minus lowest) once found */
  double FMIN;    /* word 2: lowest objective of the complex */
  int64_t IWORST; /* word 3: index of the worst (highest) vertex */
  int64_t ITER;   /* word 4: iteration count */
  int64_t IVERT;  /* word 5: vertex being built during initialisation */
  int64_t NMOVE;  /* word 6: restoration moves of the current point */
} cvb_opcpx1;

extern CVB_API cvb_opcpx1 CVB_OPCPX1;

/* Box's Complex method: minimises FOBJ over X within XMIN..XMAX subject to
 * F(i) >= 0, by reverse communication. IWORK(2) 1 to 4 asks for X to be
 * evaluated; -1 converged (ISTAT 1, KFLAG 0), -2 iteration limit, 10 a
 * restoration failure (the next call restarts). ISTAT 10: infeasible
 * start; ISTAT 4 with IGO 1: stopped on the host's request in IWORK(6).
 * Positions named UNUSEDn are not read. */
CVB_API void CVB_OPTCPX(double *X,
                        double *XOLD,
                        const int64_t *N,
                        const double *F,
                        double *FOLD,
                        const void *UNUSED6,
                        const void *UNUSED7,
                        int64_t *IGO,
                        int64_t *ISTAT,
                        const int64_t *INFO,
                        const void *UNUSED11,
                        const int64_t *IC,
                        double *RWORK,
                        const void *UNUSED14,
                        int64_t *IWORK,
                        const void *UNUSED16,
                        const void *UNUSED17,
                        const void *UNUSED18,
                        const void *UNUSED19,
                        const void *UNUSED20,
                        const double *RPARAM,
                        const void *UNUSED22,
                        const int64_t *IPARAM,
                        const void *UNUSED24,
                        const double *XMIN,
                        const double *XMAX,
                        const double *FOBJ,
                        const void *UNUSED28,
                        const void *UNUSED29,
                        const void *UNUSED30,
                        const void *UNUSED31,
                        const void *UNUSED32,
                        const int64_t *M,
                        int64_t *KFLAG) CVB_NOEXCEPT;

/* Progress printer of the Complex method. MODE 1 first-call line, 2 the
 * solution table, 3 the complex table (trace only), 4 the iteration line.
 * Upper bounds and limits come before the lower ones here; the tables
 * print lower before upper. V: N x K vertices, G: M x K their constraint
 * values, FV: K objective values, C: the centroid. ITRACE / ITERM non-zero
 * send the lines to the trace unit / the terminal. RELTOL and ABSTOL are
 * not read. */
CVB_API void CVB_OPTPR(const int64_t *MODE,
                       const int64_t *N,
                       const double *X,
                       const int64_t *M,
                       const double *F,
                       const double *XMAX,
                       const double *XMIN,
                       const double *FHIGH,
                       const double *FLOW,
                       const double *FOBJ,
                       const double *RELTOL,
                       const double *ABSTOL,
                       const double *V,
                       const double *G,
                       const double *FV,
                       const double *C,
                       const int64_t *K,
                       const int64_t *ITRACE,
                       const int64_t *ITERM) CVB_NOEXCEPT;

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
