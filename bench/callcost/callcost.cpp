// Cost of the kernels' own work per call as the problem grows, with a
// trivial "flowsheet" so that the method's arithmetic dominates. Each
// benchmark reports the calls (evaluations) it made per iteration in the
// counter "calls"; bench/report.py divides, subtracts the cost of the
// function itself (measured by BM_function) and fits the growth exponent.
// The Broyden benchmarks time one kernel call alone (manual timing, no
// function to subtract): see BM_broyden.
#include <benchmark/benchmark.h>
#include <nlopt.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "cvb/refhost.h"
#include "equations/brynew_layout.h"
#include "frame/info.h"
#include "frame/slots.h"
#include "optimize/bobyqa/workspace.h"

namespace {

using I = std::int64_t;

// Smooth, not quadratic (so the models never fit exactly and the method
// keeps working), minimum inside the box.
double trivial(const double* x, I n) {
  double f = 0.0;
  for (I i = 0; i < n; ++i) {
    const double d = x[i] - 0.3;
    f += d * d + 0.1 * d * d * d * d;
  }
  return f;
}

// The evaluation budget of one run: the initial set and 10n iterations.
I budget(I n) { return 2 * n + 1 + 10 * n; }

void BM_function(benchmark::State& state) {
  const I n = state.range(0);
  std::vector<double> x(n, 0.1);
  for (auto _ : state) {
    x[0] += 1e-12;
    benchmark::DoNotOptimize(trivial(x.data(), n));
  }
  state.counters["calls"] = 1;
}

#if defined(CVB_BENCH_HAVE_OPTBQA)
void BM_optbqa(benchmark::State& state) {
  cvbhost_reset();
  I n = state.range(0), m = 0, neq = 0;
  const I npt = 2 * n + 1, maxfun = budget(n);
  std::vector<double> X(n), XOLD(n), XMIN(n, -1.0), XMAX(n, 1.0), F(1), FOLD(1), TOL(1, 1.0), RWORK(4);
  const I ws = (npt + 5) * (npt + n) + 3 * n * (n + 5) / 2;
  std::vector<double> RPARAM(6 + ws + (maxfun + 2) * (n + 3) + 16, 0.0);
  std::vector<I> INFO(20, 0), IWORK(4, 0), IPARAM(cvb::kBqaIparamSlots + 1, 0);
  const auto P = cvb::slots_of(IPARAM);
  P(cvb::kBqaMaxfun) = maxfun;
  P(cvb::kBqaNpt) = npt;
  P(cvb::kBqaScaleByTol) = 1;
  P(cvb::kBqaPower) = 2;
  const auto R = cvb::slots_of(RPARAM);
  I IGO = 0, ISTAT = 2, calls = 0;
  for (auto _ : state) {
    R(cvb::kBqaRhobeg) = 0.1;
    R(cvb::kBqaRhoend) = 1e-12;  // never reached within the budget
    R(cvb::kBqaPfac0) = 1.0;
    R(cvb::kBqaPfacFirst) = R(cvb::kBqaPfacLater) = 10.0;
    R(cvb::kBqaWidth) = HDM_RGLOB[0];
    for (I i = 0; i < n; ++i) X[i] = -0.5;
    ISTAT = 2;
    for (I ic = 1; ic <= maxfun + 1; ++ic) {
      const double FOBJ = trivial(X.data(), n);
      ++calls;
      CVB_OPTBQA(X.data(), XOLD.data(), &n, F.data(), FOLD.data(), &n, TOL.data(), &IGO, &ISTAT, INFO.data(),
                 nullptr, &ic, RWORK.data(), nullptr, IWORK.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
                 RPARAM.data(), nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, &neq, nullptr,
                 nullptr, nullptr, nullptr, &m);
      if (ISTAT != 2) break;
    }
  }
  state.counters["calls"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_optbqa)->Arg(10)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(0.3);
#endif

#if defined(CVB_BENCH_HAVE_BRYSPC) || defined(CVB_BENCH_HAVE_BRYNEW)
// N design specs that do not interact: f_i = d + d^3 / 2 with d = x_i - c_i,
// x in [-1, 1] (scale 1), started at -0.5. Nonlinear, so that the Broyden
// updates have work to do and the steps stay well above the kernels'
// not-moving and minimum-step tests for the calls timed here.
void diagonal_specs(const std::vector<double>& x, std::vector<double>& f) {
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double d = x[i] - (0.2 + 0.05 * static_cast<double>(i % 7));
    f[i] = d + 0.5 * d * d * d;
  }
}

enum class Broyden { kSpc, kNew };

// Everything a host hands a Broyden kernel and keeps between its calls.
struct BroydenCall {
  Broyden kernel;
  I N, NSPEC, IGO = 1, ISTAT = 0, P30 = 0;
  std::vector<double> X, XOLD, F, FOLD, TOL, XMIN, XMAX, RWORK, RSCR, RPARAM, P27, P28, P29;
  std::vector<I> INFO, IWORK, ISCR, IPARAM, P31 = std::vector<I>(8, 0);
  I unread[8] = {};

  BroydenCall(Broyden k, I n) : kernel(k), N(n), NSPEC(n) {
    const auto un = static_cast<std::size_t>(n);
    X.assign(un, -0.5);
    XOLD.assign(un, 0.0);
    F.assign(un, 0.0);
    FOLD.assign(un, 0.0);
    TOL.assign(un, 1.0E-8);
    XMIN.assign(un, -1.0);
    XMAX.assign(un, 1.0);
    RWORK.assign(un * un + 10 * un + 16, 0.0);
    RSCR.assign(un * un + 4 * un + 16, 0.0);
    namespace bp = cvb::broyden_param;
    RPARAM.assign(bp::rparam_size(n) + 16, HDM_RGLOB[0]);
    if (k == Broyden::kNew) cvb::slots_of(RPARAM)(bp::kMinStep) = 1.0E-10;
    P27.assign(un, 0.0);
    P28.assign(un, 0.0);
    P29.assign(un + 8, 0.0);
    INFO.assign(20, HDM_IGLOB[7]);
    const auto info = cvb::slots_of(INFO);
    info(cvb::info::kDiagnosticLevel) = 0;  // no traces
    info(cvb::info::kPass) = cvb::info::kFreshPass;
    IWORK.assign(16, 0);
    ISCR.assign(2 * un + 16, 0);
    IPARAM.assign(16, 0);
    cvb::slots_of(IPARAM)(bp::kMAXIT) = 1000000;
    cvb::slots_of(IPARAM)(bp::kWAIT) = 1;
  }

  void call(I ic) {
    IGO = 1;
    if (kernel == Broyden::kNew) {
      P27 = F;
      P28 = X;
      CVB_BRYNEW(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), &NSPEC, TOL.data(), &IGO, &ISTAT, INFO.data(),
                 &unread[0], &ic, RWORK.data(), &unread[1], IWORK.data(), &unread[2], RSCR.data(), &unread[3],
                 ISCR.data(), &unread[4], RPARAM.data(), &unread[5], IPARAM.data(), &unread[6], XMIN.data(),
                 XMAX.data(), P27.data(), P28.data(), P29.data(), &P30, &P31[0], &P31[2], &P31[4], &P31[6]);
    } else {
      CVB_BRYSPC(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), &NSPEC, TOL.data(), &IGO, &ISTAT, INFO.data(),
                 &unread[0], &ic, RWORK.data(), &unread[1], IWORK.data(), &unread[2], RSCR.data(), &unread[3],
                 ISCR.data(), &unread[4], RPARAM.data(), &unread[5], IPARAM.data(), &unread[6], XMIN.data(),
                 XMAX.data());
    }
  }
};

// One steady Broyden iteration: the host runs a fresh pass through the
// base point, the N perturbations and the first two Broyden iterations
// (calls IC = 1 .. N + 2, each followed by an evaluation), so that the next
// call, IC = N + 3, updates the matrix from the last step and computes a
// new one (CVB_BRYSPC: rank-one update of the inverse and a product;
// CVB_BRYNEW: Broyden update of J and the bounded Newton step of the
// host's HMT_NEWTDX). Each iteration restores that state, untimed, and
// times that one call with a steady clock; the evaluation is outside the
// timed span.
void BM_broyden(benchmark::State& state, Broyden kernel) {
  cvbhost_reset();
  const I n = state.range(0);
  BroydenCall c(kernel, n);
  diagonal_specs(c.X, c.F);
  for (I ic = 1; ic <= n + 2; ++ic) {
    c.call(ic);
    diagonal_specs(c.X, c.F);
  }
  if (c.IGO != 1 || c.ISTAT != 2) {
    state.SkipWithError("the fresh pass did not reach a steady Broyden iteration");
    return;
  }
  const BroydenCall start = c;
  for (auto _ : state) {
    c = start;
    const auto t0 = std::chrono::steady_clock::now();
    c.call(n + 3);
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(c.X.data());
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  if (c.IGO != 1 || c.ISTAT != 2) state.SkipWithError("the timed call did not take a Broyden step");
  state.counters["calls"] = 1;
}
#endif
#if defined(CVB_BENCH_HAVE_BRYSPC)
void BM_bryspc(benchmark::State& state) { BM_broyden(state, Broyden::kSpc); }
BENCHMARK(BM_bryspc)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.2);
#endif
#if defined(CVB_BENCH_HAVE_BRYNEW)
void BM_brynew(benchmark::State& state) { BM_broyden(state, Broyden::kNew); }
BENCHMARK(BM_brynew)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.2);
#endif

struct NloptCount {
  I n = 0;
  I calls = 0;
};

double nlopt_trivial(unsigned, const double* x, double*, void* p) {
  auto* c = static_cast<NloptCount*>(p);
  ++c->calls;
  return trivial(x, c->n);
}

void BM_nlopt_bobyqa(benchmark::State& state) {
  const I n = state.range(0);
  NloptCount c;
  c.n = n;
  std::vector<double> x(n), lo(n, -1.0), hi(n, 1.0);
  for (auto _ : state) {
    nlopt_opt opt = nlopt_create(NLOPT_LN_BOBYQA, static_cast<unsigned>(n));
    nlopt_set_min_objective(opt, nlopt_trivial, &c);
    nlopt_set_lower_bounds(opt, lo.data());
    nlopt_set_upper_bounds(opt, hi.data());
    nlopt_set_initial_step1(opt, 0.1);
    nlopt_set_maxeval(opt, static_cast<int>(budget(n)));
    for (I i = 0; i < n; ++i) x[i] = -0.5;
    double f = 0.0;
    nlopt_optimize(opt, x.data(), &f);
    nlopt_destroy(opt);
  }
  state.counters["calls"] = benchmark::Counter(static_cast<double>(c.calls), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_function)->Arg(10)->Arg(40)->Arg(100)->Arg(1000);
BENCHMARK(BM_nlopt_bobyqa)->Arg(10)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(0.3);

BENCHMARK_MAIN();
