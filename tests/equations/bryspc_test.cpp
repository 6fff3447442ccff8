// CVB_BRYSPC: differences, inversion, Broyden steps within the bounds,
// driven through the export as a host drives it.
#include <cmath>
#include <cstdint>
#include <vector>

#include "broyden_fixture.h"
#include "broyden_loop.h"
#include "cvb/host.h"
#include "host_fixture.h"

namespace cvbtest {
namespace {

// F = X - C: the Jacobian is the identity, the Newton step goes to C.
System shifted(double c1, double c2, std::vector<double> x0 = {0.0, 0.0}) {
  return {"shifted",
          x0,
          {-10.0, -10.0},
          {10.0, 10.0},
          {1e-9, 1e-9},
          [c1, c2](std::span<const double> x, std::span<double> f) {
            f[0] = x[0] - c1;
            f[1] = x[1] - c2;
          },
          {}};
}

class BryspcTest : public BroydenStepTest {};

TEST_F(BryspcTest, FreshPassTakesNPlusOneCallsToItsFirstStep) {
  const System s = shifted(5.0, 1.0);
  BroydenBlock b(Kernel::kBryspc, 2, 2);
  std::vector<double> x = s.x0;
  EXPECT_EQ(step(b, s, x, 1).x, (std::vector<double>{0.2, 0.0}));  // RPARAM(1) missing: 1% of the range
  EXPECT_EQ(step(b, s, x, 2).x, (std::vector<double>{0.0, 0.2}));
  Call c = step(b, s, x, 3);  // no bound crossed: the whole step
  EXPECT_NEAR(c.x[0], 5.0, 1e-12);
  EXPECT_NEAR(c.x[1], 1.0, 1e-12);
  EXPECT_EQ(c.istat, 2);
  EXPECT_EQ(c.igo, 1);
}

TEST_F(BryspcTest, EveryVariableOfALargerBlockIsPerturbedByOnePercentByDefault) {
  // Seven variables reach RPARAM(6) and (7): with nothing given, each
  // perturbation is 1% of the range and the first step is exact.
  constexpr std::int64_t n = 7;
  const System s{"shifted7",
                 std::vector<double>(n, 0.0),
                 std::vector<double>(n, -10.0),
                 std::vector<double>(n, 10.0),
                 std::vector<double>(n, 1e-9),
                 [](std::span<const double> x, std::span<double> f) {
                   for (std::size_t i = 0; i < x.size(); ++i) f[i] = x[i] - static_cast<double>(i + 1);
                 },
                 {}};
  BroydenBlock b(Kernel::kBryspc, n, n);
  std::vector<double> x = s.x0;
  for (std::int64_t ic = 1; ic <= n; ++ic) {
    std::vector<double> want(n, 0.0);
    want[static_cast<std::size_t>(ic - 1)] = 0.2;
    EXPECT_EQ(step(b, s, x, ic).x, want) << "call " << ic;
  }
  const Call c = step(b, s, x, n + 1);
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) EXPECT_NEAR(c.x[i], i + 1.0, 1e-9) << i;
}

TEST_F(BryspcTest, PerturbationThatWouldLeaveTheBoundsGoesTheOtherWay) {
  const System s = shifted(5.0, 1.0, {9.9, 0.0});
  BroydenBlock b(Kernel::kBryspc, 2, 2);
  std::vector<double> x = s.x0;
  EXPECT_NEAR(step(b, s, x, 1).x[0], 9.7, 1e-12);
}

TEST_F(BryspcTest, OverlargePerturbationGivesMessageOne) {
  const System s = shifted(5.0, 1.0);
  BroydenBlock b(Kernel::kBryspc, 2, 2);
  b.info[0] = 4;
  b.rparam[0] = 0.6;
  std::vector<double> x = s.x0;
  EXPECT_DOUBLE_EQ(step(b, s, x, 1).x[0], 0.2);
  EXPECT_EQ(lines(CVBHOST_MESSAGES)[0], " ** ERROR IN BRYSPC (MESSAGE 1, LEVEL 3)");
  EXPECT_EQ(msgbuf_record(1),
            record80("      STEP-SIZE LARGER THAN HALF THE RANGE - DEFAULT VALUE OF 1% OF RANGE TAKEN."));
}

TEST_F(BryspcTest, StepIsCutAtTheFirstBoundThenTheVariableOnItStays) {
  // The Newton step to (20, 1) crosses the upper bound 10 of variable 1.
  const System s = shifted(20.0, 1.0);
  BroydenBlock b(Kernel::kBryspc, 2, 2);
  b.info[0] = 4;
  std::vector<double> x = s.x0;
  step(b, s, x, 1);
  step(b, s, x, 2);
  Call cut = step(b, s, x, 3);
  EXPECT_NEAR(cut.x[0], 10.0, 1e-12);
  EXPECT_NEAR(cut.x[1], 0.5, 1e-12);
  // On its bound, variable 1 gets no step; variable 2 takes its whole step.
  Call held = step(b, s, x, 4);
  EXPECT_NEAR(held.x[0], 10.0, 1e-12);
  EXPECT_NEAR(held.x[1], 1.0, 1e-12);
  EXPECT_EQ(held.istat, 2);
  // Nothing moves any more, at a bound: not changing, then out of bounds.
  Call stuck = step(b, s, x, 5);
  EXPECT_EQ(stuck.istat, 4);
  EXPECT_EQ(stuck.igo, 1);
  const auto m = lines(CVBHOST_MESSAGES);
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0], " ** ERROR IN BRYSPC (MESSAGE 2, LEVEL 3)");
  EXPECT_EQ(m[1], "      MANIPULATED PARAMETERS NOT CHANGING");
  EXPECT_EQ(m[2], " ** ERROR IN BRYSPC (MESSAGE 3, LEVEL 3)");
  EXPECT_EQ(m[3], "      SOLUTION OUT OF BOUNDS");
}

TEST_F(BryspcTest, RestartPassIteratesOnTheKeptInverseFromItsFirstCall) {
  const System s = shifted(5.0, 1.0);
  BroydenBlock b(Kernel::kBryspc, 2, 2);
  std::vector<double> x = s.x0;
  for (std::int64_t ic = 1; ic <= 3; ++ic) step(b, s, x, ic);
  b.info[5] = 2;
  x = {-4.0, 7.0};
  Call first = step(b, s, x, 1);
  EXPECT_NEAR(first.x[0], 5.0, 1e-12);
  EXPECT_NEAR(first.x[1], 1.0, 1e-12);
  // The second call of the pass is a Broyden step too, not a difference:
  // at the solution nothing moves and nothing is perturbed.
  Call second = step(b, s, x, 2);
  EXPECT_NEAR(second.x[0], 5.0, 1e-12);
  EXPECT_NEAR(second.x[1], 1.0, 1e-12);
  EXPECT_EQ(second.istat, 11);
  EXPECT_EQ(second.igo, 0);
}

TEST_F(BryspcTest, VariableWithoutRangeOrWithNanErrorsGivesNoInfOrNanPoint) {
  // Variable 2 is fixed by its bounds (no perturbation possible); variable
  // 1's error turns NaN after the differences.
  int calls = 0;
  const System s{"degenerate",
                 {1.0, 3.0},
                 {-10.0, 3.0},
                 {10.0, 3.0},
                 {1e-9, 1e-9},
                 [&calls](std::span<const double> x, std::span<double> f) {
                   f[0] = ++calls > 3 ? std::nan("") : x[0] - 2.0;
                   f[1] = x[1] - 1.0;
                 },
                 {}};
  BroydenBlock b(Kernel::kBryspc, 2, 2);
  std::vector<double> x = s.x0;
  for (std::int64_t ic = 1; ic <= 5; ++ic) {
    Call c = step(b, s, x, ic);
    for (double v : c.x) ASSERT_TRUE(std::isfinite(v)) << "call " << ic;
    if (c.igo == 0) break;
  }
  EXPECT_NE(output(CVBHOST_TRACE).find("HMT_MB01CD: MATRIX SINGULAR"), std::string::npos);
}

TEST_F(BryspcTest, BadCountsAndInvertedBoundsStop) {
  BroydenBlock zero(Kernel::kBryspc, 0, 0);
  std::vector<double> x = {1.0}, f = {1.0}, lo = {0.0}, hi = {2.0};
  std::int64_t igo = 1, istat = 0;
  zero.call(x, f, 1, lo, hi, {1e-6}, igo, istat);
  EXPECT_EQ(igo, 0);
  EXPECT_EQ(istat, 11);
  BroydenBlock one(Kernel::kBryspc, 1, 1);
  lo = {3.0};
  igo = 1;
  one.call(x, f, 1, lo, hi, {1e-6}, igo, istat);
  EXPECT_EQ(igo, 0);
  EXPECT_EQ(istat, 12);
  EXPECT_EQ(x[0], 1.0);
}

TEST_F(BryspcTest, TraceShowsTheMatrixAndStep) {
  const System s = shifted(5.0, 1.0);
  BroydenBlock b(Kernel::kBryspc, 2, 2);
  b.info[0] = 8;
  std::vector<double> x = s.x0;
  for (std::int64_t ic = 1; ic <= 3; ++ic) step(b, s, x, ic);
  const auto t = lines(CVBHOST_TRACE);
  // The Jacobian is of F by the scaled variables, X / 10.
  const std::vector<std::string> want = {
      "", "      THE FOLLOWING VALUES ARE THE BASE POINTS FOR THE NUMERICAL DIFFERENTIATIONS",
      "", "          JACOBIAN MATRIX AFTER  1 ITERATIONS",
      "", "   10.0000      0.00000      0.00000      0.00000"};
  ASSERT_GE(t.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(t[k], want[k]) << "line " << k;
  EXPECT_NE(output(CVBHOST_TRACE).find("          CURRENT PERTURBATION VECTOR"), std::string::npos);
}

}  // namespace
}  // namespace cvbtest
