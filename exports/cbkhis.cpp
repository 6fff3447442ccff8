/*
 * Binds the C arguments of the history report to the named fields of one struct and calls the
 * writer. Scalars are read through their pointers here, while the name and variable tables go on
 * as plain pointers.
 */
#include "cvb/cvb.h"
#include "report/convergence/cbk.h"

extern "C" void CVB_CBKHIS(const double* NEWX, const double* X, const double* ERR, const int64_t* N,
                           const int64_t* IUNIT, const int64_t* CODES, const int64_t* IDENT, const int64_t* IDENT2,
                           const int64_t* NTOTAL, const int64_t* ISTAT, const int64_t* KIND, const int64_t* ENTRY,
                           const int64_t* NVAR, const int64_t* VTAB1, const int64_t* LVTAB1, const int64_t* VTAB3,
                           const int64_t* VTAB2, const int64_t* LVTAB2, const int64_t* VTAB6, const int64_t* NSPEC,
                           int64_t* FLAGS, const int64_t* HEADER, const double* SCALE, const int64_t* IRES,
                           const double* TOL, const int64_t* NLAST, const int64_t* NNEWT, const int64_t* ITERM,
                           const int64_t* BLOCK, const int64_t* SPCTAB, const int64_t* LSPCTB,
                           const void* /*UNUSED32*/) noexcept {
  const cvb::Int n = *N;
  // ENTRY takes its length from NVAR, not from N, so the two counts must not be swapped. LVTAB1
  // and LVTAB2 stay pointers, whereas LSPCTB is dereferenced. FLAGS is the one argument the writer
  // receives as writable, with N elements.
  cvb::CVB_CBKHIS({.NEWX = {NEWX, n}, .X = {X, n}, .ERR = {ERR, n}, .N = n, .unit = *IUNIT,
                   .codes = {CODES, n}, .ident = IDENT, .ident2 = IDENT2, .total = *NTOTAL, .status = *ISTAT,
                   .kind = *KIND, .entries = {ENTRY, *NVAR}, .nvar = *NVAR, .T1 = VTAB1, .LT1 = LVTAB1,
                   .T3 = VTAB3, .T2 = VTAB2, .LT2 = LVTAB2, .T6 = VTAB6, .nspec = *NSPEC, .flags = {FLAGS, n},
                   .header = HEADER, .scale = {SCALE, n}, .results = {IRES}, .TOL = {TOL, n},
                   .lastloop = *NLAST, .newton = *NNEWT, .termlevel = *ITERM, .block = *BLOCK,
                   .spectab = SPCTAB, .lspec = *LSPCTB});
}
