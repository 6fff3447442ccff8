// Broyden's method for several design specs together: a fresh pass builds
// the Jacobian by forward differences, one variable per call, inverts it,
// and then iterates with Broyden's update of the inverse (Broyden 1965),
// each step limited to the bounds.
#include <cmath>
#include <span>
#include <utility>

#include "cvb/host.h"
#include "equations/bad_input.h"
#include "equations/broyden_common.h"
#include "equations/broyden_steps.h"
#include "equations/bryden_layout.h"
#include "equations/brynew.h"
#include "equations/bryspc.h"
#include "equations/diagnostics.h"
#include "frame/output.h"
#include "frame/values.h"

namespace cvb {

namespace {

using namespace bryden_layout;

const Label kLabel("BRYSPC");

// Distance within which a variable counts as sitting on a bound, and the
// relative step below which a variable counts as not moving.
constexpr Real kOnBound = 1.0E-5;
constexpr Real kStill = 1.0E-5;

constexpr Format kFmtBase{"(/'      THE FOLLOWING VALUES ARE THE BASE',' POINTS FOR THE NUMERICAL DIFFERENTIATIONS')"};
constexpr Format kFmtJacobianAfter{"(/'          JACOBIAN MATRIX AFTER',I3,' ITERATIONS'/)"};
constexpr Format kFmtHMatrix{"(/'          CURRENT H MATRIX'/)"};
constexpr Format kFmtPerturbation{"(/'          CURRENT PERTURBATION VECTOR '/)"};
constexpr Format kFmtValues{"(1X,10G13.6)"};

const MessageDef kMsgStepSize{
    kLabel, 3, 1, Format{"(6X,'STEP-SIZE LARGER THAN HALF THE RANGE - ','DEFAULT VALUE OF 1% OF RANGE TAKEN.')"}};
const MessageDef kMsgNotChanging{kLabel, 3, 2, Format{"(6X,'MANIPULATED PARAMETERS NOT CHANGING ')"}};
const MessageDef kMsgOutOfBounds{kLabel, 3, 3, Format{"(6X,'SOLUTION OUT OF BOUNDS')"}};
// Input no host following the protocol passes.
const MessageDef kMsgBadSizes{kLabel, kBadInputLevel, 4, kFmtBadSizes};
const MessageDef kMsgBadCallNumber{kLabel, kBadInputLevel, 5, kFmtBadCallNumber};
const MessageDef kMsgBadBounds{kLabel, kBadInputLevel, 6, kFmtBadBounds};
const MessageDef kMsgBadPoint{kLabel, kBadInputLevel, 7, kFmtBadPoint};
const MessageDef kMsgBadFunction{kLabel, kBadInputLevel, 8, kFmtBadFunction};

// CVB_BRYSPC keeps no statics: everything it carries lives in RWORK and
// IWORK. The struct is here so that a test can say so.
struct BryspcSaved {};

[[maybe_unused]] BryspcSaved saved;

void trace_matrix(const Format& heading, const Matrix<Real>& H, Int N, std::span<const Value> head_values = {}) {
  trace_write(heading, head_values);
  trace_write(kFmtValues, List{}.add(std::span<const Real>(H.data(), static_cast<std::size_t>(N * N))));
}

}  // namespace

void CVB_BRYSPC(const BryspcArgs& a) {
  const Int N = a.N;
  // Input checks: each stops the block with nothing but IGO and ISTAT
  // written. A size whose work vectors cannot be counted, a call number
  // that resumes nothing, bounds to scale by that are not finite or not in
  // order, a point or a function without a value (the differences and the
  // step would carry it into every variable).
  const auto refuse = [&](BroydenStatus s, const MessageDef& m, const List& values) {
    *a.IGO = 0;
    *a.ISTAT = status(s);
    issue(m, a.INFO.data(), values);
  };
  if (!block_size_valid(N)) return refuse(BroydenStatus::kNotChanging, kMsgBadSizes, List{N, N});
  const Int IC = a.IC;
  if (!call_number_valid(IC)) return refuse(BroydenStatus::kNotChanging, kMsgBadCallNumber, List{IC});
  if (const Int i = first_bad_bounds(a.XMIN, a.XMAX, 1, N)) {
    return refuse(BroydenStatus::kBadBounds, kMsgBadBounds, List{i, a.XMIN(i), a.XMAX(i)});
  }
  if (const Int i = first_not_finite(a.X, 1, N)) return refuse(BroydenStatus::kBadBounds, kMsgBadPoint, List{i});
  if (const Int i = first_not_finite(a.F, 1, N)) {
    return refuse(BroydenStatus::kNotChanging, kMsgBadFunction, List{i});
  }
  const Real RMISS = rmiss();
  const Int* INFO = a.INFO.data();
  Slots<Real> X = a.X;
  Slots<Real> XOLD = a.XOLD;
  Slots<Real> F = a.F;
  Slots<Real> FOLD = a.FOLD;
  Slots<Real> XMIN = a.XMIN;
  Slots<Real> XMAX = a.XMAX;
  Slots<Int> IWORK = a.IWORK;
  Work w = bryspc(a.RWORK, N);
  Matrix<Real> H = w.H;
  Int n = N;

  enum class Step {
    kPhase,    // 3: base point, a Jacobian column, or a Broyden step
    kPerturb,  // 4: perturb variable IC, then return
    kBroyden,  // 5: Broyden step
    kLimit,    // 6-8: step limit, movement test, the new point
    kTrace,    // 9: trace of the matrix and the step
    kReturn,   // 10: unscale
  };
  Step step = Step::kPhase;

  // Step 1.
  if (IC == 1 && pass_indicator(a.INFO) < 2) {
    IWORK(kUpdateFlag) = kUpdate;
    for (Int k = 1; k <= N; ++k) w.S(k) = bound_scale(XMIN(k), XMAX(k));
  } else if (pass_indicator(a.INFO) >= 2) {
    // A restart pass iterates on the kept inverse from its first call to
    // its last: going through the differences again by IC would overwrite
    // columns of the inverse with differences.
    IWORK(kUpdateFlag) = IC == 1 ? kNoUpdate : kUpdate;
    step = Step::kBroyden;
  }
  // The scales are ours, but RWORK is the host's: one we never computed (a
  // restart pass with nothing kept) is taken from the bounds again.
  for (Int k = 1; k <= N; ++k) {
    if (!(std::isfinite(w.S(k)) && w.S(k) > 0.0)) w.S(k) = bound_scale(XMIN(k), XMAX(k));
  }
  // Step 2.
  const SpecPoint specs{X, XOLD, XMIN, XMAX};
  scale_specs(specs, w.S, 0, N);

  for (;;) {
    switch (step) {
      case Step::kPhase: {
        if (IC == 1) {
          kernel_trace(INFO, kTraceEvents, kFmtBase);
          for (Int i = 1; i <= N; ++i) {
            XOLD(i) = X(i);
            FOLD(i) = F(i);
            w.FB(i) = F(i);
          }
          step = Step::kPerturb;
        } else if (IC <= N + 1) {
          const Int k = IC - 1;
          const Real denom = X(k) - w.XBASE;
          // A variable that could not be moved (no range) leaves a zero
          // column rather than a division by zero.
          for (Int i = 1; i <= N; ++i) H(i, k) = denom != 0.0 ? (F(i) - w.FB(i)) / denom : 0.0;
          if (kernel_tracing(INFO, kTraceMatrices)) trace_matrix(kFmtJacobianAfter, H, N, List{}.add(k).items());
          if (IC <= N) {
            X(k) = w.XBASE;
            for (Int i = 1; i <= N; ++i) {
              XOLD(i) = X(i);
              FOLD(i) = F(i);
            }
            step = Step::kPerturb;
            continue;
          }
          HMT_MB01CD(H.data(), &n, &n, a.ISCR.data(), a.RSCR.data());
          *a.IGO = 1;
          step_from_base(N, w, X, F, XOLD, FOLD, IWORK);
          step = Step::kLimit;
        } else {
          IWORK(kUpdateFlag) = kUpdate;
          step = Step::kBroyden;
        }
        continue;
      }

      case Step::kPerturb: {
        const Int v = IC;
        w.XBASE = X(v);
        bool too_large = false;
        X(v) = perturbed(X(v), a.RPARAM(bryspc_param::perturbation(v)), XMIN(v), XMAX(v), too_large);
        if (too_large) issue(kMsgStepSize, INFO);
        step = Step::kReturn;
        continue;
      }

      case Step::kBroyden:
        HMT_BROYDN(&n, X.data(), F.data(), w.DX.data(), XOLD.data(), FOLD.data(), H.data(), IWORK.data());
        step = Step::kLimit;
        continue;

      case Step::kLimit: {
        // A step component without a value (an inverse never built: a
        // restart pass with nothing kept) is no step.
        for (Int i = 1; i <= N; ++i) {
          if (!std::isfinite(w.DX(i))) w.DX(i) = 0.0;
        }
        // Step 6: shorten the step so that the first bound crossed is met.
        Real alpha = RMISS;
        for (Int i = 1; i <= N; ++i) {
          const Real x = X(i);
          const Real xn = x + w.DX(i);
          if (xn > XMAX(i)) {
            if (std::fabs(XMAX(i) - x) < kOnBound) {
              w.DX(i) = 0.0;
            } else {
              alpha = std::fmin(alpha, (XMAX(i) - x) / w.DX(i));
            }
          } else if (xn < XMIN(i)) {
            if (std::fabs(x - XMIN(i)) < kOnBound) {
              w.DX(i) = 0.0;
            } else {
              alpha = std::fmin(alpha, (XMIN(i) - x) / w.DX(i));
            }
          }
        }
        if (alpha != RMISS) {
          for (Int i = 1; i <= N; ++i) w.DX(i) *= alpha;
        }
        // Step 7.
        settle_movement(N, XOLD, w.DX, XMIN, XMAX, kStill, kOnBound, {kMsgNotChanging, kMsgOutOfBounds}, INFO, *a.IGO,
                        *a.ISTAT);
        // Step 8.
        for (Int i = 1; i <= N; ++i) X(i) += w.DX(i);
        step = Step::kTrace;
        continue;
      }

      case Step::kTrace:
        if (kernel_tracing(INFO, kTraceMatrices)) {
          trace_matrix(kFmtHMatrix, H, N);
          trace_write(kFmtPerturbation);
          trace_write(kFmtValues, List{}.add(w.DX.span(1, N)));
        }
        step = Step::kReturn;
        continue;

      case Step::kReturn:
        // Whatever RWORK held (a base value, an inverse), the next point
        // is finite and within the bounds; for valid input this changes
        // nothing.
        for (Int i = 1; i <= N; ++i) X(i) = within_bounds(X(i), XOLD(i), XMIN(i), XMAX(i));
        unscale_specs(specs, w.S, 0, N);
        return;
    }
  }
}

namespace for_testing::bryspc {
void reset_saved_for_testing() { saved = BryspcSaved{}; }
}  // namespace for_testing::bryspc

}  // namespace cvb
