/*
 * Control of the reference host (libcvbhost): reset, output capture,
 * settings. Host developers' own tests use these names.
 *
 * Defaults after cvbhost_reset():
 *   RMISS (HDM_RGLOB slot 1)  1.0E35
 *   RTINY (HDM_RGLOB slot 2)  1.0E-30
 *   IMISS (HDM_IGLOB slot 8)  2147483647
 *   trace unit (HDM_IGLOB slot 5)            CVBHOST_TRACE_UNIT
 *   report unit (HDM_FILES slot 14)          CVBHOST_REPORT_UNIT
 *   second trace unit (HDM_FILES slot 37)    CVBHOST_TRACE2_UNIT
 *   default print level (HDM_IGLOB slot 49)  4
 *   characters per word (HDM_IGLOB slot 7)   4
 *   reference pressure (HDM_RGLOB slot 6)    1.0E5 (Pa): a tear variable
 *       of kind 2 is a pressure held in units of it (shown times it in
 *       the SQP traces); one of kind 3 is a pressure in Pa, scaled by at
 *       least 0.001 of it
 *   reference enthalpy (HDM_RGLOB slot 8)    1.0E6 (J/kmol): a tear
 *       variable of kind 1 is a molar enthalpy held in units of it
 *   HIT_AFFNOD slot 1                        1
 *   random numbers (HPF_RANDOM)   a fixed seed, reset by cvbhost_reset()
 * Standard output is unit CVBHOST_STDOUT_UNIT; any other unit number is
 * written to the standard-output channel as well.
 */
#ifndef CVB_REFHOST_H
#define CVB_REFHOST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  CVBHOST_MESSAGES = 0, /* messages issued by HDM_ERRPRT */
  CVBHOST_TERMINAL = 1, /* terminal records of HDM_WRTTRM */
  CVBHOST_REPORT = 2,   /* report unit, HDM_FILES slot 14 */
  CVBHOST_TRACE = 3,    /* trace unit, HDM_IGLOB slot 5 */
  CVBHOST_TRACE2 = 4,   /* second trace unit, HDM_FILES slot 37 */
  CVBHOST_STDOUT = 5,   /* standard output (unit 6 and unknown units) */
  CVBHOST_SUMMARY = 6,  /* results summary, one record a line */
  CVBHOST_CHANNELS = 7
};

enum {
  CVBHOST_STDOUT_UNIT = 6,
  CVBHOST_REPORT_UNIT = 14,
  CVBHOST_TRACE_UNIT = 15,
  CVBHOST_TRACE2_UNIT = 37
};

/* The word in slot 16 of HDM_MSGAUX: the character '"' then 7 blanks. The
 * A1 fields of messages show it around the values they quote. */
#define CVBHOST_MESSAGE_MARKER_WORD ((int64_t)0x2020202020202022LL)

/* Messages are issued on CVBHOST_MESSAGES as a header record
 *   " ** <SEVERITY> IN <LABEL> (MESSAGE <n>, LEVEL <level>)"
 * (level 1 TERMINAL ERROR, 2 SEVERE ERROR, 3 ERROR, 4 WARNING, else
 * INFORMATION) followed by the message records. The gate wants a message
 * when its level is at most slot 1 of INFO (IMISS there counts as 4). */

/* Seeds the generator of HPF_RANDOM (the SQP noise estimate draws from
 * it); cvbhost_reset() goes back to the fixed default seed. */
void cvbhost_set_random_seed(uint64_t seed);
/* The value HUM_IUSRFL(k) returns from now on (k 1 to 32; 0 for all after
 * a reset). */
void cvbhost_set_user_flag(int64_t k, int64_t value);
/* Calls of HUM_DERPRU since the last reset. */
int64_t cvbhost_derpru_calls(void);

/* BLAS and LAPACK threads of the host math's own calls. Each call runs
 * with the library's count and gives the program's own count back after
 * it, so a program's BLAS calls keep theirs. The library's count is 1
 * unless set here or by the environment variable CVB_BLAS_THREADS; when
 * the program set OPENBLAS_NUM_THREADS (or GOTO_NUM_THREADS,
 * OMP_NUM_THREADS) and neither of those, the library's calls run with the
 * program's count. n <= 0 goes back to that default. Only a threaded
 * OpenBLAS has a count; under any other BLAS these change nothing. */
void cvbhost_set_blas_threads(int64_t n);
/* The count the library's calls run with now (1 under a BLAS that has no
 * count). */
int64_t cvbhost_blas_threads(void);
/* A threaded OpenBLAS starts its pool of threads when the program loads it,
 * and they wait busily for work for a while; a program that makes no
 * threaded BLAS calls of its own may end them at once (they start again
 * when a call asks for more than one). Nothing when the program set a count
 * in the environment or the BLAS has no pool. Returns 1 when it ended them. */
int cvbhost_release_blas_threads(void);

/* Fresh factorizations of the Jacobian by HMT_NEWTDX since the last reset
 * (a Broyden step from the inverse it keeps in RSCR takes none). */
int64_t cvbhost_newtdx_factorizations(void);

/* Every host block back to its defaults, every output channel emptied. */
void cvbhost_reset(void);

/* A run nested in another's evaluation: MODE 1 before it puts aside what
 * the host's services carry between calls (the multivariable solver's and
 * the Newton step's models, the random generator), MODE 2 after it gives
 * the outer run's back. Pairs nest; the loops call it with CVB_NESTED. */
void cvbhost_nested(int64_t mode);

/* Everything written on a channel since the last reset or clear, one record
 * per line, each ended by a newline, trailing blanks removed. A record left
 * open by `$` is shown as written so far. NULL for an unknown channel. */
const char *cvbhost_output(int channel);

void cvbhost_clear_output(int channel);

/* Copy a channel to a file as well, from now on (0 on success). A NULL path
 * stops the copy: -1 then says the file did not take everything written to
 * it (a full disk), with errno the first failure's reason. */
int cvbhost_output_to_file(int channel, const char *path);

/* When non-zero, the terminal channel is also echoed to the process's
 * standard output as it is written (the runner uses this). */
void cvbhost_echo_terminal(int on);

/* ---- data manager ----------------------------------------------------
 * Defaults after cvbhost_reset(): slot 1 of HDM_RPTGLB 1 (full style),
 * slot 12 0 (no summary); slots 3 and 4 of HDM_SUMGLB 1; slot 2 of
 * HDM_PERTB 1; HDM_INITV all 0; the pool empty but for its reserved
 * records (ids 1 to 3, the units tables) and no flowsheet. */

/* Limit the pool to its first `words` words (at most HDM_POOL_SIZE; 0 or
 * less restores the full size). Takes effect at the next cvbhost_reset();
 * the limit itself survives resets; the host keeps at least 8192 words for
 * its own reserved areas. A record that does not fit is refused
 * with a message: HDM_ALLOCI/HDM_ALLOCR give ID = LOC = 0. */
void cvbhost_set_pool_size(int64_t words);
/* The three plot flags of the plot-option record (record 2, word 166),
 * until the next reset. */
void cvbhost_set_plot_options(int64_t f1, int64_t f2, int64_t f3);
/* Words of the pool in use (records and the reserved areas). */
int64_t cvbhost_pool_used(void);
/* Scratch records taken by HDM_ALLOCI/HDM_ALLOCR and not yet given back
 * with HDM_ATFREE. A routine that gives back what it took leaves this
 * count as it found it. */
int64_t cvbhost_live_scratch(void);

/* ---- results summary ------------------------------------------------- */

/* Elements given to HDM_SUMOUT since the last reset, in order. */
int64_t cvbhost_summary_count(void);
/* Element k (1-based): its kind, its length, and its value: for a length
 * above 0 the text (copied into text, at most text_len characters,
 * NUL-terminated; the full length is `length`), for length 0 the integer,
 * for length -1 the real. Returns 0, or -1 when k is out of range. Any of
 * the output pointers may be NULL. */
int cvbhost_summary_element(int64_t k, int64_t *kind, int64_t *length, int64_t *ivalue,
                            double *rvalue, char *text, int64_t text_len);

/* The CVBHOST_SUMMARY channel shows the summary one record per line; a
 * record ends at an element of kind IMISS with length 0 (that element is
 * not shown; an END that closes no element gives no line). Each element is
 * written as kind, a colon and the value, elements separated by one blank:
 *   text     K:"TEXT"   the characters as given, trailing blanks kept; a
 *                       '"' or '\' inside is written as \" or \\, a
 *                       byte that is no printable character as \xHH
 *   integer  K:#123
 *   real     K:~1.25e+02  (the shortest scientific text that reads back
 *                       as the same double: ~1e-01, ~-1e+35; also ~NaN,
 *                       ~Inf, ~-Inf)
 * An element whose kind is IMISS but whose length is not 0 is written with
 * the kind as a number, like any other. A record still open is shown as
 * far as it goes. Example:
 *   0:"IDSET" 7:"ID_" 0:#1 3:"NPOINT" 7:"(" 7:"#" 2:#2                */

/* ---- unit classes ----------------------------------------------------
 * The unit classes of HRP_RCONV1, HVA_AUUCNV and the units keyword table
 * (slot 25 of HRP_HEAD). Values are held in internal (SI) units and
 * reported as report = (internal - B) / A:
 *   class                     internal    report     label      A        B
 *   0 none                    -           -          (blank)    1        0
 *   1 temperature             K           C          "C"        1        273.15
 *   2 pressure                Pa          bar        "BAR"      1.0E5    0
 *   3 molar flow              kmol/s      kmol/hr    "KMOL/HR"  1/3600   0
 *   4 mass flow               kg/s        kg/hr      "KG/HR"    1/3600   0
 *   5 molar enthalpy          J/kmol      kJ/kmol    "KJ/KMOL"  1.0E3    0
 *   6 heat duty               W           kW         "KW"       1.0E3    0
 *   7 mole fraction           1           1          "MOLEFRAC" 1        0
 *   8 mass fraction           1           1          "MASSFRAC" 1        0
 *   9 dimensionless           1           1          (blank)    1        0
 * A negative class converts as its absolute value; unknown classes as 0. */
/* The report's unit set: CVBHOST_UNITS_METRIC (the table above, the
 * default) or CVBHOST_UNITS_ENGLISH (F, PSIA, LBMOL/HR, LB/HR, BTU/LBMOL,
 * BTU/HR; fractions as above). Takes effect at the next cvbhost_reset()
 * and survives resets; 0 on success, -1 for an unknown set. */
enum { CVBHOST_UNITS_METRIC = 0, CVBHOST_UNITS_ENGLISH = 1 };
int cvbhost_set_units(int set);

enum {
  CVBHOST_UNIT_NONE = 0,
  CVBHOST_UNIT_TEMPERATURE = 1,
  CVBHOST_UNIT_PRESSURE = 2,
  CVBHOST_UNIT_MOLE_FLOW = 3,
  CVBHOST_UNIT_MASS_FLOW = 4,
  CVBHOST_UNIT_ENTHALPY = 5,
  CVBHOST_UNIT_DUTY = 6,
  CVBHOST_UNIT_MOLE_FRACTION = 7,
  CVBHOST_UNIT_MASS_FRACTION = 8,
  CVBHOST_UNIT_DIMENSIONLESS = 9,
  CVBHOST_UNIT_CLASSES = 10
};

/* ---- report paging --------------------------------------------------- */

/* Lines per page of the report file (default 60; at least 10). Takes
 * effect at once and survives resets. */
void cvbhost_set_page_length(int64_t lines);
/* Report lines written on the report unit since the last reset (page
 * headings included), and pages started. */
int64_t cvbhost_report_lines(void);
int64_t cvbhost_report_pages(void);

/* Page heading, written as a new page begins (when HRP_RPTHDR finds too
 * little room, when a record finds the page full, and before the first
 * report line of a run): two records, the first
 *   " BLOCK: " and the 8-character block ID, blanks to column 70, then
 *   "PAGE " and the page number
 * and an empty one. The headings count as lines of their page.
 * The block ID is the text of slots 6 and 7 of the report-header vector
 * passed to HRP_RPTHDR (blank before any writer has set them). */

/* Registers a function to be found by name (HDM_FINDFUN, HDM_GETFNC) in
 * library LIB under the name FUN, taking NARGS argument addresses as one
 * array (see cvb_named_fn in host.h); replaces one of the same name.
 * Returns its handle. Registrations last until cvbhost_reset(), which
 * leaves the built-in results library (KORVALEN). */
int64_t cvbhost_register_function(const char *lib, const char *fun, int64_t nargs,
                                  void (*fn)(void *const *args));

/* The results library's record of the blocks handed to KV_FORSUM since
 * the last reset: one entry per call, the 24-character method text, a
 * blank, the block's qualified name, " REALS=" and the length of the real
 * record it was handed. Entries count from 1; NULL beyond the count. */
int64_t cvbhost_forsum_count(void);
const char *cvbhost_forsum_entry(int64_t k);

#ifdef __cplusplus
}
#endif

#endif /* CVB_REFHOST_H */
