/*
 * Drives the "recycle" case through cvbrun::converge, whose callback writes the model's F for the
 * X it is handed, and checks the solution, the outcome at a pass limit and the tolerance rule.
 */
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "runner/cases.h"
#include "runner/loop.h"

namespace {

class RunnerTest : public cvbtest::HostTest {};

TEST_F(RunnerTest, RecycleConvergesToItsExactSolutionByDirectSubstitution) {
  auto c = cvbrun::find_case("recycle");
  ASSERT_TRUE(c);
  cvbrun::Block b = c->block();
  int progress_calls = 0;
  const auto out = cvbrun::converge(
      b, [&](std::span<const double> X, std::span<double> F) { c->evaluate(X, F); },
      [&](int, double, int) { ++progress_calls; });
  ASSERT_TRUE(out.converged);
  EXPECT_EQ(progress_calls, out.passes);
  EXPECT_LT(out.passes, 30);
  EXPECT_NEAR(out.x[0], 56.25, 1.0E-5);
  // The expected value solves y = 0.05 (93.75 + y), so y = 4.6875 / 0.95, about 4.93421.
  EXPECT_NEAR(out.x[1], 0.05 * 93.75 / 0.95, 1.0E-6);
}

TEST_F(RunnerTest, IterationLimitIsReportedAsNotConverged) {
  auto c = cvbrun::find_case("recycle");
  cvbrun::Block b = c->block();
  b.max_passes = 3;
  const auto out =
      cvbrun::converge(b, [&](std::span<const double> X, std::span<double> F) { c->evaluate(X, F); });
  EXPECT_FALSE(out.converged);
  EXPECT_EQ(out.passes, 3);
  EXPECT_GT(out.max_err_tol, 1.0);
}

TEST(ToleranceTest, NegativeToleranceIsRelativeWithAUnitFloor) {
  cvbrun::Variable v;
  v.tol = -1.0E-3;
  EXPECT_DOUBLE_EQ(cvbrun::absolute_tolerance(v, 500.0), 0.5);
  // The relative tolerance scales with the larger of |x| and 1: 0.001 * 500 = 0.5, while x = 0
  // still gets 0.001.
  EXPECT_DOUBLE_EQ(cvbrun::absolute_tolerance(v, 0.0), 1.0E-3);
  v.tol = 0.25;
  EXPECT_DOUBLE_EQ(cvbrun::absolute_tolerance(v, 500.0), 0.25);
}

}  // namespace
