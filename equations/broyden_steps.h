// Steps that the Broyden kernels over the spec variables (CVB_BRYDEN,
// CVB_BRYSPC) take alike, on scaled variables.
#ifndef CVB_EQUATIONS_BROYDEN_STEPS_H
#define CVB_EQUATIONS_BROYDEN_STEPS_H

#include "equations/bryden_layout.h"
#include "frame/output.h"
#include "frame/slots.h"

namespace cvb {

// The spec variables NT+1 .. NT+NSPEC of a point, divided by their scales
// S(1 .. NSPEC) on entry and multiplied by them again before return.
struct SpecPoint {
  Slots<Real> X, XOLD, XMIN, XMAX;
};
void scale_specs(const SpecPoint& p, Slots<const Real> S, Int NT, Int NSPEC);
void unscale_specs(const SpecPoint& p, Slots<const Real> S, Int NT, Int NSPEC);

// The perturbed value of x: h of the range (step_fraction: not given 1%),
// turned back where it would leave the bounds. `too_large` says the given h was more than half
// the range and 1% was taken instead.
Real perturbed(Real x, Real h, Real lo, Real hi, bool& too_large);

// After the last difference, with H inverted: the first Broyden step runs
// from the base point, without an update. F and the kept base values are
// swapped round the step; the perturbed variable N goes back to its base.
void step_from_base(Int N,
                    bryden_layout::Work& w,
                    Slots<Real> X,
                    Slots<Real> F,
                    Slots<Real> XOLD,
                    Slots<Real> FOLD,
                    Slots<Int> IWORK);

// The movement test on the step w.DX from XOLD: when every variable moves
// by less than `still` (relative), not changing (IGO = 0), unless the step
// ends on a bound, which is outside bounds (IGO = 1); else a new point.
struct MovementMessages {
  const MessageDef& not_changing;
  const MessageDef& out_of_bounds;
};
void settle_movement(Int N,
                     Slots<const Real> XOLD,
                     Slots<const Real> DX,
                     Slots<const Real> XMIN,
                     Slots<const Real> XMAX,
                     Real still,
                     Real on_bound,
                     const MovementMessages& m,
                     const Int* INFO,
                     Int& IGO,
                     Int& ISTAT);

}  // namespace cvb

#endif  // CVB_EQUATIONS_BROYDEN_STEPS_H
