// Broyden solver for tear streams with design specs. A pass takes plain
// steps with the initial matrix (minus the identity on the tear rows, so
// that tear variables are substituted and spec variables held), then an
// accelerated phase for the tear variables, then differentiates the spec
// columns one spec variable per call, inverts, and iterates with Broyden's
// update of the inverse (Broyden 1965) on the whole system.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "cvb/host.h"
#include "equations/bad_input.h"
#include "equations/broyden_common.h"
#include "equations/broyden_steps.h"
#include "equations/bryden_layout.h"
#include "equations/brynew.h"
#include "equations/brynew_layout.h"
#include "equations/diagnostics.h"
#include "frame/output.h"
#include "frame/saved.h"
#include "frame/values.h"

namespace cvb {

namespace {

using namespace bryden_layout;
using namespace broyden_param;

const Label kLabel("BRYDEN");

// Distance within which a variable counts as sitting on a bound.
constexpr Real kOnBound = 1.0E-5;

constexpr Format kFmtBase{"(/'      THE FOLLOWING VALUES ARE THE BASE',' POINTS FOR THE NUMERICAL DIFFERENTIATIONS')"};
constexpr Format kFmtJacobianAfter{"(/'          JACOBIAN MATRIX AFTER',I3,' NUMERICAL DIFFERENTIATIONS'/)"};
constexpr Format kFmtHMatrix{"(/'          CURRENT H MATRIX'/)"};
constexpr Format kFmtPerturbation{"(/'          CURRENT PERTURBATION VECTOR '/)"};
constexpr Format kFmtValues{"(1X,10G13.6)"};

const MessageDef kMsgStepSize{
    kLabel, 3, 1, Format{"(6X,'STEP-SIZE LARGER THAN HALF THE RANGE - ','DEFAULT VALUE OF 1% OF RANGE TAKEN.')"}};
const MessageDef kMsgNotChanging{
    kLabel, 3, 2,
    Format{"(6X,'Manipulated parameters are not changing.'/6X,'This test is controlled by the XTOL parameter.')"}};
const MessageDef kMsgOutOfBounds{kLabel, 3, 3, Format{"(6X,'SOLUTION OUT OF BOUNDS')"}};

const Caption kCapJacobian("JACOBIAN");

// The results library's convergence check, found by name.
constexpr Int kResultsLibrary[2] = {pack_word("KORV"), pack_word("ALEN")};
constexpr Int kConvergedCheck[3] = {pack_word("KV_A"), pack_word("CNVG"), pack_word("D")};
constexpr std::size_t kCheckArgs = 80;
constexpr std::size_t kCheckLiteralZeroArg = 23;
constexpr Int kTearsReady = 1;

// Every field is re-derived on each call or filled by the host call it is
// handed to, so the method may serve several blocks in turn.
struct BrydenSaved {
  Int NDIR = 0;     // iterations before the Jacobian phase: copied from and to IWORK(6)
  Real QMIN = 0.0;  // copies of RPARAM(14), RPARAM(13) for HMT_BNDWG2
  Real QMAX = 0.0;
  Int LASTPERT = 0;   // spec variable perturbed last (re-derived from IC)
  Int FLAG = 0;       // output of the convergence check
  Int COUNT = 0;      // entries of its tolerance vector
  Real CHECK1 = 0.0;  // real words exchanged with the convergence check
  Real CHECK2 = 0.0;
  Real CHECK3 = 0.0;
  Real QAVG = 0.0;   // output of HMT_BNDWG2
  Int WEGMODE = 1;   // handed to HMT_BNDWG2, always 1
  Int NSTEPPED = 0;  // in/out count of HMT_BNDWG2
};

BrydenSaved saved;
[[maybe_unused]] const bool g_registered = register_saved(saved);

template <std::size_t... I>
void docall(const Int* h, void* const* p, std::index_sequence<I...>) {
  HDM_DOCALL(h, p[I]...);
}

void* addr(const void* p) { return const_cast<void*>(p); }

// Calls the results library's check of the tear variables; FLAG says
// whether they are ready for the Jacobian phase.
void check_tears(const BrynewArgs& a, Int& NDIR) {
  Int h = 0;
  HDM_GETFNC(kResultsLibrary, kConvergedCheck, &h);
  static const Int kZero = 0;
  void* p[kCheckArgs];
  for (auto& q : p) q = &HDM_INITV[1];
  p[0] = a.P27;
  p[1] = a.P28;
  p[2] = a.RSCR.data();
  p[3] = &saved.COUNT;
  p[4] = &saved.FLAG;
  p[5] = &NDIR;
  p[6] = addr(&a.IC);
  p[7] = a.ISCR.data();
  p[8] = a.P31;
  p[9] = a.P32;
  p[10] = &saved.CHECK1;
  p[11] = &saved.CHECK2;
  p[12] = a.P33;
  p[13] = a.P34;
  p[14] = &saved.CHECK3;
  p[15] = addr(a.P30);
  p[kCheckLiteralZeroArg - 1] = addr(&kZero);
  docall(&h, p, std::make_index_sequence<kCheckArgs>{});
}

// Completes the inverse of M = [P A; C D] (P the NT tear rows and columns)
// once D, the spec block, has been inverted in place: with E = A D^-1,
// G = D^-1 C and the Schur complement Z = P - E C,
//   M^-1 = [Z^-1, -Z^-1 E; -G Z^-1, D^-1 + G Z^-1 E].
// In a fresh pass P = -I and C = 0, so this is [-I, E; 0, D^-1].
void complete_inverse(const Matrix<Real>& M, Int N, Int NT, Slots<Int> ISCR, Slots<Real> RSCR) {
  const Int NS = N - NT;
  auto idx = [](Int i, Int j, Int ld) { return static_cast<std::size_t>((j - 1) * ld + (i - 1)); };
  std::vector<Real> E(static_cast<std::size_t>(NT * NS), 0.0);
  std::vector<Real> G(static_cast<std::size_t>(NS * NT), 0.0);
  for (Int i = 1; i <= NT; ++i)
    for (Int j = 1; j <= NS; ++j) {
      Real s = 0.0;
      for (Int k = 1; k <= NS; ++k) s += M(i, NT + k) * M(NT + k, NT + j);
      E[idx(i, j, NT)] = s;
    }
  for (Int i = 1; i <= NS; ++i)
    for (Int j = 1; j <= NT; ++j) {
      Real s = 0.0;
      for (Int k = 1; k <= NS; ++k) s += M(NT + i, NT + k) * M(NT + k, j);
      G[idx(i, j, NS)] = s;
    }
  std::vector<Real> Z(static_cast<std::size_t>(NT * NT), 0.0);
  for (Int i = 1; i <= NT; ++i)
    for (Int j = 1; j <= NT; ++j) {
      Real s = M(i, j);
      for (Int k = 1; k <= NS; ++k) s -= E[idx(i, k, NT)] * M(NT + k, j);
      Z[idx(i, j, NT)] = s;
    }
  Int nt = NT;
  HMT_MB01CD(Z.data(), &nt, &nt, ISCR.data(), RSCR.data());
  // Z^-1 E and G Z^-1 first: the blocks of M are overwritten below.
  std::vector<Real> ZE(static_cast<std::size_t>(NT * NS), 0.0);
  std::vector<Real> GZ(static_cast<std::size_t>(NS * NT), 0.0);
  for (Int i = 1; i <= NT; ++i)
    for (Int j = 1; j <= NS; ++j) {
      Real s = 0.0;
      for (Int k = 1; k <= NT; ++k) s += Z[idx(i, k, NT)] * E[idx(k, j, NT)];
      ZE[idx(i, j, NT)] = s;
    }
  for (Int i = 1; i <= NS; ++i)
    for (Int j = 1; j <= NT; ++j) {
      Real s = 0.0;
      for (Int k = 1; k <= NT; ++k) s += G[idx(i, k, NS)] * Z[idx(k, j, NT)];
      GZ[idx(i, j, NS)] = s;
    }
  for (Int i = 1; i <= NT; ++i) {
    for (Int j = 1; j <= NT; ++j) M(i, j) = Z[idx(i, j, NT)];
    for (Int j = 1; j <= NS; ++j) M(i, NT + j) = -ZE[idx(i, j, NT)];
  }
  for (Int i = 1; i <= NS; ++i) {
    for (Int j = 1; j <= NT; ++j) M(NT + i, j) = -GZ[idx(i, j, NS)];
    for (Int j = 1; j <= NS; ++j) {
      Real s = 0.0;
      for (Int k = 1; k <= NT; ++k) s += GZ[idx(i, k, NS)] * E[idx(k, j, NT)];
      M(NT + i, NT + j) += s;
    }
  }
}

// Resume points of one call; each step names the next.
enum class Step {
  kPhase,     // 3: choose the phase by IC
  kPerturb,   // 4: perturb spec variable saved.LASTPERT, then return
  kBroyden,   // 5: Broyden step
  kLimit,     // 5: step limit and movement test after the step
  kNewPoint,  // 6: the new point
  kTrace,     // 7: trace of the matrix and the step
  kReturn,    // unscale the spec variables
};

// WAIT as given; not given (IMISS) or negative it is 1, as the host's
// tear-stream step takes the same slot: IC never passes IMISS, so the spec
// variables would be held for ever.
Int plain_steps(Int given) { return given == imiss() || given < 0 ? 1 : given; }

// One call of CVB_BRYDEN. The phases of step 3, by IC:
//   restart       a restart pass: Broyden steps on the kept inverse
//   plain         IC <= WAIT: a step with the initial matrix
//   accelerated   WAIT < IC <= NDIR: the tear variables' acceleration
//   base_point    IC = NDIR + 1: the base of the differences
//   difference    the next spec column; after the last, invert and step
//   iterate       Broyden iterations on the whole system
class Bryden {
 public:
  explicit Bryden(const BrynewArgs& a)
      : a_(a),
        w_(bryden(a.RWORK, a.N, a.NSPEC)),
        H(w_.H),
        N(a.N),
        NSPEC(a.NSPEC),
        NT(a.N - a.NSPEC),
        IC(a.IC),
        INFO(a.INFO.data()),
        X(a.X),
        XOLD(a.XOLD),
        F(a.F),
        FOLD(a.FOLD),
        XMIN(a.XMIN),
        XMAX(a.XMAX),
        IWORK(a.IWORK),
        RPARAM(a.RPARAM),
        IPARAM(a.IPARAM),
        WAIT(plain_steps(a.IPARAM(kWAIT))),
        NDIR(saved.NDIR) {}

  void run();

 private:
  Step phase();
  Step plain();
  Step accelerated();
  Step base_point();
  Step difference();
  Step iterate();
  Step perturb();
  void limit();
  void new_point();
  void trace_step();
  // Whether X, as it stands (spec variables scaled), differs from the X
  // the host passed, compared in the host's units.
  bool moved_in_host_units() const {
    for (Int i = 1; i <= N; ++i) {
      const Real host_x = i > NT ? X(i) * w_.S(i - NT) : X(i);
      if (host_x != x_entry_[static_cast<std::size_t>(i - 1)]) return true;
    }
    return false;
  }

  const BrynewArgs& a_;
  Work w_;
  Matrix<Real> H;
  const Int N, NSPEC, NT, IC;
  const Int* INFO;
  Slots<Real> X, XOLD, F, FOLD, XMIN, XMAX;
  Slots<Int> IWORK;
  Slots<const Real> RPARAM;
  Slots<const Int> IPARAM;
  const Int WAIT;
  Int& NDIR;
  Int n = N;  // N for the host calls
  // A restart pass iterates on the kept inverse from its first call to its
  // last: the phases by IC would differentiate into the inverse's columns.
  bool restart_ = false;
  std::vector<Real> x_entry_;  // X as the host passed it, for the movement guard
};

void Bryden::run() {
  // Step 1.
  saved.QMIN = RPARAM(kQMIN);
  saved.QMAX = RPARAM(kQMAX);
  NDIR = IWORK(kNdir);
  // NDIR is ours but kept in the host's IWORK: one we never wrote must not
  // overflow IC's phase limits (NDIR + 1 + NSPEC).
  NDIR = std::clamp<Int>(NDIR, 0, kMaxCount);

  // Step 2.
  if (IC == 1 && pass_indicator(a_.INFO) < 2) {
    for (Int k = 1; k <= NSPEC; ++k) w_.S(k) = bound_scale(XMIN(NT + k), XMAX(NT + k));
    NDIR = std::clamp<Int>(std::min(IPARAM(kMAXIT), std::max(WAIT, IPARAM(kMinDirect))), 0, kMaxCount);
    IWORK(kNdir) = NDIR;
    for (Int j = 1; j <= N; ++j)
      for (Int i = 1; i <= N; ++i) H(i, j) = (i == j && i <= NT) ? -1.0 : 0.0;
  }
  // The scales are ours, but RWORK is the host's: one we never computed (a
  // restart pass with nothing kept) is taken from the bounds again.
  for (Int k = 1; k <= NSPEC; ++k) {
    if (!(std::isfinite(w_.S(k)) && w_.S(k) > 0.0)) w_.S(k) = bound_scale(XMIN(NT + k), XMAX(NT + k));
  }
  x_entry_.assign(X.data(), X.data() + N);
  const SpecPoint specs{X, XOLD, XMIN, XMAX};
  scale_specs(specs, w_.S, NT, NSPEC);
  restart_ = pass_indicator(a_.INFO) >= 2;

  Step step = Step::kPhase;
  for (;;) {
    switch (step) {
      case Step::kPhase: step = phase(); continue;
      case Step::kPerturb: step = perturb(); continue;
      case Step::kBroyden:
        HMT_BROYDN(&n, X.data(), F.data(), w_.DX.data(), XOLD.data(), FOLD.data(), H.data(), IWORK.data());
        step = Step::kLimit;
        continue;
      case Step::kLimit:
        limit();
        step = Step::kNewPoint;
        continue;
      case Step::kNewPoint:
        new_point();
        step = Step::kTrace;
        continue;
      case Step::kTrace:
        trace_step();
        step = Step::kReturn;
        continue;
      case Step::kReturn:
        // Whatever RWORK held (a base value, an inverse), the spec
        // variables come back finite and within their bounds, the tear
        // variables finite; for valid input this changes nothing.
        for (Int i = 1; i <= N; ++i) {
          if (i > NT) {
            X(i) = within_bounds(X(i), XOLD(i), XMIN(i), XMAX(i));
          } else if (!std::isfinite(X(i))) {
            X(i) = std::isfinite(XOLD(i)) ? std::fmax(XOLD(i), XMIN(i)) : XMIN(i);
          }
        }
        unscale_specs(specs, w_.S, NT, NSPEC);
        return;
    }
  }
}

// Step 3. The accelerated phase and the base point may shorten NDIR and
// come back here in the same call.
Step Bryden::phase() {
  if (restart_) {
    restart_ = false;
    IWORK(kUpdateFlag) = IC == 1 ? kNoUpdate : kUpdate;
    return Step::kBroyden;
  }
  if (IC <= WAIT) return plain();
  if (IC <= NDIR) return accelerated();
  if (IC == NDIR + 1) return base_point();
  if (IC <= NDIR + 1 + NSPEC) return difference();
  return iterate();
}

Step Bryden::plain() {
  IWORK(kUpdateFlag) = kNoUpdate;
  HMT_BROYDN(&n, X.data(), F.data(), w_.DX.data(), XOLD.data(), FOLD.data(), H.data(), IWORK.data());
  *a_.ISTAT = status(BroydenStatus::kNewPoint);
  return Step::kNewPoint;
}

Step Bryden::accelerated() {
  IWORK(kUpdateFlag) = kUpdate;
  const Real RMISS = rmiss();
  const bool tear_tol = RPARAM(kTearTol) < RMISS;
  const bool tear_ratio = RPARAM(kTearRatio) < RMISS;
  if ((!tear_tol && !tear_ratio) || IPARAM(kAccel) == kAccelNone) {
    NDIR = WAIT;
    IWORK(kNdir) = NDIR;
    return Step::kPhase;  // the Jacobian phase starts in this call
  }
  saved.COUNT = std::max<Int>(0, NT + *a_.P30);
  for (Int i = 1; i <= saved.COUNT; ++i) {
    a_.RSCR(i) = (!tear_tol || IPARAM(kAccel) == kAccelRatio) ? a_.P29(i) * RPARAM(kTearRatio) : -RPARAM(kTearTol);
  }
  saved.FLAG = 0;
  check_tears(a_, NDIR);
  if (saved.FLAG == kTearsReady) {
    NDIR = IC - 1;
    IWORK(kNdir) = NDIR;
    return Step::kPhase;
  }
  const Int FIRST = IC == WAIT + 1 ? -1 : 0;
  saved.NSTEPPED = NT;
  saved.WEGMODE = 1;
  Int ic = IC;
  HMT_BNDWG2(&ic, &FIRST, &saved.NSTEPPED, X.data(), XOLD.data(), F.data(), FOLD.data(), &saved.QAVG, &saved.WEGMODE,
             &saved.QMIN, &saved.QMAX, XMIN.data(), XMAX.data());
  for (Int i = std::max<Int>(saved.NSTEPPED, 0) + 1; i <= N; ++i) {
    FOLD(i) = F(i);
    XOLD(i) = X(i);
  }
  // A Wegstein step that moves nothing (a factor bound of 1, steps below
  // the rounding) would be taken again on every call up to NDIR, and for
  // ever with an NDIR of that size: the tears are as ready as they get, and
  // the Jacobian phase starts now, as when the check says they are.
  if (!moved_in_host_units()) {
    NDIR = IC - 1;
    IWORK(kNdir) = NDIR;
    return Step::kPhase;
  }
  *a_.ISTAT = status(BroydenStatus::kNewPoint);
  return Step::kTrace;
}

Step Bryden::base_point() {
  for (Int i = 1; i <= N; ++i) {
    XOLD(i) = X(i);
    FOLD(i) = F(i);
    w_.FB(i) = F(i);
  }
  kernel_trace(INFO, kTraceEvents, kFmtBase);
  saved.LASTPERT = 1;
  return Step::kPerturb;
}

Step Bryden::difference() {
  const Int k = IC - NDIR - 1;
  const Int v = NT + k;
  const Real denom = X(v) - w_.XBASE;
  for (Int i = 1; i <= N; ++i) H(i, v) = denom != 0.0 ? (F(i) - w_.FB(i)) / denom : 0.0;
  if (kernel_tracing(INFO, kTraceMatrices)) {
    trace_write(kFmtJacobianAfter, List{}.add(k));
    HMT_NAPRNT(H.data(), &n, &n, &n, kLabel.data(), kCapJacobian.data());
  }
  if (k < NSPEC) {
    for (Int i = 1; i <= N; ++i) {
      XOLD(i) = X(i);
      FOLD(i) = F(i);
    }
    X(v) = w_.XBASE;
    saved.LASTPERT = k + 1;
    return Step::kPerturb;
  }
  Int ns = NSPEC;
  HMT_MB01CD(&H(NT + 1, NT + 1), &ns, &n, a_.ISCR.data(), a_.RSCR.data());
  complete_inverse(H, N, NT, a_.ISCR, a_.RSCR);
  *a_.IGO = 1;
  step_from_base(N, w_, X, F, XOLD, FOLD, IWORK);
  return Step::kLimit;
}

Step Bryden::iterate() {
  IWORK(kUpdateFlag) = kUpdate;
  if (IC == NDIR + 2 + NSPEC) {
    // The first update runs from the base point of the differences.
    XOLD(N) = w_.XBASE;
    for (Int i = 1; i <= N; ++i) FOLD(i) = w_.FB(i);
  }
  return Step::kBroyden;
}

Step Bryden::perturb() {
  const Int k = saved.LASTPERT;
  const Int v = NT + k;
  w_.XBASE = X(v);
  bool too_large = false;
  X(v) = perturbed(X(v), RPARAM(perturbation(k)), XMIN(v), XMAX(v), too_large);
  if (too_large) issue(kMsgStepSize, INFO);
  *a_.ISTAT = status(BroydenStatus::kNewPoint);
  return Step::kReturn;
}

void Bryden::limit() {
  const Real RMISS = rmiss();
  const Real RTINY = rtiny();
  Real alpha = 1.0;
  for (Int k = 1; k <= NSPEC; ++k) {
    const Int i = NT + k;
    const Real x = X(i);
    const Real xn = x + w_.DX(i);
    if (xn < XMIN(i)) {
      if (std::fabs(x - XMIN(i)) < kOnBound) {
        w_.DX(i) = 0.0;
      } else {
        alpha = std::fmin(alpha, (XMIN(i) - x) / w_.DX(i));
      }
    }
    if (xn > XMAX(i)) {
      if (std::fabs(XMAX(i) - x) < kOnBound) {
        w_.DX(i) = 0.0;
      } else {
        alpha = std::fmin(alpha, (XMAX(i) - x) / w_.DX(i));
      }
    }
    const Real m = RPARAM(largest_step(NSPEC, k));
    if (std::fabs(w_.DX(i)) > RTINY && m < RMISS) {
      alpha = std::fmin(alpha, std::fabs((XMAX(i) - XMIN(i)) * m / w_.DX(i)));
    }
  }
  for (Int i = 1; i <= N; ++i) w_.DX(i) *= alpha;

  settle_movement(N, XOLD, w_.DX, XMIN, XMAX, 0.1 * RPARAM(kXTOL), kOnBound, {kMsgNotChanging, kMsgOutOfBounds}, INFO,
                  *a_.IGO, *a_.ISTAT);
}

void Bryden::new_point() {
  const Real RMISS = rmiss();
  bool moved = false;
  for (Int i = 1; i <= N; ++i) {
    // A step without a value (an inverse never built) is no step.
    if (!std::isfinite(w_.DX(i))) w_.DX(i) = 0.0;
    Real x = X(i) + w_.DX(i);
    if (x >= RMISS) x = F(i);
    x = std::fmax(x, XMIN(i));  // only the lower bound, as the host expects
    // Compared in the host's units: a step below the rounding of the scale
    // (x / S * S need not be x) hands the host the same point.
    const Real host_x = i > NT ? x * w_.S(i - NT) : x;
    moved = moved || host_x != x_entry_[static_cast<std::size_t>(i - 1)];
    X(i) = x;
  }
  // A step that moves nothing leaves the same point and functions and no
  // update from a zero step: every further call would hand the point back
  // (an XTOL of 0 or below never says so). The movement test ends it.
  if (!moved && *a_.IGO != 0 && *a_.ISTAT == status(BroydenStatus::kNewPoint)) {
    settle_movement(N, XOLD, w_.DX, XMIN, XMAX, std::numeric_limits<Real>::infinity(), kOnBound,
                    {kMsgNotChanging, kMsgOutOfBounds}, INFO, *a_.IGO, *a_.ISTAT);
  }
}

void Bryden::trace_step() {
  if (!kernel_tracing(INFO, kTraceMatrices)) return;
  trace_write(kFmtHMatrix);
  trace_write(kFmtValues, List{}.add(std::span<const Real>(H.data(), static_cast<std::size_t>(N * N))));
  trace_write(kFmtPerturbation);
  trace_write(kFmtValues, List{}.add(w_.DX.span(1, N)));
}

}  // namespace

void CVB_BRYDEN(const BrynewArgs& a) {
  if (!bounds_ordered(a.XMIN, a.XMAX, 1, a.N)) {
    *a.IGO = 0;
    *a.ISTAT = status(BroydenStatus::kBadBounds);
    return;
  }
  Bryden(a).run();
}

namespace for_testing::bryden {
void reset_saved_for_testing() { saved = BrydenSaved{}; }
}  // namespace for_testing::bryden

}  // namespace cvb
