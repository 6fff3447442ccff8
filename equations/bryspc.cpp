// Broyden's method for several design specs together: a fresh pass builds
// the Jacobian by forward differences, one variable per call, inverts it,
// and then iterates with Broyden's update of the inverse (Broyden 1965),
// each step limited to the bounds.
#include <cmath>
#include <span>
#include <utility>

#include "cvb/host.h"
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
    kLabel, 3, 1,
    Format{"(6X,'STEP-SIZE LARGER THAN HALF THE RANGE - ','DEFAULT VALUE OF 1% OF RANGE TAKEN.')"}};
const MessageDef kMsgNotChanging{kLabel, 3, 2, Format{"(6X,'MANIPULATED PARAMETERS NOT CHANGING ')"}};
const MessageDef kMsgOutOfBounds{kLabel, 3, 3, Format{"(6X,'SOLUTION OUT OF BOUNDS')"}};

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
  if (N < 1) {
    *a.IGO = 0;
    *a.ISTAT = status(BroydenStatus::kNotChanging);
    return;
  }
  const Int IC = a.IC;
  const Real RMISS = rmiss();
  const Int* INFO = a.INFO.data();
  Slots<Real> X = a.X;
  Slots<Real> XOLD = a.XOLD;
  Slots<Real> F = a.F;
  Slots<Real> FOLD = a.FOLD;
  Slots<Real> XMIN = a.XMIN;
  Slots<Real> XMAX = a.XMAX;
  Slots<Int> IWORK = a.IWORK;
  if (!bounds_ordered(XMIN, XMAX, 1, N)) {
    *a.IGO = 0;
    *a.ISTAT = status(BroydenStatus::kBadBounds);
    return;
  }
  Work w = bryspc(a.RWORK, N);
  Matrix<Real> H = w.H;
  Int n = N;

  enum class Step {
    kPhase,     // 3: base point, a Jacobian column, or a Broyden step
    kPerturb,   // 4: perturb variable IC, then return
    kBroyden,   // 5: Broyden step
    kLimit,     // 6-8: step limit, movement test, the new point
    kTrace,     // 9: trace of the matrix and the step
    kReturn,    // 10: unscale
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
        settle_movement(N, XOLD, w.DX, XMIN, XMAX, kStill, kOnBound, {kMsgNotChanging, kMsgOutOfBounds},
                        INFO, *a.IGO, *a.ISTAT);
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
        unscale_specs(specs, w.S, 0, N);
        return;
    }
  }
}

namespace for_testing::bryspc {
void reset_saved_for_testing() { saved = BryspcSaved{}; }
}  // namespace bryspc_testing

}  // namespace cvb
