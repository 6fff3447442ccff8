/*
 * Binds the C arguments to one struct and calls cvb::CVB_OPTNMS. Positions marked unused keep the
 * argument order and are dropped.
 */
#include "cvb/cvb.h"
#include "report/optimization/opt.h"

extern "C" void CVB_OPTNMS(const int64_t* BLOCK, const void* /*UNUSED2*/, const int64_t* MODE, const int64_t* NVAR,
                           const int64_t* ENTRY, const int64_t* NCON, const int64_t* CONRW, const int64_t* VTAB1,
                           const int64_t* LVTAB1, const void* /*UNUSED10*/, const int64_t* VTAB2,
                           const int64_t* LVTAB2, const void* /*UNUSED13*/, const void* /*UNUSED14*/,
                           const void* /*UNUSED15*/, const void* /*UNUSED16*/, const int64_t* SPCTAB,
                           const int64_t* LSPCTB, const void* /*UNUSED19*/, const void* /*UNUSED20*/,
                           int64_t* TRITEM, const void* /*UNUSED22*/, int64_t* CNITEM, const int64_t* IUNIT,
                           const void* /*UNUSED25*/, const int64_t* NTEAR, const void* /*UNUSED27*/,
                           int64_t* CLITEM) noexcept {
  // ENTRY is sized by NVAR and CONRW by NCON, so with NVAR = 3 and NCON = 1 the views hold three
  // elements and one. TRITEM, CNITEM and CLITEM are the writable arguments; they go on as pointers
  // without a length.
  cvb::CVB_OPTNMS({.block = *BLOCK, .mode = *MODE, .nvar = *NVAR, .entries = {ENTRY, *NVAR}, .NCON = *NCON,
                   .conrows = {CONRW, *NCON}, .vt1 = VTAB1, .lvt1 = *LVTAB1, .vt2 = VTAB2, .lvt2 = *LVTAB2,
                   .spectab = SPCTAB, .lspec = *LSPCTB, .tear_items = TRITEM, .con_items = CNITEM,
                   .unit = *IUNIT, .ntear_streams = *NTEAR, .calc_items = CLITEM});
}
