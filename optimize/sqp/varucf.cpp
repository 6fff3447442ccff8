// Factor and offset of the units code of a variable, through the
// variable-access units table and conversion vector.
#include "cvb/host.h"
#include "frame/saved.h"
#include "frame/values.h"
#include "optimize/sqp/sqp.h"

namespace cvb {

namespace {

constexpr Int kPairWord = 9;  // word of a units-table row: offset of the (A, B) pair
constexpr Int kConversionKind = 6;

struct VarucfSaved {
  // Words the two calls return; re-derived on every call.
  Int P = 0, Q = 0, NCODES = 0, W12 = 0, W13 = 0, W14 = 0;
  Int LOC = 0, U = 0, N = 0, O2 = 0, O3 = 0, O4 = 0;
  Real A = 0.0, B = 0.0, CONVERTED = 0.0;
  Int LABEL[3] = {};
};
VarucfSaved g_saved;
[[maybe_unused]] const bool g_registered = register_saved(g_saved);

}  // namespace

namespace for_testing::varucf {
void reset_saved_for_testing() { g_saved = VarucfSaved{}; }
}  // namespace for_testing::varucf

void CVB_VARUCF(Int ID, Real& A, Real& B) {
  A = 1.0;
  B = 0.0;
  if (ID == 0) return;
  VarucfSaved& s = g_saved;
  const Real value = 1.0;
  Int dir = 1, iset = 1;
  const Int iunit = trace_unit(), iopt = iglob_slot2();
  HVA_AUUCNV(&value, &ID, &s.CONVERTED, s.LABEL, &dir, &iset, &s.P, &s.Q, &s.A, &s.B, &s.NCODES, &s.W12, &s.W13, &s.W14,
             &iunit, &iopt);
  const Int kind = kConversionKind, zero = 0;
  HVA_AUUVEC(&s.LOC, &s.U, &kind, &iset, &zero, &zero, &s.N, &s.O2, &s.O3, &s.O4);
  const Int code = ID < 0 ? -ID : ID;
  // A code beyond the host's table has no row to read: no conversion.
  if (code > s.NCODES) return;
  const Int row_word = (code - 1) * s.Q + s.P + kPairWord - 1;
  if (!pool_position(row_word)) return;
  const Int e = s.U + pool_word(row_word).i;
  if (!pool_position(e) || !pool_position(e + 1)) return;
  A = pool_word(e).r;
  B = pool_word(e + 1).r;
}

}  // namespace cvb
