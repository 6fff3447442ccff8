// Multivariable kernel: prepares the host solver HMT_YSOLVE (Broyden-type,
// inverse-Jacobian estimate, reverse communication) from the kernel
// argument list, calls it once per flowsheet evaluation, reports its
// outcome on the trace unit and traces its progress.
#include "equations/mltvar.h"
#include "frame/saved.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "cvb/host.h"
#include "equations/bad_input.h"
#include "equations/diagnostics.h"
#include "equations/mltvar_layout.h"
#include "frame/output.h"
#include "frame/values.h"

namespace cvb {

namespace {

using namespace mltvar;

// The solver's storage: copied in from the host's vectors on entry and back
// before return (parameter block, state words), or built from the arguments
// (combined point, function values). The base point, its function values
// and the step live only here and carry information to the next call, so
// the kernel serves one block at a time. The inverse matrix is the one
// place that is not copied: the solver works on it where the host keeps it
// (RSCR), which is what a copy in on entry and back before return would
// leave there, without two sweeps of N^2 per call.
struct MltvarSaved {
  std::vector<Real> param = std::vector<Real>(kParamWords, 0.0);  // re-derived from RPARAM
  std::vector<Int> state = std::vector<Int>(kStateWords, 0);      // re-derived from IWORK
  std::vector<Real> xc;                                           // re-derived: X then XOLD
  std::vector<Real> fc;                                           // re-derived: F
  std::vector<Real> xb;                                           // carried: the solver's base point
  std::vector<Real> fb;                                           // carried: F at the base point
  std::vector<Real> p;                                            // carried: the step from the base point
  std::vector<Real> u;  // carried: a point the solver keeps (its first search's best)
  std::vector<Real> v;  // carried: the variables' scales of the solver
};
MltvarSaved saved;
[[maybe_unused]] const bool g_registered = register_saved(saved);

constexpr Format kFinished{"(///'WE THINK WE'RE FINISHED')"};
constexpr Format kMoreUnknowns{"(///' MORE UNKNOWNS THAN FUNCTIONS ')"};
constexpr Format kNothingToVary{"(///' TOTAL NUMBER OF VARIABLES TO BE VARIED IS ZERO')"};
constexpr Format kInvalidIC{"(///' IC NOT A VALID NUMBER ON ENTRY ')"};
constexpr Format kOutsideBounds{"(///' X(I) IS NOT WITHIN XMIN(I) TO XMAX(I)')"};
constexpr Format kZeroDiagonal{"(///' ZERO DIAGONAL ELEMENT ')"};
constexpr Format kNoImprovement{"(///' NO IMPROVEMENT POSSIBLE')"};
constexpr Format kProgressHeading{"(' ERROR       GAMMA      XITR       XFCT       XDER   FLA      ')"};
constexpr Format kValues{"(1X,6G13.6)"};
constexpr Format kMatrixHeading{"(///'********* CURRENT J INV MATRIX *********')"};

constexpr Int kProgressLevel = kTraceSteps;
constexpr Int kMatrixLevel = kTraceMatrices;

// Sizes the solver's storage for N; false when it cannot be had.
bool size_storage(Int N) {
  const auto n = static_cast<std::size_t>(N < 0 ? 0 : N);
  try {
    saved.xc.resize(2 * n);
    for (auto* w : {&saved.fc, &saved.xb, &saved.fb, &saved.p, &saved.u, &saved.v}) w->resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

void first_call(const MltvarArgs& a) {
  const Int N = a.N;
  for (Int k = 1; k <= kKernelWords; ++k) a.RWORK(k) = 0.0;
  a.IWORK(kEntryPoint) = 1;
  a.IWORK(kColumn) = -1;
  // A weight the host gives (positive, below RMISS) replaces the 1.0.
  const Slots<Real> given = given_weights(a.RPARAM, N);
  const Slots<Real> w = weights(a.RWORK, N);
  for (Int i = 1; i <= N; ++i) {
    const Real wi = given(i);
    w(i) = (wi > 0.0 && wi < rmiss()) ? wi : 1.0;
  }
}

void trace_progress(const MltvarArgs& a) {
  if (!kernel_tracing(a.INFO, kProgressLevel)) return;
  const Slots<Real> P(saved.param.data(), kParamWords);
  trace_write(kProgressHeading);
  trace_write(kValues, List{P(kERROR), P(kGAMMA), P(kXITR), P(kXFCT), P(kXDER), P(kFLA)});
  if (!kernel_tracing(a.INFO, kMatrixLevel)) return;
  trace_write(kMatrixHeading);
  const Int N = a.N;
  const Matrix<Real> H(inverse_matrix(a.RSCR, N).data(), N < 1 ? 1 : N, N, N);
  for (Int i = 1; i <= N; ++i) {
    List row;
    for (Int j = 1; j <= N; ++j) row.add(H(i, j));
    trace_write(kValues, row);
  }
}

const Format& error_line(Int code) {
  switch (code) {
    case -2: return kMoreUnknowns;
    case -3: return kNothingToVary;
    case -5: return kInvalidIC;
    case -6: return kOutsideBounds;
    case -7: return kZeroDiagonal;
    default: return kNoImprovement;
  }
}

// The solver could not be given its storage: the block stops as if no
// improvement were possible.
void storage_failed(const MltvarArgs& a) {
  *a.ISTAT = static_cast<Int>(MltvarStatus::kNoImprovement);
  trace_write(kNoImprovement);
}

}  // namespace

const char* to_string(MltvarStatus s) {
  switch (s) {
    case MltvarStatus::kConverged: return "converged";
    case MltvarStatus::kNewPoint: return "new point";
    case MltvarStatus::kNoImprovement: return "no improvement possible";
    case MltvarStatus::kMoreUnknowns: return "more unknowns than functions";
    case MltvarStatus::kNothingToVary: return "nothing to vary";
    case MltvarStatus::kIterationLimit: return "iteration limit";
    case MltvarStatus::kInvalidEntry: return "invalid IC on entry";
    case MltvarStatus::kOutsideBounds: return "start outside the bounds";
    case MltvarStatus::kZeroDiagonal: return "zero diagonal element";
  }
  return "unknown";
}

void CVB_MLTVAR(const MltvarArgs& a) {
  const Int N = a.N;
  const Int n = N < 0 ? 0 : N;
  // Beyond this the count of the inverse, N * N, overflows.
  if (n > kMaxBlockVariables || !size_storage(n)) return storage_failed(a);

  if (a.IC == 1) first_call(a);

  // The parameter block, RMISS read as 0 (in place: the host sees it too).
  const Slots<Real> block = param_block(a.RPARAM);
  const Real RMISS = rmiss();
  for (Int k = 1; k <= kParamWords; ++k) {
    if (block(k) == RMISS) block(k) = 0.0;
  }
  block(kEntry) = a.IC == 1 ? 0.0 : 1.0 + a.RWORK(kEntryBase);

  for (Int k = 1; k <= kParamWords; ++k) saved.param[k - 1] = block(k);
  for (Int k = 1; k <= kStateWords; ++k) saved.state[k - 1] = a.IWORK(k);
  Real* const kept = inverse_matrix(a.RSCR, n).data();
  for (Int i = 1; i <= n; ++i) {
    saved.xc[i - 1] = a.X(i);
    saved.xc[n + i - 1] = a.XOLD(i);
    saved.fc[i - 1] = a.F(i);
    a.FOLD(i) = a.F(i);
  }

  HMT_YSOLVE(&n, &n, saved.state.data(), saved.param.data(), saved.xc.data(), weights(a.RWORK, n).data(), a.XMAX.data(),
             a.XMIN.data(), saved.fc.data(), saved.xb.data(), saved.fb.data(), saved.p.data(), saved.u.data(),
             saved.v.data(), kept);

  for (Int i = 1; i <= n; ++i) {
    a.X(i) = saved.xc[i - 1];
    a.XOLD(i) = saved.xc[n + i - 1];
  }
  for (Int k = 1; k <= kParamWords; ++k) block(k) = saved.param[k - 1];
  for (Int k = 1; k <= kStateWords; ++k) a.IWORK(k) = saved.state[k - 1];

  trace_progress(a);

  // IGO is the host's: the outcome is told by ISTAT alone, and the host
  // judges convergence by its own tolerances (EPS asks the solver for the
  // same). IGO 0 would read as the kernel giving up.
  if (saved.state[kContinuation - 1] >= 0) {
    *a.ISTAT = static_cast<Int>(MltvarStatus::kNewPoint);
    return;
  }
  const Int code = saved.state[kResult - 1];
  if (code == 0) {
    *a.ISTAT = static_cast<Int>(MltvarStatus::kConverged);
    trace_write(kFinished);
    return;
  }
  // 11 to 17 for the solver's errors -1 to -7, the same rule for a code
  // outside them (a foreign solver), whose line is the "no improvement" one.
  *a.ISTAT = mltvar::error_status(code);
  if (code != -4) trace_write(error_line(code));
}

namespace mltvar {
Int error_status(Int code) {
  // Saturated so that no code can overflow the subtraction.
  constexpr Int kLeast = std::numeric_limits<Int>::min() + 11;
  return 10 - std::max(code, kLeast);
}
}  // namespace mltvar

namespace for_testing::mltvar {
void reset_saved_for_testing() { saved = MltvarSaved{}; }
}  // namespace for_testing::mltvar

}  // namespace cvb
