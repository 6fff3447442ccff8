// The binding of the 52 arguments of the optimization report writers: one
// parameter list and one typed argument struct for the three exports.
#ifndef CVB_EXPORTS_OPT_WRITER_BINDING_H
#define CVB_EXPORTS_OPT_WRITER_BINDING_H

#include "cvb/cvb.h"
#include "report/optimization/opt_writer.h"

// The parameter list as cvb.h declares it.
#define CVB_OPT_WRITER_PARAMETERS                                                                                     \
  const int64_t *BLOCK, const int64_t *IRES, const void * /*UNUSED3*/, const int64_t *IDENT, const int64_t *IDENT2,   \
      const int64_t *ICONV, const void * /*UNUSED7*/, const int64_t *IPARAM, const void * /*UNUSED9*/,                \
      const int64_t *ENTRY, const int64_t *NVAR, const int64_t *CONRW, const int64_t *NCON, const int64_t *CODES,     \
      int64_t *FLAGS, const int64_t *N, const int64_t *IWORK, const int64_t *KIW, double *RPARAM,                     \
      const void * /*UNUSED20*/, const double *NEWX, const double *X, const double *ERR, const double *TOL,           \
      const double *XMIN, const double *XMAX, const double *SCALE, const double *RWORK, const void * /*UNUSED29*/,    \
      const int64_t *VTAB1, const int64_t *LVTAB1, const int64_t *VTAB3, const int64_t *VTAB2, const int64_t *LVTAB2, \
      const int64_t *VTAB6, const int64_t *SPCTAB, const int64_t *LSPCTB, const int64_t *SPCTB3,                      \
      const int64_t *CONTAB, const int64_t *LCONTB, const void * /*UNUSED41*/, int64_t *HEADER, const double *OBJ,    \
      const void * /*UNUSED44*/, const void * /*UNUSED45*/, const int64_t *NDEC, const int64_t *M,                    \
      const void * /*UNUSED48*/, const int64_t *LCIDS, const void * /*UNUSED50*/, const int64_t *CIDS,                \
      const int64_t *NCENT

// The pointers bound into the typed arguments. Views that have a length
// take it from the counts beside them.
#define CVB_OPT_WRITER_BIND                                                                                            \
  cvb::OptWriterArgs {                                                                                                 \
    .BLOCK = *BLOCK, .IRES = {IRES}, .IDENT = IDENT, .IDENT2 = IDENT2, .ICONV = {ICONV}, .IPARAM = {IPARAM},           \
    .ENTRY = {ENTRY, *NVAR}, .NVAR = *NVAR, .CONRW = {CONRW, *NCENT}, .NCON = *NCON, .CODES = {CODES, *N},             \
    .FLAGS = {FLAGS, cvb::opt_function_slots(*N, *NDEC, *NCON, *M)}, .N = *N, .IWORK = {IWORK}, .KIW = KIW,            \
    .RPARAM = {RPARAM}, .NEWX = {NEWX, *N}, .X = {X, *N}, .ERR = {ERR, cvb::opt_function_slots(*N, *NDEC, *NCON, *M)}, \
    .TOL = {TOL, cvb::opt_function_slots(*N, *NDEC, *NCON, *M)}, .XMIN = {XMIN, *N}, .XMAX = {XMAX, *N},               \
    .SCALE = {SCALE, *N}, .RWORK = {RWORK},                                                                            \
    .T = {VTAB1, LVTAB1, VTAB3, VTAB2, LVTAB2, VTAB6, SPCTAB, LSPCTB, SPCTB3, CONTAB, LCONTB, nullptr},                \
    .HEADER = HEADER, .OBJ = *OBJ, .NDEC = *NDEC, .M = *M, .LCID = *LCIDS, .CIDS = CIDS, .NCENT = *NCENT               \
  }

#endif  // CVB_EXPORTS_OPT_WRITER_BINDING_H
