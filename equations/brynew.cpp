// Broyden solver dispatch and the specs-only method: blocks of tear
// streams go to the host's tear-stream Broyden step, blocks of tear streams
// and specs to CVB_BRYDEN; a block of specs alone builds a Jacobian by
// forward differences, one perturbed variable per call, then takes Newton
// steps bounded by the variables' bounds with Broyden's update of the
// Jacobian (Broyden 1965).
#include <cmath>

#include "cvb/host.h"
#include "equations/broyden_common.h"
#include "equations/brynew.h"
#include "equations/brynew_layout.h"
#include "equations/diagnostics.h"
#include "equations/step_fraction.h"
#include "frame/output.h"
#include "frame/values.h"

namespace cvb {

namespace {

using namespace brynew_layout;
using namespace broyden_param;

const Label kLabel("BRYNEW");

constexpr Format kFmtEntering{"(/'      *****ENTERING BRYNEW         '/)"};
constexpr Format kFmtBase{
    "(/6X,'THE ABOVE VALUES ARE THE BASE POINTS FOR THE ','NUMERICAL DIFFERENTIATIONS'/)"};
constexpr Format kFmtJacobianAfter{"(/'          JACOBIAN MATRIX AFTER',I3,' NUMERICAL DIFFERENTIATIONS'/)"};
constexpr Format kFmtIteration{"(/10X,'BROYDEN ITERATION NUMBER ',I4)"};
constexpr Format kFmtFree{"(/10X,'NUMBER OF FREE VARIABLES ',I4)"};
constexpr Format kFmtLeaving{"(/'      *****LEAVING BRYNEW          '/)"};

const MessageDef kMsgStepSize{kLabel, 3, 1,
                              Format{"(6X,'STEP-SIZE (',G15.5,') LARGER THAN HALF '/6X,'THE RANGE (',G15.5,"
                                     "').',6X,'DEFAULT VALUE TAKEN.')"}};
constexpr Int kMinStepLevel = 2;
constexpr Int kMinStepNumber = 2;
constexpr Format kFmtMinStep{
    "(6X,'PREDICTED STEP (',G13.5,') LESS THAN ',A1,G13.5,A1/6X,'WITH ',A1,I5,A1,' VARIABLES AT BOUNDS.  "
    "ITERATION',' STOPPED.')"};
constexpr Format kFmtReverse{
    "(6X,'REVERSING THE NESTING OF THE LOOPS BY CHANGING'/6X,'DESIGN SPEC NESTING AND USER NESTING ON THE'/6X,"
    "'CONV-OPTIONS.DEFAULTS.SEQUENCING SHEET MAY AID'/6X,'CONVERGENCE.')"};

const Caption kCapX("X");
const Caption kCapF("F");
const Caption kCapScaledX("SCALED X");
const Caption kCapFTol("F/TOL");
const Caption kCapScaledDx("SCALED DX");
const Caption kCapJacobian("JACOBIAN");

// Every field is re-derived on each call (from IWORK, RPARAM or before the
// host call that fills it), so the method may serve several blocks in turn.
struct BrynewSaved {
  Int NFREE = 0;     // free variables: copied from and to IWORK(8)
  Real C3 = 0.0;     // copies of RPARAM(3), (4), (5) handed to HMT_NEWTQX
  Real C4 = 0.0;
  Real C5 = 0.0;
  Real SLAST = 0.0;  // scale of the last variable (re-derived each call)
  Int NBND = 0;      // variables at bounds, N minus the free count
  Int IFLAG = 0;     // flag of HMT_NEWTDX / HMT_NEWTQX, 0 before each call
  Real TSTEP = 0.0;  // outputs of HMT_NEWTQX: the step factor taken
  Real FRMS = 0.0;   //   and the RMS of the scaled functions
  Int DEPTH = 0;     // outputs of CVB_NESTCK
  Int NLOOPS = 0;
  Int REVERSE = 0;
};

BrynewSaved saved;

// The function scale of variable j: the tolerance, or a relative
// tolerance's magnitude times the variable's.
Real function_scale(Real tol, Real x) { return tol >= 0.0 ? tol : std::fabs(tol * x); }

void print_vector(Slots<Real> v, Int N, const Caption& c) { HMT_NVPRNT(v.data(), &N, kLabel.data(), c.data()); }

void print_matrix(const Matrix<Real>& m, Int N) {
  HMT_NAPRNT(m.data(), &N, &N, &N, kLabel.data(), kCapJacobian.data());
}

void specs_only(const BrynewArgs& a);

}  // namespace

const char* to_string(BroydenStatus s) {
  switch (s) {
    case BroydenStatus::kNewPoint: return "new point";
    case BroydenStatus::kOutsideBounds: return "solution out of bounds";
    case BroydenStatus::kNotChanging: return "variables not changing";
    case BroydenStatus::kBadBounds: return "bounds given wrongly";
    case BroydenStatus::kMinimumStep: return "predicted step below the minimum";
  }
  return "unknown";
}

void CVB_BRYNEW(const BrynewArgs& a) {
  // Counts that make no block: nothing is read or written but the status.
  if (a.N < 1 || a.NSPEC < 0 || a.NSPEC > a.N) {
    *a.IGO = 0;
    *a.ISTAT = status(BroydenStatus::kNotChanging);
    return;
  }
  if (a.NSPEC == 0) {
    Int N = a.N;
    Int NSPEC = a.NSPEC;
    Int IC = a.IC;
    HMT_BRYSTM(a.X.data(), a.XOLD.data(), &N, a.F.data(), a.FOLD.data(), &NSPEC, a.TOL.data(), a.IGO,
               a.ISTAT, a.INFO.data(), a.P11, &IC, a.RWORK.data(), a.P14, a.IWORK.data(), a.P16,
               a.RSCR.data(), a.P18, a.ISCR.data(), a.P20, a.RPARAM.data(), a.P22, a.IPARAM.data(), a.P24,
               a.XMIN.data(), a.XMAX.data(), a.P27, a.P28, a.P29.data(), a.P30, a.P31, a.P32, a.P33, a.P34);
    return;
  }
  if (a.NSPEC < a.N) {
    CVB_BRYDEN(a);
    return;
  }
  specs_only(a);
}

namespace {

// One call of the specs-only method, step by step. The steps in the order
// of a call:
//   begin           1-3  IGO, the fresh-pass clear, the entry trace, ISTAT
//   fresh_base      4    a fresh pass starts from the unscaled point
//   scale_in        5    keep the point as it came, then scale
//   choose_phase    6    Jacobian phase, a new base point, or an iteration
//   jacobian        7    one column of differences, perturb the next variable
//   iteration       8    the Newton step from the (updated) Jacobian
//   minimum_step    9    the minimum-step stop (ISTAT 25)
//   take_step       10   step limits, then the next point
//   unscale_out     11-12 back to the host's units, the leaving trace
class SpecsOnly {
 public:
  explicit SpecsOnly(const BrynewArgs& a)
      : a_(a), w_(work(a.RWORK, a.N)), N(a.N), X(a.X), F(a.F), IWORK(a.IWORK), RPARAM(a.RPARAM),
        INFO(a.INFO.data()), RESTART(a.IC == 1 && pass_indicator(a.INFO) == 2) {}

  void run();

 private:
  enum class Step {
    kJacobian,   // 7: one column of differences, perturb the next variable
    kIteration,  // 8-10: one Broyden iteration
    kUnscale,    // 11-12: back to the host's units
  };

  void begin();
  void fresh_base();
  void scale_in();
  Step choose_phase();
  Step jacobian();
  Step iteration();
  bool minimum_step();
  void take_step();
  void unscale_out();

  const BrynewArgs& a_;
  const Work w_;
  const Int N;
  Slots<Real> X;
  Slots<Real> F;
  Slots<Int> IWORK;
  Slots<const Real> RPARAM;
  const Int* INFO;
  const bool RESTART;  // IC = 1 of a pass that keeps the earlier pass's state
};

void SpecsOnly::run() {
  begin();
  if (a_.IC == 1 && !RESTART) fresh_base();
  scale_in();
  Step step = choose_phase();
  for (;;) {
    switch (step) {
      case Step::kJacobian:
        step = jacobian();
        continue;
      case Step::kIteration:
        step = iteration();
        continue;
      case Step::kUnscale:
        unscale_out();
        return;
    }
  }
}

void SpecsOnly::begin() {
  // Step 1.
  *a_.IGO = 1;
  if (a_.IC < 2 && !RESTART) {
    for (Int k : kClearedAtStart) IWORK(k) = 0;
  }
  // Step 2.
  if (kernel_tracing(INFO, kTraceMatrices)) {
    trace_write(kFmtEntering);
    print_vector(X, N, kCapX);
    print_vector(F, N, kCapF);
  }
  // Step 3.
  saved.NFREE = IWORK(kFreeCount);
  *a_.ISTAT = status(BroydenStatus::kNewPoint);
  saved.C3 = RPARAM(kStepControl1);
  saved.C4 = RPARAM(kStepControl2);
  saved.C5 = RPARAM(kStepControl3);
}

void SpecsOnly::fresh_base() {
  // Step 4.
  const Real RTINY = rtiny();
  IWORK(kPerturbCounter) = 0;
  for (Int j = 1; j <= N; ++j) {
    w_.T(j) = function_scale(a_.TOL(j), X(j));
    w_.XB(j) = X(j);
    w_.FB(j) = w_.T(j) > RTINY ? a_.FOLD(j) / w_.T(j) : a_.FOLD(j);
    w_.DX(j) = X(j) - a_.XOLD(j);
    for (Int i = 1; i <= N; ++i) w_.J(i, j) = 0.0;
  }
}

void SpecsOnly::scale_in() {
  // Step 5.
  const Real RTINY = rtiny();
  for (Int j = 1; j <= N; ++j) {
    a_.XOLD(j) = X(j);
    a_.FOLD(j) = F(j);
    const Real S = bound_scale(a_.XMIN(j), a_.XMAX(j));
    w_.UPPER(j) = a_.XMAX(j) / S;
    w_.LOWER(j) = a_.XMIN(j) / S;
    w_.S(j) = S;
    X(j) /= S;
    a_.XMIN(j) /= S;
    a_.XMAX(j) /= S;
    if (w_.T(j) > RTINY) F(j) /= w_.T(j);
  }
  saved.SLAST = w_.S(N);
}

SpecsOnly::Step SpecsOnly::choose_phase() {
  // Step 6.
  if (IWORK(kPerturbCounter) > 0) return Step::kJacobian;
  if (IWORK(kJacobianState) != kNoJacobian) return Step::kIteration;
  const Real RTINY = rtiny();
  for (Int j = 1; j <= N; ++j) {
    const Real T_old = w_.T(j);
    // The relative tolerance is taken with the scaled variable here.
    const Real T = function_scale(a_.TOL(j), X(j));
    w_.XB(j) = X(j);
    // F was divided by the old scale only where it exceeded RTINY.
    const Real f = T_old > RTINY ? F(j) * T_old : F(j);
    w_.FB(j) = T > RTINY ? f / T : F(j);
    w_.T(j) = T;
  }
  kernel_trace(INFO, kTraceMatrices, kFmtBase);
  return Step::kJacobian;
}

SpecsOnly::Step SpecsOnly::jacobian() {
  // Step 7.
  const Int k = IWORK(kPerturbCounter) + 1;
  IWORK(kPerturbCounter) = k;
  if (k > 1) {
    const Int c = k - 1;
    const Real denom = w_.XB(c) - X(c);
    // A variable that could not be moved (no range) leaves a zero
    // column rather than a division by zero.
    for (Int i = 1; i <= N; ++i) w_.J(i, c) = denom != 0.0 ? (w_.FB(i) - F(i)) / denom : 0.0;
    if (kernel_tracing(INFO, kTraceEverything)) {
      trace_write(kFmtJacobianAfter, List{}.add(c));
      print_matrix(w_.J, N);
    }
    X(c) = w_.XB(c);
  }
  if (k == N + 1) {
    IWORK(kJacobianState) = kJacobianMade;
    return Step::kIteration;
  }
  IWORK(kPerturbSteps) += 1;
  const Int m = IWORK(kPerturbSteps);
  const Real given = RPARAM(perturbation(m));
  const Real range = a_.XMAX(k) - a_.XMIN(k);
  const StepFraction h = step_fraction(given, HalfRange::kTooLarge);
  if (h.too_large) issue(kMsgStepSize, INFO, List{}.add(given * range).add(range));
  X(k) += h.h * range;
  return Step::kUnscale;
}

SpecsOnly::Step SpecsOnly::iteration() {
  // Step 8.
  IWORK(kPerturbCounter) = 0;
  IWORK(kPerturbSteps) = 0;
  IWORK(kIterationReset) = 0;
  IWORK(kIteration) += 1;
  for (Int j = 1; j <= N; ++j) {
    w_.XB(j) = X(j);
    if (RESTART) w_.FB(j) = F(j);
  }
  kernel_trace(INFO, kTraceSteps, kFmtIteration, List{}.add(IWORK(kIteration)));
  saved.NBND = N - saved.NFREE;
  saved.IFLAG = 0;
  Int n = N;
  if (IWORK(kJacobianState) == kJacobianMade || RESTART) {
    if (kernel_tracing(INFO, kTraceMatrices)) print_matrix(w_.J, N);
    HMT_NEWTDX(&n, w_.XB.data(), w_.FB.data(), w_.DX.data(), w_.LOWER.data(), w_.UPPER.data(), w_.W1.data(),
               w_.W2.data(), w_.J.data(), a_.RSCR.data(), &a_.RSCR(rscr_after_matrix(N)), a_.ISCR.data(),
               &saved.NFREE, &a_.RSCR(rscr_after_vector(N)), &saved.NBND, &saved.IFLAG);
    IWORK(kJacobianState) = kJacobianInUse;
  } else {
    HMT_FBROYD(&n, w_.DX.data(), F.data(), w_.FB.data(), w_.J.data());
    if (kernel_tracing(INFO, kTraceMatrices)) print_matrix(w_.J, N);
    HMT_NEWTDX(&n, X.data(), F.data(), w_.DX.data(), w_.LOWER.data(), w_.UPPER.data(), w_.W1.data(),
               w_.W2.data(), w_.J.data(), a_.RSCR.data(), &a_.RSCR(rscr_after_matrix(N)), a_.ISCR.data(),
               &saved.NFREE, &a_.RSCR(rscr_after_vector(N)), &saved.NBND, &saved.IFLAG);
  }
  IWORK(kFreeCount) = saved.NFREE;
  kernel_trace(INFO, kTraceMatrices, kFmtFree, List{}.add(saved.NFREE));

  if (minimum_step()) {
    *a_.ISTAT = status(BroydenStatus::kMinimumStep);  // IGO stays 1
    // The step is not taken: were it left, a further call would update J
    // by it against an unchanged F and wipe the columns it touches.
    for (Int j = 1; j <= N; ++j) w_.DX(j) = 0.0;
    return Step::kUnscale;
  }
  take_step();
  return Step::kUnscale;
}

bool SpecsOnly::minimum_step() {
  // Step 9.
  const Real RTINY = rtiny();
  Real sum = 0.0;
  Int free = 0;
  for (Int j = 1; j <= N; ++j) {
    sum += w_.DX(j) * w_.DX(j);
    if (w_.DX(j) > RTINY || (w_.DX(j) != w_.LOWER(j) && w_.DX(j) != w_.UPPER(j))) ++free;
  }
  const Real RMS = std::sqrt(sum / static_cast<Real>(N));
  const Real min_step = RPARAM(kMinStep);
  if (!((RMS < min_step && free < N) || RMS < std::fmin(min_step, 1.0E-20))) return false;
  MessageWriter msg(kLabel, kMinStepLevel, kMinStepNumber, INFO);
  if (msg) {
    CVB_NESTCK(saved.DEPTH, saved.NLOOPS, saved.REVERSE);
    const Int mark = message_marker();
    msg.write(kFmtMinStep,
              List{}.add(RMS).add(mark).add(min_step).add(mark).add(mark).add(N - saved.NFREE).add(mark));
    if ((saved.REVERSE & 1) != 0) msg.write(kFmtReverse);
    msg.issue();
  }
  return true;
}

void SpecsOnly::take_step() {
  // Step 10: step limits, then the next point.
  const Real RTINY = rtiny();
  const Real RMISS = rmiss();
  if (kernel_tracing(INFO, kTraceSteps)) {
    print_vector(w_.XB, N, kCapScaledX);
    print_vector(w_.FB, N, kCapFTol);
    print_vector(w_.DX, N, kCapScaledDx);
  }
  Real beta = RPARAM(kBetaStart);
  Real alpha = 1.0;
  for (Int j = 1; j <= N; ++j) {
    const Real dx = w_.DX(j);
    if (std::fabs(dx) <= RTINY) continue;
    Real range = a_.XMAX(j) - a_.XMIN(j);
    const Real largest = RPARAM(largest_step(a_.NSPEC, j));
    if (largest < RMISS) range *= largest;
    alpha = std::fmin(alpha, range / std::fabs(dx));
    if (dx < 0.0) beta = std::fmin(beta, (a_.XMIN(j) - w_.XB(j)) / dx);
    if (dx > 0.0) beta = std::fmin(beta, (a_.XMAX(j) - w_.XB(j)) / dx);
  }
  alpha = std::fmin(alpha, beta);
  if (alpha < 1.0) beta = alpha;
  w_.ALPHA = alpha;
  w_.BETA = beta;
  Int n = N;
  HMT_NEWTQX(&n, &IWORK(kStepState), &IWORK(kStepState2), w_.XB.data(), w_.FB.data(), w_.DX.data(), &w_.ALPHA,
             &w_.BETA, X.data(), F.data(), &saved.C3, &saved.C4, &w_.QXLAST, &saved.TSTEP, &saved.FRMS,
             w_.QXWORK.data(), &saved.C5, &saved.IFLAG, &saved.NBND);
  IWORK(kStepState) = 0;
}

void SpecsOnly::unscale_out() {
  // Step 11.
  const Real RTINY = rtiny();
  for (Int j = 1; j <= N; ++j) {
    X(j) *= w_.S(j);
    a_.XMIN(j) *= w_.S(j);
    a_.XMAX(j) *= w_.S(j);
    if (w_.T(j) >= RTINY) F(j) *= w_.T(j);
  }
  // Step 12.
  if (kernel_tracing(INFO, kTraceEverything)) {
    trace_write(kFmtLeaving);
    print_vector(X, N, kCapX);
    print_vector(F, N, kCapF);
  }
}

void specs_only(const BrynewArgs& a) {
  if (!bounds_ordered(a.XMIN, a.XMAX, 1, a.N)) {
    *a.IGO = 0;
    *a.ISTAT = status(BroydenStatus::kBadBounds);
    return;
  }
  SpecsOnly(a).run();
}

}  // namespace

namespace for_testing::brynew {
void reset_saved_for_testing() { saved = BrynewSaved{}; }
}  // namespace brynew_testing

}  // namespace cvb
