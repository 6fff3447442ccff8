// The SQP kernel's optimization history in RPARAM as the report reads it:
// the kernel's own layout (optimize/sqp/optiph_layout.h), indexed by varied
// variable, constraint and iteration k = 0 to P.
#ifndef CVB_REPORT_OPTIMIZATION_SQP_HISTORY_H
#define CVB_REPORT_OPTIMIZATION_SQP_HISTORY_H

#include "format/types.h"
#include "optimize/sqp/optiph_layout.h"

namespace cvb {

struct SqpHistory {
  sqp::HistoryLayout L{};
  Int D = 0;
  Int P = 0;
  Int C = 0;

  // Value of varied variable j at iteration k (user units).
  constexpr Int value(Int j, Int k) const { return L.XHIST + k * D + j - 1; }
  constexpr Int H1() const { return L.H1; }  // objective
  constexpr Int H2() const { return L.H2; }  // Lagrangian
  constexpr Int H3() const { return L.H3; }  // Kuhn-Tucker error
  constexpr Int H4() const { return L.H4; }  // largest constraint error over tolerance
  constexpr Int H6() const { return L.H6; }  // function with the largest error, + 0.01
  constexpr Int constraint(Int c, Int k) const { return L.HC + k * C + c - 1; }
  constexpr Int shadow_price(Int c) const { return L.HSP + c - 1; }
  // The last slot the history uses.
  constexpr Int last() const { return L.length; }
};

constexpr SqpHistory sqp_history(Int NDEC, Int P, Int NCON) {
  return SqpHistory{sqp::history_layout(NDEC, P, NCON), NDEC, P, NCON};
}

}  // namespace cvb

#endif  // CVB_REPORT_OPTIMIZATION_SQP_HISTORY_H
