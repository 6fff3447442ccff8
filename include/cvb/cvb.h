/*
 * cvb: the convergence-block library. Exported routines and blocks, C
 * linkage, every argument by reference (int64_t integers, double reals,
 * vectors by their first element, matrices by columns). Positions that a
 * routine does not read are still parameters: they are all declared
 * `const void *UNUSEDnn` (nn the position) and take any address, NULL
 * included.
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
/* ISTAT values, one enum per kernel family (the loops' status texts,    */
/* cvb_status_text and cvb_opt_status_text, say each in one line)        */
/* ===================================================================== */

/* CVB_SECANI (plain and bracketing secant) and CVB_INHALF. */
enum cvb_spec_status {
  CVB_SPEC_NORMAL = 0,          /* normal return of the secant step                   */
  CVB_SPEC_NEW_POINT = 2,       /* normal return with a new point (bracketing)        */
  CVB_SPEC_MAX_ITERATIONS = 3,  /* maximum number of iterations reached               */
  CVB_SPEC_OUTSIDE_BOUNDS = 4,  /* solution outside the bounds; IGO stays 1           */
  CVB_SPEC_INFEASIBLE = 7,      /* the absolute error was minimised instead           */
  CVB_SPEC_NOT_CHANGING = 11,   /* variable not changing, or root finder's code odd   */
  CVB_SPEC_FLAT_OR_BOUNDS = 12, /* spec function not changing, or bounds given wrongly */
  CVB_SPEC_NO_SIGN_CHANGE = 13  /* no sign change between the bounds                  */
};

/* CVB_BRYNEW and CVB_BRYSPC. */
enum cvb_broyden_status {
  CVB_BROYDEN_NEW_POINT = 2,      /* normal return with a new point                   */
  CVB_BROYDEN_OUTSIDE_BOUNDS = 4, /* solution at a bound; IGO stays 1                 */
  CVB_BROYDEN_NOT_CHANGING = 11,  /* variables not changing (or counts given wrongly) */
  CVB_BROYDEN_BAD_BOUNDS = 12,    /* bounds given wrongly                             */
  CVB_BROYDEN_MINIMUM_STEP = 25   /* predicted step below the minimum at bounds       */
};

/* CVB_MLTVAR: 10 plus the magnitude of the solver's error code. */
enum cvb_mltvar_status {
  CVB_MLTVAR_CONVERGED = 0,
  CVB_MLTVAR_NEW_POINT = 2,
  CVB_MLTVAR_NO_IMPROVEMENT = 11,
  CVB_MLTVAR_MORE_UNKNOWNS = 12,   /* more unknowns than functions     */
  CVB_MLTVAR_NOTHING_TO_VARY = 13, /* no variable to vary              */
  CVB_MLTVAR_ITERATION_LIMIT = 14,
  CVB_MLTVAR_INVALID_ENTRY = 15,   /* IC not a valid number on entry   */
  CVB_MLTVAR_OUTSIDE_BOUNDS = 16,  /* a start value outside its bounds */
  CVB_MLTVAR_ZERO_DIAGONAL = 17
};

/* CVB_OPTIPH. The library's failure MODEs 4 to 11 come back as 14 to 21. */
enum cvb_optiph_status {
  CVB_OPTIPH_CONVERGED = 1,
  CVB_OPTIPH_EVALUATE = 2,           /* evaluate X and call again                         */
  CVB_OPTIPH_SEARCH_FAILED = 12,     /* line search failed after the final tear iterations */
  CVB_OPTIPH_UPHILL = 14,            /* MODE 4                                            */
  CVB_OPTIPH_BOUNDS_INVERTED = 15,   /* MODE 5                                            */
  CVB_OPTIPH_ARTIFICIAL_BOUND = 16,  /* MODE 6                                            */
  CVB_OPTIPH_WORKSPACE = 17,         /* MODE 7                                            */
  CVB_OPTIPH_SIZES = 18,             /* MODE 8                                            */
  CVB_OPTIPH_QP_NOT_CONVERGED = 19,  /* MODE 9                                            */
  CVB_OPTIPH_QP_INFEASIBLE = 20,     /* MODE 10, or converged with line-search quality below 0.8 */
  CVB_OPTIPH_QP_INPUT = 21,          /* MODE 11                                           */
  CVB_OPTIPH_ITERATION_LIMIT = 22,   /* the library's own iteration limit (MODE 2)        */
  CVB_OPTIPH_LIBRARY_UNUSABLE = 26,  /* an undocumented MODE, or no point in 100 calls    */
  CVB_OPTIPH_VIOLATED = 99,          /* converged with constraints violated               */
  CVB_OPTIPH_REFUSED = 100           /* bad input: the call does nothing but say why      */
};

/* CVB_OPTCPX. */
enum cvb_optcpx_status {
  CVB_OPTCPX_CONVERGED = 1,
  CVB_OPTCPX_STOPPED = 4,  /* stopped on the host's request (IWORK(6))            */
  CVB_OPTCPX_REFUSED = 10  /* not entered: an infeasible start, N < 1 or M < 0    */
};

/* CVB_OPTBQA. */
enum cvb_optbqa_status {
  CVB_OPTBQA_FINISHED = 1,  /* X is the final point, evaluated last                */
  CVB_OPTBQA_EVALUATE = 2,  /* evaluate at X and call again                        */
  CVB_OPTBQA_VIOLATED = 99, /* penalty cycles spent, a constraint still violated   */
  CVB_OPTBQA_REFUSED = 100  /* the optimizer cannot start; a message says why      */
};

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

/* A run of the kernels nested in another's evaluation on the same thread
 * (an inner block of the same method): MODE 1 before it puts the saved
 * state of every kernel routine and the exported blocks aside, MODE 2 after
 * it gives the outer run's back, so that the outer run goes on as it would
 * alone. Pairs nest; any other MODE does nothing. */
CVB_API void CVB_NESTED(const int64_t *MODE) CVB_NOEXCEPT;

/* -- single design spec -- */

/* One design spec by the secant method. IPARAM(4) = 2 selects the
 * bracketing variant (which reads NIWORK, the IWORK slots to clear at the
 * start of a pass), any other value the plain method through HMT_ROOT1N.
 * The common kernel list of 26 positions, one variable (X, XOLD, F, FOLD,
 * TOL, XMIN, XMAX hold one value; N and NSPEC are not read). */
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
                        const void *UNUSED11,
                        const int64_t *IC,
                        double *RWORK,
                        const void *UNUSED14,
                        int64_t *IWORK,
                        const int64_t *NIWORK,
                        double *RSCR,
                        const void *UNUSED18,
                        int64_t *ISCR,
                        const void *UNUSED20,
                        const double *RPARAM,
                        const void *UNUSED22,
                        const int64_t *IPARAM,
                        const void *UNUSED24,
                        double *XMIN,
                        double *XMAX) CVB_NOEXCEPT;

/* One design spec by interval halving: a search for a sign change
 * between the bounds, then halving of the bracketing interval.
 * The common kernel list of 26 positions, one variable (X, XOLD, F, FOLD,
 * TOL, XMIN, XMAX hold one value; N and NSPEC are not read). */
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
                        const void *UNUSED11,
                        const int64_t *IC,
                        double *RWORK,
                        const void *UNUSED14,
                        int64_t *IWORK,
                        const int64_t *NIWORK,
                        double *RSCR,
                        const void *UNUSED18,
                        int64_t *ISCR,
                        const void *UNUSED20,
                        const double *RPARAM,
                        const void *UNUSED22,
                        const int64_t *IPARAM,
                        const void *UNUSED24,
                        double *XMIN,
                        double *XMAX) CVB_NOEXCEPT;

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
                        const void *UNUSED11,
                        const int64_t *IC,
                        double *RWORK,
                        const void *UNUSED14,
                        int64_t *IWORK,
                        const void *UNUSED16,
                        double *RSCR,
                        const void *UNUSED18,
                        int64_t *ISCR,
                        const void *UNUSED20,
                        const double *RPARAM,
                        const void *UNUSED22,
                        const int64_t *IPARAM,
                        const void *UNUSED24,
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
                        const void *UNUSED11,
                        const int64_t *IC,
                        double *RWORK,
                        const void *UNUSED14,
                        int64_t *IWORK,
                        const void *UNUSED16,
                        double *RSCR,
                        const void *UNUSED18,
                        int64_t *ISCR,
                        const void *UNUSED20,
                        const double *RPARAM,
                        const void *UNUSED22,
                        const int64_t *IPARAM,
                        const void *UNUSED24,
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
                        const void *UNUSED11,
                        const int64_t *IC,
                        double *RWORK,
                        const void *UNUSED14,
                        int64_t *IWORK,
                        const void *UNUSED16,
                        double *RSCR,
                        const void *UNUSED18,
                        int64_t *ISCR,
                        const void *UNUSED20,
                        double *RPARAM,
                        const void *UNUSED22,
                        const int64_t *IPARAM,
                        const void *UNUSED24,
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
 * evaluated; -1 converged (ISTAT 1, KFLAG 0), -2 iteration limit (or a
 * complex that cannot move), 10 a restoration failure (the next call
 * restarts), -4 stopped on the host's request in IWORK(6) (ISTAT 4, IGO 1).
 * ISTAT 10: infeasible start, or sizes, factors, bounds or X refused.
 */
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
 * the initial set and rescues); 1 = finished at X; 99 = constraints still
 * violated after the last penalty cycle, at X; 100 = rejected. RPARAM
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

/* -- SQP -- */

/* Sequential quadratic programming with the tear equations as equality
 * constraints (infeasible path): the host evaluates at X and calls again
 * while ISTAT is 2; 1 converged (KFLAG 1 when all tears converged too), 99
 * converged with constraints violated, 12 line search failed, 14 to 21
 * library failures, 20 an infeasible quadratic subproblem, 22 a code the
 * library does not document (IGO 0 for 12 to 22, 1 for 1 and 99), 100
 * refused (bad input; IGO 0, nothing else changes).
 * X: NTEAR = N - NDEC tear variables, then the decision variables; F: the
 * NTEAR tear errors, then the constraints (NEQ equalities, the NINEQ
 * inequalities last). XMIN, XMAX and FOBJ are scaled in place during the
 * call and handed back in host units. HDM_PERTB slot 3 says what kind of
 * pass the returned point needs. Vector lengths and the RWORK, IWORK and
 * RPARAM layouts: docs/api.md. A call after a library failure (state 6)
 * stops the program through HPF_STOP. */
CVB_API void CVB_OPTIPH(double *X,
                        double *XOLD,
                        const int64_t *N,
                        double *F,
                        double *FOLD,
                        const int64_t *NDEC,
                        const double *TOL,
                        int64_t *IGO,
                        int64_t *ISTAT,
                        const int64_t *INFO,
                        const void *UNUSED11,
                        const int64_t *IC,
                        double *RWORK,
                        const int64_t *LRWORK,
                        int64_t *IWORK,
                        const int64_t *KIW,
                        double *RSCR,
                        const void *UNUSED18,
                        const int64_t *IVDESC,
                        const void *UNUSED20,
                        double *RPARAM,
                        const void *UNUSED22,
                        const int64_t *IPARAM,
                        const void *UNUSED24,
                        double *XMIN,
                        double *XMAX,
                        double *FOBJ,
                        const int64_t *NEQ,
                        const int64_t *NINEQ,
                        const int64_t *NCON,
                        const int64_t *KIW31,
                        const int64_t *NUNCV,
                        const int64_t *M,
                        int64_t *KFLAG,
                        const int64_t *LDESC) CVB_NOEXCEPT;

/* Factor A and offset B of units code ID from the host's units keyword
 * table (HRP_HEAD slot 25): a value v in internal units is (v - B) / A in
 * user units. ID 0, or a code the table does not hold: A = 1, B = 0. */
CVB_API void CVB_GETRAB(const int64_t *ID,
                        double *A,
                        double *B) CVB_NOEXCEPT;

/* ===================================================================== */
/* Convergence block report                                              */
/* ===================================================================== */

/* Names of a convergence block: tear streams with their tolerance and
 * trace lines, calculator tear variables and design specs (MODE -2, the
 * report), or the progress lines of pass MODE + 1 with their terminal
 * echo. TRITEM and SPITEM receive the 2-word name items (2 words per tear
 * stream / spec). Positions 10, 13 to 16, 19, 20 and 22 are not read. */
CVB_API void CVB_CBKNMS(const int64_t *BLOCK,
                        const int64_t *KIND,
                        const int64_t *MODE,
                        const int64_t *NVAR,
                        const int64_t *ENTRY,
                        const int64_t *NSPEC,
                        const int64_t *SPECRW,
                        const int64_t *VTAB1,
                        const int64_t *LVTAB1,
                        const void *UNUSED10,
                        const int64_t *VTAB2,
                        const int64_t *LVTAB2,
                        const void *UNUSED13,
                        const void *UNUSED14,
                        const void *UNUSED15,
                        const void *UNUSED16,
                        const int64_t *SPCTAB,
                        const int64_t *LSPCTB,
                        const void *UNUSED19,
                        const void *UNUSED20,
                        int64_t *TRITEM,
                        const void *UNUSED22,
                        int64_t *SPITEM,
                        const int64_t *IUNIT) CVB_NOEXCEPT;

/* Sets NITEMS name items (2 words each; 4 words each when G < 0) into
 * lines of at most 80 characters stored from pool position LOC (each
 * line its word count, then its words); NLINES out. P names per line
 * (up to P + 1 fit), |G| blanks between names. A4 is not read. */
CVB_API void CVB_CBKNMS2(const int64_t *ITEMS,
                         const int64_t *NITEMS,
                         const int64_t *P,
                         const void *UNUSED4,
                         const int64_t *LOC,
                         int64_t *NLINES,
                         const int64_t *G) CVB_NOEXCEPT;

/* Method and status line, counts, boxed reason and final values of a
 * convergence block (full or compact style by slot 1 of HDM_RPTGLB), the
 * terminal echo of unconverged variables, and, when the results summary is
 * written, the OPT_STAT data set and the final-values tables. FLAGS are
 * normalised in place ("T", "*" or blank). A32 is not read. */
CVB_API void CVB_CBKHIS(const double *NEWX,
                        const double *X,
                        const double *ERR,
                        const int64_t *N,
                        const int64_t *IUNIT,
                        const int64_t *CODES,
                        const int64_t *IDENT,
                        const int64_t *IDENT2,
                        const int64_t *NTOTAL,
                        const int64_t *ISTAT,
                        const int64_t *KIND,
                        const int64_t *ENTRY,
                        const int64_t *NVAR,
                        const int64_t *VTAB1,
                        const int64_t *LVTAB1,
                        const int64_t *VTAB3,
                        const int64_t *VTAB2,
                        const int64_t *LVTAB2,
                        const int64_t *VTAB6,
                        const int64_t *NSPEC,
                        int64_t *FLAGS,
                        const int64_t *HEADER,
                        const double *SCALE,
                        const int64_t *IRES,
                        const double *TOL,
                        const int64_t *NLAST,
                        const int64_t *NNEWT,
                        const int64_t *ITERM,
                        const int64_t *BLOCK,
                        const int64_t *SPCTAB,
                        const int64_t *LSPCTB,
                        const void *UNUSED32) CVB_NOEXCEPT;

/* One row of a results-summary table of kind KIND (1, 2, -2, 4, -4, 5,
 * -5, 6, 7, 8, -8, 9; 3 writes nothing). IPOS: -2 the only row, 0 the
 * first, -1 the last, else the rows written so far. TEXT holds 4 words
 * (kinds 2 and 5 read 16 characters), TEXT8 two words. LDESC is the pool
 * position of the row's descriptor; ISTAT the table's status flag. */
CVB_API void CVB_CONSUM(const int64_t *KIND,
                        const int64_t *NROWS,
                        const int64_t *NAME,
                        const int64_t *NNAME,
                        const double *R5,
                        const double *R6,
                        const double *R7,
                        const double *R8,
                        const int64_t *TEXT,
                        const int64_t *FLAG,
                        const int64_t *TEXT8,
                        const int64_t *IPOS,
                        const int64_t *IDENT,
                        const int64_t *NIDENT,
                        const int64_t *LDESC,
                        int64_t *ISTAT,
                        const int64_t *BLOCK) CVB_NOEXCEPT;

/* The report writers of the equation-solving methods. All nine take the
 * same 54 arguments: 1 the block, 2 its results vector, 4 and 5 its
 * identity vectors, 6 its convergence vector, 8 and 19 the integer and
 * real method parameters, 10 to 16 the variable entries, counts, spec
 * rows, codes and flags, 17 the Newton counts, 21 to 27 NEW X, X, ERR,
 * TOL, the bounds and the scale factors, 30 to 41 the variable and spec
 * tables, 42 the report-header vector (slots 6 and 7 are set to the block
 * ID), 43 to 54 the iteration history (layout in the reference host's
 * host/flowsheet/history_record.h). */
/* Report section of a block converged by Wegstein. */
CVB_API void CVB_WEGSTR(const int64_t *BLOCK,
                        const int64_t *IRES,
                        const void *UNUSED3,
                        const int64_t *IDENT,
                        const int64_t *IDENT2,
                        const int64_t *ICONV,
                        const void *UNUSED7,
                        const int64_t *IPARAM,
                        const void *UNUSED9,
                        const int64_t *ENTRY,
                        const int64_t *NVAR,
                        const int64_t *SPECRW,
                        const int64_t *NSPEC,
                        const int64_t *CODES,
                        int64_t *FLAGS,
                        const int64_t *N,
                        const int64_t *INEWT,
                        const void *UNUSED18,
                        const double *RPARAM,
                        const void *UNUSED20,
                        const double *NEWX,
                        const double *X,
                        const double *ERR,
                        const double *TOL,
                        const double *XMIN,
                        const double *XMAX,
                        const double *SCALE,
                        const void *UNUSED28,
                        const void *UNUSED29,
                        const int64_t *VTAB1,
                        const int64_t *LVTAB1,
                        const int64_t *VTAB3,
                        const int64_t *VTAB2,
                        const int64_t *LVTAB2,
                        const int64_t *VTAB6,
                        const void *UNUSED36,
                        const void *UNUSED37,
                        const void *UNUSED38,
                        const int64_t *SPCTAB,
                        const int64_t *LSPCTB,
                        const void *UNUSED41,
                        int64_t *HEADER,
                        const double *HTVAL,
                        const int64_t *NTHIS,
                        const double *HTERR,
                        const double *HTRAT,
                        const int64_t *LHIST,
                        const double *HSVAL,
                        const double *HSERR,
                        const double *HSRAT,
                        const double *HMAXR,
                        const double *HMAXV,
                        const int64_t *HMAXE,
                        const int64_t *IHMODE) CVB_NOEXCEPT;

/* Report section of a block converged by direct substitution. */
CVB_API void CVB_DIRECR(const int64_t *BLOCK,
                        const int64_t *IRES,
                        const void *UNUSED3,
                        const int64_t *IDENT,
                        const int64_t *IDENT2,
                        const int64_t *ICONV,
                        const void *UNUSED7,
                        const int64_t *IPARAM,
                        const void *UNUSED9,
                        const int64_t *ENTRY,
                        const int64_t *NVAR,
                        const int64_t *SPECRW,
                        const int64_t *NSPEC,
                        const int64_t *CODES,
                        int64_t *FLAGS,
                        const int64_t *N,
                        const int64_t *INEWT,
                        const void *UNUSED18,
                        const double *RPARAM,
                        const void *UNUSED20,
                        const double *NEWX,
                        const double *X,
                        const double *ERR,
                        const double *TOL,
                        const double *XMIN,
                        const double *XMAX,
                        const double *SCALE,
                        const void *UNUSED28,
                        const void *UNUSED29,
                        const int64_t *VTAB1,
                        const int64_t *LVTAB1,
                        const int64_t *VTAB3,
                        const int64_t *VTAB2,
                        const int64_t *LVTAB2,
                        const int64_t *VTAB6,
                        const void *UNUSED36,
                        const void *UNUSED37,
                        const void *UNUSED38,
                        const int64_t *SPCTAB,
                        const int64_t *LSPCTB,
                        const void *UNUSED41,
                        int64_t *HEADER,
                        const double *HTVAL,
                        const int64_t *NTHIS,
                        const double *HTERR,
                        const double *HTRAT,
                        const int64_t *LHIST,
                        const double *HSVAL,
                        const double *HSERR,
                        const double *HSRAT,
                        const double *HMAXR,
                        const double *HMAXV,
                        const int64_t *HMAXE,
                        const int64_t *IHMODE) CVB_NOEXCEPT;

/* Report section of a block converged by the secant method. */
CVB_API void CVB_SECANR(const int64_t *BLOCK,
                        const int64_t *IRES,
                        const void *UNUSED3,
                        const int64_t *IDENT,
                        const int64_t *IDENT2,
                        const int64_t *ICONV,
                        const void *UNUSED7,
                        const int64_t *IPARAM,
                        const void *UNUSED9,
                        const int64_t *ENTRY,
                        const int64_t *NVAR,
                        const int64_t *SPECRW,
                        const int64_t *NSPEC,
                        const int64_t *CODES,
                        int64_t *FLAGS,
                        const int64_t *N,
                        const int64_t *INEWT,
                        const void *UNUSED18,
                        const double *RPARAM,
                        const void *UNUSED20,
                        const double *NEWX,
                        const double *X,
                        const double *ERR,
                        const double *TOL,
                        const double *XMIN,
                        const double *XMAX,
                        const double *SCALE,
                        const void *UNUSED28,
                        const void *UNUSED29,
                        const int64_t *VTAB1,
                        const int64_t *LVTAB1,
                        const int64_t *VTAB3,
                        const int64_t *VTAB2,
                        const int64_t *LVTAB2,
                        const int64_t *VTAB6,
                        const void *UNUSED36,
                        const void *UNUSED37,
                        const void *UNUSED38,
                        const int64_t *SPCTAB,
                        const int64_t *LSPCTB,
                        const void *UNUSED41,
                        int64_t *HEADER,
                        const double *HTVAL,
                        const int64_t *NTHIS,
                        const double *HTERR,
                        const double *HTRAT,
                        const int64_t *LHIST,
                        const double *HSVAL,
                        const double *HSERR,
                        const double *HSRAT,
                        const double *HMAXR,
                        const double *HMAXV,
                        const int64_t *HMAXE,
                        const int64_t *IHMODE) CVB_NOEXCEPT;

/* Report section of a block converged by interval halving. */
CVB_API void CVB_INHALR(const int64_t *BLOCK,
                        const int64_t *IRES,
                        const void *UNUSED3,
                        const int64_t *IDENT,
                        const int64_t *IDENT2,
                        const int64_t *ICONV,
                        const void *UNUSED7,
                        const int64_t *IPARAM,
                        const void *UNUSED9,
                        const int64_t *ENTRY,
                        const int64_t *NVAR,
                        const int64_t *SPECRW,
                        const int64_t *NSPEC,
                        const int64_t *CODES,
                        int64_t *FLAGS,
                        const int64_t *N,
                        const int64_t *INEWT,
                        const void *UNUSED18,
                        const double *RPARAM,
                        const void *UNUSED20,
                        const double *NEWX,
                        const double *X,
                        const double *ERR,
                        const double *TOL,
                        const double *XMIN,
                        const double *XMAX,
                        const double *SCALE,
                        const void *UNUSED28,
                        const void *UNUSED29,
                        const int64_t *VTAB1,
                        const int64_t *LVTAB1,
                        const int64_t *VTAB3,
                        const int64_t *VTAB2,
                        const int64_t *LVTAB2,
                        const int64_t *VTAB6,
                        const void *UNUSED36,
                        const void *UNUSED37,
                        const void *UNUSED38,
                        const int64_t *SPCTAB,
                        const int64_t *LSPCTB,
                        const void *UNUSED41,
                        int64_t *HEADER,
                        const double *HTVAL,
                        const int64_t *NTHIS,
                        const double *HTERR,
                        const double *HTRAT,
                        const int64_t *LHIST,
                        const double *HSVAL,
                        const double *HSERR,
                        const double *HSRAT,
                        const double *HMAXR,
                        const double *HMAXV,
                        const int64_t *HMAXE,
                        const int64_t *IHMODE) CVB_NOEXCEPT;

/* Report section of a block converged by Broyden's method on tear streams. */
CVB_API void CVB_BRYSTR(const int64_t *BLOCK,
                        const int64_t *IRES,
                        const void *UNUSED3,
                        const int64_t *IDENT,
                        const int64_t *IDENT2,
                        const int64_t *ICONV,
                        const void *UNUSED7,
                        const int64_t *IPARAM,
                        const void *UNUSED9,
                        const int64_t *ENTRY,
                        const int64_t *NVAR,
                        const int64_t *SPECRW,
                        const int64_t *NSPEC,
                        const int64_t *CODES,
                        int64_t *FLAGS,
                        const int64_t *N,
                        const int64_t *INEWT,
                        const void *UNUSED18,
                        const double *RPARAM,
                        const void *UNUSED20,
                        const double *NEWX,
                        const double *X,
                        const double *ERR,
                        const double *TOL,
                        const double *XMIN,
                        const double *XMAX,
                        const double *SCALE,
                        const void *UNUSED28,
                        const void *UNUSED29,
                        const int64_t *VTAB1,
                        const int64_t *LVTAB1,
                        const int64_t *VTAB3,
                        const int64_t *VTAB2,
                        const int64_t *LVTAB2,
                        const int64_t *VTAB6,
                        const void *UNUSED36,
                        const void *UNUSED37,
                        const void *UNUSED38,
                        const int64_t *SPCTAB,
                        const int64_t *LSPCTB,
                        const void *UNUSED41,
                        int64_t *HEADER,
                        const double *HTVAL,
                        const int64_t *NTHIS,
                        const double *HTERR,
                        const double *HTRAT,
                        const int64_t *LHIST,
                        const double *HSVAL,
                        const double *HSERR,
                        const double *HSRAT,
                        const double *HMAXR,
                        const double *HMAXV,
                        const int64_t *HMAXE,
                        const int64_t *IHMODE) CVB_NOEXCEPT;

/* Report section of a block converged by Broyden's method on design specs. */
CVB_API void CVB_BRYSPR(const int64_t *BLOCK,
                        const int64_t *IRES,
                        const void *UNUSED3,
                        const int64_t *IDENT,
                        const int64_t *IDENT2,
                        const int64_t *ICONV,
                        const void *UNUSED7,
                        const int64_t *IPARAM,
                        const void *UNUSED9,
                        const int64_t *ENTRY,
                        const int64_t *NVAR,
                        const int64_t *SPECRW,
                        const int64_t *NSPEC,
                        const int64_t *CODES,
                        int64_t *FLAGS,
                        const int64_t *N,
                        const int64_t *INEWT,
                        const void *UNUSED18,
                        const double *RPARAM,
                        const void *UNUSED20,
                        const double *NEWX,
                        const double *X,
                        const double *ERR,
                        const double *TOL,
                        const double *XMIN,
                        const double *XMAX,
                        const double *SCALE,
                        const void *UNUSED28,
                        const void *UNUSED29,
                        const int64_t *VTAB1,
                        const int64_t *LVTAB1,
                        const int64_t *VTAB3,
                        const int64_t *VTAB2,
                        const int64_t *LVTAB2,
                        const int64_t *VTAB6,
                        const void *UNUSED36,
                        const void *UNUSED37,
                        const void *UNUSED38,
                        const int64_t *SPCTAB,
                        const int64_t *LSPCTB,
                        const void *UNUSED41,
                        int64_t *HEADER,
                        const double *HTVAL,
                        const int64_t *NTHIS,
                        const double *HTERR,
                        const double *HTRAT,
                        const int64_t *LHIST,
                        const double *HSVAL,
                        const double *HSERR,
                        const double *HSRAT,
                        const double *HMAXR,
                        const double *HMAXV,
                        const int64_t *HMAXE,
                        const int64_t *IHMODE) CVB_NOEXCEPT;

/* Report section of a block converged by Broyden's method on tear streams and specs together. */
CVB_API void CVB_BRYDER(const int64_t *BLOCK,
                        const int64_t *IRES,
                        const void *UNUSED3,
                        const int64_t *IDENT,
                        const int64_t *IDENT2,
                        const int64_t *ICONV,
                        const void *UNUSED7,
                        const int64_t *IPARAM,
                        const void *UNUSED9,
                        const int64_t *ENTRY,
                        const int64_t *NVAR,
                        const int64_t *SPECRW,
                        const int64_t *NSPEC,
                        const int64_t *CODES,
                        int64_t *FLAGS,
                        const int64_t *N,
                        const int64_t *INEWT,
                        const void *UNUSED18,
                        const double *RPARAM,
                        const void *UNUSED20,
                        const double *NEWX,
                        const double *X,
                        const double *ERR,
                        const double *TOL,
                        const double *XMIN,
                        const double *XMAX,
                        const double *SCALE,
                        const void *UNUSED28,
                        const void *UNUSED29,
                        const int64_t *VTAB1,
                        const int64_t *LVTAB1,
                        const int64_t *VTAB3,
                        const int64_t *VTAB2,
                        const int64_t *LVTAB2,
                        const int64_t *VTAB6,
                        const void *UNUSED36,
                        const void *UNUSED37,
                        const void *UNUSED38,
                        const int64_t *SPCTAB,
                        const int64_t *LSPCTB,
                        const void *UNUSED41,
                        int64_t *HEADER,
                        const double *HTVAL,
                        const int64_t *NTHIS,
                        const double *HTERR,
                        const double *HTRAT,
                        const int64_t *LHIST,
                        const double *HSVAL,
                        const double *HSERR,
                        const double *HSRAT,
                        const double *HMAXR,
                        const double *HMAXV,
                        const int64_t *HMAXE,
                        const int64_t *IHMODE) CVB_NOEXCEPT;

/* Report section of a block converged by Newton's method. */
CVB_API void CVB_NEWTNR(const int64_t *BLOCK,
                        const int64_t *IRES,
                        const void *UNUSED3,
                        const int64_t *IDENT,
                        const int64_t *IDENT2,
                        const int64_t *ICONV,
                        const void *UNUSED7,
                        const int64_t *IPARAM,
                        const void *UNUSED9,
                        const int64_t *ENTRY,
                        const int64_t *NVAR,
                        const int64_t *SPECRW,
                        const int64_t *NSPEC,
                        const int64_t *CODES,
                        int64_t *FLAGS,
                        const int64_t *N,
                        const int64_t *INEWT,
                        const void *UNUSED18,
                        const double *RPARAM,
                        const void *UNUSED20,
                        const double *NEWX,
                        const double *X,
                        const double *ERR,
                        const double *TOL,
                        const double *XMIN,
                        const double *XMAX,
                        const double *SCALE,
                        const void *UNUSED28,
                        const void *UNUSED29,
                        const int64_t *VTAB1,
                        const int64_t *LVTAB1,
                        const int64_t *VTAB3,
                        const int64_t *VTAB2,
                        const int64_t *LVTAB2,
                        const int64_t *VTAB6,
                        const void *UNUSED36,
                        const void *UNUSED37,
                        const void *UNUSED38,
                        const int64_t *SPCTAB,
                        const int64_t *LSPCTB,
                        const void *UNUSED41,
                        int64_t *HEADER,
                        const double *HTVAL,
                        const int64_t *NTHIS,
                        const double *HTERR,
                        const double *HTRAT,
                        const int64_t *LHIST,
                        const double *HSVAL,
                        const double *HSERR,
                        const double *HSRAT,
                        const double *HMAXR,
                        const double *HMAXV,
                        const int64_t *HMAXE,
                        const int64_t *IHMODE) CVB_NOEXCEPT;

/* Report section of a block converged by the multivariable solver. */
CVB_API void CVB_MLTVRR(const int64_t *BLOCK,
                        const int64_t *IRES,
                        const void *UNUSED3,
                        const int64_t *IDENT,
                        const int64_t *IDENT2,
                        const int64_t *ICONV,
                        const void *UNUSED7,
                        const int64_t *IPARAM,
                        const void *UNUSED9,
                        const int64_t *ENTRY,
                        const int64_t *NVAR,
                        const int64_t *SPECRW,
                        const int64_t *NSPEC,
                        const int64_t *CODES,
                        int64_t *FLAGS,
                        const int64_t *N,
                        const int64_t *INEWT,
                        const void *UNUSED18,
                        const double *RPARAM,
                        const void *UNUSED20,
                        const double *NEWX,
                        const double *X,
                        const double *ERR,
                        const double *TOL,
                        const double *XMIN,
                        const double *XMAX,
                        const double *SCALE,
                        const void *UNUSED28,
                        const void *UNUSED29,
                        const int64_t *VTAB1,
                        const int64_t *LVTAB1,
                        const int64_t *VTAB3,
                        const int64_t *VTAB2,
                        const int64_t *LVTAB2,
                        const int64_t *VTAB6,
                        const void *UNUSED36,
                        const void *UNUSED37,
                        const void *UNUSED38,
                        const int64_t *SPCTAB,
                        const int64_t *LSPCTB,
                        const void *UNUSED41,
                        int64_t *HEADER,
                        const double *HTVAL,
                        const int64_t *NTHIS,
                        const double *HTERR,
                        const double *HTRAT,
                        const int64_t *LHIST,
                        const double *HSVAL,
                        const double *HSERR,
                        const double *HSRAT,
                        const double *HMAXR,
                        const double *HMAXV,
                        const int64_t *HMAXE,
                        const int64_t *IHMODE) CVB_NOEXCEPT;

/* ===================================================================== */
/* Optimization report                                                   */
/* ===================================================================== */

/* The block's status and counts as an OPT_STAT data set of the results
 * summary (left open). MCLASS: 1 SQP, 2 Complex or BOBYQA, 3 Newton's
 * method, 0 any other. IDENT2 is not read; OBJ only for classes 1 and 2
 * (NULL: stored as the missing value RMISS). */
CVB_API void CVB_OPTSUM(const int64_t *ISTAT,
                        const int64_t *IDENT,
                        const int64_t *IDENT2,
                        const int64_t *C1,
                        const int64_t *C2,
                        const int64_t *C3,
                        const int64_t *C4,
                        const int64_t *MCLASS,
                        const double *OBJ,
                        const int64_t *BLOCK) CVB_NOEXCEPT;

/* Name lines of an optimization block: in the report (MODE below -1) or as
 * progress lines while it converges (MODE the pass number minus 1). */
CVB_API void CVB_OPTNMS(const int64_t *BLOCK,
                        const void *UNUSED2,
                        const int64_t *MODE,
                        const int64_t *NVAR,
                        const int64_t *ENTRY,
                        const int64_t *NCON,
                        const int64_t *CONRW,
                        const int64_t *VTAB1,
                        const int64_t *LVTAB1,
                        const void *UNUSED10,
                        const int64_t *VTAB2,
                        const int64_t *LVTAB2,
                        const void *UNUSED13,
                        const void *UNUSED14,
                        const void *UNUSED15,
                        const void *UNUSED16,
                        const int64_t *SPCTAB,
                        const int64_t *LSPCTB,
                        const void *UNUSED19,
                        const void *UNUSED20,
                        int64_t *TRITEM,
                        const void *UNUSED22,
                        int64_t *CNITEM,
                        const int64_t *IUNIT,
                        const void *UNUSED25,
                        const int64_t *NTEAR,
                        const void *UNUSED27,
                        int64_t *CLITEM) CVB_NOEXCEPT;

/* Method, status, counts, box, objective, constraints and final values of
 * an optimization block; ERR and FLAGS hold the N - NDEC tear equations,
 * then the NCON constraints (FLAGS: status words normalised in place). */
CVB_API void CVB_OPTHIS(const double *NEWX,
                        const double *X,
                        const double *XMIN,
                        const double *XMAX,
                        const double *ERR,
                        const int64_t *N,
                        const int64_t *IUNIT,
                        const int64_t *CODES,
                        const int64_t *IDENT,
                        const int64_t *IDENT2,
                        const int64_t *NTOTAL,
                        const int64_t *ISTAT,
                        const int64_t *KIND,
                        const int64_t *ENTRY,
                        const int64_t *NENT,
                        const int64_t *VTAB1,
                        const int64_t *LVTAB1,
                        const int64_t *VTAB3,
                        const int64_t *VTAB2,
                        const int64_t *LVTAB2,
                        const int64_t *VTAB6,
                        const int64_t *NCON,
                        int64_t *FLAGS,
                        const int64_t *HEADER,
                        const double *SCALE,
                        const int64_t *IRES,
                        const double *TOL,
                        const double *OBJ,
                        const int64_t *NDEC,
                        const void *UNUSED30,
                        const void *UNUSED31,
                        const void *UNUSED32,
                        const void *UNUSED33,
                        const void *UNUSED34,
                        const void *UNUSED35,
                        const void *UNUSED36,
                        const int64_t *M,
                        const int64_t *NLAST,
                        const int64_t *NCNT2,
                        const int64_t *ITERM,
                        const int64_t *LNAMES,
                        const void *UNUSED42,
                        const int64_t *NAMES,
                        const int64_t *BLOCK) CVB_NOEXCEPT;

/* Report section of an optimization block solved by SQP (RPARAM: its
 * history; the last recorded row takes the final values). */
CVB_API void CVB_IPHR(const int64_t *BLOCK,
                      const int64_t *IRES,
                      const void *UNUSED3,
                      const int64_t *IDENT,
                      const int64_t *IDENT2,
                      const int64_t *ICONV,
                      const void *UNUSED7,
                      const int64_t *IPARAM,
                      const void *UNUSED9,
                      const int64_t *ENTRY,
                      const int64_t *NVAR,
                      const int64_t *CONRW,
                      const int64_t *NCON,
                      const int64_t *CODES,
                      int64_t *FLAGS,
                      const int64_t *N,
                      const int64_t *IWORK,
                      const int64_t *KIW,
                      double *RPARAM,
                      const void *UNUSED20,
                      const double *NEWX,
                      const double *X,
                      const double *ERR,
                      const double *TOL,
                      const double *XMIN,
                      const double *XMAX,
                      const double *SCALE,
                      const double *RWORK,
                      const void *UNUSED29,
                      const int64_t *VTAB1,
                      const int64_t *LVTAB1,
                      const int64_t *VTAB3,
                      const int64_t *VTAB2,
                      const int64_t *LVTAB2,
                      const int64_t *VTAB6,
                      const int64_t *SPCTAB,
                      const int64_t *LSPCTB,
                      const int64_t *SPCTB3,
                      const int64_t *CONTAB,
                      const int64_t *LCONTB,
                      const void *UNUSED41,
                      int64_t *HEADER,
                      const double *OBJ,
                      const void *UNUSED44,
                      const void *UNUSED45,
                      const int64_t *NDEC,
                      const int64_t *M,
                      const void *UNUSED48,
                      const int64_t *LCIDS,
                      const void *UNUSED50,
                      const int64_t *CIDS,
                      const int64_t *NCENT) CVB_NOEXCEPT;

/* Report section of an optimization block solved by the Complex method. */
CVB_API void CVB_CMPLXR(const int64_t *BLOCK,
                        const int64_t *IRES,
                        const void *UNUSED3,
                        const int64_t *IDENT,
                        const int64_t *IDENT2,
                        const int64_t *ICONV,
                        const void *UNUSED7,
                        const int64_t *IPARAM,
                        const void *UNUSED9,
                        const int64_t *ENTRY,
                        const int64_t *NVAR,
                        const int64_t *CONRW,
                        const int64_t *NCON,
                        const int64_t *CODES,
                        int64_t *FLAGS,
                        const int64_t *N,
                        const int64_t *IWORK,
                        const int64_t *KIW,
                        double *RPARAM,
                        const void *UNUSED20,
                        const double *NEWX,
                        const double *X,
                        const double *ERR,
                        const double *TOL,
                        const double *XMIN,
                        const double *XMAX,
                        const double *SCALE,
                        const double *RWORK,
                        const void *UNUSED29,
                        const int64_t *VTAB1,
                        const int64_t *LVTAB1,
                        const int64_t *VTAB3,
                        const int64_t *VTAB2,
                        const int64_t *LVTAB2,
                        const int64_t *VTAB6,
                        const int64_t *SPCTAB,
                        const int64_t *LSPCTB,
                        const int64_t *SPCTB3,
                        const int64_t *CONTAB,
                        const int64_t *LCONTB,
                        const void *UNUSED41,
                        int64_t *HEADER,
                        const double *OBJ,
                        const void *UNUSED44,
                        const void *UNUSED45,
                        const int64_t *NDEC,
                        const int64_t *M,
                        const void *UNUSED48,
                        const int64_t *LCIDS,
                        const void *UNUSED50,
                        const int64_t *CIDS,
                        const int64_t *NCENT) CVB_NOEXCEPT;

/* Report section of an optimization block solved by BOBYQA. */
CVB_API void CVB_BOBYQAR(const int64_t *BLOCK,
                         const int64_t *IRES,
                         const void *UNUSED3,
                         const int64_t *IDENT,
                         const int64_t *IDENT2,
                         const int64_t *ICONV,
                         const void *UNUSED7,
                         const int64_t *IPARAM,
                         const void *UNUSED9,
                         const int64_t *ENTRY,
                         const int64_t *NVAR,
                         const int64_t *CONRW,
                         const int64_t *NCON,
                         const int64_t *CODES,
                         int64_t *FLAGS,
                         const int64_t *N,
                         const int64_t *IWORK,
                         const int64_t *KIW,
                         double *RPARAM,
                         const void *UNUSED20,
                         const double *NEWX,
                         const double *X,
                         const double *ERR,
                         const double *TOL,
                         const double *XMIN,
                         const double *XMAX,
                         const double *SCALE,
                         const double *RWORK,
                         const void *UNUSED29,
                         const int64_t *VTAB1,
                         const int64_t *LVTAB1,
                         const int64_t *VTAB3,
                         const int64_t *VTAB2,
                         const int64_t *LVTAB2,
                         const int64_t *VTAB6,
                         const int64_t *SPCTAB,
                         const int64_t *LSPCTB,
                         const int64_t *SPCTB3,
                         const int64_t *CONTAB,
                         const int64_t *LCONTB,
                         const void *UNUSED41,
                         int64_t *HEADER,
                         const double *OBJ,
                         const void *UNUSED44,
                         const void *UNUSED45,
                         const int64_t *NDEC,
                         const int64_t *M,
                         const void *UNUSED48,
                         const int64_t *LCIDS,
                         const void *UNUSED50,
                         const int64_t *CIDS,
                         const int64_t *NCENT) CVB_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* CVB_CVB_H */
