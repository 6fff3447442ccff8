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

/* Every host block back to its defaults, every output channel emptied. */
void cvbhost_reset(void);

/* Everything written on a channel since the last reset or clear, one record
 * per line, each ended by a newline, trailing blanks removed. A record left
 * open by `$` is shown as written so far. NULL for an unknown channel. */
const char *cvbhost_output(int channel);

void cvbhost_clear_output(int channel);

/* Copy a channel to a file as well, from now on (0 on success). A NULL path
 * stops the copy. */
int cvbhost_output_to_file(int channel, const char *path);

/* When non-zero, the terminal channel is also echoed to the process's
 * standard output as it is written (the runner uses this). */
void cvbhost_echo_terminal(int on);

#ifdef __cplusplus
}
#endif

#endif /* CVB_REFHOST_H */
