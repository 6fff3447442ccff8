/*
 * What a host provides to libcvb: shared blocks and operations, C linkage,
 * every argument by reference. The reference host (libcvbhost) defines all
 * of them; a real engine replaces it by providing the same symbols.
 *
 * Integers are int64_t, reals double; word-packed text is int64_t words of
 * 4 characters followed by 4 blanks. Vector slots are counted from 1 in the
 * descriptions below (slot k is element k-1 in C).
 */
#ifndef CVB_HOST_H
#define CVB_HOST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One word of the host pool or of a mixed block: read as an integer or a
 * real as the record requires. */
typedef union cvb_word {
  int64_t i;
  double r;
} cvb_word;

/* ===================================================================== */
/* Shared blocks                                                         */
/* ===================================================================== */

/* Real globals. Slot 1 RMISS (missing real, 1.0E35 by default), slot 2
 * RTINY (1.0E-30), slots 5, 6, 8 real constants of the reporting and SQP
 * code (see refhost.h for the reference values). */
#define HDM_RGLOB_SIZE 16
extern double HDM_RGLOB[HDM_RGLOB_SIZE];

/* Integer globals. Slot 5 trace unit, slot 7 characters per word of a
 * qualified id, slot 8 IMISS (2147483647), slot 49 default print level. */
#define HDM_IGLOB_SIZE 64
extern int64_t HDM_IGLOB[HDM_IGLOB_SIZE];

/* Files. Slot 14 report unit, slot 37 unit of the second trace. */
#define HDM_FILES_SIZE 64
extern int64_t HDM_FILES[HDM_FILES_SIZE];

/* ===================================================================== */
/* Platform primitives (the language run time of the original system)    */
/* ===================================================================== */

/* Write LEN characters of TEXT to UNIT, continuing the unit's open record.
 * ADVANCE 1 ends the record after them, 0 keeps it open (the `$` edit). */
void HPF_WRITE(const int64_t *UNIT, const char *TEXT, const int64_t *LEN,
               const int64_t *ADVANCE);

/* A uniform random number in (0, 1). */
void HPF_RANDOM(double *R);

/* Stop the program (the one stop of the system). */
void HPF_STOP(void);

/* ===================================================================== */
/* Data manager (HDM_)                                                   */
/* ===================================================================== */
/* -- messages, terminal -- */
#define HDM_RECORD_LENGTH 80
#define HDM_MSGBUF_RECORDS 10
#define HDM_MAXWRT_RECORDS 20
/* Message buffer: 10 records of 80 characters. */
extern char HDM_MSGBUF[HDM_MSGBUF_RECORDS][HDM_RECORD_LENGTH];
/* Terminal buffer: 20 records of 80 characters. */
extern char HDM_MAXWRT[HDM_MAXWRT_RECORDS][HDM_RECORD_LENGTH];
/* Message auxiliaries. Slot 16: the word whose first character the A1
 * fields of messages show (the reference host's marker is in refhost.h). */
#define HDM_MSGAUX_SIZE 32
extern int64_t HDM_MSGAUX[HDM_MSGAUX_SIZE];

/* The message gate: non-zero when the message is wanted. Called as
 * HDM_IRRCHK(LABEL, LEVEL, MSGNO, INFO, IMISS, 0, 0, 2). */
int64_t HDM_IRRCHK(const int64_t *LABEL, const int64_t *LEVEL, const int64_t *MSGNO,
                   const int64_t *INFO, const int64_t *IMISS, const int64_t *K1,
                   const int64_t *K2, const int64_t *K3);
/* Issue the first NLINES records of HDM_MSGBUF as one message. */
void HDM_ERRPRT(const int64_t *NLINES);
/* Show the first NLINES records of HDM_MAXWRT on the terminal. */
void HDM_WRTTRM(const int64_t *NLINES);

/* -- pool and records -- */

/* -- text and numbers -- */

/* -- results summary -- */

/* -- functions found by name -- */

/* ===================================================================== */
/* Report services (HRP_)                                                */
/* ===================================================================== */

/* ===================================================================== */
/* Hierarchy (HHI_), streams (HSS_), variables (HVA_)                    */
/* ===================================================================== */

/* ===================================================================== */
/* Math library (HMT_)                                                   */
/* ===================================================================== */
/* -- one-dimensional root finder -- */

/* -- Broyden and Newton steps, Wegstein, inversion, printers -- */

/* -- multivariable solver -- */

/* HMT_YSOLVE: N equations in N unknowns, in reverse communication. It keeps
 * an inverse-Jacobian estimate H (built from forward differences, then
 * corrected after every accepted step by Broyden's good update), takes the
 * damped step -gamma*H*F (gamma = 1, FNU, FNU^2, ... down to PHMIN, each
 * step first capped to FLA scale units), keeps every point within XMIN and
 * XMAX, and rebuilds H from differences when a damped step gives no
 * decrease. Converged when max_i W(i)*|F(i)| <= EPS at an evaluated point.
 *
 * The caller evaluates F at XC(1..NV) whenever the continuation code
 * ISTATE(1) is not negative, puts F into FC and calls again. The scale of
 * variable i is XMAX(i)-XMIN(i) when both bounds are given (above -RMISS,
 * below RMISS), otherwise max(|x(i)|, 1).
 *
 *   NF, NV  functions and unknowns (the solver takes NF = NV only).
 *   ISTATE  integer state, HMT_YSOLVE_NSTATE words, kept by the caller:
 *     1 continuation: >= 0 evaluate XC(1..NV) and call again; < 0 done
 *     2 result when done: 0 converged, -1 no improvement possible (no
 *       damped step decreases the weighted error norm even from fresh
 *       differences, or F is not finite where it must be), -2 NF differs
 *       from NV (more unknowns than functions, or a non-square system),
 *       -3 nothing to vary (NV < 1 or XMIN = XMAX for every unknown), -4
 *       iteration limit MAXIT reached, -5 invalid entry (slot 3 unknown, or
 *       not 1 exactly when PARAM(5) is 0), -6 a start value, or its bounds,
 *       not within XMIN to XMAX, -7 zero diagonal element (the difference
 *       Jacobian is singular or not finite); 1 while running
 *     3 IC: the entry point, set to 1 by the caller to start; 2 a
 *       difference point, 3 a trial point are returned; 0 once done
 *     4 unknown perturbed by the difference point (-1: none)
 *     5 side of that perturbation (+1 or -1)
 *     6 1 while H is fresh from differences (no update since)
 *   PARAM   HMT_YSOLVE_NPARAM reals, kept by the caller. Inputs 1-4, 6-8:
 *     0 or a value out of range takes the default, written back.
 *     1 EPS    tolerance of the weighted errors          (default 1E-6)
 *     2 PHMIN  smallest damping factor gamma, (0,1)      (1E-3)
 *     3 SCALE  difference step in scale units, (0,1]     (1E-7)
 *     4 FNU    damping reduction factor, (0,1)           (0.5)
 *     5 entry  set by the caller: 0 on the entry that starts a pass
 *     6 FLA    largest step in scale units               (1.0)
 *     7 TAU    sufficient decrease: accept a step of factor gamma when
 *              the weighted error norm falls below (1-TAU*gamma) times
 *              its value at the base point, (0,1)         (1E-4)
 *     8 MAXIT  iteration limit (accepted steps)          (100)
 *    Outputs:
 *     9 ERROR  max_i W(i)*|F(i)| at the base (best) point
 *    10 GAMMA  damping factor of the last trial step
 *    11 XITR   accepted steps      12 XFCT  function evaluations
 *    13 XDER   difference Jacobians built
 *    14 weighted Euclidean norm of F at the base point
 *    15, 16 reserved (0)
 *   XC      2*NV: in, the point just evaluated and the previous point;
 *           out, the next point (the base point when done with an error,
 *           the converged point when converged) and the point evaluated.
 *   W       NV weights of the functions (not positive or not finite: 1).
 *   XMAX, XMIN  bounds of the unknowns.
 *   FC      NV function values at XC(1..NV) (in).
 *   XB, FB  NV: the base point and its function values (kept).
 *   P       NV: the full step from the base point (kept).
 *   U, V    NV: update terms H*dF and H'*dX (scratch).
 *   H       NV by NV, by columns: the inverse Jacobian (kept; the
 *           difference Jacobian while a difference pass runs).
 * A singular or non-finite matrix gives result -7, never a step that is not
 * finite. */
#define HMT_YSOLVE_NSTATE 6
#define HMT_YSOLVE_NPARAM 16
void HMT_YSOLVE(const int64_t *NF, const int64_t *NV, int64_t *ISTATE, double *PARAM,
                double *XC, const double *W, const double *XMAX, const double *XMIN,
                const double *FC, double *XB, double *FB, double *P, double *U,
                double *V, double *H);

/* ===================================================================== */
/* SQP library (HSQ_), user models (HUM_)                                */
/* ===================================================================== */

/* ===================================================================== */
/* Results library (found by name)                                       */
/* ===================================================================== */

#ifdef __cplusplus
}
#endif

#endif /* CVB_HOST_H */
