// Issue 34: a steady pass of either loop takes no storage. Every operator
// new of this test program is counted; the count is read at each
// evaluation (which itself takes none), so the difference between two
// evaluations is what the loop, the kernel and the host math took for a
// pass.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cvb/converge.hpp"
#include "cvb/optimize.hpp"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace
// Set from a debugger to see where a steady pass allocates.
volatile int cvbtest_alloc_window = 0;

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// The replaced operator new takes its storage from malloc, so free is the
// matching release (the compiler cannot see that the two are replaced).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace cvbtest {
namespace {

// The count at each evaluation, in storage taken before the run.
struct Counts {
  std::vector<long> at;
  Counts() { at.reserve(4096); }
  void mark() {
    if (at.size() < at.capacity()) at.push_back(g_allocations.load(std::memory_order_relaxed));
    cvbtest_alloc_window = static_cast<int>(at.size());
  }
  // Allocations between evaluations from pass `from` (1-based) on, the
  // last pass's wrap-up excluded; -1 when the run was shorter.
  long from(std::size_t first) const {
    if (at.size() < first + 2) return -1;
    return at.back() - at[first - 1];
  }
};

struct EquationCase {
  const char* name;
  cvb::Method method;
  int nspec;  // 0: tears
  int steady_from;
};

std::string case_name(const testing::TestParamInfo<EquationCase>& i) {
  std::string s = i.param.name;
  for (char& c : s)
    if (c == '-') c = '_';
  return s;
}

class SteadyPasses : public testing::TestWithParam<EquationCase> {};

TEST_P(SteadyPasses, TakeNoStorage) {
  const EquationCase& c = GetParam();
  const int n = c.nspec == 0 ? 3 : c.nspec;
  cvb::Block b;
  b.id = "ALLOC";
  b.method = c.method;
  b.max_passes = 60;
  for (int i = 0; i < n; ++i) {
    // A tolerance that is never met, but for the multivariable solver,
    // which takes the tightest tolerance as its own test.
    const double tol = c.method == cvb::Method::kMultivar ? 1.0E-15 : 1.0E-300;
    cvb::Variable v{"S" + std::to_string(i), "C", 0.0, tol, -5.0, 5.0, c.nspec > 0};
    b.vars.push_back(v);
  }
  Counts counts;
  // Slowly converging, so that every method has steady passes before the
  // pass limit.
  const auto out = cvb::converge(b, [&](std::span<const double> x, std::span<double> f) {
    counts.mark();
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double d = x[i] - 0.3 - 0.1 * static_cast<double>(i);
      f[i] = c.nspec == 0 ? -0.1 * d - 0.02 * d * d * d : d + 0.2 * d * d * d + 0.01 * x[(i + 1) % x.size()];
    }
  });
  const long steady = counts.from(static_cast<std::size_t>(c.steady_from));
  ASSERT_GE(steady, 0) << "only " << counts.at.size() << " passes (" << out.message << ")";
  EXPECT_EQ(steady, 0) << "over passes " << c.steady_from << " to " << counts.at.size();
}

INSTANTIATE_TEST_SUITE_P(EveryEquationMethod,
                         SteadyPasses,
                         testing::Values(EquationCase{"direct", cvb::Method::kDirect, 0, 3},
                                         EquationCase{"wegstein", cvb::Method::kWegstein, 0, 3},
                                         EquationCase{"broyden", cvb::Method::kBroyden, 0, 4},
                                         EquationCase{"newton", cvb::Method::kNewton, 0, 10},
                                         EquationCase{"secant", cvb::Method::kSecant, 1, 3},
                                         EquationCase{"bracket", cvb::Method::kBracket, 1, 3},
                                         EquationCase{"halving", cvb::Method::kHalving, 1, 3},
                                         EquationCase{"broyden_specs", cvb::Method::kBroydenSpecs, 3, 6},
                                         EquationCase{"multivar", cvb::Method::kMultivar, 3, 6}),
                         case_name);

struct OptCase {
  const char* name;
  cvb::OptMethod method;
  int steady_from;
};

class SteadyOptimizerPasses : public testing::TestWithParam<OptCase> {};

TEST_P(SteadyOptimizerPasses, TakeNoStorage) {
  const OptCase& c = GetParam();
  cvb::OptBlock b;
  b.id = "ALLOC";
  b.method = c.method;
  b.max_passes = 80;
  b.objective_tol = 1.0E-14;
  for (int i = 0; i < 3; ++i) b.decisions.push_back({"D" + std::to_string(i), 0.0, -2.0, 2.0});
  b.constraints.push_back({"SUM", false, 1.0E-8});
  Counts counts;
  const auto out = cvb::optimize(b, [&](std::span<const double> x, std::span<double> f) {
    counts.mark();
    double obj = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double d = x[i] - 0.5 - 0.2 * static_cast<double>(i);
      obj += d * d + 0.1 * d * d * d * d;
    }
    f[0] = 1.0 - x[0] - x[1] - x[2];  // x0 + x1 + x2 <= 1
    return obj;
  });
  const long steady = counts.from(static_cast<std::size_t>(c.steady_from));
  ASSERT_GE(steady, 0) << "only " << counts.at.size() << " passes";
  EXPECT_EQ(steady, 0) << "over passes " << c.steady_from << " to " << counts.at.size();
}

// Not yet the SQP methods: the host's SQP services build their QP (and
// successive LP's CLP model) afresh at every iteration.
INSTANTIATE_TEST_SUITE_P(EveryOptimizationMethod,
                         SteadyOptimizerPasses,
                         testing::Values(OptCase{"complex", cvb::OptMethod::kComplex, 10},
                                         OptCase{"bobyqa", cvb::OptMethod::kBobyqa, 10}),
                         [](const testing::TestParamInfo<OptCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace cvbtest
