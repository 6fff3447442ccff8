// The host root finder on its own: a pass ends once MAXIT new points have
// been handed out, whatever the search is doing at that moment.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "cvb/host.h"
#include "host_fixture.h"

namespace cvbtest {
namespace {

struct MaxitCase {
  const char* name;
  std::function<double(double)> f;
  double lo, hi, x0, tol;
  std::int64_t maxit;
  int phase;  // the phase digit of W(15) when the limit is met; -1: retreating
};

std::string case_name(const ::testing::TestParamInfo<MaxitCase>& p) { return p.param.name; }

class Root1nMaxit : public HostTest, public ::testing::WithParamInterface<MaxitCase> {};

TEST_P(Root1nMaxit, EndsWithMinus2OnTheCallAfterMaxitPoints) {
  const MaxitCase& c = GetParam();
  double W[15] = {};
  W[0] = c.lo;
  W[1] = c.hi;
  W[2] = 0.01 * (c.hi - c.lo);
  W[4] = c.tol;
  double x = c.x0;
  double last_x = x;
  bool nan_seen = false;
  for (std::int64_t ic = 1; ic <= c.maxit + 1; ++ic) {
    const double fx = c.f(x);
    nan_seen = nan_seen || !std::isfinite(fx);
    const int phase = static_cast<int>(std::fmod(std::trunc(10.0 * W[14]), 10.0));
    std::int64_t code = ic;
    last_x = x;
    HMT_ROOT1N(&code, &x, &fx, W, &c.maxit);
    W[2] = c.hi - c.lo;  // after the first step: the largest step, as the kernel sets it
    if (ic <= c.maxit) {
      ASSERT_GT(code, 0) << "call " << ic;
      continue;
    }
    EXPECT_EQ(code, -2);
    if (c.phase >= 0) {
      EXPECT_EQ(phase, c.phase);
    } else {
      EXPECT_TRUE(nan_seen);
      EXPECT_FALSE(std::isfinite(c.f(last_x)));
    }
    // The point handed back is one with an error, the best one.
    EXPECT_TRUE(std::isfinite(x));
    EXPECT_TRUE(std::isfinite(c.f(x)));
  }
}

const double kNan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Phases,
    Root1nMaxit,
    ::testing::Values(
        // No sign change yet: secant steps towards a root far away.
        MaxitCase{"Searching", [](double v) { return std::exp(0.01 * v) + 1.0; }, -1000.0, 1000.0, 0.0, 1.0E-12, 3, 0},
        // A sign change found; a zero tolerance is never met.
        MaxitCase{"Bracketed", [](double v) { return v * v * v - 2.0; }, 0.0, 2.0, 1.0, 0.0, 6, 1},
        // No root: the least |F| located by parabolic steps.
        MaxitCase{"Minimising", [](double v) { return (v - 0.5) * (v - 0.5) + 0.1; }, 0.0, 1.0, 0.1, 1.0E-12, 4, 2},
        // The flowsheet fails beyond 0.6; the root at 0.9 lies there.
        MaxitCase{"Retreating", [](double v) { return v < 0.6 ? v - 0.9 : kNan; }, 0.0, 1.0, 0.5, 1.0E-12, 4, -1}),
    case_name);

}  // namespace
}  // namespace cvbtest
