// Where the SQP driver keeps its optimization history in RPARAM, for D
// varied variables, history length P + 1 (iterations 0 to P) and C
// constraints. Positions are RPARAM slots. The driver writes them and the
// report reads them; both use these names.
#ifndef CVB_REPORT_OPTIMIZATION_SQP_HISTORY_H
#define CVB_REPORT_OPTIMIZATION_SQP_HISTORY_H

#include "frame/types.h"

namespace cvb {

struct SqpHistory {
  Int D = 0;
  Int P = 0;
  Int C = 0;

  // Value of varied variable j at iteration k (user units).
  constexpr Int value(Int j, Int k) const { return 13 + 3 * D + k * D + j - 1; }
  constexpr Int H1() const { return 13 + 3 * D + D * (P + 1); }  // objective
  constexpr Int H2() const { return H1() + P + 1; }               // Lagrangian
  constexpr Int H3() const { return H2() + P + 1; }               // Kuhn-Tucker error
  constexpr Int H4() const { return H3() + P + 1; }               // largest constraint error over tolerance
  constexpr Int HC() const { return H4() + P + 1; }               // constraint values, C per iteration
  constexpr Int HSP() const { return HC() + C * (P + 1); }        // shadow prices (latest only)
  constexpr Int H6() const { return HSP() + C; }                  // function with the largest error, + 0.01
  constexpr Int constraint(Int c, Int k) const { return HC() + k * C + c - 1; }
  constexpr Int shadow_price(Int c) const { return HSP() + c - 1; }
  // The last slot the history uses (what the host must provide).
  constexpr Int last() const { return H6() + P; }
  // Iterations 0 to room() - 1 have a place.
  constexpr Int room() const { return P + 1; }
};

constexpr SqpHistory sqp_history(Int NDEC, Int P, Int NCON) { return SqpHistory{NDEC, P, NCON}; }

}  // namespace cvb

#endif  // CVB_REPORT_OPTIMIZATION_SQP_HISTORY_H
