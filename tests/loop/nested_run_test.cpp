// A run nested in the evaluation of another (an inner block converged or
// optimized at every outer pass) goes ahead on the same thread and leaves
// the outer run exactly as it would have gone alone: same passes, same
// point, same status (issue 30: each kernel keeps its saved state in one
// struct, which the inner run of the same method overwrote).
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "cvb/converge.hpp"
#include "cvb/optimize.hpp"
#include "host_fixture.h"

namespace {

// Outer: HS35 in [0, 3]^3 (optimum 1/9); the Complex method takes its one
// inequality, as every method does.
cvb::OptBlock outer_block(cvb::OptMethod m) {
  cvb::OptBlock b;
  b.id = "OUTER";
  b.method = m;
  for (int j = 0; j < 3; ++j) b.decisions.push_back({"X" + std::to_string(j + 1), 0.5, 0.0, 3.0});
  b.constraints.push_back({"C1", false, 1e-6});
  b.max_passes = 600;
  b.objective_tol = m == cvb::OptMethod::kBobyqa ? 1e-5 : 1e-7;
  return b;
}

double hs35(std::span<const double> x, std::span<double> f) {
  f[0] = 3 - x[0] - x[1] - 2 * x[2];
  return 9 - 8 * x[0] - 6 * x[1] - 4 * x[2] + 2 * x[0] * x[0] + 2 * x[1] * x[1] + x[2] * x[2] + 2 * x[0] * x[1] +
         2 * x[0] * x[2];
}

// Inner: a quadratic of its own under x1 + x2 <= 1.5, in [-2, 2]^2.
cvb::OptOutcome inner_optimize(cvb::OptMethod m) {
  cvb::OptBlock b;
  b.id = "INNER";
  b.method = m;
  b.decisions = {{"U1", 0.1, -2.0, 2.0}, {"U2", -0.2, -2.0, 2.0}};
  b.constraints.push_back({"G1", false, 1e-6});
  b.max_passes = 300;
  return cvb::optimize(b, [](std::span<const double> x, std::span<double> f) {
    f[0] = 1.5 - x[0] - x[1];
    return (x[0] - 1.0) * (x[0] - 1.0) + 2.0 * (x[1] - 0.8) * (x[1] - 0.8);
  });
}

// Outer: two coupled equations as specs (multivariable, Broyden on specs),
// as a tear and a spec (Broyden) or as tears (Wegstein), or one spec
// (secant); inner: equations of its own, the same way.
cvb::Block outer_converge(cvb::Method m) {
  cvb::Block b;
  b.id = "OUTER";
  b.method = m;
  b.max_passes = 200;
  cvb::Variable v;
  v.start = 0.2;
  v.min = -5.0;
  v.max = 5.0;
  v.tol = 1e-6;
  const bool specs = m != cvb::Method::kBroyden && m != cvb::Method::kWegstein;
  const int n = m == cvb::Method::kSecant ? 1 : 2;
  for (int i = 0; i < n; ++i) {
    v.stream = "S" + std::to_string(i + 1);
    v.spec = specs || i == 1;
    if (m == cvb::Method::kWegstein) v.spec = false;
    b.vars.push_back(v);
  }
  return b;
}

void outer_equations(std::span<const double> x, std::span<double> f) {
  if (x.size() == 1) {
    f[0] = x[0] * x[0] * x[0] + x[0] - 1.0;
    return;
  }
  f[0] = std::cos(x[1]) * 0.5 - x[0] + 0.1 * x[0] * x[0];
  f[1] = 0.4 - 0.3 * x[0] + 0.1 * std::sin(x[1]) - x[1];
}

cvb::Outcome inner_converge(cvb::Method m) {
  cvb::Block b = outer_converge(m);
  b.id = "INNER";
  for (auto& v : b.vars) v.start = -0.4;
  return cvb::converge(b, [](std::span<const double> x, std::span<double> f) {
    if (x.size() == 1) {
      f[0] = x[0] * x[0] - 2.0;
      return;
    }
    f[0] = 0.3 * std::cos(x[0] + x[1]) - x[0] + 0.5;
    f[1] = x[0] - x[1] * 1.5 + 0.1 * x[1] * x[1] * x[1];
  });
}

struct Pairing {
  const char* name;
  bool optimization;
  cvb::OptMethod outer_opt = cvb::OptMethod::kSqp, inner_opt = cvb::OptMethod::kSqp;
  cvb::Method outer_cv = cvb::Method::kDirect, inner_cv = cvb::Method::kDirect;
};

void PrintTo(const Pairing& p, std::ostream* os) { *os << p.name; }

using O = cvb::OptMethod;
using C = cvb::Method;
const Pairing kPairings[] = {
    {"complex_in_complex", true, O::kComplex, O::kComplex},
    {"bobyqa_in_bobyqa", true, O::kBobyqa, O::kBobyqa},
    {"sqp_in_sqp", true, O::kSqp, O::kSqp},
    {"sqp_dgopt_in_sqp_dgopt", true, O::kSqpDgopt, O::kSqpDgopt},
    {"slp_in_slp", true, O::kSlp, O::kSlp},
    {"bobyqa_in_complex", true, O::kComplex, O::kBobyqa},
    {"sqp_in_bobyqa", true, O::kBobyqa, O::kSqp},
    {"multivariable_in_multivariable", false, O::kSqp, O::kSqp, C::kMultivar, C::kMultivar},
    {"broyden_in_broyden", false, O::kSqp, O::kSqp, C::kBroyden, C::kBroyden},
    {"broyden_specs_in_broyden_specs", false, O::kSqp, O::kSqp, C::kBroydenSpecs, C::kBroydenSpecs},
    {"secant_in_secant", false, O::kSqp, O::kSqp, C::kSecant, C::kSecant},
    {"wegstein_in_wegstein", false, O::kSqp, O::kSqp, C::kWegstein, C::kWegstein},
};

class NestedRun : public cvbtest::HostTest, public ::testing::WithParamInterface<Pairing> {};

TEST_P(NestedRun, LeavesTheOuterRunAsItWouldGoAlone) {
  const Pairing& p = GetParam();
  int inner_runs = 0;
  if (p.optimization) {
    const cvb::OptBlock b = outer_block(p.outer_opt);
    const cvb::OptOutcome alone = cvb::optimize(b, hs35);
    const cvb::OptOutcome nested = cvb::optimize(b, [&](std::span<const double> x, std::span<double> f) {
      const cvb::OptOutcome in = inner_optimize(p.inner_opt);
      EXPECT_GT(in.passes, 2);
      ++inner_runs;
      return hs35(x, f);
    });
    EXPECT_EQ(nested.passes, alone.passes);
    EXPECT_EQ(nested.istat, alone.istat);
    EXPECT_EQ(nested.x, alone.x);
    EXPECT_EQ(nested.objective, alone.objective);
    EXPECT_EQ(nested.converged, alone.converged) << alone.message;
    EXPECT_EQ(inner_runs, nested.passes);
  } else {
    const cvb::Block b = outer_converge(p.outer_cv);
    const cvb::Outcome alone = cvb::converge(b, outer_equations);
    const cvb::Outcome nested = cvb::converge(b, [&](std::span<const double> x, std::span<double> f) {
      const cvb::Outcome in = inner_converge(p.inner_cv);
      EXPECT_TRUE(in.converged) << in.message;
      ++inner_runs;
      outer_equations(x, f);
    });
    EXPECT_TRUE(alone.converged) << alone.message;
    EXPECT_EQ(nested.passes, alone.passes);
    EXPECT_EQ(nested.istat, alone.istat);
    EXPECT_EQ(nested.x, alone.x);
    EXPECT_EQ(nested.converged, alone.converged);
    EXPECT_EQ(inner_runs, nested.passes);
  }
}

INSTANTIATE_TEST_SUITE_P(Pairings, NestedRun, ::testing::ValuesIn(kPairings), [](const auto& i) {
  return std::string(i.param.name);
});

}  // namespace
