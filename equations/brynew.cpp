// Broyden solver dispatch and the specs-only method: blocks of tear
// streams go to the host's tear-stream Broyden step, blocks of tear streams
// and specs to CVB_BRYDEN; a block of specs alone builds a Jacobian by
// forward differences, one perturbed variable per call, then takes Newton
// steps bounded by the variables' bounds with Broyden's update of the
// Jacobian (Broyden 1965).
#include <cmath>
#include <limits>

#include "cvb/host.h"
#include "equations/bad_input.h"
#include "equations/broyden_common.h"
#include "equations/brynew.h"
#include "equations/brynew_layout.h"
#include "equations/diagnostics.h"
#include "equations/step_fraction.h"
#include "frame/output.h"
#include "frame/saved.h"
#include "frame/values.h"

namespace cvb {

namespace {

using namespace brynew_layout;
using namespace broyden_param;

const Label kLabel("BRYNEW");

constexpr Format kFmtEntering{"(/'      *****ENTERING BRYNEW         '/)"};
constexpr Format kFmtBase{"(/6X,'THE ABOVE VALUES ARE THE BASE POINTS FOR THE ','NUMERICAL DIFFERENTIATIONS'/)"};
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

// Input no host following the protocol passes, and the end of a tear
// block that cannot move.
const MessageDef kMsgNotChanging{kLabel, 3, 3, Format{"(6X,'MANIPULATED PARAMETERS NOT CHANGING ')"}};
const MessageDef kMsgOutOfBounds{kLabel, 3, 4, Format{"(6X,'SOLUTION OUT OF BOUNDS')"}};
const MessageDef kMsgBadSizes{kLabel, kBadInputLevel, 5, kFmtBadSizes};
const MessageDef kMsgBadCallNumber{kLabel, kBadInputLevel, 6, kFmtBadCallNumber};
const MessageDef kMsgBadBounds{kLabel, kBadInputLevel, 7, kFmtBadBounds};
const MessageDef kMsgBadPoint{kLabel, kBadInputLevel, 8, kFmtBadPoint};
const MessageDef kMsgBadFunction{kLabel, kBadInputLevel, 9, kFmtBadFunction};
const MessageDef kMsgBadTolerance{kLabel, kBadInputLevel, 10,
                                  Format{"(6X,'TOLERANCE OF FUNCTION',I6,' HAS NO FINITE VALUE.')"}};
const MessageDef kMsgBadCheckCount{kLabel, kBadInputLevel, 11,
                                   Format{"(6X,'INVALID COUNT OF CHECK TOLERANCES (POSITION 30):',I12)"}};

const Caption kCapX("X");
const Caption kCapF("F");
const Caption kCapScaledX("SCALED X");
const Caption kCapFTol("F/TOL");
const Caption kCapScaledDx("SCALED DX");
const Caption kCapJacobian("JACOBIAN");

// Every field is re-derived on each call (from IWORK, RPARAM or before the
// host call that fills it), so the method may serve several blocks in turn.
struct BrynewSaved {
  Int NFREE = 0;  // free variables: copied from and to IWORK(8)
  Real C3 = 0.0;  // copies of RPARAM(3), (4), (5) handed to HMT_NEWTQX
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
[[maybe_unused]] const bool g_registered = register_saved(saved);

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

namespace {

// Bounds a variable of the block can be kept to. A spec variable is scaled
// by its bounds and stepped in fractions of its range: they must be finite
// and in order. A tear variable may go without (RMISS or infinite), but a
// NaN bound or one that shuts out every value leaves no point; with specs
// in the block its bounds must be in order too.
bool tear_bounds_usable(Real lo, Real hi, bool with_specs) {
  const Real inf = std::numeric_limits<Real>::infinity();
  if (std::isnan(lo) || std::isnan(hi) || lo == inf || hi == -inf) return false;
  return !with_specs || lo <= hi;
}

// Checks of the input every mode needs. Each failing one stops the block
// with nothing written but IGO, ISTAT and a message; true when the block
// may go on.
bool input_usable(const BrynewArgs& a) {
  const auto refuse = [&](BroydenStatus s, const MessageDef& m, const List& values) {
    *a.IGO = 0;
    *a.ISTAT = status(s);
    issue(m, a.INFO.data(), values);
    return false;
  };
  const Int N = a.N;
  const Int NSPEC = a.NSPEC;
  if (!block_size_valid(N) || NSPEC < 0 || NSPEC > N) {
    return refuse(BroydenStatus::kNotChanging, kMsgBadSizes, List{N, NSPEC});
  }
  if (!call_number_valid(a.IC)) return refuse(BroydenStatus::kNotChanging, kMsgBadCallNumber, List{a.IC});
  const Int NT = N - NSPEC;
  for (Int i = 1; i <= N; ++i) {
    const Real lo = a.XMIN(i), hi = a.XMAX(i);
    const bool ok = i > NT ? std::isfinite(lo) && std::isfinite(hi) && lo <= hi : tear_bounds_usable(lo, hi, NSPEC > 0);
    if (!ok) return refuse(BroydenStatus::kBadBounds, kMsgBadBounds, List{i, lo, hi});
  }
  if (const Int i = first_not_finite(a.X, 1, N)) return refuse(BroydenStatus::kBadBounds, kMsgBadPoint, List{i});
  // Functions without a value: the tear step stops on them itself, the
  // Newton step of the specs holds the point and ends at the minimum step;
  // the tear-and-spec method would carry them into its differences, its
  // inverse and the acceleration, so it is not entered.
  if (NSPEC > 0 && NSPEC < N) {
    if (const Int i = first_not_finite(a.F, 1, N)) {
      return refuse(BroydenStatus::kNotChanging, kMsgBadFunction, List{i});
    }
  }
  // The specs-only method scales the functions by their tolerances.
  if (NSPEC == N) {
    if (const Int i = first_not_finite(a.TOL, 1, N)) {
      return refuse(BroydenStatus::kBadBounds, kMsgBadTolerance, List{i});
    }
  }
  // The convergence check of the tears takes NT + P30 tolerances, built in
  // RSCR (N*N + 2N slots).
  if (NSPEC > 0 && NSPEC < N) {
    const Int P30 = a.P30 != nullptr ? *a.P30 : 0;
    if (P30 < 0 || P30 > N * N + 2 * N - NT) {
      return refuse(BroydenStatus::kNotChanging, kMsgBadCheckCount, List{P30});
    }
  }
  return true;
}

// After the host's tear-stream step: a step that moves no variable moves
// none on the next call either (the same point, the same functions, no
// update from a zero step), so the block ends here. Sitting on a bound
// that the step points beyond is the solution out of bounds (IGO 1, as the
// other Broyden kernels say it); else the variables are not changing.
void settle_tears(const BrynewArgs& a) {
  // The host's step works from its state in RWORK; from one it never wrote
  // (a vector not passed back unchanged) a variable may come back without
  // a value. It stays at the point just evaluated.
  for (Int i = 1; i <= a.N; ++i) {
    if (!std::isfinite(a.X(i))) a.X(i) = a.XOLD(i);
  }
  if (*a.IGO == 0) {
    // The host's step stops on functions without a value; the host hears
    // which.
    if (const Int i = first_not_finite(a.F, 1, a.N)) issue(kMsgBadFunction, a.INFO.data(), List{i});
    return;
  }
  for (Int i = 1; i <= a.N; ++i) {
    if (a.X(i) != a.XOLD(i)) return;
  }
  // The host's step rescales the bound, so "on" it is up to rounding.
  const auto on = [](Real x, Real b) { return std::fabs(x - b) <= 1.0E-10 * std::fmax(1.0, std::fabs(b)); };
  bool at_bound = false;
  for (Int i = 1; i <= a.N; ++i) {
    if (on(a.X(i), a.XMIN(i)) || on(a.X(i), a.XMAX(i))) at_bound = true;
  }
  if (at_bound) {
    *a.ISTAT = status(BroydenStatus::kOutsideBounds);
    issue(kMsgOutOfBounds, a.INFO.data());
  } else {
    *a.IGO = 0;
    *a.ISTAT = status(BroydenStatus::kNotChanging);
    issue(kMsgNotChanging, a.INFO.data());
  }
}

}  // namespace

void CVB_BRYNEW(const BrynewArgs& a) {
  if (!input_usable(a)) return;
  if (a.NSPEC == 0) {
    Int N = a.N;
    Int NSPEC = a.NSPEC;
    Int IC = a.IC;
    HMT_BRYSTM(a.X.data(), a.XOLD.data(), &N, a.F.data(), a.FOLD.data(), &NSPEC, a.TOL.data(), a.IGO, a.ISTAT,
               a.INFO.data(), a.P11, &IC, a.RWORK.data(), a.P14, a.IWORK.data(), a.P16, a.RSCR.data(), a.P18,
               a.ISCR.data(), a.P20, a.RPARAM.data(), a.P22, a.IPARAM.data(), a.P24, a.XMIN.data(), a.XMAX.data(),
               a.P27, a.P28, a.P29.data(), a.P30, a.P31, a.P32, a.P33, a.P34);
    settle_tears(a);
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
      : a_(a),
        w_(work(a.RWORK, a.N)),
        N(a.N),
        X(a.X),
        F(a.F),
        IWORK(a.IWORK),
        RPARAM(a.RPARAM),
        INFO(a.INFO.data()),
        RESTART(a.IC == 1 && pass_indicator(a.INFO) == 2) {}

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
      case Step::kJacobian: step = jacobian(); continue;
      case Step::kIteration: step = iteration(); continue;
      case Step::kUnscale: unscale_out(); return;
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
  // The state in IWORK is ours, but the vector is the host's: a state this
  // method never writes (a restart pass with nothing kept, a vector not
  // passed back unchanged) would index past the variables or overflow a
  // count. It starts the Jacobian afresh instead; for valid input nothing
  // here changes.
  const auto in = [](Int v, Int lo, Int hi) { return v >= lo && v <= hi; };
  if (!in(IWORK(kPerturbCounter), 0, N) || !in(IWORK(kPerturbSteps), 0, N) ||
      !in(IWORK(kJacobianState), kNoJacobian, kJacobianInUse) || !in(IWORK(kFreeCount), 0, N) ||
      !in(IWORK(kIteration), 0, kMaxCount)) {
    for (Int k : kClearedAtStart) IWORK(k) = 0;
  }
  if (!in(IWORK(kStepState2), 0, kMaxCount)) IWORK(kStepState2) = 0;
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
    // A function scale this method never computed (RWORK not kept) is
    // taken again from the tolerance, as a fresh pass takes it.
    if (!(std::isfinite(w_.T(j)) && w_.T(j) >= 0.0)) w_.T(j) = function_scale(a_.TOL(j), X(j));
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
  // A perturbation that would leave the bounds is taken the other way, as
  // the other Broyden kernels take it: the difference quotient holds for
  // either sign, a point outside the bounds is not to be evaluated.
  const Real d = h.h * range;
  const Real up = X(k) + d;
  X(k) = (up > a_.XMAX(k) || up < a_.XMIN(k)) ? X(k) - d : up;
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
               w_.W2.data(), w_.J.data(), a_.RSCR.data(), &a_.RSCR(rscr_after_matrix(N)), a_.ISCR.data(), &saved.NFREE,
               &a_.RSCR(rscr_after_vector(N)), &saved.NBND, &saved.IFLAG);
    IWORK(kJacobianState) = kJacobianInUse;
  } else {
    HMT_FBROYD(&n, w_.DX.data(), F.data(), w_.FB.data(), w_.J.data());
    if (kernel_tracing(INFO, kTraceMatrices)) print_matrix(w_.J, N);
    HMT_NEWTDX(&n, X.data(), F.data(), w_.DX.data(), w_.LOWER.data(), w_.UPPER.data(), w_.W1.data(), w_.W2.data(),
               w_.J.data(), a_.RSCR.data(), &a_.RSCR(rscr_after_matrix(N)), a_.ISCR.data(), &saved.NFREE,
               &a_.RSCR(rscr_after_vector(N)), &saved.NBND, &saved.IFLAG);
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
  // A step that moves no variable leaves the same point and the same
  // functions, and no update from a zero step: every further call would
  // hand the point back. The block ends here (a limit of zero, a minimum
  // step of zero or below that never stops it).
  bool moved = false;
  for (Int j = 1; j <= N; ++j) moved = moved || X(j) != w_.XB(j);
  if (!moved) {
    *a_.IGO = 0;
    *a_.ISTAT = status(BroydenStatus::kNotChanging);
    issue(kMsgNotChanging, INFO);
  }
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
    msg.write(kFmtMinStep, List{}.add(RMS).add(mark).add(min_step).add(mark).add(mark).add(N - saved.NFREE).add(mark));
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
  // A limit of 0 or below (or NaN) would hold every step at nothing, or
  // turn it round: only a positive fraction is a limit.
  Real beta = RPARAM(kBetaStart);
  if (!(beta > 0.0)) beta = RMISS;
  Real alpha = 1.0;
  for (Int j = 1; j <= N; ++j) {
    const Real dx = w_.DX(j);
    if (std::fabs(dx) <= RTINY) continue;
    Real range = a_.XMAX(j) - a_.XMIN(j);
    const Real largest = RPARAM(largest_step(a_.NSPEC, j));
    if (largest < RMISS && largest > 0.0) range *= largest;
    alpha = std::fmin(alpha, range / std::fabs(dx));
    if (dx < 0.0) beta = std::fmin(beta, (a_.XMIN(j) - w_.XB(j)) / dx);
    if (dx > 0.0) beta = std::fmin(beta, (a_.XMAX(j) - w_.XB(j)) / dx);
  }
  alpha = std::fmin(alpha, beta);
  if (alpha < 1.0) beta = alpha;
  w_.ALPHA = alpha;
  w_.BETA = beta;
  Int n = N;
  HMT_NEWTQX(&n, &IWORK(kStepState), &IWORK(kStepState2), w_.XB.data(), w_.FB.data(), w_.DX.data(), &w_.ALPHA, &w_.BETA,
             X.data(), F.data(), &saved.C3, &saved.C4, &w_.QXLAST, &saved.TSTEP, &saved.FRMS, w_.QXWORK.data(),
             &saved.C5, &saved.IFLAG, &saved.NBND);
  IWORK(kStepState) = 0;
}

void SpecsOnly::unscale_out() {
  // Step 11. Whatever RWORK held, the next point is finite and within the
  // bounds; for valid input this changes nothing.
  const Real RTINY = rtiny();
  for (Int j = 1; j <= N; ++j) {
    X(j) = within_bounds(X(j), a_.XOLD(j) / w_.S(j), a_.XMIN(j), a_.XMAX(j));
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
}  // namespace for_testing::brynew

}  // namespace cvb
