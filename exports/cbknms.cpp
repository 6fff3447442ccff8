/*
 * Binds the C arguments to one struct and calls cvb::CVB_CBKNMS, dropping the positions marked
 * unused.
 */
#include "cvb/cvb.h"
#include "report/convergence/cbk.h"

extern "C" void CVB_CBKNMS(const int64_t* BLOCK, const int64_t* KIND, const int64_t* MODE, const int64_t* NVAR,
                           const int64_t* ENTRY, const int64_t* NSPEC, const int64_t* SPECRW, const int64_t* VTAB1,
                           const int64_t* LVTAB1, const void* /*UNUSED10*/, const int64_t* VTAB2,
                           const int64_t* LVTAB2, const void* /*UNUSED13*/, const void* /*UNUSED14*/,
                           const void* /*UNUSED15*/, const void* /*UNUSED16*/, const int64_t* SPCTAB,
                           const int64_t* LSPCTB, const void* /*UNUSED19*/, const void* /*UNUSED20*/, int64_t* TRITEM,
                           const void* /*UNUSED22*/, int64_t* SPITEM, const int64_t* IUNIT) noexcept {
  // ENTRY is sized by NVAR and SPECRW by NSPEC. The table lengths LVTAB1, LVTAB2 and LSPCTB are
  // dereferenced here, so they must not be null. TRITEM and SPITEM are the writable arguments and
  // stay pointers.
  cvb::CVB_CBKNMS({.BLOCK = *BLOCK, .KIND = *KIND, .MODE = *MODE, .NVAR = *NVAR, .ENTRY = {ENTRY, *NVAR},
                   .NSPEC = *NSPEC, .SPECRW = {SPECRW, *NSPEC}, .VTAB1 = VTAB1, .LVTAB1 = *LVTAB1, .VTAB2 = VTAB2,
                   .LVTAB2 = *LVTAB2, .SPCTAB = SPCTAB, .LSPCTB = *LSPCTB, .TRITEM = TRITEM,
                   .SPITEM = SPITEM, .IUNIT = *IUNIT});
}
