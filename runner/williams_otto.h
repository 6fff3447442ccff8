// The Williams-Otto plant (Williams and Otto 1960), in the optimization
// form of Ray and Szekely (1973) and of Biegler and Hughes (1982): a CSTR
// with three reactions, a heat exchanger, a decanter that removes the
// heavy by-product G, a column that takes the product P overhead, and a
// splitter that purges a fraction eta of the bottoms and recycles the rest.
// Flows in lb/h, T in degrees Rankine, V in ft3.
#ifndef CVBRUN_WILLIAMS_OTTO_H
#define CVBRUN_WILLIAMS_OTTO_H

#include <array>
#include <span>

namespace cvbrun::wo {

// Components of the recycle and the reactor effluent, in this order.
inline constexpr int kA = 0, kB = 1, kC = 2, kE = 3, kP = 4, kG = 5, kComponents = 6;
inline constexpr const char* kComponentNames[kComponents] = {"A", "B", "C", "E", "P", "G"};

inline constexpr double kDensity = 50.0;       // lb/ft3
inline constexpr double kProduction = 4763.0;  // lb/h of P: the production the ROI is fixed at

struct Decisions {
  double FA = 0.0, FB = 0.0, T = 0.0, V = 0.0, eta = 0.0;
};

using Flows = std::array<double, kComponents>;

// One pass through the units at the decisions d and the recycle R assumed.
struct Pass {
  Flows E{};        // reactor effluent
  Flows R{};        // recycle calculated
  double FP = 0.0;  // product overhead
  double Fpurge = 0.0;
  double FG = 0.0;   // decanted G
  double roi = 0.0;  // percent return on investment
  bool reactor_converged = false;
};

// The reactor's six balances are solved for its effluent by Newton's
// method inside the unit (the rates depend on the effluent's composition):
// a unit's own iteration, not a flowsheet pass.
Pass run_units(const Decisions& d, const Flows& R);

// The recycle every case starts from.
Flows start_recycle();

}  // namespace cvbrun::wo

#endif  // CVBRUN_WILLIAMS_OTTO_H
