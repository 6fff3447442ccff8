// CVB_SECANT: the plain secant method for one design spec. Scales the
// variable by its bounds, prepares the host root finder's work vector and
// hands it the point and the error; HMT_ROOT1N does the iteration and this
// routine turns its return code into IGO, ISTAT and a message.
#include <cmath>

#include "cvb/host.h"
#include "equations/bad_input.h"
#include "equations/secani.h"
#include "equations/single_spec_layout.h"
#include "frame/output.h"
#include "frame/saved.h"
#include "frame/values.h"

namespace cvb {

namespace {

const Label kLabel{"SECANT"};
constexpr Int kLevel = 3;

constexpr Format kFmt1{"(6X,'SPEC FUNCTION NOT CHANGING')"};
constexpr Format kFmt2{"(6X,'INCORRECT INPUT OF BOUNDS FOR X')"};
constexpr Format kFmt3{"(6X,'STEP-SIZE LARGER THAN HALF THE RANGE - ','DEFAULT VALUE OF 1% OF RANGE TAKEN.')"};
constexpr Format kFmt4{"(6X,'DESIGN-SPEC NOT CONVERGED IN',I4,' ITERATIONS')"};
constexpr Format kFmt5{"(6X,'ANSWER OUTSIDE BOUNDS')"};
constexpr Format kFmt6{"(6X,'INFEASIBLE SOLUTION - ABSOLUTE ERROR MINIMIZED')"};
constexpr Format kFmt7{"(6X,'SPEC FUNCTION NOT CHANGING')"};
constexpr Format kFmt8{"(6X,'UNEXPECTED RETURN CODE OF ',I4,' FROM ROOT1N')"};

const MessageDef kNotChanging{kLabel, kLevel, 1, kFmt1};
const MessageDef kBadBounds{kLabel, kLevel, 2, kFmt2};
const MessageDef kStepTooLarge{kLabel, kLevel, 3, kFmt3};
const MessageDef kNotConverged{kLabel, kLevel, 4, kFmt4};
const MessageDef kOutsideBounds{kLabel, kLevel, 5, kFmt5};
const MessageDef kInfeasible{kLabel, kLevel, 6, kFmt6};
const MessageDef kRootNotChanging{kLabel, kLevel, 7, kFmt7};
const MessageDef kUnexpectedCode{kLabel, kLevel, 8, kFmt8};
const MessageDef kBadCallNumber{kLabel, kBadCallNumberLevel, 9, kFmtBadCallNumber};

// The root finder's arguments during one call; nothing here is carried to
// the next call.
struct SecantSaved {
  Int ICP = 0;    // iteration number in, the root finder's code out; re-derived
  Real XS = 0.0;  // the scaled point in, the next scaled point out; re-derived
  Int MAXIT = 0;  // copy of IPARAM(1); re-derived
};
SecantSaved g_saved{};
[[maybe_unused]] const bool g_registered = register_saved(g_saved);

// Bounds this method can scale by: finite, given, and in order.
bool usable_bounds(Real lo, Real hi) {
  const Real RMISS = rmiss();
  return std::isfinite(lo) && std::isfinite(hi) && lo < hi && std::fabs(lo) < RMISS && std::fabs(hi) < RMISS;
}

}  // namespace

namespace for_testing::secant {
void reset_saved_for_testing() { g_saved = SecantSaved{}; }
}  // namespace for_testing::secant

void CVB_SECANT(const SpecArgs& a) {
  Int& IGO = *a.IGO;
  Int& ISTAT = *a.ISTAT;
  const Slots<const Int> INFO(a.INFO);
  const Int PASS = INFO(6);
  const Real RMISS = rmiss();

  // A call number below 1 resumes nothing: the root finder would take it
  // for a call of its own. Nothing else is written.
  if (!call_number_valid(a.IC)) {
    IGO = 0;
    ISTAT = status(SpecStatus::kNotChanging);
    issue(kBadCallNumber, a.INFO, List{a.IC});
    return;
  }
  // 1. An unchanged error after the first call: the host evaluated the
  // same answer twice. Exact equality on purpose.
  if (a.F(1) == a.FOLD(1) && a.IC != 1) {
    ISTAT = status(SpecStatus::kFlatOrBounds);
    issue(kNotChanging, a.INFO);
    return;
  }
  // 2. Bounds. Missing or non-finite ones are as wrong as inverted ones:
  // the method scales by them and steps in fractions of their range.
  if (!usable_bounds(a.XMIN(1), a.XMAX(1))) {
    ISTAT = status(SpecStatus::kFlatOrBounds);
    issue(kBadBounds, a.INFO);
    return;
  }

  // 3. Scale by the larger bound magnitude.
  a.FOLD(1) = a.F(1);
  const Real xmin_given = a.XMIN(1);
  const Real xmax_given = a.XMAX(1);
  Real S = std::fmax(std::fabs(a.XMIN(1)), std::fabs(a.XMAX(1)));
  if (!(S > rtiny())) S = 1.0;
  a.XMIN(1) /= S;
  a.XMAX(1) /= S;
  const Real x = a.X(1) / S;
  const Real range = a.XMAX(1) - a.XMIN(1);
  IGO = 1;
  a.XOLD(1) = a.X(1);

  const SecantWork W{a.RWORK};
  Real step = 0.0;
  if (a.IC == 1) {
    // 4. First call of a pass.
    Real h = a.RPARAM(spec_param::kFirstStep);
    if (h == RMISS || std::isnan(h)) h = 0.01;
    if (std::fabs(h) > 0.5 && PASS < 2) {
      issue(kStepTooLarge, a.INFO);
      h = h < 0.0 ? -0.01 : 0.01;
    }
    step = h * range;
    if (x + step > a.XMAX(1) || x + step < a.XMIN(1)) step = -step;
    W.lower() = a.XMIN(1);
    W.upper() = a.XMAX(1);
    W.count() = 0.0;
    W.tol() = a.TOL(1);
    if (PASS < 2) W.pass() = 0.0;
  } else {
    // Values above 1 count as 1, so RMISS gives the whole range.
    step = std::fmin(a.RPARAM(spec_param::kMaxStep), 1.0) * range;
  }

  // 5. The root finder.
  W.step() = step;
  g_saved.ICP = a.IC;
  g_saved.XS = x;
  g_saved.MAXIT = a.IPARAM(spec_param::kMAXIT);
  HMT_ROOT1N(&g_saved.ICP, &g_saved.XS, &a.F(1), W.w.data(), &g_saved.MAXIT);

  // 6. Its code.
  Real XTOL = a.RPARAM(spec_param::kXTOL);
  XTOL = (XTOL < RMISS) ? XTOL / S : 0.0;  // not given (or NaN): only no move counts
  const Int code = g_saved.ICP;
  if (code == 0) {
    ISTAT = status(SpecStatus::kNormal);
  } else if (code > 0) {
    // Written as "not greater" so that a NaN point also counts as no move.
    if (!(std::fabs(g_saved.XS - x) > XTOL)) {
      // The root finder's phase, first decimal of W(15); fmod keeps the
      // sign of the dividend as the remainder must.
      const Real k = std::fmod(std::trunc(10.0 * W.phase_word()), 10.0);
      if (k >= 2.0) {
        IGO = 0;
        ISTAT = status(SpecStatus::kInfeasible);
        issue(kInfeasible, a.INFO);
      } else {
        ISTAT = status(SpecStatus::kNormal);
      }
    }
  } else {
    IGO = 0;
    const Int c = -code < 8 ? -code : 8;
    switch (c) {
      case 2:
        ISTAT = status(SpecStatus::kMaxIterations);
        issue(kNotConverged, a.INFO, List{g_saved.MAXIT});
        break;
      case 3:
      case 4:
        IGO = 1;
        ISTAT = status(SpecStatus::kOutsideBounds);
        issue(kOutsideBounds, a.INFO);
        break;
      case 5:
        ISTAT = status(SpecStatus::kInfeasible);
        issue(kInfeasible, a.INFO);
        break;
      case 7:
        ISTAT = status(SpecStatus::kFlatOrBounds);
        issue(kRootNotChanging, a.INFO);
        break;
      default:  // -1, -6 and -8 or below
        ISTAT = status(SpecStatus::kNotChanging);
        issue(kUnexpectedCode, a.INFO, List{code});
        break;
    }
  }

  // 7. Back to the host's units.
  // The bounds go back as the host gave them: (b / S) * S need not be b.
  // The root finder keeps its bounds in RWORK, set on the first call: a
  // host that does not pass the vector back unchanged could have it step
  // anywhere. The point stays finite and within this call's bounds.
  g_saved.XS = within_bounds(g_saved.XS, x, a.XMIN(1), a.XMAX(1));
  a.X(1) = g_saved.XS * S;
  a.XMIN(1) = xmin_given;
  a.XMAX(1) = xmax_given;
}

}  // namespace cvb
