// The plain secant method through CVB_SECANI and the host root finder.
#include <cmath>
#include <limits>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "host_fixture.h"
#include "spec_loop.h"

namespace {

using cvbtest::record80;
using cvbtest::SpecCall;
using cvbtest::SpecMethod;

class SecantTest : public cvbtest::HostTest {
 protected:
  // A block on [0, 10] started at 5 (scale 10, scaled range 1).
  SpecCall block(double x = 5.0, double f = 1.0) {
    SpecCall b;
    b.X = x;
    b.F = f;
    b.XMIN = 0.0;
    b.XMAX = 10.0;
    return b;
  }
};

TEST_F(SecantTest, MethodWordSelectsTheVariantByItsLow32Bits) {
  struct Case {
    int64_t method;
    bool bracketing;
  } cases[] = {{0, false}, {1, false}, {3, false}, {2, true}, {(int64_t{1} << 32) + 2, true}};
  for (const Case& c : cases) {
    cvbhost_reset();
    SpecCall b = block();
    b.IPARAM[3] = c.method;
    CVB_SECANI(&b.X, &b.XOLD, &b.N, &b.F, &b.FOLD, &b.NSPEC, &b.TOL, &b.IGO, &b.ISTAT, b.INFO, &b.unread, &b.IC,
               b.RWORK, &b.unread, b.IWORK, &b.NIWORK, b.RSCR, &b.unread, b.ISCR, &b.unread, b.RPARAM, &b.unread,
               b.IPARAM, &b.unread, &b.XMIN, &b.XMAX);
    // The plain method hands TOL to the root finder in slot 5; the
    // bracketing one keeps its history there (the scaled start point).
    EXPECT_EQ(b.RWORK[4], c.bracketing ? 0.5 : b.TOL) << c.method;
    EXPECT_EQ(b.ISTAT, c.bracketing ? 2 : 0) << c.method;
  }
}

TEST_F(SecantTest, BadBoundsGiveStatus12AndTouchNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double bounds[][2] = {{3.0, 3.0}, {4.0, 1.0}, {nan, 1.0}, {0.0, cvbtest::rmiss()}, {-HUGE_VAL, 1.0}};
  for (const auto& lh : bounds) {
    cvbhost_reset();
    SpecCall b = block(2.0, 1.5);
    b.XMIN = lh[0];
    b.XMAX = lh[1];
    b.XOLD = -7.0;
    b.FOLD = -8.0;
    b.call(SpecMethod::kSecant);
    EXPECT_EQ(b.ISTAT, 12) << lh[0] << " " << lh[1];
    EXPECT_EQ(b.X, 2.0);
    EXPECT_EQ(b.XOLD, -7.0);
    EXPECT_EQ(b.FOLD, -8.0);
    EXPECT_EQ(cvbtest::lines(CVBHOST_MESSAGES), (std::vector<std::string>{" ** ERROR IN SECANT (MESSAGE 2, LEVEL 3)",
                                                                          "      INCORRECT INPUT OF BOUNDS FOR X"}));
  }
}

TEST_F(SecantTest, UnchangedErrorIsAnErrorOnlyAfterTheFirstCall) {
  SpecCall b = block(5.0, 1.0);
  b.FOLD = 1.0;
  b.call(SpecMethod::kSecant);  // IC = 1: not an error
  EXPECT_EQ(b.ISTAT, 0);
  EXPECT_EQ(b.IGO, 1);
  const double x = b.X;
  b.IC = 2;  // same error again
  b.call(SpecMethod::kSecant);
  EXPECT_EQ(b.ISTAT, 12);
  EXPECT_EQ(b.X, x);
  EXPECT_EQ(cvbtest::msgbuf_record(1), record80("      SPEC FUNCTION NOT CHANGING"));
}

TEST_F(SecantTest, FirstStepFromTheStepParameter) {
  struct Case {
    double step;
    int64_t pass;
    double x0, want;
    bool message;
  } cases[] = {
      {cvbtest::rmiss(), 0, 5.0, 5.1, false},  // not given: 1% of the range
      {0.7, 0, 5.0, 5.1, true},                // over half the range: 1%
      {-0.7, 0, 5.0, 4.9, true},
      {0.2, 0, 5.0, 7.0, false},
      {0.01, 0, 9.95, 9.85, false},  // would leave the bounds: reversed
      {0.7, 2, 5.0, 0.0, false},     // a later pass keeps it: reversed, then clamped
  };
  for (const Case& c : cases) {
    cvbhost_reset();
    SpecCall b = block(c.x0, 1.0);
    b.RPARAM[0] = c.step;
    b.INFO[5] = c.pass;
    b.call(SpecMethod::kSecant);
    EXPECT_NEAR(b.X, c.want, 1.0E-12) << c.step;
    EXPECT_EQ(b.XOLD, c.x0);
    EXPECT_EQ(!cvbtest::output(CVBHOST_MESSAGES).empty(), c.message) << c.step;
    if (c.message) {
      EXPECT_EQ(cvbtest::msgbuf_record(1),
                record80("      STEP-SIZE LARGER THAN HALF THE RANGE - DEFAULT VALUE OF 1% OF RANGE TAKEN."));
    }
  }
}

TEST_F(SecantTest, BoundsComeBackExactly) {
  SpecCall b = block(0.3, 1.0);
  b.XMIN = 0.1;
  b.XMAX = 0.7;  // 0.1 / 0.7 * 0.7 is not 0.1 in binary
  for (int64_t ic = 1; ic <= 3; ++ic) {
    b.IC = ic;
    b.F = 1.0 - b.X;
    b.call(SpecMethod::kSecant);
    EXPECT_EQ(b.XMIN, 0.1);
    EXPECT_EQ(b.XMAX, 0.7);
  }
}

// Each failure code of the root finder as the host meets it.
TEST_F(SecantTest, RootFinderOutcomesBecomeStatusAndMessage) {
  struct Case {
    const char* name;
    std::function<double(double)> f;
    int64_t maxit;
    int64_t istat, igo;
    const char* record;
  } cases[] = {
      {"max iterations", [](double x) { return x * x - 2.0; }, 2, 3, 0,
       "      DESIGN-SPEC NOT CONVERGED IN   2 ITERATIONS"},
      {"outside bounds", [](double x) { return x + 3.0; }, 50, 4, 1, "      ANSWER OUTSIDE BOUNDS"},
      {"infeasible", [](double x) { return (x - 0.5) * (x - 0.5) + 0.1; }, 50, 7, 0,
       "      INFEASIBLE SOLUTION - ABSOLUTE ERROR MINIMIZED"},
  };
  for (const auto& c : cases) {
    cvbhost_reset();
    cvbtest::SpecSetup s;
    s.x0 = 0.1;
    s.maxit = c.maxit;
    const auto r = cvbtest::run_spec(SpecMethod::kSecant, c.f, s);
    EXPECT_EQ(r.istat, c.istat) << c.name;
    EXPECT_EQ(r.igo, c.igo) << c.name;
    EXPECT_EQ(cvbtest::msgbuf_record(1), record80(c.record)) << c.name;
    if (c.istat == 4) {  // at the bound beyond which the root lies
      EXPECT_EQ(r.x, 0.0);
    }
    if (c.istat == 7) {  // at the smallest error
      EXPECT_NEAR(r.x, 0.5, 1.0E-3);
    }
    if (c.istat == 3) {  // MAXIT new points, then the code
      EXPECT_EQ(r.steps.size(), 3u);
    }
  }
}

TEST_F(SecantTest, NonFiniteErrorNeverYieldsANonFinitePoint) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  SpecCall b = block(5.0, nan);  // the start point itself failed
  b.call(SpecMethod::kSecant);
  EXPECT_EQ(b.ISTAT, 11);
  EXPECT_EQ(b.IGO, 0);
  EXPECT_TRUE(std::isfinite(b.X));
  EXPECT_EQ(cvbtest::msgbuf_record(1), record80("      UNEXPECTED RETURN CODE OF   -6 FROM ROOT1N"));

  // Later failures step back towards the last point with an error.
  cvbhost_reset();
  SpecCall c = block(5.0, 1.0);
  c.call(SpecMethod::kSecant);
  const double x1 = c.X;
  c.IC = 2;
  c.F = nan;
  c.call(SpecMethod::kSecant);
  EXPECT_EQ(c.IGO, 1);
  EXPECT_NEAR(c.X, 0.5 * (5.0 + x1), 1.0E-12);
}

TEST_F(SecantTest, ZeroToleranceStillEnds) {
  cvbtest::SpecSetup s;
  s.tol = 0.0;
  s.x0 = 0.1;
  s.max_passes = 300;
  const auto r = cvbtest::run_spec(
      SpecMethod::kSecant, [](double x) { return std::sin(3.0 * x) - 0.5; }, s);
  EXPECT_TRUE(r.converged || r.igo == 0 || r.istat == 12) << r.passes;
  EXPECT_LT(r.passes, 60);
  EXPECT_NEAR(r.x, std::asin(0.5) / 3.0, 1.0E-14);
}

// The root finder on its own: the contract of its work vector.
TEST_F(SecantTest, RootFinderKeepsToTheBoundsAndReportsItsPhase) {
  double W[15] = {};
  W[0] = -1.0;
  W[1] = 1.0;
  W[2] = 0.5;  // first step
  W[4] = 1.0E-12;
  const int64_t maxit = 40;
  double x = 0.9;
  auto f = [](double v) { return std::exp(v) - 1.5; };  // root ln 1.5 = 0.405
  double lo = -1.0, hi = 1.0;
  bool bracketed = false;
  for (int64_t ic = 1; ic <= 40; ++ic) {
    const double fx = f(x);
    int64_t code = ic;
    double xs = x;
    HMT_ROOT1N(&code, &xs, &fx, W, &maxit);
    if (code <= 0) {
      EXPECT_EQ(code, 0);
      EXPECT_NEAR(xs, std::log(1.5), 1.0E-11);
      return;
    }
    EXPECT_GE(xs, lo);
    EXPECT_LE(xs, hi);
    const int phase = static_cast<int>(std::fmod(std::trunc(10.0 * W[14]), 10.0));
    if (bracketed) {
      EXPECT_EQ(phase, 1);
    }
    if (phase == 1 && !bracketed) {
      bracketed = true;
      lo = std::fmin(x, W[8]);
      hi = std::fmax(x, W[8]);
    }
    x = xs;
  }
  FAIL() << "no convergence";
}

TEST_F(SecantTest, RootFinderCarriesTheSlopeToTheNextPass) {
  auto f = [](double v) { return 3.0 * v - 0.9; };
  double W[15] = {};
  const int64_t maxit = 40;
  int passes[2] = {};
  for (int pass = 0; pass < 2; ++pass) {
    W[0] = 0.0;
    W[1] = 1.0;
    W[2] = 0.01;
    W[3] = 0.0;
    W[4] = 1.0E-12;
    if (pass == 0) W[5] = 0.0;  // a fresh pass; the second keeps slot 6
    double x = 0.1;
    for (int64_t ic = 1;; ++ic) {
      const double fx = f(x);
      ++passes[pass];
      int64_t code = ic;
      HMT_ROOT1N(&code, &x, &fx, W, &maxit);
      if (code <= 0) break;
    }
  }
  EXPECT_EQ(W[5], 1.0);
  EXPECT_LT(passes[1], passes[0]);  // Newton with the kept slope: one step
  EXPECT_EQ(passes[1], 2);
}

}  // namespace
