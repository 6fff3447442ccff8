/*
 * Binds the C arguments of the optimization history report to one struct and calls the writer.
 * Scalars are read here, arrays with a known count become views, and the name tables go on as
 * plain pointers.
 */
#include "cvb/cvb.h"
#include "report/optimization/opt.h"
#include "report/optimization/opt_writer.h"

extern "C" void CVB_OPTHIS(const double* NEWX, const double* X, const double* XMIN, const double* XMAX,
                           const double* ERR, const int64_t* N, const int64_t* IUNIT, const int64_t* CODES,
                           const int64_t* IDENT, const int64_t* IDENT2, const int64_t* NTOTAL, const int64_t* ISTAT,
                           const int64_t* KIND, const int64_t* ENTRY, const int64_t* NENT, const int64_t* VTAB1,
                           const int64_t* LVTAB1, const int64_t* VTAB3, const int64_t* VTAB2, const int64_t* LVTAB2,
                           const int64_t* VTAB6, const int64_t* NCON, int64_t* FLAGS, const int64_t* HEADER,
                           const double* SCALE, const int64_t* IRES, const double* TOL, const double* OBJ,
                           const int64_t* NDEC, const void* /*UNUSED30*/, const void* /*UNUSED31*/,
                           const void* /*UNUSED32*/, const void* /*UNUSED33*/, const void* /*UNUSED34*/,
                           const void* /*UNUSED35*/, const void* /*UNUSED36*/, const int64_t* M,
                           const int64_t* NLAST, const int64_t* NCNT2, const int64_t* ITERM, const int64_t* LNAMES,
                           const void* /*UNUSED42*/, const int64_t* NAMES, const int64_t* BLOCK) noexcept {
  // Two lengths are needed because some arrays run over variables and others over functions. The
  // function length comes from the same helper and the same four counts as in the binding of the
  // report writers, so both must be changed together.
  const cvb::Int n = *N, nf = cvb::opt_function_slots(*N, *NDEC, *NCON, *M);
  // ERR, FLAGS and TOL take the function length nf; CODES and SCALE run with the variables and
  // take n. ENTRY has its own count, NENT. FLAGS is the only argument passed as writable.
  cvb::CVB_OPTHIS({.NEWX = {NEWX, n}, .X = {X, n}, .XMIN = {XMIN, n}, .XMAX = {XMAX, n}, .ERR = {ERR, nf}, .N = n,
                   .unit = *IUNIT, .codes = {CODES, n}, .ident = IDENT, .ident2 = IDENT2, .total = *NTOTAL,
                   .status = *ISTAT, .kind = *KIND, .entries = {ENTRY, *NENT}, .nent = *NENT, .T1 = VTAB1,
                   .LT1 = LVTAB1, .T3 = VTAB3, .T2 = VTAB2, .LT2 = LVTAB2, .T6 = VTAB6, .NCON = *NCON,
                   .flags = {FLAGS, nf}, .header = HEADER, .scale = {SCALE, n}, .results = {IRES},
                   .TOL = {TOL, nf}, .objective = *OBJ, .NDEC = *NDEC, .M = *M, .lastloop = *NLAST,
                   .count2 = *NCNT2, .termlevel = *ITERM, .lnames = *LNAMES, .names = NAMES, .block = *BLOCK});
}
