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
/* Safeguarded secant root finder for one scaled variable, by reverse
 * communication. IC in: the caller's iteration number (1 starts a pass);
 * out: > 0 evaluate at XS and call again, 0 converged (|F| within W(5)),
 * -2 not converged within MAXIT calls, -3 / -4 the answer lies beyond the
 * lower / upper bound (XS is that bound), -5 no sign change found and the
 * smallest |F| located (XS is its point), -6 a non-finite point or error
 * that could not be stepped around, -7 the error did not change, -1 the
 * bounds W(1) < W(2) were not given. XS in: the point just evaluated; out:
 * the next point, always within [W(1), W(2)] and finite.
 * W, set by the caller: 1 lower bound, 2 upper bound, 3 first step (IC = 1)
 * or largest step (later; <= 0 means the whole range), 4 call count (0 at
 * the start of a pass), 5 tolerance on |F| (taken by its magnitude), 6 pass
 * flag (0: nothing carried from an earlier pass). Kept by the root finder:
 * 7..14 its points (previous point, bracket or neighbours of the best point,
 * best point; slope of the last pass in 14 when W(6) = 1), 15 the phase in
 * its first decimal digit (0 search, 1 bracketed, 2 minimising |F|) and
 * flags in its integer part. W needs 15 slots. */
void HMT_ROOT1N(int64_t *IC, double *XS, const double *F, double *W, const int64_t *MAXIT);

/* -- Broyden and Newton steps, Wegstein, inversion, printers -- */

/* -- multivariable solver -- */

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
