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

/* The BOBYQA optimizer's saved scalars: 30 words of 8 bytes, read by the
 * host and by the report writer. Words 1 to 28 carry the optimizer's state
 * from one call to the next; words 29 and 30 are written with constants on
 * every call of CVB_OPTBQA. */
typedef struct cvb_bobyqa1_block {
  double FCUR;    /*  1 value handed to the optimizer; least value at the end */
  double FBEG;    /*  2 value at the first interpolation point */
  double FOPT;    /*  3 least value before the latest evaluation */
  double STEPA;   /*  4 first coordinate step of the initial set */
  double STEPB;   /*  5 second coordinate step of the initial set */
  double RHO;     /*  6 lower bound of the trust-region radius */
  double DELTA;   /*  7 trust-region radius */
  double DIFFA;   /*  8 absolute model error of the latest evaluation */
  double DIFFB;   /*  9 the same for the evaluation before */
  double DNORM;   /* 10 length of the latest trust-region step */
  double DENOM;   /* 11 denominator of the updating formula */
  double BETA;    /* 12 parameter of the updating formula */
  double XOPTSQ;  /* 13 squared length of XOPT */
  double FSAVE;   /* 14 reference value for the final point */
  double PSUM;    /* 15 constraint penalty at the current point */
  double PFAC;    /* 16 penalty prefactor */
  double VQUAD;   /* 17 predicted model change of the latest step */
  double FBASE;   /* 18 least value at the start of a rescue */
  int64_t NF;     /* 19 function values received in the current run */
  int64_t NFM;    /* 20 initial set: index of the coordinate step */
  int64_t NFX;    /* 21 initial set: NFM - n */
  int64_t KOPT;   /* 22 index of the best interpolation point */
  int64_t KBASE;  /* 23 KOPT at the last update of GOPT */
  int64_t KNEW;   /* 24 index of the point to be replaced */
  int64_t NRESC;  /* 25 NF at the last rescue */
  int64_t NTRITS; /* 26 trust-region iterations since the last alternative one */
  int64_t ITEST;  /* 27 successive iterations that favour the least-norm model */
  int64_t NFSAV;  /* 28 NF at the last change of RHO */
  int64_t LWSPAC; /* 29 7: the RPARAM slot where the workspace begins */
  int64_t LRESUM; /* 30 1: the IWORK slot that holds the resume code */
} cvb_bobyqa1_block;

extern CVB_API cvb_bobyqa1_block CVB_BOBYQA1;

/* One step of the BOBYQA optimizer under its penalty layer: the host
 * evaluates at X and calls again while ISTAT is 2 (or left as passed during
 * the initial set and rescues); 1 = finished at X; 100 = rejected. RPARAM
 * holds the parameters (slots 1 to 6), the workspace from slot 7 and the
 * history after it. */
CVB_API void CVB_OPTBQA(double *X,
                        double *XOLD,
                        const int64_t *N,
                        const double *F,
                        double *FOLD,
                        const int64_t *NDEC,
                        const double *TOL,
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
                        double *RPARAM,
                        const void *UNUSED22,
                        const int64_t *IPARAM,
                        const void *UNUSED24,
                        double *XMIN,
                        double *XMAX,
                        const double *FOBJ,
                        const int64_t *NEQ,
                        const void *UNUSED29,
                        const void *UNUSED30,
                        const void *UNUSED31,
                        const void *UNUSED32,
                        const int64_t *M) CVB_NOEXCEPT;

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
