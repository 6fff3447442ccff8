// The multivariable solver keeps its Jacobian beside the inverse the
// caller holds: a caller that hands back another (older) state between
// calls must get the steps of that state.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "cvb/host.h"
#include "host_fixture.h"

namespace cvbtest {
namespace {

constexpr std::int64_t kN = 3;

struct Solve {
  std::vector<std::int64_t> state = std::vector<std::int64_t>(HMT_YSOLVE_NSTATE, 0);
  std::vector<double> param = std::vector<double>(HMT_YSOLVE_NPARAM, 0.0);
  std::vector<double> xc = std::vector<double>(2 * kN), w = std::vector<double>(kN, 1.0),
                      xmax = std::vector<double>(kN, 4.0), xmin = std::vector<double>(kN, -4.0),
                      fc = std::vector<double>(kN), xb = std::vector<double>(kN), fb = std::vector<double>(kN),
                      p = std::vector<double>(kN), u = std::vector<double>(kN), v = std::vector<double>(kN),
                      h = std::vector<double>(kN * kN);
  double shift = 0.0;
  int calls = 0;

  explicit Solve(double s) : shift(s) {
    state[2] = 1;
    state[3] = -1;
    param[6] = 1.0E-12;  // EPS
    xc[0] = 0.5;
    xc[1] = -0.3;
    xc[2] = 0.2;
  }
  void evaluate() {
    const double a = xc[0], b = xc[1], c = xc[2];
    fc[0] = a + 0.3 * b * b + 0.1 * c - 1.0 - shift;
    fc[1] = 0.2 * a * a + b - c * c * c * 0.1 - 0.5;
    fc[2] = std::sin(a) + 0.5 * b + 2.0 * c - 0.3;
    if (shift != 0.0) {  // another system: rows mixed and scaled
      const double f0 = fc[0], f1 = fc[1], f2 = fc[2];
      fc[0] = 5.0 * f2 - f1;
      fc[1] = f0 + 3.0 * f1;
      fc[2] = -2.0 * f0 + f2;
    }
  }
  // One call; false when done.
  bool call() {
    evaluate();
    param[4] = calls == 0 ? 0.0 : 1.0;
    const std::int64_t n = kN;
    HMT_YSOLVE(&n, &n, state.data(), param.data(), xc.data(), w.data(), xmax.data(), xmin.data(), fc.data(), xb.data(),
               fb.data(), p.data(), u.data(), v.data(), h.data());
    ++calls;
    return state[0] >= 0;
  }
};

TEST_F(HostTest, YsolveFollowsTheStateItIsHandedEvenAfterAnotherSolve) {
  Solve plain(0.0);
  while (plain.call() && plain.calls < 200) {
  }
  ASSERT_EQ(plain.state[1], 0);  // converged

  Solve resumed(0.0);
  for (int k = 0; k < kN + 3; ++k) ASSERT_TRUE(resumed.call());  // differences, then trials
  const Solve kept = resumed;
  Solve other(0.7);  // the same size, another system: the solver's own J moves on
  for (int k = 0; k < kN + 4; ++k) other.call();
  resumed = kept;
  while (resumed.call() && resumed.calls < 200) {
  }
  EXPECT_EQ(resumed.state[1], 0);
  EXPECT_EQ(resumed.calls, plain.calls);
  for (int i = 0; i < kN; ++i) EXPECT_NEAR(resumed.xc[i], plain.xc[i], 1.0E-12);
}

}  // namespace
}  // namespace cvbtest
