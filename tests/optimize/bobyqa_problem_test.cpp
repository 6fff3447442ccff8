// The test problem published with the method: M points in the square
// [-1, 1]^2, minimise the sum of the reciprocals of their distances,
// started at M equally spaced points on the unit circle (x(2j-1), x(2j)
// the cosine and sine of 2*pi*j/M). With these bounds
// the scaling onto -1..+1 is the identity.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <ostream>
#include <string>

#include "bobyqa_host.h"

namespace {

using cvbtest::BobyqaBlock;
using cvbtest::HostTest;

double reciprocal_distances(std::span<const double> x) {
  const std::size_t m = x.size() / 2;
  double f = 0.0;
  for (std::size_t i = 1; i < m; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const double dx = x[2 * i] - x[2 * j], dy = x[2 * i + 1] - x[2 * j + 1];
      // As published: squared distances below 1e-6 count as 1e-6, so
      // that points pushed into the same corner give a large but finite
      // value.
      f += 1.0 / std::sqrt(std::fmax(dx * dx + dy * dy, 1.0e-6));
    }
  }
  return f;
}

struct Result {
  std::int64_t calls = 0;
  std::int64_t nf = 0;
  double fmin = 0.0;
  std::int64_t istat = 0;
};

Result solve(std::int64_t n, std::int64_t npt) {
  cvbhost_reset();
  BobyqaBlock b(n, npt, 500000, 0.1, 1.0e-6);
  const std::int64_t m = n / 2;
  for (std::int64_t j = 1; j <= m; ++j) {
    const double t = 2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(m);
    b.X[2 * j - 2] = std::cos(t);
    b.X[2 * j - 1] = std::sin(t);
  }
  const cvbtest::OptRun run = b.run({.objective = reciprocal_distances, .constraints = {}, .m = 0});
  EXPECT_TRUE(run.stopped);
  Result r;
  r.calls = static_cast<std::int64_t>(run.calls.size());
  r.nf = CVB_BOBYQA1.NF;
  r.fmin = CVB_BOBYQA1.FCUR;
  r.istat = b.ISTAT;
  // The pass ends where the host evaluated last, at the least value.
  EXPECT_EQ(r.istat, 1);
  EXPECT_NEAR(reciprocal_distances(run.evaluated.back()), r.fmin, 1e-12 * r.fmin);
  // The interpolation system and the model are still sound at the end.
  EXPECT_LT(cvbtest::lagrange_error(b.workspace(), CVB_BOBYQA1.KOPT), 1e-6);
  EXPECT_LT(cvbtest::model_misfit(b.workspace(), CVB_BOBYQA1.KOPT), 1e-8 * r.fmin);
  std::printf("      N = %2lld  NPT = %2lld  function values %6lld  host calls %6lld  least F = %.15f\n",
              static_cast<long long>(n), static_cast<long long>(npt), static_cast<long long>(r.nf),
              static_cast<long long>(r.calls), r.fmin);
  // A normal end: no message, nothing on standard output.
  EXPECT_EQ(cvbtest::output(CVBHOST_MESSAGES), "");
  EXPECT_EQ(cvbtest::output(CVBHOST_STDOUT), "");
  // The end point satisfies the first-order conditions of the bounded
  // problem (central differences).
  std::vector<double> x = run.evaluated.back();
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double h = 1e-6, keep = x[i];
    x[i] = keep + h;
    const double fp = reciprocal_distances(x);
    x[i] = keep - h;
    const double fm = reciprocal_distances(x);
    x[i] = keep;
    const double g = (fp - fm) / (2 * h);
    if (keep >= 1.0) {
      EXPECT_LT(g, 1e-4) << i;
    } else if (keep <= -1.0) {
      EXPECT_GT(g, -1e-4) << i;
    } else {
      EXPECT_NEAR(g, 0.0, 1e-4) << i;
    }
  }
  return r;
}

class BobyqaPublishedProblem : public HostTest {};

// The problem has several constrained local minima. With ten points both
// NPT reach the same one; with five, NPT = 16 ends at three corners and two
// points beside the fourth (5.68035...), NPT = 21 at four corners and an
// edge midpoint (5.60153...), both first-order points of the bounded problem.
TEST_F(BobyqaPublishedProblem, TwentyVariablesBothNptAgreeOnTheLeastValue) {
  const Result a = solve(20, 26);
  const Result b = solve(20, 41);
  EXPECT_NEAR(a.fmin, b.fmin, 1e-6 * b.fmin);
  EXPECT_NEAR(b.fmin, 32.2030533688, 1e-9);
}

TEST_F(BobyqaPublishedProblem, TenVariablesEndAtFirstOrderPoints) {
  EXPECT_NEAR(solve(10, 16).fmin, 5.6803538881, 1e-9);
  EXPECT_NEAR(solve(10, 21).fmin, 5.6015339722, 1e-9);
}

// Issue 16: the published run, exactly. Written in the published order of
// operations and built without fused multiply-add, the method repeats the
// published test program's output: its function-value counts, and its least
// values to the 16 digits printed there (1PD23.15).
struct PublishedRun {
  std::int64_t n, npt, nf;
  const char* least;
};

void PrintTo(const PublishedRun& c, std::ostream* os) {
  *os << "N = " << c.n << ", NPT = " << c.npt << ": " << c.nf << " values, least F " << c.least;
}

class BobyqaPublishedRun : public HostTest, public ::testing::WithParamInterface<PublishedRun> {};

TEST_P(BobyqaPublishedRun, RepeatsThePublishedCountAndLeastValue) {
  const PublishedRun c = GetParam();
  const Result r = solve(c.n, c.npt);
  EXPECT_EQ(r.nf, c.nf);
  char least[32];
  std::snprintf(least, sizeof least, "%.15E", r.fmin);
  EXPECT_STREQ(least, c.least);
}

INSTANTIATE_TEST_SUITE_P(PowellsTestProgram,
                         BobyqaPublishedRun,
                         ::testing::Values(PublishedRun{10, 16, 126, "5.680353888084283E+00"},
                                           PublishedRun{10, 21, 106, "5.601533972186465E+00"},
                                           PublishedRun{20, 26, 209, "3.220305336883057E+01"},
                                           PublishedRun{20, 41, 182, "3.220305336883060E+01"}),
                         [](const ::testing::TestParamInfo<PublishedRun>& i) {
                           return "N" + std::to_string(i.param.n) + "_NPT" + std::to_string(i.param.npt);
                         });

}  // namespace
