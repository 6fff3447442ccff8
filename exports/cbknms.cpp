#include "cvb/cvb.h"
#include "report/convergence/cbk.h"

extern "C" void CVB_CBKNMS(const int64_t* BLOCK, const int64_t* KIND, const int64_t* MODE, const int64_t* NVAR,
                           const int64_t* ENTRY, const int64_t* NSPEC, const int64_t* SPECRW, const int64_t* VTAB1,
                           const int64_t* LVTAB1, const void* /*UNUSED10*/, const int64_t* VTAB2,
                           const int64_t* LVTAB2, const void* /*UNUSED13*/, const void* /*UNUSED14*/,
                           const void* /*UNUSED15*/, const void* /*UNUSED16*/, const int64_t* SPCTAB,
                           const int64_t* LSPCTB, const void* /*UNUSED19*/, const void* /*UNUSED20*/, int64_t* TRITEM,
                           const void* /*UNUSED22*/, int64_t* SPITEM, const int64_t* IUNIT) noexcept {
  cvb::CVB_CBKNMS({.block = *BLOCK, .kind = *KIND, .mode = *MODE, .nvar = *NVAR, .entries = {ENTRY, *NVAR},
                   .nspec = *NSPEC, .specrows = {SPECRW, *NSPEC}, .vt1 = VTAB1, .lvt1 = *LVTAB1, .vt2 = VTAB2,
                   .lvt2 = *LVTAB2, .spectab = SPCTAB, .lspec = *LSPCTB, .tear_items = TRITEM,
                   .spec_items = SPITEM, .unit = *IUNIT});
}
