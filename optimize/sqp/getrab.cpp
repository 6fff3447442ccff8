// Factor and offset of a units code from the host's units keyword table,
// for showing internal values in user units: (v - B) / A.
#include "cvb/host.h"
#include "frame/values.h"
#include "optimize/sqp/sqp.h"

namespace cvb {

namespace {
constexpr Int kFactor = 1;
constexpr Int kOffset = 2;

// A code the table does not hold (position 0) converts as no unit.
Real pool_real(Int pos, Real none) { return pool_position(pos) ? pool_word(pos).r : none; }
}  // namespace

void CVB_GETRAB(Int ID, Real& A, Real& B) {
  if (ID == 0) {
    A = 1.0;
    B = 0.0;
    return;
  }
  const Int table = units_keyword_table();
  const Int one = kFactor, two = kOffset;
  const Int pa = HDM_IKWTXY(&table, &ID, &one);
  const Int pb = HDM_IKWTXY(&table, &ID, &two);
  A = pool_real(pa, 1.0);
  B = pool_real(pb, 0.0);
  // Without its factor, a code has no conversion: its offset alone would
  // shift the value.
  if (!pool_position(pa)) B = 0.0;
}

}  // namespace cvb
