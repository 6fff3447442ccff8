#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "cvb/converge.hpp"
#include "host_fixture.h"
#include "runner/cases.h"

namespace {

class RunnerTest : public cvbtest::HostTest {};

TEST_F(RunnerTest, RecycleConvergesToItsExactSolutionByDirectSubstitution) {
  auto c = cvbrun::find_case("recycle");
  ASSERT_TRUE(c);
  cvb::Block b = c->block();
  b.method = cvb::Method::kDirect;
  int progress_calls = 0;
  const auto out = cvb::converge(
      b, [&](std::span<const double> X, std::span<double> F) { c->evaluate(X, F); },
      [&](const cvb::Pass&) { ++progress_calls; });
  ASSERT_TRUE(out.converged);
  EXPECT_EQ(progress_calls, out.passes);
  EXPECT_LT(out.passes, 30);
  EXPECT_NEAR(out.x[0], 56.25, 1.0E-5);
  EXPECT_NEAR(out.x[1], 0.05 * 93.75 / 0.95, 1.0E-6);
}

TEST_F(RunnerTest, IterationLimitIsReportedAsNotConverged) {
  auto c = cvbrun::find_case("recycle");
  cvb::Block b = c->block();
  b.method = cvb::Method::kDirect;
  b.max_passes = 3;
  const auto out = cvb::converge(b, [&](std::span<const double> X, std::span<double> F) { c->evaluate(X, F); });
  EXPECT_FALSE(out.converged);
  EXPECT_EQ(out.passes, 3);
  EXPECT_GT(out.max_err_tol, 1.0);
  // x and f are of one evaluation; the point proposed after it is apart.
  ASSERT_EQ(out.history.size(), 3u);
  EXPECT_EQ(out.x, out.history.back().x);
  EXPECT_EQ(out.f, out.history.back().f);
  ASSERT_EQ(out.next_x.size(), out.x.size());
  EXPECT_NE(out.next_x, out.x);
}

TEST(ToleranceTest, NegativeToleranceIsRelativeWithAUnitFloor) {
  cvb::Variable v;
  v.tol = -1.0E-3;
  EXPECT_DOUBLE_EQ(cvb::absolute_tolerance(v, 500.0), 0.5);
  EXPECT_DOUBLE_EQ(cvb::absolute_tolerance(v, 0.0), 1.0E-3);
  v.tol = 0.25;
  EXPECT_DOUBLE_EQ(cvb::absolute_tolerance(v, 500.0), 0.25);
}

}  // namespace

namespace {

// Published equation-of-state products (lb-mol/h); with zero interaction
// parameters agreement within about 10 % is expected for the components
// above 1 % of their product, P1's butanes excepted (they come out lower).
struct Published {
  const char* product;
  std::size_t component;
  double flow;
};

TEST(CavettTest, DirectSubstitutionReachesThePublishedProductsAndClosesTheBalance) {
  cvbhost_reset();
  auto c = cvbrun::find_case("cavett");
  ASSERT_TRUE(c);
  cvb::Block b = c->block();
  b.method = cvb::Method::kDirect;
  const auto out = cvb::converge(b, [&](std::span<const double> X, std::span<double> F) { c->evaluate(X, F); });
  ASSERT_TRUE(out.converged) << out.passes;
  EXPECT_GT(out.passes, 1000);  // the loop is close to singular
  const auto lines = c->results(out.x);
  // Rows are: heading, then one row per component: name P1 P2 FEED BALANCE.
  auto row = [&](std::size_t comp) {
    double p1, p2, feed, bal;
    char name[16];
    EXPECT_EQ(std::sscanf(lines[1 + comp].c_str(), "%15s %lf %lf %lf %lf", name, &p1, &p2, &feed, &bal), 5);
    return std::array<double, 4>{p1, p2, feed, bal};
  };
  const Published pub[] = {{"P1", 4, 2378.28}, {"P1", 5, 1876.66}, {"P2", 5, 414.34},   {"P2", 6, 406.37},
                           {"P2", 7, 1228.04}, {"P2", 9, 1088.49}, {"P2", 10, 1753.56}, {"P2", 11, 2602.66}};
  // The results are in the report's units, kmol/h, like every number of a run.
  constexpr double kKmolPerLbmol = 0.45359237;
  for (const auto& p : pub) {
    const auto r = row(p.component);
    const double got = std::string(p.product) == "P1" ? r[0] : r[1];
    EXPECT_NEAR(got, kKmolPerLbmol * p.flow, 0.10 * kKmolPerLbmol * p.flow)
        << p.product << " component " << p.component;
  }
  EXPECT_LT(row(6)[0], kKmolPerLbmol * 197.73);  // P1 iC4 lower than published
  EXPECT_LT(row(7)[0], kKmolPerLbmol * 311.86);  // P1 nC4 lower than published
  for (std::size_t k = 0; k < 16; ++k) {
    const auto r = row(k);
    EXPECT_LT(std::abs(r[3]), 1.0E-7 * r[2]) << "component " << k;
  }
}

}  // namespace
