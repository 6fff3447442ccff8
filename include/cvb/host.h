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

/* Stop the program (the one stop of the system). The reference host
 * flushes its outputs and exits with status 1: the run did not finish. */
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

/* The pool: one vector of 64-bit words in which the host keeps its
 * records. A pool position is a 1-based index (position p is
 * HDM_POOL[p - 1]); a word is read as an integer or a real as its record
 * requires. Every object of the flowsheet (block, stream, spec, hierarchy
 * level, table) is named by a record id; an id may carry an integer record
 * and a real record. The reference host uses the first HDM_POOL_SIZE words
 * at most (a smaller limit is a setting, see refhost.h). */
#define HDM_POOL_SIZE 1048576
extern cvb_word HDM_POOL[HDM_POOL_SIZE];

/* Record 1 is the name-item work area (HDM_WORK slot 2). Record 2 is the
 * run's option record: its word 166 is the id of the plot-option record,
 * whose words 1 to 3 are the three plot flags handed to HRP_PLEXEC (1 on,
 * else off; all 0 after a reset). */
#define HDM_OPTIONS_ID 2
#define HDM_OPTIONS_WORDS 200
#define HDM_OPT_PLOT 166

/* Pool position of the first word of the integer / real record ID; 0 when
 * the id has no such record. */
int64_t HDM_LOCATI(const int64_t *ID);
int64_t HDM_LOCATR(const int64_t *ID);
/* Length in words of the integer / real record ID; 0 when there is none. */
int64_t HDM_LENTHI(const int64_t *ID);
int64_t HDM_LENTHR(const int64_t *ID);
/* The records of object ID: LOC the position of its integer record (the
 * block record of a block), LOCR the position of its real record, LEN the
 * length of its integer record. 0 where there is none. */
void HDM_LOCATM(const int64_t *ID, int64_t *LOC, int64_t *LOCR, int64_t *LEN);
/* Takes a scratch record of N (at least 1) integer / real words, cleared
 * to 0; ID names it, LOC is its pool position. When the pool cannot hold
 * it, ID and LOC are 0 and a message is issued (nothing is overwritten). */
void HDM_ALLOCI(const int64_t *N, int64_t *ID, int64_t *LOC);
void HDM_ALLOCR(const int64_t *N, int64_t *ID, int64_t *LOC);
/* Gives back the scratch record ID (its words become free). An id that is
 * not a live scratch record is ignored. */
void HDM_ATFREE(const int64_t *ID);

/* -- text and numbers -- */

/* Position of the last non-blank character of STR (LEN characters); 0
 * when all are blank. */
int64_t HDM_STRLEN(const char *STR, const int64_t *LEN);
/* Packs the first NCHAR characters of STR (a buffer of LEN characters;
 * NCHAR is cut to LEN) into words W, 4 characters a word, the last word
 * blank-filled. NW out: the number of words used, (NCHAR + 3) / 4. */
void HDM_CS2INT(const int64_t *NCHAR, const char *STR, int64_t *NW, int64_t *W,
                const int64_t *LEN);
/* Unpacks NW words W into STR (a buffer of LEN characters), 4 characters
 * a word, and blanks the rest of STR. NCHAR out: the number of characters
 * placed, min(4 NW, LEN). */
void HDM_INT2CS(const int64_t *NW, const int64_t *W, int64_t *NCHAR, char *STR,
                const int64_t *LEN);
/* Writes the integer VALUE as text into the word TARGET. OPTION 1: left
 * justified in the word's 4 characters ("12  "); OPTION 0: right
 * justified ("  12"). A value that needs more than 4 characters gives
 * "****". */
void HDM_NUM2CH(const int64_t *VALUE, const int64_t *OPTION, int64_t *TARGET);
/* Writes the real VALUE as a 12-character text into the three words CELL.
 * OPTION 11: the E12.5 form (" 0.10000E-02", "-0.12346E+03"); a value
 * whose magnitude is at or above RMISS gives 12 blanks; NaN "         NaN".
 * KEY 0 is the only key (any other value acts as 0). Any other OPTION
 * acts as 11. */
void HDM_FMTCNV(const double *VALUE, const int64_t *OPTION, const int64_t *KEY, int64_t *CELL);
/* Moves NCHAR characters of word-packed text from SOURCE to TARGET (both 4
 * characters a word); the last target word is blank-filled after them. */
void HDM_MVBYT(const int64_t *SOURCE, const int64_t *NCHAR, int64_t *TARGET);

/* The qualified name of object ID (a block: its hierarchy levels and its
 * ID joined by "."; a flat flowsheet gives the plain ID), packed 4
 * characters a word into W (room for HDM_QUALID_WORDS words); NW out: the
 * words used. An unknown id gives NW = 0. */
#define HDM_QUALID_WORDS 23
void HDM_QUALID(const int64_t *ID, int64_t *W, int64_t *NW);
/* The directory entry of block ID in the flowsheet hierarchy: an object id
 * whose HDM_QUALID is the block's qualified name, or 0 when the flowsheet
 * is flat (the caller then uses the block's 8-character ID). */
int64_t HDM_FHRDIR(const int64_t *ID);
/* Pool position of the 8-character ID (two words) of the block numbered
 * NUMBER (blocks are numbered 1, 2, ... in the order they were described);
 * 0 for an unknown number. */
int64_t HDM_BLKID(const int64_t *NUMBER);
/* Pool position of value K of entry ID in the keyword table TABLE (slot 25
 * of HRP_HEAD holds the units table: entry = units code, K 1 the factor A,
 * K 2 the offset B, both reals, so that a value v in internal units is
 * (v - B) / A in report units). 0 when there is no such value. */
int64_t HDM_IKWTXY(const int64_t *TABLE, const int64_t *ID, const int64_t *K);

/* Summary counters. Slot 2 the current list number, slot 3 the next
 * identifier number, slot 4 the next list number (writers take and
 * advance them; cvbhost_reset sets slots 3 and 4 to 1). */
#define HDM_SUMGLB_SIZE 16
extern int64_t HDM_SUMGLB[HDM_SUMGLB_SIZE];
/* Report options. Slot 1: 0 compact report style, else full style. Slot
 * 12: 2 results summary written (and the results library called), 1 only
 * the results library called, 0 neither. */
#define HDM_RPTGLB_SIZE 32
extern int64_t HDM_RPTGLB[HDM_RPTGLB_SIZE];
/* Initial values handed to routines as work words: slot 1 read as the real
 * 0.0, slot 2 as the integer 0 (all words are zero). */
#define HDM_INITV_SIZE 8
extern cvb_word HDM_INITV[HDM_INITV_SIZE];
/* Work positions. Slot 2: pool position of the name-item work area
 * (HDM_WORK_AREA_WORDS words, reserved by the host). */
#define HDM_WORK_SIZE 16
#define HDM_WORK_AREA_WORDS 4096
extern int64_t HDM_WORK[HDM_WORK_SIZE];
/* Perturbation state of the optimizers. Slot 1 the variable being
 * perturbed (0 none), slot 2 the iteration count, slot 3 the kind of pass
 * the returned point needs. */
#define HDM_PERTB_SIZE 8
extern int64_t HDM_PERTB[HDM_PERTB_SIZE];
/* Application options. Slot 14 bit 0: echo convergence progress names to
 * the terminal. */
#define HDM_APPGLB_SIZE 32
extern int64_t HDM_APPGLB[HDM_APPGLB_SIZE];

/* -- results summary -- */

/* Adds one element to the results summary. KIND the element kind (an
 * element of kind IMISS with LEN 0 ends the record); LEN > 0: ITEM is text
 * of LEN characters, word-packed 4 a word; LEN 0: ITEM is one integer; LEN
 * -1: the element is the real R and ITEM is not read. R is read only for
 * LEN -1. */
void HDM_SUMOUT(const int64_t *KIND, const int64_t *LEN, const int64_t *ITEM, const double *R);

/* -- functions found by name -- */
/* A function found by name takes the addresses of its call's arguments as
 * one array, in the order of the call (ARGS[0] is the first argument). The
 * reference host knows the functions of its results library (Results
 * library below) and those registered at run time (cvbhost_register_function
 * in refhost.h). */
typedef void (*cvb_named_fn)(void *const *ARGS);

/* Looks FUN up in the library LIB (texts of LLIB and LFUN characters,
 * trailing blanks ignored; callers pass 8 and 9). H out: the handle of the
 * function, 0 when the library or the function is unknown (callers clear
 * H before the call). R out: the number of arguments the function takes
 * (0 when unknown); callers do not need it. */
void HDM_FINDFUN(const char *LIB, const char *FUN, int64_t *R, int64_t *H, const int64_t *LLIB,
                 const int64_t *LFUN);
/* HDM_FINDFUN with word-packed names: LIBFUN the library in 2 words (8
 * characters), FUN the function in 3 words (12 characters), both
 * blank-padded. H out: the handle, 0 when unknown. */
void HDM_GETFNC(const int64_t *LIBFUN, const int64_t *FUN, int64_t *H);
/* Calls the function with handle H with the arguments that follow (all
 * addresses). HDM_DOCALL reads exactly as many as the function takes (80
 * for KV_ACNVGD); HDM_DOCALL30 reads exactly 30. A handle of 0, or one that
 * was never given out, does nothing. */
void HDM_DOCALL(const int64_t *H, ...);
void HDM_DOCALL30(const int64_t *H, ...);

/* ===================================================================== */
/* Report services (HRP_)                                                */
/* ===================================================================== */
/* Page state of the report file. Slot 1 lines used on the current page
 * (its heading included), slot 2 the page number, slot 4 the page length
 * (lines per page). Slot 4 minus slot 1 is the room left on the page. */
#define HRP_RPT_SIZE 16
extern int64_t HRP_RPT[HRP_RPT_SIZE];
/* Report tables. Slot 25: id of the units keyword table (HDM_IKWTXY). */
#define HRP_HEAD_SIZE 32
extern int64_t HRP_HEAD[HRP_HEAD_SIZE];

/* Page control of the report file; ONE is always 1, HEADER the
 * report-header vector (slots 6 and 7 the block ID shown in the page
 * heading). MODE 0: the next COUNT lines are kept on one page (a new page
 * is started when they do not fit); MODE 1: a table follows, a new page is
 * started unless 21 lines or more are left; MODE 2: a plot of COUNT lines
 * follows, it starts a new page. A page that holds only its heading is not
 * left for a new one. The first report line of a run starts page 1, and a
 * line that finds its page full starts the next. */
void HRP_RPTHDR(const int64_t *COUNT, const int64_t *MODE, const int64_t *ONE,
                const int64_t *HEADER);
/* Converts VALUE of unit class CLASS from internal to report units into
 * CONVERTED and gives the unit label (three words, 12 characters) in LABEL.
 * A negative class converts as its absolute value; class 0 and unknown
 * classes leave the value as it is with a blank label; a value at or
 * above RMISS in magnitude is passed through unconverted. OPTION 0: no
 * text (KEY and CELL not read); OPTION 11: also the 12-character text of
 * CONVERTED (HDM_FMTCNV with option 11 and KEY) written into the three
 * words CELL. */
void HRP_RCONV1(const int64_t *CLASS, const double *VALUE, double *CONVERTED, int64_t *LABEL,
                const int64_t *OPTION, const int64_t *KEY, int64_t *CELL);
/* Packs a label for a plot legend: the text of the NIN words IN (4
 * characters a word) with every run of blanks made one blank and the
 * blanks at both ends dropped, into OUT (room for NIN words), blank-filled
 * to whole words; NOUT out: the words used (0 for a blank text). */
void HRP_PACKH(const int64_t *IN, const int64_t *NIN, int64_t *OUT, int64_t *NOUT);
/* HRP_RCONV1 with option 0 for COUNT consecutive reals. */
void HRP_VCONV1(const int64_t *CLASS, const int64_t *COUNT, const double *VALUES,
                double *CONVERTED, int64_t *LABEL);
/* Prints a table on the report unit (slot 14 of HDM_FILES) when IPRINT is
 * not 0: a row-label column headed ROWHD (NWHEAD words) with the row
 * labels ROWLAB (3 words, 12 characters, per row), then the NCOL columns,
 * NCPP of them to a group, each headed by its NWHEAD words (HEAD + (c-1)
 * NWHEAD; the first 24 characters shown on two lines) and holding NROW
 * cells of 12 characters (cell (r, c) at CELLS + 3 ((c-1) NROW + r-1)).
 * Every group opens with the title (NTITLE characters of TITLE); rows that
 * find the page full continue on the next under the headings repeated.
 * Headings of 14 words or more are pieces of 8 characters (2 words each):
 * one heading line per piece (ROWHD the same), lines blank in every column
 * left out, and the row labels are shown whole (12 characters). */
void HRP_PRTAB1(const int64_t *IPRINT, const int64_t *NCPP, const int64_t *NROW,
                const int64_t *NCOL, const int64_t *NWHEAD, const int64_t *HEAD,
                const int64_t *CELLS, const int64_t *HEADER, const int64_t *TITLE,
                const int64_t *NTITLE, const int64_t *ROWHD, const int64_t *ROWLAB);
/* Draws a character plot of NCURV (up to 5) curves Y1..Y5 (NPT values
 * each; curves beyond NCURV are not read) against X on unit IUNIT, on 52
 * lines: the title (NTITLE characters of TITLE), a frame of 41 lines by
 * 101 columns with a vertical scale chosen from the data (labels every
 * fifth line) and the vertical title VTITLE (one character per word, NVT
 * characters) down its left edge, the horizontal tick labels, the
 * horizontal title (NHT characters of HTITLE) and one legend line per
 * curve ("A: " and its label, NLk characters of Lk; a label that opens
 * with its symbol and ":" is shown as it is). Curve k is drawn
 * with the first character of Sk; a cell where different curves meet
 * shows that of SCOIN. Points with a value at or above RMISS in magnitude
 * (or not finite) are skipped. Flags: F1 1 draws the last point of each
 * curve with SMARK; F2 1 a line of dots at y = 0 inside the scale; F3 1 a
 * column of dots at each horizontal tick. The caller starts the page
 * (HRP_RPTHDR mode 2). */
void HRP_PLEXEC(const double *X, const double *Y1, const double *Y2, const double *Y3,
                const double *Y4, const double *Y5, const int64_t *NPT, const int64_t *NCURV,
                const int64_t *S1, const int64_t *S2, const int64_t *S3, const int64_t *S4,
                const int64_t *S5, const int64_t *SCOIN, const int64_t *SMARK,
                const int64_t *VTITLE, const int64_t *NVT, const int64_t *HTITLE,
                const int64_t *NHT, const int64_t *L1, const int64_t *L2, const int64_t *L3,
                const int64_t *L4, const int64_t *L5, const int64_t *NL1, const int64_t *NL2,
                const int64_t *NL3, const int64_t *NL4, const int64_t *NL5, const int64_t *TITLE,
                const int64_t *NTITLE, const int64_t *F1, const int64_t *F2, const int64_t *F3,
                const int64_t *IUNIT, const double *RMISS);

/* ===================================================================== */
/* Hierarchy (HHI_), streams (HSS_), variables (HVA_)                    */
/* ===================================================================== */
/* Objects are named by their record ids (HDM_LOCATI): a stream number, a
 * block, a spec and a hierarchy counter are all record ids, so one name
 * service serves them all. A hierarchy counter is the id of a hierarchy
 * level; the top level has one too. */

/* The counter of the top of the flowsheet hierarchy. */
int64_t HHI_TOPCNTR(void);
/* The number of hierarchy blocks (levels) below TOP; 0 means a flat
 * flowsheet. Called as HHI_COUNT(top, -1, 1): DEPTH -1 counts every level
 * below, KIND 1 counts hierarchy blocks. */
int64_t HHI_COUNT(const int64_t *TOP, const int64_t *DEPTH, const int64_t *KIND);
/* The current hierarchy context (a counter; the top unless the host has
 * entered a level, see cvbhost::Flowsheet::enter). */
int64_t HHI_STKPEEK(void);
/* The counter of the hierarchy level that holds BLOCK, given as the
 * block's id or as its number (record ids of objects are 1000000 or more,
 * so the two never meet); 0 for an unknown block. */
int64_t HHI_BLKCNTR(const int64_t *BLOCK);
/* The display name of OBJECT (a stream, block, spec or hierarchy counter)
 * as seen from CONTEXT, blank-filled into NAME (LEN characters, 89 by
 * use). Names are the IDs of the levels below CONTEXT and the object's own
 * ID joined by "."; an object outside CONTEXT gets its full name from the
 * top; a counter names its level (the top: blank). CONTEXT 0 is the top.
 * A name longer than LEN is cut to its last LEN characters. */
void HHI_GETNAME(const int64_t *CONTEXT, const int64_t *OBJECT, char *NAME, const int64_t *LEN);

/* Locates stream STREAM: LOC the pool position of its stream record (0 for
 * an unknown stream); W1 out: its number of substreams, W2 out: its number
 * of components; W3 out: the id of the stream's real record. */
void HSS_LOCATS(const int64_t *STREAM, int64_t *W1, int64_t *W2, int64_t *LOC, int64_t *W3);
/* The number of substreams of the stream whose record is at LOC. */
int64_t HSS_NPHASE(const int64_t *LOC);
/* The 8-character ID of stream STREAM in the two words SID (blank for an
 * unknown stream); W1 out: the pool position of its record, W2 out: its
 * number of substreams. */
void HSS_GETSID(const int64_t *STREAM, int64_t *SID, int64_t *W1, int64_t *W2);
/* The 8-character ID of substream NSUB (1-based) of the stream whose
 * record is at LOC, in the two words PID (blank when there is none). */
void HSS_PID(const int64_t *LOC, const int64_t *NSUB, int64_t *PID);
/* Converts VALUE, a component flow of stream STREAM, in place between
 * mole and mass basis: DIR 1 mole to mass (times the molar mass of the
 * component), DIR -1 mass to mole. COMP is the component's number in the
 * stream, its components counted over the substreams in order. The value
 * is converted only when CODE is negative, or IATT is 31, or IATT is 3
 * with ISUB 15 (the component-flow codes of HVA_IVTDEC), and the stream
 * and component exist; a value at or above RMISS in magnitude is left as
 * it is. WORK out: the factor applied (1 when none). */
void HSS_MOLMAS(double *VALUE, const int64_t *CODE, const int64_t *STREAM, const int64_t *COMP,
                const int64_t *DIR, const int64_t *IATT, const int64_t *ISUB, double *WORK);

/* Variable codes. A variable code c encodes, in its absolute value,
 *   |c| = KIND * 10^9 + ATTR * 10^7 + SUB * 10^5 + ROW
 * KIND 1 a tear-stream component variable, 2 a tear-stream state variable
 * (total flow, temperature, pressure, enthalpy), 3 a varied variable, 4 a
 * calculator tear variable (or a calculator's defined variable); ATTR the
 * attribute code and SUB its sub-code (0 to 99 each); ROW (1 to 99999) the
 * variable's row in the variable tables. A negative code marks a varied
 * variable whose value the host holds on mole basis and shows on mass
 * basis. Attribute codes:
 *   1 temperature, 2 pressure, 3 flow (SUB 0 total mole flow, 1 total
 *   mass flow, 14 component mole flow, 15 component mass flow),
 *   4 mole fraction, 5 mass fraction, 6 enthalpy, 7 heat duty,
 *   31 component mass flow, 32 component mole flow, 0 none.
 * Component mass flows (31, or 3 with SUB 15) are held on mole basis and
 * shown on mass basis through HSS_MOLMAS. */
#define HVA_CODE_KIND 1000000000LL
#define HVA_CODE_ATTR 10000000LL
#define HVA_CODE_SUB 100000LL

/* Decodes |CODE|: returns its kind (1 to 4; 0 for a code that decodes to
 * none), IATT the attribute code, ISUB the sub-code, R the row as a real. */
int64_t HVA_IVTDEC(const int64_t *CODE, double *R, int64_t *IATT, int64_t *ISUB);
/* The unit class UCLASS of the variable with code CODE and its identifying
 * words: NAME the variable's name (4 words, 16 characters), SIDS the
 * stream ID then the substream ID (4 words), AIDS the attribute then the
 * element (4 words), CID the component ID (2 words; blank when the
 * variable has none). Every area is blank for an unknown code. FLAG is
 * not read (callers pass 1). */
void HVA_VARIDS(const int64_t *CODE, int64_t *UCLASS, int64_t *NAME, int64_t *SIDS,
                int64_t *AIDS, int64_t *CID, const int64_t *FLAG);
/* The label and description of the variable in row |ROW| of the variable
 * tables. T1, LT1, T3, T2, LT2, T6: the six variable-definition tables as
 * the host passes them to the writers (table 1 and its row width, the
 * third table, table 2 and its row width, the sixth table; they are not
 * read: the row names the variable in the host's variable list). LEN 1: NAME receives the label word-packed in 12
 * words (48 characters) and DESC the description in 10 words (40
 * characters); LEN 89 or 256: NAME and DESC are character buffers of LEN
 * characters, blank-filled. NNAME, NDESC out: the lengths of label and
 * description up to their last non-blank. IFLAG out: 0 when the variable
 * has a description, 1 when not (DESC then holds the label). KIND out: the
 * variable's kind (1 to 4). W14 out: the owning block's number (0: none).
 * IOPT is not read (callers pass 0). */
void HVA_VARLBL(const int64_t *T1, const int64_t *LT1, const int64_t *T3, const int64_t *T2,
                const int64_t *LT2, const int64_t *T6, const int64_t *ROW, void *NAME,
                void *DESC, int64_t *NNAME, int64_t *NDESC, int64_t *IFLAG, int64_t *KIND,
                int64_t *W14, const int64_t *IOPT, const int64_t *LEN);
/* Unit conversion of one user variable. Converts VALUE of units code
 * UCODE (a unit class) by DIR (1 internal to report units, -1 back) into
 * CONVERTED, with the factor A and offset B (internal = A * report + B)
 * and the unit label (3 words) LABEL. ISET selects the unit set (1 the
 * report set, the only one). It also gives the units table: P its pool
 * position and Q its row width; row u (u = 1, 2, ... for units code u) at
 * P + (u - 1) Q holds in its word 9 the position of the code's (A, B) pair
 * within the conversion vector of HVA_AUUVEC kind 6. W13, W14 out: work.
 * IUNIT and IOPT are slots 5 and 2 of HDM_IGLOB and not read. Callers set
 * DIR and ISET to 1 before the call. */
void HVA_AUUCNV(const double *VALUE, const int64_t *UCODE, double *CONVERTED, int64_t *LABEL,
                int64_t *DIR, int64_t *ISET, int64_t *P, int64_t *Q, double *A, double *B,
                int64_t *NCODES, int64_t *W12, int64_t *W13, int64_t *W14, const int64_t *IUNIT,
                const int64_t *IOPT);
/* The conversion vectors of the user variables. KIND 6 (as the third or
 * the fourth argument; the other one is the unit set): LOC the pool
 * position of the conversion vector of (A, B) pairs, U = LOC - 1, so that
 * the pair at word offset k (HVA_AUUCNV's word 9) is at U + k. KIND 1 or 3
 * (the writers pass 3, 1 or 1, 3): LOC the pool position of the vector
 * of the report-unit labels (3 words per units code), U the number of
 * units codes. IOPT (0) and ZERO are not read. N out: the number of units
 * codes; O2 to O4 out: 0. */
void HVA_AUUVEC(int64_t *LOC, int64_t *U, const int64_t *KIND, const int64_t *ISET,
                const int64_t *IOPT, const int64_t *ZERO, int64_t *N, int64_t *O2, int64_t *O3,
                int64_t *O4);

/* ---- Records of the flowsheet, as the reference host lays them out ----
 * Word k of a record at pool position L is HDM_POOL(L + k - 1). Every
 * object record begins with the same seven words:
 *   1 object type (HDM_OBJ_*), 2 its number within its type (blocks 1, 2,
 *   ... as HDM_BLKID counts them), 3 the hierarchy counter of its level,
 *   4, 5 type-specific, 6-7 its 8-character ID.                        */
#define HDM_OBJ_STREAM 1
#define HDM_OBJ_LEVEL 2
#define HDM_OBJ_BLOCK 3
#define HDM_OBJ_SPEC 4
#define HDM_REC_TYPE 1
#define HDM_REC_NUMBER 2
#define HDM_REC_LEVEL 3
#define HDM_REC_ID 6

/* Stream record (integer record of the stream number): word 4 the number
 * of substreams, word 5 the number of components (over all substreams),
 * word 8 the offset o of the substream table: substream j (1-based) at
 * L + o + 4 (j - 1): its ID (2 words), its number of components, the
 * number of components of the substreams before it. The stream's real
 * record holds the molar mass (kg/kmol) of component k at position k. */
#define HDM_STR_NSUB 4
#define HDM_STR_NCOMP 5
#define HDM_STR_SUBTAB 8

/* Block record (integer record of a block; HDM_LOCATM gives L and the
 * position Q of the block's real record). A unit operation or calculator
 * block has the seven common words only (words 8 and 10 are 0). A
 * convergence block adds:
 *   word 8   d: the identity area at D = L + d (slot k of the block's
 *            identity vector at D + k - 1, so D + 16 to D + 18 hold the
 *            method name)
 *   word 9   the block's diagnostic level
 *   word 10  s: the convergence area at S = L + s (below)
 *   word 11  the number of tear-stream entries
 *   word 12  o: the own-tolerance list at L + o: its count n, then n
 *            pairs (stream number, tolerance as a real word)
 *   word 13  o: the trace-threshold list at L + o: its count m, then m
 *            reals, one per substream of the listed tear streams in order
 *   word 14  the number of defined variables
 *   word 15  id of the record holding the block's error text (0: none)
 *   word 16  id of the block's description-list record (0: none; its
 *            words are the text, 4 characters a word)
 *   words 17, 18  the two special streams (stream numbers, 0: none)
 *   word 19  the method code (10, 11, 12 or another value)
 *   word 32  id of the block's real record (the block's own id)
 *   words 35, 37, 39  the number of defined-variable history rows minus 1,
 *            the number, and the number plus 1
 * The convergence area (its words and the descriptor table by name in
 * cvb/block_layout.h): w_j = HDM_POOL(S + j).
 *   w1   padding: half the words between S and the descriptor table that
 *        the lists below take (the other w's of the table sum are 0)
 *   w7   NTEAR: the tear variables of the block (tear-stream variables
 *        and calculator tear variables); w8 0; w44 the calculator tear
 *        variables among them
 *   w16  0 (no stored fourth real of constraint rows); w22 0
 *   w28  the block's own id
 *   w47  the number of defined variables, w49 0, w48 the offset within
 *        the area of their rows: row j (in the variable tables) at
 *        S + w48 + j - 1; the word S + w48 - 1 holds 1, so that with
 *        slot 2 of HDM_PERTB = it the value of defined variable j at
 *        iteration it is at Q + (it - 1) D + j - 1 (D = w47)
 *   The descriptor table at T = S + 2 w1 + w7 + NENT + NDEC + N + NCON
 *   (NENT the number of the block's variable entries, NDEC its varied
 *   variables, N its variables, NCON its constraints): 3 words per
 *   variable i: its index in the variable entries, its substream number
 *   (IMISS: none), the offset c of its identifier group (0: none); the
 *   group at T + 3N + c: component ID (2 words), attribute (2), element
 *   (2), unit class.                                                    */
#define HDM_BLK_IDENT 8
#define HDM_BLK_DIAG 9
#define HDM_BLK_CONV 10
#define HDM_BLK_NTENT 11
#define HDM_BLK_TOLS 12
#define HDM_BLK_TRACE 13
#define HDM_BLK_NDEF 14
#define HDM_BLK_ERRTXT 15
#define HDM_BLK_DESC 16
#define HDM_BLK_SPECIAL1 17
#define HDM_BLK_SPECIAL2 18
#define HDM_BLK_METHOD 19
#define HDM_BLK_REALID 32
#define HDM_BLK_ROWS_M1 35
#define HDM_BLK_ROWS 37
#define HDM_BLK_ROWS_P1 39

/* Variable tables (the host hands them to the writers; both have rows of
 * HVA_TABLE_WIDTH words, row r of the flowsheet's variable list in each).
 * Table 1: word 1 the stream number (stream variables and component
 * flows), word 2 the variable code, word 3 the substream number, word 4 -1
 * for a variable that is not listed (else 0), word 5 the component number,
 * word 10 the unit class, word 16 minus the number of the block that owns
 * a calculator variable (else 0). Table 2: word 1 the owning block's id
 * (0: none), words 2-3 the 8-character short name, words 4-7 the
 * 16-character name, word 8 the component number and word 9 0 (for
 * HSS_MOLMAS), words 13-16 the unit label of a defined variable. The third
 * and sixth tables are one zero word each. Spec table: rows of
 * HVA_SPEC_WIDTH words; word 16 the spec's id, words 15 and 17 0, words
 * 1-3 its 12-character name. */
#define HVA_TABLE_WIDTH 16
#define HVA_SPEC_WIDTH 17

/* -- flowsheet loop sequence -- */
/* The loops of the calculation sequence that are open where the current
 * convergence block is being converged (set by the host's sequencing; see
 * host/flowsheet/sequence.h). DEPTH out: how many loops are open. LIST out:
 * HVA_LOOP_WORDS words per loop, innermost (the current block's) loop
 * first: the convergence block's number, then its kind (HVA_LOOP_*). At
 * most MAXWORDS words are written, so the outermost loops are the ones
 * left out; NWORDS out: the words written. */
#define HVA_LOOP_WORDS 2
#define HVA_LOOP_TEARS 1
#define HVA_LOOP_SPECS 2
#define HVA_LOOP_TEARS_AND_SPECS 3
void HVA_GTLSTK(int64_t *DEPTH, int64_t *LIST, const int64_t *MAXWORDS, int64_t *NWORDS);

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
/* Scaled variables and functions throughout; J is N x N by columns. The
 * reference host does its dense linear algebra with LAPACK in storage of
 * its own: RSCR and ISCR are accepted as scratch and left as they are. A
 * singular or nearly singular matrix, or a value that is not finite, never
 * becomes an Inf or NaN step: the operation takes a safe step and writes a
 * line saying so to the trace unit (HDM_IGLOB slot 5). */

/* The whole Broyden step of a block of tear-stream variables (no design
 * specs), with the 34 arguments of CVB_BRYNEW. Reads X, N, F, IC, INFO
 * slot 6, IPARAM slot 2 (WAIT: the number of first calls of a pass that
 * take a plain substitution step X + F, kept within the bounds; IMISS or
 * negative: 1), XMIN, XMAX, XOLD and FOLD (the last step's start). Later
 * calls take the quasi-Newton step of the tear equations (HMT_BROYDN) from
 * the inverse Jacobian in RWORK, minus the identity at the start of a pass
 * (so that its first step is a substitution step) and updated from the
 * last step on every call but a pass's first. The step is shortened so
 * that X stays within its bounds; a variable sitting on a bound (within
 * 1.0E-10, scaled) that it would cross gets no step. Variables and
 * functions are scaled by max(|X|, 1) taken at the start of the pass.
 * Writes X, XOLD and FOLD (X and F of the call), IGO (1; 0 when F is not
 * finite or N is below 1), ISTAT (2; 11 when it stops), RWORK slots 1 ..
 * N*N (inverse Jacobian), N*N+1 .. N*N+N (scales), N*N+N+1 .. N*N+2N (the
 * scaled step taken) and IWORK slot 1 (the update flag handed to
 * HMT_BROYDN). A pass with INFO slot 6 at 2 or more keeps the inverse and
 * the scales. Nothing else is read; positions 27 to 34 are accepted. */
void HMT_BRYSTM(double *X, double *XOLD, const int64_t *N, double *F, double *FOLD,
                const int64_t *NSPEC, const double *TOL, int64_t *IGO, int64_t *ISTAT,
                const int64_t *INFO, int64_t *P11, const int64_t *IC, double *RWORK,
                int64_t *P14, int64_t *IWORK, int64_t *P16, double *RSCR, int64_t *P18,
                int64_t *ISCR, int64_t *P20, const double *RPARAM, int64_t *P22,
                const int64_t *IPARAM, int64_t *P24, double *XMIN, double *XMAX, double *P27,
                double *P28, const double *P29, const int64_t *P30, int64_t *P31, int64_t *P32,
                int64_t *P33, int64_t *P34);

/* Newton step DX for J DX = -F, with variables held at their bounds: a
 * variable at its lower (upper) bound XL (XU) whose step would take it
 * below (above) is held (DX 0) and the step of the others is solved again
 * in the least-squares sense. On return XL and XU hold the room left to
 * each bound from X (XL - X <= 0 <= XU - X), so a held variable's DX equals
 * one of them. NFREE out: the variables not held. W1, W2 (N each) work;
 * NBND in: not read; IFLAG out: 0, or 1 when J was singular and the
 * minimum-norm least-squares step was taken. The reference host keeps the
 * inverse of the J it last solved with and gives it the rank-one change
 * HMT_FBROYD reports, so that a step after an update costs O(N^2); it
 * takes that step only when it solves the J handed to rounding level, and
 * factorizes J again otherwise. */
void HMT_NEWTDX(const int64_t *N, const double *X, const double *F, double *DX, double *XL,
                double *XU, double *W1, double *W2, const double *J, double *RSCR1,
                double *RSCR2, int64_t *ISCR, int64_t *NFREE, double *RSCR3,
                const int64_t *NBND, int64_t *IFLAG);

/* Broyden's update of J from the last step DX and the change F - FB of the
 * functions: J = J + ((F - FB) - J DX) DX' / (DX' DX). Then FB = F, so
 * that FB holds the functions of the point the next step starts from. A
 * step of zero length or a change that is not finite leaves J alone. */
void HMT_FBROYD(const int64_t *N, const double *DX, const double *F, double *FB, double *J);

/* The next point along DX from XB: X = XB + t DX with t = min(ALPHA, BETA,
 * MU); DX becomes the step taken (t DX). MU, the damping factor, is kept in
 * WMU (0 = not yet set, taken as 1): it is cut by the factor C3 (0.5 when
 * not in (0, 1)) down to C4 (0.1 when not in (0, 1]) each time the
 * root-mean-square of FB grew by more than the ratio C5 (no damping, MU 1,
 * when C5 is not positive or at least RMISS) since the last call, and doubled (up to 1) each time it fell.
 * W (7 words): W(1) the last root-mean-square of FB, W(2) the calls made,
 * W(3) the last t. IST out: 1 when the step was shortened, else 0 (the
 * caller clears it); IST2: the count of calls in a row in which FB grew.
 * TSTEP out: t; FRMS out: the root-mean-square of FB. F, IFLAG and NBND
 * are not read. A DX that is not finite gives t = 0 (X = XB). */
void HMT_NEWTQX(const int64_t *N, int64_t *IST, int64_t *IST2, const double *XB,
                const double *FB, double *DX, const double *ALPHA, const double *BETA, double *X,
                const double *F, const double *C3, const double *C4, double *WMU, double *TSTEP,
                double *FRMS, double *W, const double *C5, const int64_t *IFLAG,
                const int64_t *NBND);

/* Quasi-Newton step from the inverse Jacobian H: first, when IWORK slot 1
 * is 1, H is updated by Broyden's formula from the step X - XOLD and the
 * change F - FOLD (H = H + (s - H y) s' H / (s' H y); skipped when s' H y
 * is negligible or not finite). Then DX = -H F, XOLD = X, FOLD = F. An F
 * that is not finite gives DX = 0. */
void HMT_BROYDN(const int64_t *N, const double *X, const double *F, double *DX, double *XOLD,
                double *FOLD, double *H, const int64_t *IWORK);

/* Inverts in place the N x N matrix A stored by columns with leading
 * dimension LD (LD >= N). A singular or nearly singular matrix (reciprocal
 * condition below 1.0E-13) is replaced by its pseudo-inverse (singular
 * values below that fraction of the largest dropped); entries that are
 * not finite count as 0. ISCR and RSCR are not used. */
void HMT_MB01CD(double *A, const int64_t *N, const int64_t *LD, int64_t *ISCR, double *RSCR);

/* Bounded Wegstein step for the first NT variables: with the slope s of
 * the calculated values X + F against X between XOLD and X, q = s / (s -
 * 1) bounded to [QMIN, QMAX] (-5 and 0 when not given, RMISS or above, or
 * QMIN > QMAX) and X = q X + (1 - q) (X + F), kept within XMIN and XMAX.
 * FIRST -1 (first call of the accelerated phase) takes q = 0 (substitution)
 * for all. XOLD and FOLD get the X and F of the call. NT in: the variables
 * to step; out: the number stepped (all of them). QAVG out: the mean q.
 * MODE in: not read (1). IC is not read. */
void HMT_BNDWG2(const int64_t *IC, const int64_t *FIRST, int64_t *NT, double *X, double *XOLD,
                const double *F, double *FOLD, double *QAVG, const int64_t *MODE,
                const double *QMIN, const double *QMAX, const double *XMIN, const double *XMAX);

/* Trace printers. LABEL: the routine's label in 2 words; CAPTION: 3 words
 * (12 characters), blank-padded. HMT_NVPRNT writes a caption line and the
 * N values of V, 8 a line; HMT_NAPRNT writes a caption line and the M x N
 * matrix A (leading dimension LD) row by row, 8 values a line. */
void HMT_NVPRNT(const double *V, const int64_t *N, const int64_t *LABEL, const int64_t *CAPTION);
void HMT_NAPRNT(const double *A, const int64_t *LD, const int64_t *M, const int64_t *N,
                const int64_t *LABEL, const int64_t *CAPTION);

/* -- multivariable solver -- */

/* HMT_YSOLVE: N equations in N unknowns, in reverse communication. It keeps
 * an estimate of the Jacobian J (built from forward differences, then given
 * Broyden's rank-one update, in the form scaled by D, after every evaluated
 * trial, accepted or not) as its inverse H, and takes the dogleg step within
 * a trust region ||D p|| <= DELTA: the Newton step -H*F when it fits, else
 * the steepest-descent step of the weighted squared error norm to the
 * model's minimum along it or to the radius, bent towards the Newton step
 * up to the radius. The trial point is projected onto XMIN..XMAX. A trial
 * is accepted when the actual reduction of the squared weighted error norm
 * is at least TAU times the reduction the linear model predicts; the radius
 * shrinks by FNU (from at most the step's length) when that ratio is below
 * 0.1 and grows to twice the step when it is 0.5 or more (or fair twice in
 * a row). Fresh differences are taken at the base point only when the
 * updated model stalls: two poor trials in a row, eight trials in a row
 * each cutting the squared norm by less than 10 %, or a step that cannot
 * move; the first trial after fresh differences is the full Newton step.
 * D is the weighted norm of each column of the difference Jacobian (never
 * below its earlier value). When this search can do no better (three
 * difference Jacobians in a row without a 10 % cut of the norm, or, with no
 * step accepted since the differences, the radius cut by PHMIN), the solver
 * evaluates the start point again and searches once more with D the
 * inverse of each unknown's own scale; when that ends too it evaluates the
 * first search's best point again and ends at the better of the two.
 * Converged when max_i W(i)*|F(i)| <= EPS at an evaluated point (difference
 * points included).
 *
 * The caller evaluates F at XC(1..NV) whenever the continuation code
 * ISTATE(1) is not negative, puts F into FC and calls again. The scale of
 * variable i (for the difference step and the second search) is
 * XMAX(i)-XMIN(i) when both bounds are given (above -RMISS, below RMISS),
 * otherwise max(|x(i)|, 1).
 *
 *   NF, NV  functions and unknowns (the solver takes NF = NV only).
 *   ISTATE  integer state, HMT_YSOLVE_NSTATE words, kept by the caller:
 *     1 continuation: >= 0 evaluate XC(1..NV) and call again; < 0 done
 *     2 result when done: 0 converged, -1 no improvement possible (both
 *       searches ended as told above, a later difference Jacobian is
 *       singular, or F is not finite where it must be), -2 NF differs
 *       from NV (more unknowns than functions, or a non-square system),
 *       -3 nothing to vary (NV < 1 or XMIN = XMAX for every unknown), -4
 *       iteration limit MAXIT reached, -5 invalid entry (slot 3 unknown, or
 *       not 1 exactly when PARAM(5) is 0), -6 a start value, or its bounds,
 *       not within XMIN to XMAX, -7 zero diagonal element (the first
 *       difference Jacobian is singular or not finite); 1 while running
 *     3 IC: the entry point, set to 1 by the caller to start; 2 a
 *       difference point, 3 a trial point, 4 the start point again, 5 the
 *       first search's best point again are returned; 0 once done
 *     4 unknown perturbed by the difference point (-1: none)
 *     5 side of that perturbation (+1 or -1)
 *     6 packed fields, lowest bit first (width): no step accepted since
 *       the last differences (1); first trial after differences pending,
 *       0 no, 1 yes, 2 yes with the radius widened to the Newton step
 *       (2); search, 0 scaled by the Jacobian's columns, 1 by the own
 *       scales (1); fair or good trials in a row (4); slow trials in a row
 *       (4); idle difference Jacobians in a row (4); poor trials in a row
 *       (24). Counters stop at their field's largest value.
 *   PARAM   HMT_YSOLVE_NPARAM reals, kept by the caller. Inputs 1-4, 6-8:
 *     0 or a value out of range takes the default, written back.
 *     1 SCALE  difference step in scale units, (0,1]     (1E-7)
 *     2 FNU    radius reduction after a poor trial, (0,1)        (0.5)
 *     3 FLA    first trust radius, in units of ||D x0|| (itself when
 *              that is 0); the second search starts with 1      (100)
 *     4 TAU    least ratio of actual to predicted reduction of the
 *              squared error norm for a trial to be accepted, (0,1)
 *                                                         (1E-4)
 *     5 entry  set by the caller: 0 on the entry that starts a pass
 *     6 PHMIN  with no step accepted since fresh differences, the search
 *              ends once failed trials have cut the radius to PHMIN
 *              times its value there (FNU**k <= PHMIN), (0,1)    (1E-3)
 *     7 EPS    tolerance of the weighted errors          (default 1E-6)
 *     (slots 1 to 6 are what the block's report prints as SCALE, FNU,
 *     FLA, TAU, EPS and PHMIN; its EPS shows the entry word of slot 5)
 *     8 MAXIT  iteration limit (accepted steps)          (100)
 *    Outputs:
 *     9 ERROR  max_i W(i)*|F(i)| at the base (best) point
 *    10 GAMMA  length of the last step over the Newton step's, in the
 *              D norm (1: the full Newton step)
 *    11 XITR   accepted steps      12 XFCT  function evaluations
 *    13 XDER   difference Jacobians built
 *    14 weighted Euclidean norm of F at the base point
 *    15 DELTA  the trust radius (0 before the first differences)
 *    16 weighted norm of F where the last differences were taken
 *   XC      2*NV: in, the point just evaluated and the previous point;
 *           out, the next point (the base point when done with an error,
 *           the converged point when converged) and the point evaluated.
 *   W       NV weights of the functions (not positive or not finite: 1).
 *   XMAX, XMIN  bounds of the unknowns.
 *   FC      NV function values at XC(1..NV) (in).
 *   XB, FB  NV: the base point and its function values (kept).
 *   P       NV: the step of the last trial, as projected (kept).
 *   U       NV: the start point; in the second search the first search's
 *           best point (kept).
 *   V       NV: the trust-region scales D (kept).
 *   H       NV by NV, by columns: the inverse Jacobian (kept; the
 *           difference Jacobian while a difference pass runs).
 * A singular or non-finite matrix gives result -7 or -1, never a step that
 * is not finite. The reference host also keeps J itself between calls
 * (given the same updates as H, rebuilt from H when H is not the matrix
 * it left), so that a step costs O(N^2). */
#define HMT_YSOLVE_NSTATE 6
#define HMT_YSOLVE_NPARAM 16
void HMT_YSOLVE(const int64_t *NF, const int64_t *NV, int64_t *ISTATE, double *PARAM,
                double *XC, const double *W, const double *XMAX, const double *XMIN,
                const double *FC, double *XB, double *FB, double *P, double *U,
                double *V, double *H);

/* ===================================================================== */
/* SQP library (HSQ_), user models (HUM_)                                */
/* ===================================================================== */

/* One SQP step service in reverse communication, three argument lists.
 * The problem, scaled by the caller: minimise F(x) over the N variables
 * subject to the M functions C, of which the first MEQ are equalities
 * (C = 0) and the rest inequalities (C >= 0), each C(i) an error over its
 * tolerance (|C| <= 1 is within tolerance). G holds the gradient of F, A
 * (leading dimension IA >= max(M,1), by columns) the derivatives of C.
 * The step d from the base point is bounded by XL(i) <= d(i) <= XU(i)
 * (i <= N); a bound whose magnitude is at least the real block's element 1
 * (1.0E10) is absent, and XL(i) = XU(i) holds variable i fixed.
 *
 * MODE in: 0 start: F, C, G and A given at X; -10 G and A given at X, the
 * point last returned with -10 (F, C as evaluated there); -20 or -30: F
 * and C evaluated at X, the trial point last returned (X may differ from
 * it where the caller moved tear variables: the point as evaluated counts).
 * MODE out, with X the point to evaluate or the last good point:
 *   -10 X is the new base point: give G and A there, call with -10
 *   -20 X is a trial point: evaluate (tears may be iterated), call with -20
 *   -30 X is a trial point that needs no tear iterations
 *     1 converged: the Kuhn-Tucker error (results slot 10) is within ACC and
 *       the largest constraint error within the feasibility tolerance; X the
 *       optimum (F, C its values)
 *     2 iteration limit reached (no message); X the base point
 *     3 line search not converged in its step limit (integer block, "line
 *       search steps"); X, F, C the base point
 *     4 uphill search direction: the step the step bounds allow does not
 *       descend the merit function
 *     5 no feasible point of the quadratic subproblem: the step bounds are
 *       inverted (XL(i) > XU(i))
 *     6 artificial bound active: the linearised constraints could be met
 *       only with full relaxation (the constraints may be inconsistent)
 *     7 workspace too small; 8 inconsistent sizes (N < 1, M < 0, MEQ not in
 *       0..M, a leading dimension or fixed length other than given below)
 *     9 quadratic subproblem not converged in its iteration limit
 *    10 the subproblem has no feasible point: the step bounds, which then
 *       exclude d = 0, conflict with the linearised constraints (with d = 0
 *       in the box the relaxed subproblem is always feasible)
 *    11 bad input: F, C, G or A not finite at the base point, the Hessian
 *       approximation not finite, or a MODE in that is none of the above
 *   On 3 to 11 X, F and C are the last good base point (never NaN).
 * A trial value that is not finite counts as a failed trial: the step is
 * cut, never accepted.
 *
 * Method: the quadratic subproblem in d with the Hessian approximation H
 * (top-left N x N of the (N+1) x (N+1) matrix, by columns; kept positive
 * definite by Powell's damped BFGS update), the linearised constraints
 * relaxed by Powell's factor where they are inconsistent, solved by a dual
 * active-set method; an exact-penalty (L1) merit line search with
 * safeguarded quadratic interpolation. After a failed line search H is
 * reset to the identity and the search is repeated from the base point
 * (the integer block's "restarts" times) before MODE 3.
 *
 * Trace: from diagnostic level IPRINT 8 on, one line per subproblem (Kuhn-
 * Tucker error, largest constraint error, relaxation, QP steps), one per
 * trial (step, merit, decision) and the final MODE go to the trace unit
 * (HSQ_VF02AA, HSQ_DGOPT1: the integer block's element 1; HSQ_PSLP1: IUNIT).
 *
 * Multipliers: LAM(i) with grad F = sum LAM(i) grad C(i) at the base point
 * (not negative for an inequality): the rise of the optimum objective per
 * unit rise of the constraint's right-hand side.
 *
 * Integer area KW (IWORK(6..14) of CVB_OPTIPH, 9 words): see each routine;
 * KW(7) and KW(8) hold the routine's own state; KW(9) the function with the
 * largest constraint error at the base point (0 when none is violated).
 *
 * Results RES (15 words, results slots 10 to 24: RES(k - 9) is slot k):
 *   10 Kuhn-Tucker error |G'd| + sum |LAM(i) C(i)| at the base point
 *   11 step length of the trial point just returned (of d, 1 = full step)
 *   12 step length of the last completed line search
 *   13 predicted reduction of the merit function along d
 *   14 largest penalty weight of the merit function
 *   15 merit (line-search) function at the point last evaluated
 *   16 merit function at the base point
 *   18 (VF02AA, DGOPT1) |G'd + sum LAM(i) C(i)|: the Kuhn-Tucker error less
 *      what the constraint errors make, the objective's own distance from
 *      optimality at the present constraint errors
 *   the largest constraint error at the base point: slot 19 (VF02AA), 22
 *   (DGOPT1), 17 (PSLP1); the line-search quality, the fraction 1 - zeta
 *   of the constraint linearisation that the last subproblem met (1 when it
 *   was consistent): slot 20 (VF02AA), 23 (DGOPT1).
 * The best objective (results slot 0, the objective at the base point) is
 * written just after the multipliers: W1(N+2+M) (VF02AA, DGOPT1), LAM(M+1)
 * (PSLP1), which is RWORK(LRES) in CVB_OPTIPH's layout.
 */

/* The protocol by name, for the services and their callers alike. */
#define HSQ_MODE_START 0
#define HSQ_MODE_BASE (-10)
#define HSQ_MODE_TRIAL (-20)
#define HSQ_MODE_TRIAL_NO_TEARS (-30)
#define HSQ_MODE_CONVERGED 1
#define HSQ_MODE_ITERATION_LIMIT 2
#define HSQ_MODE_SEARCH_FAILED 3
#define HSQ_MODE_UPHILL 4
#define HSQ_MODE_BOUNDS_INVERTED 5
#define HSQ_MODE_ARTIFICIAL_BOUND 6
#define HSQ_MODE_WORKSPACE 7
#define HSQ_MODE_SIZES 8
#define HSQ_MODE_QP_NOT_CONVERGED 9
#define HSQ_MODE_QP_INFEASIBLE 10
#define HSQ_MODE_BAD_INPUT 11

/* Results slots: slot k is RES(k - 9), RWORK(LRES + k) in the driver. */
#define HSQ_RES_BEST_OBJECTIVE 0  /* written before RES, see above         */
#define HSQ_RES_FIRST 10          /* RES(1)                                */
#define HSQ_RES_WORDS 15          /* RES(1..15): slots 10 to 24            */
#define HSQ_RES_KT_ERROR 10
#define HSQ_RES_TRIAL_STEP 11     /* the trial just returned               */
#define HSQ_RES_SEARCH_STEP 12    /* the last completed line search        */
#define HSQ_RES_PREDICTED 13
#define HSQ_RES_PENALTY 14
#define HSQ_RES_MERIT_TRIAL 15
#define HSQ_RES_MERIT_BASE 16
#define HSQ_RES_ERROR_PSLP1 17
#define HSQ_RES_KT_OBJECTIVE 18   /* VF02AA, DGOPT1                        */
#define HSQ_RES_ERROR_VF02AA 19
#define HSQ_RES_QUALITY_VF02AA 20
#define HSQ_RES_ERROR_DGOPT1 22
#define HSQ_RES_QUALITY_DGOPT1 23

/* HSQ_VF02AA (29 arguments). N1 = N+1, NM1 = N+1+M (else MODE 8).
 * W1 (N+2+M) out: 1..N the gradient of the Lagrangian at the base point,
 * N+2..N+1+M the multipliers, N+2+M the best objective. W (LW >= 3N + 3M +
 * 25) the state kept between calls. XL, XU (NM1): slots 1..N read. D (N1)
 * out: the search direction. H ((N+1) x (N+1), leading dimension N+1): the
 * Hessian approximation, kept. IW (LIW >= 0) not read. EPS (NM1): EPS(i),
 * i <= N, a step box narrower than it holds variable i fixed; the rest not
 * read. ITER out: completed iterations (base points accepted after the
 * start). Integer block IBLK(7): 1 trace unit, 2 IMISS, 3
 * line-search steps (not above 0 or at least IMISS: 10), 4 iteration
 * limit (same defaults: 100), 5 subproblem iteration limit (default
 * 10 (N + M) + 50), 6 not read, 7 restarts after a failed line search (1
 * to 5). Real block RBLK(2): 1 absent-bound magnitude (1.0E10), 2
 * feasibility tolerance on the scaled constraints (not in (0, 1.0E10):
 * 1.0). KW: 1 ITER, 2 trial points handed out in all, 3 that count when
 * the current line search began (KW(2) - KW(3): its steps so far), 4 > 0
 * when the last line search ended without its descent test met (a restart
 * took its place), 5 the iteration from which the caller warns that the
 * optimality test holds while constraints are violated (IMISS: none). */
void HSQ_VF02AA(const int64_t *N, const int64_t *M, const int64_t *MEQ, double *X, double *F,
                const double *G, double *C, const double *A, const int64_t *IA,
                const double *ACC, const int64_t *IPRINT, int64_t *MODE, double *W1, double *W,
                const int64_t *LW, const double *XL, const double *XU, const int64_t *N1,
                const int64_t *NM1, double *D, double *H, int64_t *IW, const int64_t *LIW,
                const double *EPS, int64_t *ITER, const int64_t *IBLK, const double *RBLK,
                int64_t *KW, double *RES);

/* HSQ_DGOPT1 (34 arguments): the same engine. N1 = N+1, MMAX and IA at
 * least max(M,1), LDH = N+1, IHESS and IBND 1 (else MODE 8). LSFLAG: set
 * to 1 when the trial point returned with -20 is the accepted end of a line
 * search (the caller may iterate its tears there and calls back with -20
 * and LSFLAG still 1; the routine then clears it and returns -10);
 * otherwise 0. Backtracking trial points are returned with -30. LAM (M)
 * out: the multipliers. W1 (N+2+M) as for HSQ_VF02AA. WA (LW1 >= 7N + 1 +
 * 4M) scratch, WB (LW2 >= 3N + 3M + 25) the state kept between calls.
 * Integer block IBLK(6): 1 trace unit, 2 iteration limit
 * (not above 0 or at least 2147483647: 100), 3 line-search steps (default
 * 10), 4 and 5 not read, 6 restarts (1 to 5). Real block RBLK(3): 1 and 2
 * as for HSQ_VF02AA, 3 not read. KW: 1 1 when the last line search ended
 * without its descent test met, else 0; 2 backtracking steps of the
 * current line search (0 at a new direction); 3 ITER; 6 the warning
 * iteration (as KW(5) of HSQ_VF02AA). RB (16) out: element 13 max(1,
 * |F|) at the base point (the divisor that makes slot 10 relative). */
void HSQ_DGOPT1(const int64_t *N, const int64_t *N1, const int64_t *M, const int64_t *MEQ,
                const int64_t *MMAX, double *F, const double *G, double *C, const int64_t *IA,
                const double *A, const double *ACC, const int64_t *IPRINT,
                const int64_t *IHESS, const int64_t *LDH, double *H, const int64_t *IBND,
                const double *XL, const double *XU, int64_t *ITER, int64_t *MODE,
                int64_t *LSFLAG, double *X, double *D, double *LAM, double *W1,
                const int64_t *IBLK, const double *RBLK, int64_t *KW, double *RES,
                const int64_t *LW1, double *WA, const int64_t *LW2, double *WB, double *RB);

/* HSQ_PSLP1 (28 arguments): successive linear programming in a trust
 * region. Each iteration solves the LP of the L1 penalty function's linear
 * model (the first M - NINEQ functions equalities, elastic so that it is
 * always feasible) within the step bounds and the box |d(i)| <= r(i);
 * the trial is accepted when the actual reduction of the merit function
 * is at least a fraction of the predicted one. The radii r(i) all shrink
 * after a poor trial; after an accepted one, r(i) shrinks where d(i)
 * reversed the last step and expands where a good step used it whole. LP by COIN-OR CLP; multipliers
 * from its row duals. NTEAR: the first NTEAR variables are tears; trial
 * points are -30 when NTEAR is 0 or MAXTEAR (IPARAM(15)) below 1, else -20.
 * ITER (in/out): LP subproblems solved (the caller subtracts one after an
 * accepted trial). SCOPE: 2 or more keeps the radius of the last run at
 * MODE 0, else it starts from the real block's element 1. W (LW >= 2N + 2M
 * + 25) and W2 (LW2 >= 3N + 6M; 1..N the radii, N+1..2N the last accepted
 * step) the state kept. D (N) out: the step;
 * LAM (M+1) out: multipliers, then the best objective. Integer block
 * IBLK(10), -1 = default: 1 LP iteration limit (default 100 (N + M) +
 * 1000), 2 trials in a row that may fail before MODE 3 (10), 6 iteration
 * limit (100), 8 a further iteration limit (the history length; -1 none).
 * Real block RBLK(15), -1 = default: 1 first radius in scaled units (1.0;
 * RPARAM(2) of CVB_OPTIPH when in (0, 1.0E10)), 2 shrink factor (0.25), 3
 * expand factor (2), 4 ratio below which the radius shrinks (0.25), 5 ratio
 * above which it expands (0.75), 6 least ratio for acceptance (1.0E-4), 7
 * tolerance of the predicted reduction relative to 1 + |F| (1.0E-8), 8
 * smallest radius relative to 1 + |x| (1.0E-8), 9 feasibility tolerance
 * (1.0), 10 first penalty weight (1.0), 11 least penalty weight (1.0E-8;
 * at a feasible base the weight falls halfway towards twice the largest
 * multiplier, never below it). MODE 1 only when the Kuhn-Tucker
 * error is within element 7 times 1 + |F| and the point is feasible: the
 * error is e^2 / (1 + |F|) + sum |LAM(i) C(i)|, e the gain the merit
 * function's linear model offers over a unit step (an LP of its own; by
 * duality the Lagrangian gradient's gain for the best multipliers within
 * the penalty weight). A radius below element 8 without that ends with
 * MODE 3 at a feasible point (the step control, which stands in for the
 * line search, failed), MODE 6 at an infeasible one. KW: 1 ITER, 6 trials
 * since the last base point, 9 as above. Results: slots 10 to 16 as above
 * (10: that Kuhn-Tucker error over 1 + |F| at the base point; 11 the
 * radius of the trial), 17 the largest constraint error at the base point. */
void HSQ_PSLP1(int64_t *MODE, const int64_t *N, const int64_t *M, const int64_t *IPRINT,
               const int64_t *IUNIT, double *X, const double *XL, const double *XU, double *F,
               double *C, const double *G, const double *A, const int64_t *IA,
               const int64_t *IBLK, const double *RBLK, int64_t *KW, double *RES, double *W,
               const int64_t *LW, double *W2, const int64_t *LW2, double *D, double *LAM,
               const int64_t *NTEAR, const int64_t *NINEQ, int64_t *ITER, const int64_t *SCOPE,
               const int64_t *MAXTEAR);


/* A host option: the reference host returns the flag set by
 * cvbhost_set_user_flag (0 by default). Option 7 = 1 selects the smaller
 * default perturbation step (0.001) and RTINY as the floor of the SQP
 * objective tolerance. */
int64_t HUM_IUSRFL(const int64_t *K);
/* Hands the perturbation data of an SQP derivative evaluation to the
 * host's user models: the iteration, N, M, NTEAR, the leading dimension,
 * the scaled X and F, the step bounds, the scales, the functions at the
 * perturbed points, a unit, LDESC and the descriptor table. Nothing comes
 * back; the reference host counts the calls (cvbhost_derpru_calls). */
void HUM_DERPRU(const int64_t *ITER, const int64_t *N, const int64_t *M, const int64_t *NTEAR,
                const int64_t *LD, const double *X, const double *F, const double *DXL,
                const double *DXU, const double *XS, const double *FS, const double *FPT,
                const int64_t *IUNIT, const int64_t *LDESC, const int64_t *IVDESC);
/* Flowsheet options. Slot 1: the host's recalculation flag for the nodes a
 * pass affects; the SQP derivative routine holds it at 0 while the base
 * point is evaluated again and restores it after. */
#define HIT_AFFNOD_SIZE 4
extern int64_t HIT_AFFNOD[HIT_AFFNOD_SIZE];

/* ===================================================================== */
/* Results library (found by name)                                       */
/* ===================================================================== */
/* The library KORVALEN. Its functions are found with HDM_FINDFUN or
 * HDM_GETFNC and called through HDM_DOCALL with the addresses of their
 * arguments (cvb_named_fn). */

/* KV_ACNVGD (80 arguments): whether the tear variables are within the
 * tolerances given. Reads ARGS 1 (real: the tear variables' errors), 2
 * (real: their values), 3 (real: the tolerances; a negative tolerance is
 * relative, its magnitude times the variable's magnitude), 4 (integer: the
 * count of entries in each). Writes ARGS 5 (integer FLAG): 1 when every
 * |error| is at most its tolerance (a count below 1 gives 1), else 0 (a
 * NaN error is never within). The other arguments are not read. */
void KV_ACNVGD(void *const *ARGS);
#define KV_ACNVGD_NARGS 80

/* KV_FORSUM (31 arguments): takes an optimization block into the results
 * library's record. Reads ARGS 1 (integer: the block), 22 (real: the
 * block's real record), 23 (integer: its length), 24 (the method text,
 * word-packed) and 25 (integer: its length in characters, 24); the other
 * arguments are the host's record positions and are not read. Writes
 * nothing back. Called through HDM_DOCALL30, which hands over the first
 * 30 addresses (the 31st is a zero word the function does not need). */
void KV_FORSUM(void *const *ARGS);
#define KV_FORSUM_NARGS 31

#ifdef __cplusplus
}
#endif

#endif /* CVB_HOST_H */
