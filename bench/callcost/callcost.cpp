// Cost of the kernels' own work per call as the problem grows, with a
// trivial "flowsheet" so that the method's arithmetic dominates. Each
// benchmark reports the calls (evaluations) it made per iteration in the
// counter "calls"; bench/callcost.py divides, subtracts the cost of the
// function itself (measured by BM_function) and fits the growth exponent.
#include <benchmark/benchmark.h>
#include <nlopt.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "cvb/refhost.h"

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
  std::vector<I> INFO(20, 0), IWORK(4, 0), IPARAM = {maxfun, npt, 1, 2, 0};
  I IGO = 0, ISTAT = 2, calls = 0;
  for (auto _ : state) {
    RPARAM[0] = 0.1;
    RPARAM[1] = 1e-12;  // never reached within the budget
    RPARAM[2] = 1.0;
    RPARAM[3] = RPARAM[4] = 10.0;
    RPARAM[5] = HDM_RGLOB[0];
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
