/*
 * Scales the spec variables in place, picks difference perturbations, runs the first Broyden step
 * on a new inverse and judges whether a step still moves anything. Scaling comes first and
 * unscaling last, with the same S, so the work between sees scaled spec values. No state is kept
 * here; it lives in the caller's vectors and Work.
 */
#include "equations/broyden_steps.h"

#include <cmath>
#include <utility>

#include "cvb/host.h"
#include "equations/brynew.h"
#include "equations/step_fraction.h"
#include "frame/values.h"

namespace cvb {

using namespace bryden_layout;

namespace {
template <class Op>
void each_spec(const SpecPoint& p, Slots<const Real> S, Int NT, Int NSPEC, Op op) {
  for (Int k = 1; k <= NSPEC; ++k) {
    // S counts from 1 while the vectors hold the tear variables first: with NT = 2, S(1) belongs
    // to slot 3.
    const Int v = NT + k;
    for (Slots<Real> vec : {p.X, p.XOLD, p.XMIN, p.XMAX}) op(vec(v), S(k));
  }
}
}  // namespace

void scale_specs(const SpecPoint& p, Slots<const Real> S, Int NT, Int NSPEC) {
  each_spec(p, S, NT, NSPEC, [](Real& x, Real s) { x /= s; });
}

void unscale_specs(const SpecPoint& p, Slots<const Real> S, Int NT, Int NSPEC) {
  each_spec(p, S, NT, NSPEC, [](Real& x, Real s) { x *= s; });
}

Real perturbed(Real x, Real h, Real lo, Real hi, bool& too_large) {
  const StepFraction f = step_fraction(h, HalfRange::kAllowed);
  too_large = f.too_large;
  const Real d = f.h * (hi - lo);
  // With x = 0.995, bounds 0 and 1 and d = 0.01, 1.005 would pass hi, so 0.985 is returned.
  return (x + d < lo || x + d > hi) ? x - d : x + d;
}

void step_from_base(Int N,
                    Work& w,
                    Slots<Real> X,
                    Slots<Real> F,
                    Slots<Real> XOLD,
                    Slots<Real> FOLD,
                    Slots<Int> IWORK) {
  Int n = N;
  IWORK(kUpdateFlag) = kNoUpdate;
  for (Int i = 1; i <= N; ++i) {
    FOLD(i) = F(i);
    std::swap(F(i), w.FB(i));  // F now holds the base point's values
  }
  HMT_BROYDN(&n, X.data(), F.data(), w.DX.data(), XOLD.data(), FOLD.data(), w.H.data(), IWORK.data());
  X(N) = w.XBASE;
  for (Int i = 1; i <= N; ++i) {
    // FB holds the last perturbed point's functions since the swap; they become FOLD, and FB gets
    // the base values back.
    FOLD(i) = w.FB(i);
    w.FB(i) = F(i);
  }
}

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
                     Int& ISTAT) {
  Int count = 0;
  for (Int i = 1; i <= N; ++i) {
    // A zero XOLD has no relative change, so the absolute step is used.
    const Real rel = XOLD(i) != 0.0 ? std::fabs(DX(i) / XOLD(i)) : std::fabs(DX(i));
    // The strict test never counts a NaN step, while an infinite limit counts every finite one.
    if (rel < still) ++count;
  }
  if (count != N) {
    ISTAT = status(BroydenStatus::kNewPoint);
    return;
  }
  IGO = 0;
  ISTAT = status(BroydenStatus::kNotChanging);
  issue(m.not_changing, INFO);
  bool at_bound = false;
  for (Int i = 1; i <= N; ++i) {
    const Real next = XOLD(i) + DX(i);
    if (std::fabs(XMIN(i) - next) <= on_bound || std::fabs(XMAX(i) - next) <= on_bound) at_bound = true;
  }
  // One variable at a bound is enough to replace the verdict, and both messages are then issued.
  if (at_bound) {
    IGO = 1;
    ISTAT = status(BroydenStatus::kOutsideBounds);
    issue(m.out_of_bounds, INFO);
  }
}

}  // namespace cvb
