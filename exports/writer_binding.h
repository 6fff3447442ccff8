// The binding of the 54 arguments of the equation-solving report writers:
// one parameter list and one typed argument struct for all nine exports.
#ifndef CVB_EXPORTS_WRITER_BINDING_H
#define CVB_EXPORTS_WRITER_BINDING_H

#include "cvb/cvb.h"
#include "report/convergence/writer.h"

// The parameter list as cvb.h declares it.
#define CVB_WRITER_PARAMETERS                                                                                       \
  const int64_t *BLOCK, const int64_t *IRES, const void * /*UNUSED3*/, const int64_t *IDENT, const int64_t *IDENT2, \
      const int64_t *ICONV, const void * /*UNUSED7*/, const int64_t *IPARAM, const void * /*UNUSED9*/,              \
      const int64_t *ENTRY, const int64_t *NVAR, const int64_t *SPECRW, const int64_t *NSPEC, const int64_t *CODES, \
      int64_t *FLAGS, const int64_t *N, const int64_t *INEWT, const void * /*UNUSED18*/, const double *RPARAM,      \
      const void * /*UNUSED20*/, const double *NEWX, const double *X, const double *ERR, const double *TOL,         \
      const double *XMIN, const double *XMAX, const double *SCALE, const void * /*UNUSED28*/,                       \
      const void * /*UNUSED29*/, const int64_t *VTAB1, const int64_t *LVTAB1, const int64_t *VTAB3,                 \
      const int64_t *VTAB2, const int64_t *LVTAB2, const int64_t *VTAB6, const void * /*UNUSED36*/,                 \
      const void * /*UNUSED37*/, const void * /*UNUSED38*/, const int64_t *SPCTAB, const int64_t *LSPCTB,           \
      const void * /*UNUSED41*/, int64_t *HEADER, const double *HTVAL, const int64_t *NTHIS, const double *HTERR,   \
      const double *HTRAT, const int64_t *LHIST, const double *HSVAL, const double *HSERR, const double *HSRAT,     \
      const double *HMAXR, const double *HMAXV, const int64_t *HMAXE, const int64_t *IHMODE

// The pointers bound into the typed arguments. Views that have a length
// take it from the counts beside them.
#define CVB_WRITER_BIND                                                                                                \
  cvb::WriterArgs {                                                                                                    \
    .BLOCK = *BLOCK, .IRES = {IRES}, .IDENT = IDENT, .IDENT2 = IDENT2, .ICONV = {ICONV}, .IPARAM = {IPARAM},           \
    .ENTRY = {ENTRY, *NVAR}, .NVAR = *NVAR, .SPECRW = {SPECRW, *NSPEC}, .NSPEC = *NSPEC, .CODES = {CODES, *N},         \
    .FLAGS = {FLAGS, *N}, .N = *N, .INEWT = {INEWT}, .RPARAM = {RPARAM}, .NEWX = {NEWX, *N}, .X = {X, *N},             \
    .ERR = {ERR, *N}, .TOL = {TOL, *N}, .XMIN = {XMIN, *N}, .XMAX = {XMAX, *N}, .SCALE = {SCALE, *N},                  \
    .T = {VTAB1, LVTAB1, VTAB3, VTAB2, LVTAB2, VTAB6, nullptr, nullptr, nullptr, SPCTAB, LSPCTB, nullptr},             \
    .HEADER = HEADER, .HTVAL = HTVAL, .NTHIS = NTHIS, .HTERR = HTERR, .HTRAT = HTRAT, .LHIST = *LHIST, .HSVAL = HSVAL, \
    .HSERR = HSERR, .HSRAT = HSRAT, .HMAXR = HMAXR, .HMAXV = HMAXV, .HMAXE = HMAXE, .IHMODE = *IHMODE                  \
  }

#endif  // CVB_EXPORTS_WRITER_BINDING_H
