// The penalty layer of the BOBYQA kernel: the terms of the penalty, the
// history of the pass, the constraint test at the end of a run, the
// increases of the prefactor, constrained problems solved through it, and
// restarts that must not lose the point they start from.
#include "bobyqa_host.h"

namespace {

using cvbtest::BobyqaBlock;
using cvbtest::HostTest;

class BobyqaPenalty : public HostTest {};

struct TermCase {
  const char* name;
  std::int64_t neq;
  double f, tol;
  std::int64_t scale, p;
  double width;  // 0 = sharp form
  double psum;
};

class BobyqaPenaltyTerm : public HostTest, public ::testing::WithParamInterface<TermCase> {};

TEST_P(BobyqaPenaltyTerm, AddsUpAsDescribed) {
  const TermCase c = GetParam();
  BobyqaBlock b(2, 5, 20, 0.1, 1e-4, -1.0, 1.0, 1, c.neq);
  b.IPARAM[2] = c.scale;
  b.IPARAM[3] = c.p;
  b.RPARAM[2] = 3.0;  // PFAC
  if (c.width > 0.0) b.RPARAM[5] = c.width;
  b.F[0] = c.f;
  b.TOL[0] = c.tol;
  b.call(1, 10.0);
  EXPECT_NEAR(CVB_BOBYQA1.PSUM, c.psum, 1e-12 * std::fabs(c.psum) + 1e-300);
  EXPECT_EQ(CVB_BOBYQA1.PFAC, 3.0);
  // The first value of the run is the penalised one.
  EXPECT_NEAR(CVB_BOBYQA1.FBEG, 10.0 + 3.0 * c.psum, 1e-12 * (10.0 + 3.0 * c.psum));
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    BobyqaPenaltyTerm,
    ::testing::Values(TermCase{"EqualityScaled", 1, -0.3, 0.1, 1, 2, 0.0, 9.0},
                      TermCase{"EqualityUnscaledCube", 1, -0.3, 0.1, 0, 3, 0.0, 0.027},
                      TermCase{"InequalityViolatedSharp", 0, -3.0, 1.5, 1, 2, 0.0, 4.0},
                      TermCase{"InequalityHeldSharp", 0, 2.0, 1.5, 1, 2, 0.0, 0.0},
                      // tanh argument -F/(TOL*w) = 3/(1.5*0.5) = 4, also when unscaled.
                      TermCase{"InequalitySmooth", 0, -3.0, 1.5, 1, 2, 0.5, 0.5 * 4.0 * (1.0 + std::tanh(4.0))},
                      TermCase{"InequalitySmoothUnscaled", 0, -3.0, 1.5, 0, 2, 0.5, 0.5 * 9.0 * (1.0 + std::tanh(4.0))},
                      TermCase{"InequalitySmoothHeld", 0, 3.0, 1.5, 1, 2, 0.5, 0.5 * 4.0 * (1.0 + std::tanh(-4.0))}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(BobyqaPenalty, HistoryKeepsEachCallAndNothingBeyondItsRoom) {
  const std::int64_t n = 2, MAXFUN = 3, M = 2;
  BobyqaBlock b(n, 5, MAXFUN, 0.1, 1e-4, -1.0, 1.0, M, 1);
  const cvb::BobyqaHistory h = cvb::bobyqa_history(n, 5, MAXFUN, M);
  ASSERT_LT(h.last(), static_cast<std::int64_t>(b.RPARAM.size()));
  const double sentinel = -777.0;
  for (std::size_t k = static_cast<std::size_t>(h.LHIST - 1); k < b.RPARAM.size(); ++k) b.RPARAM[k] = sentinel;
  b.X = {0.1, 0.2};
  b.TOL = {1.0, 1.0};
  // More calls than the room (MAXFUN + 1 = 4): the penalty cycles restart
  // the optimizer, not IC.
  double pfac = b.RPARAM[2];
  for (std::int64_t IC = 1; IC <= 6; ++IC) {
    b.F = {0.5 * static_cast<double>(IC), -2.0};
    b.call(IC, 100.0 + static_cast<double>(IC));
    if (IC <= 4) {
      EXPECT_EQ(b.RPARAM[h.points(IC) - 1], b.XOLD[0]) << IC;
      EXPECT_EQ(b.RPARAM[h.values(IC) - 1], 100.0 + static_cast<double>(IC));
      // The prefactor in force when the call came, before any increase.
      EXPECT_EQ(b.RPARAM[h.values(IC) + 1], pfac);
      EXPECT_EQ(b.RPARAM[h.values(IC)], pfac * CVB_BOBYQA1.PSUM);
      EXPECT_EQ(b.RPARAM[h.constraints(IC) - 1], 0.5 * static_cast<double>(IC));
      EXPECT_EQ(b.RPARAM[h.constraints(IC)], -2.0);
    }
    pfac = CVB_BOBYQA1.PFAC;
  }
  EXPECT_GT(b.IWORK[3], 1);  // penalty cycles ran
  for (std::size_t k = static_cast<std::size_t>(h.last()); k < b.RPARAM.size(); ++k) {
    EXPECT_EQ(b.RPARAM[k], sentinel) << "slot " << k + 1;
  }
}

TEST_F(BobyqaPenalty, WithoutConstraintsTheHistoryHoldsOnlyTheObjective) {
  BobyqaBlock b(2, 5, 10, 0.1, 1e-4);
  const cvb::BobyqaHistory h = cvb::bobyqa_history(2, 5, 10, 0);
  const double sentinel = -777.0;
  for (std::size_t k = static_cast<std::size_t>(h.LHIST - 1); k < b.RPARAM.size(); ++k) b.RPARAM[k] = sentinel;
  b.X = {0.1, 0.2};
  b.call(1, 42.0);
  EXPECT_EQ(CVB_BOBYQA1.PSUM, 0.0);
  EXPECT_EQ(CVB_BOBYQA1.FCUR, 42.0);
  EXPECT_EQ(b.RPARAM[h.points(1) - 1], 0.1);
  EXPECT_EQ(b.RPARAM[h.points(1)], 0.2);
  EXPECT_EQ(b.RPARAM[h.values(1) - 1], 42.0);
  EXPECT_EQ(b.RPARAM[h.values(1)], sentinel);
  EXPECT_EQ(b.RPARAM[h.values(1) + 1], sentinel);
}

// With MAXFUN = 1 every call ends a run at once at the host's point: the
// constraint test runs in the same call.
struct TestCase {
  const char* name;
  std::int64_t neq;
  double f;
  bool satisfied;
};

class BobyqaConstraintTest : public HostTest, public ::testing::WithParamInterface<TestCase> {};

TEST_P(BobyqaConstraintTest, AtTheToleranceCountsAsSatisfied) {
  const TestCase c = GetParam();
  BobyqaBlock b(2, 5, 1, 0.1, 1e-4, -1.0, 1.0, 1, c.neq);
  b.X = {0.1, 0.2};
  b.TOL = {0.25};
  b.F = {c.f};
  b.call(1, 1.0);
  EXPECT_EQ(b.ISTAT, c.satisfied ? 1 : 2);
  EXPECT_EQ(b.X, b.XOLD);
  EXPECT_EQ(b.IWORK[0], 0);
  EXPECT_EQ(b.IWORK[1], c.satisfied ? 3 : 1);
  EXPECT_EQ(b.IWORK[3], c.satisfied ? 1 : 2);
  EXPECT_EQ(CVB_BOBYQA1.PFAC, c.satisfied ? 1.0 : 10.0);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         BobyqaConstraintTest,
                         ::testing::Values(TestCase{"EqualityAtPlusTol", 1, 0.25, true},
                                           TestCase{"EqualityAtMinusTol", 1, -0.25, true},
                                           TestCase{"EqualityBeyond", 1, 0.2500001, false},
                                           TestCase{"InequalityAtMinusTol", 0, -0.25, true},
                                           TestCase{"InequalityBeyond", 0, -0.2500001, false},
                                           TestCase{"InequalityPositive", 0, 5.0, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(BobyqaPenalty, PrefactorGrowsByTheFirstFactorThenByTheLaterOne) {
  BobyqaBlock b(2, 5, 1, 0.1, 1e-4, -1.0, 1.0, 2, 1);
  b.RPARAM[2] = 2.0;
  b.RPARAM[3] = 5.0;
  b.RPARAM[4] = 3.0;
  b.X = {0.1, 0.2};
  b.TOL = {0.1, 0.1};
  b.F = {0.0, -1.0};  // the inequality is violated; the equality holds
  const std::vector<double> pfac = {10.0, 30.0, 90.0};
  for (std::int64_t IC = 1; IC <= 3; ++IC) {
    b.call(IC, 1.0);
    EXPECT_EQ(b.ISTAT, 2) << IC;
    EXPECT_EQ(CVB_BOBYQA1.PFAC, pfac[static_cast<std::size_t>(IC - 1)]) << IC;
    EXPECT_EQ(b.IWORK[3], IC + 1);
  }
}

TEST_F(BobyqaPenalty, FinalPointEvaluatedThenARestartTakesItsValueAtOnce) {
  // The run ends at a point that is not the host's last: the host
  // evaluates it, the constraint fails there, and the new run starts in the
  // same call from that point with the value under the new prefactor.
  BobyqaBlock b(2, 5, 3, 0.1, 1e-4, -1.0, 1.0, 1, 0);
  b.RPARAM[2] = 1e-8;  // small enough that the best point violates
  b.X = {0.2, -0.3};
  b.TOL = {1e-3};
  auto g = [](std::span<const double> x) { return x[1] + 0.25; };  // x2 >= -0.25
  const auto run = b.run({.objective = [](std::span<const double> x) { return (x[0] - 0.5) * (x[0] - 0.5) + x[1]; },
                          .constraints = [&](std::span<const double> x, std::span<double> f) { f[0] = g(x); },
                          .m = 1},
                         4);
  ASSERT_EQ(run.calls.size(), 4u);
  EXPECT_EQ(run.calls[2].ISTAT, 2);
  EXPECT_EQ(b.IWORK[2], 0);
  EXPECT_NEAR(run.calls[2].X[0], 0.3, 1e-15);  // the best of the three, asked for again
  EXPECT_EQ(CVB_BOBYQA1.PFAC, 1e-7);
  EXPECT_EQ(b.IWORK[3], 2);
  // The new run used the value at once: it asks for its second point.
  EXPECT_NEAR(run.calls[3].X[0], 0.4, 1e-15);
  EXPECT_NEAR(run.calls[3].X[1], -0.3, 1e-15);
  EXPECT_NEAR(CVB_BOBYQA1.FBEG, 0.04 - 0.3 + 1e-7 * std::pow(0.05 / 1e-3, 2), 1e-12);
}

TEST_F(BobyqaPenalty, ConstrainedProblemEndsWithItsConstraintsWithinTolerance) {
  // min (x1 - 2)^2 + (x2 - 1)^2 + x3^2 subject to x1 + x2 = 2 and
  // x3 >= 0.5, within [-5, 5]: the solution is (1.5, 0.5, 0.5).
  BobyqaBlock b(3, 7, 2000, 0.1, 1e-7, -5.0, 5.0, 2, 1);
  b.RPARAM[2] = 1e-8;  // far too weak at first
  b.TOL = {1e-4, 1e-4};
  b.X = {0.0, 0.0, 2.0};
  auto c = [](std::span<const double> x, std::span<double> f) {
    f[0] = x[0] + x[1] - 2.0;
    f[1] = x[2] - 0.5;
  };
  const auto run = b.run(
      {.objective =
           [](std::span<const double> x) { return (x[0] - 2) * (x[0] - 2) + (x[1] - 1) * (x[1] - 1) + x[2] * x[2]; },
       .constraints = c,
       .m = 2});
  ASSERT_TRUE(run.stopped);
  EXPECT_EQ(b.ISTAT, 1);
  EXPECT_GT(b.IWORK[3], 1);  // the prefactor had to grow
  EXPECT_LE(std::fabs(run.F[0]), 1e-4);
  EXPECT_GE(run.F[1], -1e-4);
  EXPECT_NEAR(run.FOBJ, 0.75, 1e-3);
  EXPECT_NEAR(b.X[0], 1.5, 1e-2);
  EXPECT_NEAR(b.X[2], 0.5, 1e-2);
  // The host's last evaluation was at the final point.
  EXPECT_EQ(run.evaluated.back(), b.X);
}

TEST_F(BobyqaPenalty, NoRestartEndsAboveThePointItStartedFrom) {
  // min 9 - 8x1 - 6x2 - 4x3 + 2x1^2 + 2x2^2 + x3^2 + 2x1x2 + 2x1x3 subject
  // to x1 + x2 + 2x3 <= 3 within [0, 10]; the optimum is 1/9 at
  // (4/3, 7/9, 4/9). After five cycles the best point has x3 = 0.444,
  // closer to its lower bound than RHOBEG (scaled), so the next run starts
  // from a point moved away from it, far outside the constraint under a
  // prefactor of 1e5, and ends above the point it came from.
  BobyqaBlock b(3, cvbtest::imiss(), 1500, 0.1, 1e-7, 0.0, 10.0, 1, 0);
  b.X = {0.5, 0.5, 0.5};
  b.TOL = {1e-6};
  b.IPARAM[2] = 0;  // the constraint enters as it is
  auto objective = [](std::span<const double> x) {
    return 9 - 8 * x[0] - 6 * x[1] - 4 * x[2] + 2 * x[0] * x[0] + 2 * x[1] * x[1] + x[2] * x[2] + 2 * x[0] * x[1] +
           2 * x[0] * x[2];
  };
  auto constraint = [](std::span<const double> x, std::span<double> f) { f[0] = 3 - x[0] - x[1] - 2 * x[2]; };

  // Each run's end as the host saw it: objective, penalty, the run's prefactor.
  struct End {
    double FOBJ, PSUM, PFAC;
  };
  std::vector<End> ends;
  auto inner = b.kernel();
  auto kernel = [&](std::int64_t IC, std::vector<double>& x, double FOBJ, const std::vector<double>& f,
                    std::int64_t& igo, std::int64_t& istat) {
    const std::int64_t cycle = b.IWORK[3];
    const double PFAC = CVB_BOBYQA1.PFAC;
    inner(IC, x, FOBJ, f, igo, istat);
    if (IC > 1 && (b.IWORK[3] != cycle || istat == 1)) {
      ends.push_back({FOBJ, f[0] < 0.0 ? f[0] * f[0] : 0.0, PFAC});
    }
  };
  std::vector<double> x = b.X;
  const auto run = cvbtest::run_optimizer(
      x, {.objective = objective, .constraints = constraint, .m = 1}, kernel,
      [](std::int64_t, std::int64_t istat) { return istat == 2; }, 20000);
  ASSERT_TRUE(run.stopped);
  EXPECT_EQ(b.ISTAT, 1);
  EXPECT_GE(run.F[0], -1e-6);
  ASSERT_GE(ends.size(), 7u);  // the fault shows in the sixth run

  // A restart begins at the end of the run before; under its own prefactor
  // it ends no higher than there.
  for (std::size_t c = 1; c < ends.size(); ++c) {
    const End& e = ends[c];
    const double start = ends[c - 1].FOBJ + e.PFAC * ends[c - 1].PSUM;
    EXPECT_LE(e.FOBJ + e.PFAC * e.PSUM, start + 1e-12 * std::fabs(start)) << "run " << c + 1;
  }
}

TEST_F(BobyqaPenalty, PassEndsAtTheLeastObjectiveWithinTolerance) {
  // The problem above with the constraint unscaled: the last run, under a
  // prefactor of 1e8, ends at a point that holds the constraint strictly,
  // 0.1185, while an earlier call had 0.11113 with a violation inside the
  // tolerance. The pass must end at the least objective of its calls within
  // tolerance, evaluated last.
  BobyqaBlock b(3, cvbtest::imiss(), 1500, 0.1, 1e-7, 0.0, 10.0, 1, 0);
  b.X = {0.5, 0.5, 0.5};
  b.TOL = {1e-6};
  b.IPARAM[2] = 0;
  auto objective = [](std::span<const double> x) {
    return 9 - 8 * x[0] - 6 * x[1] - 4 * x[2] + 2 * x[0] * x[0] + 2 * x[1] * x[1] + x[2] * x[2] + 2 * x[0] * x[1] +
           2 * x[0] * x[2];
  };
  auto g = [](std::span<const double> x) { return 3 - x[0] - x[1] - 2 * x[2]; };
  const auto run = b.run({.objective = objective,
                          .constraints = [&](std::span<const double> x, std::span<double> f) { f[0] = g(x); },
                          .m = 1});
  ASSERT_TRUE(run.stopped);
  EXPECT_EQ(b.ISTAT, 1);
  EXPECT_EQ(run.evaluated.back(), b.X);
  EXPECT_GE(run.F[0], -1e-6);
  double least = run.FOBJ;
  for (const auto& x : run.evaluated) {
    if (g(x) >= -1e-6) least = std::fmin(least, objective(x));
  }
  EXPECT_EQ(run.FOBJ, least);
  EXPECT_NEAR(run.FOBJ, 1.0 / 9.0, 1e-4);
}

}  // namespace
