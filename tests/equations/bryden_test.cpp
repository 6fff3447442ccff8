// CVB_BRYDEN through CVB_BRYNEW with 0 < NSPEC < N: plain steps, the
// accelerated tear phase, the spec differences and the Broyden iteration.
#include <cmath>
#include <cstdint>
#include <vector>

#include "broyden_fixture.h"
#include "broyden_loop.h"
#include "broyden_systems.h"
#include "cvb/host.h"
#include "host_fixture.h"

namespace cvbtest {
namespace {

// Two tears and one spec, linear, with the structure the Jacobian phase
// assumes (tear errors -1 on their own variables, spec error free of the
// tears): F_t1 = 3p - t1, F_t2 = 2 - p - t2, F_s = 2p - 1. Solution p =
// 0.5, t = (1.5, 1.5).
System structured() {
  return {"structured",
          {0.0, 0.0, 0.2},
          {-100.0, -100.0, 0.0},
          {100.0, 100.0, 1.0},
          {1e-9, 1e-9, 1e-9},
          [](std::span<const double> x, std::span<double> f) {
            f[0] = 3.0 * x[2] - x[0];
            f[1] = 2.0 - x[2] - x[1];
            f[2] = 2.0 * x[2] - 1.0;
          },
          {1.5, 1.5, 0.5}};
}

class BrydenTest : public BroydenStepTest {
 protected:
  static BroydenBlock block(std::int64_t n, std::int64_t nspec, std::int64_t wait, std::int64_t accel) {
    BroydenBlock b(Kernel::kBrynew, n, nspec);
    b.iparam[0] = 50;     // MAXIT
    b.iparam[1] = wait;   // WAIT
    b.iparam[7] = 20;     // at least 20 iterations before the Jacobian phase
    b.iparam[9] = accel;  // acceleration option
    b.rparam[5] = 1e-9;   // XTOL
    return b;
  }
};

TEST_F(BrydenTest, WithoutAccelerationTheDifferencesStartAfterThePlainSteps) {
  const System s = structured();
  BroydenBlock b = block(3, 1, 1, 0);
  std::vector<double> x = s.x0;
  // Plain step: tears substituted, the spec held.
  Call plain = step(b, s, x, 1);
  EXPECT_DOUBLE_EQ(plain.x[0], 0.6);
  EXPECT_DOUBLE_EQ(plain.x[1], 1.8);
  EXPECT_DOUBLE_EQ(plain.x[2], 0.2);
  // Base point: the spec moves by 1% of its range.
  Call base = step(b, s, x, 2);
  EXPECT_DOUBLE_EQ(base.x[0], 0.6);
  EXPECT_DOUBLE_EQ(base.x[2], 0.21);
  EXPECT_EQ(b.iwork[5], 1);  // NDIR came down to WAIT
  // Inverse of the differenced matrix, then the step: exact on this system.
  Call newton = step(b, s, x, 3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(newton.x[i], s.solution[i], 1e-10) << i;
  EXPECT_EQ(newton.istat, 2);
}

TEST_F(BrydenTest, AcceleratedTearStepsRunUntilTheResultsLibrarySaysTheTearsAreReady) {
  const System s = systems::recycle_with_spec();
  BroydenBlock b = block(4, 1, 2, 1);
  b.rparam[10] = 0.02;  // TEAR-TOL: tears within 2% (relative) before the differences
  std::vector<double> x = s.x0;
  std::int64_t base_call = 0;
  for (std::int64_t ic = 1; ic <= 30 && base_call == 0; ++ic) {
    const double spec = x[3];
    Call c = step(b, s, x, ic);
    if (c.x[3] != spec) base_call = ic;
  }
  // Wegstein steps after the two plain ones, and fewer than the 20 allowed.
  EXPECT_GT(base_call, 3);
  EXPECT_LT(base_call, 21);
  EXPECT_EQ(b.iwork[5], base_call - 1);
  // At the base point the tears were within the tear tolerance.
  std::vector<double> f(4);
  std::vector<double> xb = x;
  xb[3] = 0.2;
  s.eval(xb, f);
  for (int i = 0; i < 3; ++i) EXPECT_LE(std::fabs(f[i]), 0.02 * std::fabs(xb[i])) << i;
  // And the whole block then converges.
  BroydenBlock again = block(4, 1, 2, 1);
  again.rparam[10] = 0.02;
  LoopResult r = again.run(s, 100);
  EXPECT_TRUE(r.converged);
}

TEST_F(BrydenTest, PerturbationAtTheUpperBoundGoesDownAndAMissingTearTakesItsValue) {
  System s = structured();
  s.x0 = {HDM_RGLOB[0], 0.0, 1.0};  // tear 1 never given; spec at its upper bound
  BroydenBlock b = block(3, 1, 1, 0);
  std::vector<double> x = s.x0;
  std::vector<double> f = {5.0, 1.0, 1.0};
  std::vector<double> xmin = s.xmin, xmax = s.xmax;
  std::int64_t igo = 1, istat = 0;
  b.call(x, f, 1, xmin, xmax, s.tol, igo, istat);
  EXPECT_EQ(x[0], 5.0);
  f = {0.0, 0.0, 1.0};
  b.call(x, f, 2, xmin, xmax, s.tol, igo, istat);
  EXPECT_DOUBLE_EQ(x[2], 0.99);
}

TEST_F(BrydenTest, NothingMovingStopsWithTheXtolMessage) {
  const System s = structured();
  BroydenBlock b = block(3, 1, 1, 0);
  b.info[0] = 4;
  std::vector<double> x = s.x0;
  for (std::int64_t ic = 1; ic <= 3; ++ic) step(b, s, x, ic);
  Call c = step(b, s, x, 4);  // at the solution: no step
  EXPECT_EQ(c.igo, 0);
  EXPECT_EQ(c.istat, 11);
  const auto m = lines(CVBHOST_MESSAGES);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0], " ** ERROR IN BRYDEN (MESSAGE 2, LEVEL 3)");
  EXPECT_EQ(m[1], "      Manipulated parameters are not changing.");
  EXPECT_EQ(m[2], "      This test is controlled by the XTOL parameter.");
}

TEST_F(BrydenTest, SpecStepIsLimitedToItsBounds) {
  // The spec's solution (p = 1.5) lies beyond its upper bound 1.
  System s = structured();
  s.eval = [](std::span<const double> x, std::span<double> f) {
    f[0] = 3.0 * x[2] - x[0];
    f[1] = 2.0 - x[2] - x[1];
    f[2] = 2.0 * x[2] - 3.0;
  };
  BroydenBlock b = block(3, 1, 1, 0);
  std::vector<double> x = s.x0;
  for (std::int64_t ic = 1; ic <= 3; ++ic) step(b, s, x, ic);
  EXPECT_NEAR(x[2], 1.0, 1e-12);
}

}  // namespace
}  // namespace cvbtest
