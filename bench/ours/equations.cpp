// The equation-solving kernels on the one-variable problems and on the
// systems (every equation a design spec). A host stops at the first pass
// whose errors are all within tolerance; that pass is the count.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "bench/ours/drivers.h"
#include "bench/problems/problems.h"
#include "bench/problems/record.h"
#include "cvb/cvb.h"
#include "equations/brynew_layout.h"
#include "equations/mltvar_layout.h"
#include "equations/single_spec_layout.h"
#include "frame/info.h"
#include "frame/slots.h"

namespace cvbbench {

namespace {

using I = std::int64_t;

double max_abs(const double* f, I n) {
  double m = 0.0;
  for (I i = 0; i < n; ++i) m = std::max(m, std::abs(f[i]));
  return std::isnan(m) ? HUGE_VAL : m;
}

// Counts a system's passes the way a host does.
struct Tally {
  double tol = 0.0;
  int passes = 0;
  int within = 0;  // the first pass within tolerance; 0 = none
  double best = HUGE_VAL;
  // Notes one evaluation; true when the host stops here.
  bool note(double err) {
    ++passes;
    best = std::min(best, err);
    if (within == 0 && err <= tol) within = passes;
    return within != 0;
  }
};

#if defined(CVB_BENCH_HAVE_MLTVAR)
void run_mltvar(int k) {
  cvbhost_reset();
  I n = cvbb_sys_size(k);
  const double RMISS = rmiss();
  Tally t;
  std::vector<double> X(n + 1, 0.0), F(n + 1, 0.0), FOLD(n + 1, 0.0), XMIN(n + 1, 0.0), XMAX(n + 1, 0.0),
      RWORK(cvb::mltvar::kKernelWords + n + 1, 0.0), RSCR(n * n + 1, 0.0),
      RPARAM(cvb::mltvar::rparam_size(n) + 1, RMISS);
  cvbb_sys_setup(k, X.data(), XMIN.data(), XMAX.data(), &t.tol);
  // The kernel's own tolerance is the solver's EPS on the weighted errors
  // (weights 1); TOL is not read.
  const auto P = cvb::slots_of(RPARAM);
  P(cvb::mltvar::kEPS) = t.tol;
  std::vector<double> XOLD = X, TOL(n + 1, t.tol);
  std::vector<I> IWORK(cvb::mltvar::kStateWords, 0), INFO(10, 0);
  I IGO = 1, ISTAT = 0, NSPEC = 0, ISCR[1] = {0}, IPARAM[1] = {0};
  double unused[1] = {0.0};
  const I cap = 400 * (n + 1);
  cvbb_sys_eval(k, X.data(), F.data());
  if (!t.note(max_abs(F.data(), n))) {
    for (I ic = 1; ic <= cap; ++ic) {
      CVB_MLTVAR(X.data(), XOLD.data(), &n, F.data(), FOLD.data(), &NSPEC, TOL.data(), &IGO, &ISTAT, INFO.data(),
                 unused, &ic, RWORK.data(), unused, IWORK.data(), unused, RSCR.data(), unused, ISCR, unused,
                 RPARAM.data(), unused, IPARAM, unused, XMIN.data(), XMAX.data());
      if (ISTAT != 2) break;  // finished or an error: the kernel tells by ISTAT and leaves IGO alone
      cvbb_sys_eval(k, X.data(), F.data());
      if (t.note(max_abs(F.data(), n))) break;
    }
  }
  std::fprintf(stderr, "mltvar %s: difference Jacobians %g, accepted steps %g\n", cvbb_sys_name(k),
               P(cvb::mltvar::kXDER), P(cvb::mltvar::kXITR));
  record("systems", cvbb_sys_name(k), "mltvar", t.within, t.best, t.within > 0);
}
#endif

#if defined(CVB_BENCH_HAVE_BRYSPC) || defined(CVB_BENCH_HAVE_BRYNEW)
enum class Broyden { kSpc, kNew };

// Every equation a design spec (NSPEC = N), bounds and tolerances from the
// problem, driven as the runner's Broyden block drives it: MAXIT in
// IPARAM(1), WAIT in IPARAM(2) (neither read when all are specs), every
// other parameter not given. CVB_BRYNEW also gets the host's minimum step
// RPARAM(6) = 1.0E-10; CVB_BRYSPC reads RPARAM(1..N) as its perturbation
// sizes, so it gets none (1% of the range each).
void run_broyden(int k, Broyden kernel, const char* label) {
  cvbhost_reset();
  const I n = cvbb_sys_size(k);
  const std::size_t un = static_cast<std::size_t>(n);
  const double RMISS = rmiss();
  Tally t;
  std::vector<double> X(un), F(un, 0.0), XOLD(un, 0.0), FOLD(un, 0.0), XMIN(un), XMAX(un);
  cvbb_sys_setup(k, X.data(), XMIN.data(), XMAX.data(), &t.tol);
  namespace bp = cvb::broyden_param;
  std::vector<double> TOL(un, t.tol), RPARAM(bp::rparam_size(n) + 16, RMISS), RWORK(un * un + 10 * un + 16, 0.0),
      RSCR(un * un + 4 * un + 16, 0.0), P29(un + 8, 0.0);
  if (kernel == Broyden::kNew) {
    const auto P = cvb::slots_of(RPARAM);
    P(bp::kMinStep) = 1.0E-10;
    // CVB_BENCH_GROWTH=<ratio>: RPARAM(5) of CVB_BRYNEW, the growth of the
    // scaled residual above which the host's step control damps the step
    // (not given by the runner: undamped).
    if (const char* g = std::getenv("CVB_BENCH_GROWTH")) P(bp::kStepControl3) = std::atof(g);
  }
  // CVB_BENCH_PERTURB=<fraction>: the difference step of every variable as
  // a fraction of its range (RPARAM(14 + j) of CVB_BRYNEW, RPARAM(j) of
  // CVB_BRYSPC; not given: 1%).
  if (const char* h = std::getenv("CVB_BENCH_PERTURB")) {
    for (std::size_t j = 0; j < un; ++j) RPARAM[(kernel == Broyden::kNew ? 14 : 0) + j] = std::atof(h);
  }
  const I cap = 200 + 4 * (n + 1);
  std::vector<I> IPARAM(16, 0), IWORK(16, 0), ISCR(2 * un + 16, 0), INFO(20, imiss());
  cvb::slots_of(IPARAM)(bp::kMAXIT) = cap;
  cvb::slots_of(IPARAM)(bp::kWAIT) = 1;
  // CVB_BENCH_TRACE=<level> puts the kernel's traces and messages (INFO(1))
  // on standard error, for finding out why a run is slow or fails.
  const char* trace = std::getenv("CVB_BENCH_TRACE");
  const auto info = cvb::slots_of(INFO);
  info(cvb::info::kDiagnosticLevel) = trace != nullptr ? std::atoll(trace) : 0;
  info(cvb::info::kPass) = cvb::info::kFreshPass;
  I N = n, NSPEC = n, IGO = 1, ISTAT = 0, P30 = 0, P31[2] = {}, P32[2] = {}, P33[2] = {}, P34[2] = {};
  I unread[8] = {};
  std::vector<double> f(un);  // the kernels scale F in place; the host keeps its own
  const char* why = "pass limit";
  int iterations = 0;  // Broyden iterations (BRYNEW's counter; BRYSPC's passes after the Jacobian)
  cvbb_sys_eval(k, X.data(), F.data());
  if (!t.note(max_abs(F.data(), n))) {
    for (I ic = 1; ic <= cap; ++ic) {
      f = F;
      if (kernel == Broyden::kNew) {
        std::vector<double> p27(F), p28(X);
        CVB_BRYNEW(X.data(), XOLD.data(), &N, f.data(), FOLD.data(), &NSPEC, TOL.data(), &IGO, &ISTAT, INFO.data(),
                   &unread[0], &ic, RWORK.data(), &unread[1], IWORK.data(), &unread[2], RSCR.data(), &unread[3],
                   ISCR.data(), &unread[4], RPARAM.data(), &unread[5], IPARAM.data(), &unread[6], XMIN.data(),
                   XMAX.data(), p27.data(), p28.data(), P29.data(), &P30, P31, P32, P33, P34);
        iterations = static_cast<int>(cvb::slots_of(IWORK)(cvb::brynew_layout::kIteration));
      } else {
        CVB_BRYSPC(X.data(), XOLD.data(), &N, f.data(), FOLD.data(), &NSPEC, TOL.data(), &IGO, &ISTAT, INFO.data(),
                   &unread[0], &ic, RWORK.data(), &unread[1], IWORK.data(), &unread[2], RSCR.data(), &unread[3],
                   ISCR.data(), &unread[4], RPARAM.data(), &unread[5], IPARAM.data(), &unread[6], XMIN.data(),
                   XMAX.data());
        iterations = static_cast<int>(std::max<I>(0, ic - n));
      }
      if (IGO == 0) {
        why = "IGO 0";
        break;
      }
      // The minimum-step stop hands back X unchanged: evaluating it again
      // cannot help, so the host ends the pass.
      if (ISTAT == 25) {
        why = "minimum step (ISTAT 25)";
        break;
      }
      cvbb_sys_eval(k, X.data(), F.data());
      if (t.note(max_abs(F.data(), n))) {
        why = "converged";
        break;
      }
    }
  }
  if (trace != nullptr) {
    std::fprintf(stderr, "---- %s %s: messages\n%s---- trace\n%s", label, cvbb_sys_name(k),
                 cvbhost_output(CVBHOST_MESSAGES), cvbhost_output(CVBHOST_TRACE));
  }
  std::fprintf(stderr, "%s %s: %s after %d passes, ISTAT %lld, Broyden iterations %d, best max|f| %.2e\n", label,
               cvbb_sys_name(k), why, t.passes, static_cast<long long>(ISTAT), iterations, t.best);
  record("systems", cvbb_sys_name(k), label, t.within, t.best, t.within > 0);
}
#endif

#if defined(CVB_BENCH_HAVE_SECANI) && defined(CVB_BENCH_HAVE_INHALF)
enum class Spec { kSecant, kBracket, kHalving };

// One design spec: X between the bracket's ends as bounds, started at x0,
// parameters not given (the kernels' defaults) but the iteration limit.
void run_spec(int k, Spec method, const char* label) {
  cvbhost_reset();
  double a = 0.0, b = 0.0, x0 = 0.0;
  Tally t;
  cvbb_root_setup(k, &a, &b, &x0, &t.tol);
  double X = x0, XOLD = x0, F = 0.0, FOLD = 0.0, TOL = t.tol, XMIN = a, XMAX = b;
  I N = 1, NSPEC = 1, IGO = 1, ISTAT = 0, NIWORK = 20, unread = 0;
  I INFO[10] = {};
  double RWORK[40] = {}, RSCR[4] = {}, RPARAM[10];
  I IWORK[20] = {}, ISCR[4] = {}, IPARAM[10] = {};
  for (double& r : RPARAM) r = rmiss();
  namespace sp = cvb::spec_param;
  const auto P = cvb::slots_of(IPARAM);
  P(sp::kMAXIT) = 100;
  P(sp::kMethod) = method == Spec::kBracket ? sp::kBracketingMethod : sp::kOldMethod;
  P(sp::kFlatResponse) = 1;  // not kFlatIsError: a flat response is not an error at once
  const void* u = &unread;
  F = cvbb_root_eval(k, X);
  if (!t.note(std::abs(F))) {
    for (I ic = 1; ic <= 200; ++ic) {
      if (method == Spec::kHalving) {
        CVB_INHALF(&X, &XOLD, &N, &F, &FOLD, &NSPEC, &TOL, &IGO, &ISTAT, INFO, u, &ic, RWORK, u, IWORK, &NIWORK, RSCR,
                   u, ISCR, u, RPARAM, u, IPARAM, u, &XMIN, &XMAX);
      } else {
        CVB_SECANI(&X, &XOLD, &N, &F, &FOLD, &NSPEC, &TOL, &IGO, &ISTAT, INFO, u, &ic, RWORK, u, IWORK, &NIWORK, RSCR,
                   u, ISCR, u, RPARAM, u, IPARAM, u, &XMIN, &XMAX);
      }
      // The host stops on IGO = 0 and on the failure statuses.
      if (IGO == 0 || ISTAT == 3 || ISTAT == 4 || ISTAT == 7 || ISTAT >= 11) break;
      F = cvbb_root_eval(k, X);
      if (t.note(std::abs(F))) break;
    }
  }
  record("roots", cvbb_root_name(k), label, t.within, t.best, t.within > 0);
}
#endif

}  // namespace

void run_roots() {
  for (int k = 0; k < cvbb_root_count(); ++k) {
#if defined(CVB_BENCH_HAVE_SECANI) && defined(CVB_BENCH_HAVE_INHALF)
    run_spec(k, Spec::kSecant, "secant");
    run_spec(k, Spec::kBracket, "bracket");
    run_spec(k, Spec::kHalving, "halving");
#else
    for (const char* m : {"secant", "bracket", "halving"}) record_not_built("roots", cvbb_root_name(k), m);
#endif
  }
}

void run_systems() {
  for (int k = 0; k < cvbb_sys_count(); ++k) {
#if defined(CVB_BENCH_HAVE_BRYSPC)
    run_broyden(k, Broyden::kSpc, "bryspc");
#else
    record_not_built("systems", cvbb_sys_name(k), "bryspc");
#endif
#if defined(CVB_BENCH_HAVE_BRYNEW)
    run_broyden(k, Broyden::kNew, "brynew-specs");
#else
    record_not_built("systems", cvbb_sys_name(k), "brynew-specs");
#endif
#if defined(CVB_BENCH_HAVE_MLTVAR)
    run_mltvar(k);
#else
    record_not_built("systems", cvbb_sys_name(k), "mltvar");
#endif
  }
}

}  // namespace cvbbench
