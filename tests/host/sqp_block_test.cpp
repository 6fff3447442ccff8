// The SQP step services behind the SQP block: CVB_OPTIPH with each library
// routine (KALG 1, 2, 3) converges problems with and without tear streams,
// derivatives by the block's own finite differences.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "optimize/sqp/optiph_layout.h"
#include "sqp_loop.h"

namespace cvbtest {
namespace {

// HS35 in the box [0, 3].
SqpProblem hs35_boxed() { return hs35(3.0); }

// One tear t = 0.5 t + 0.5 y, a decision variable y with y = 2.5 as an
// equality; minimise (t - 2)^2. The optimum has t = y = 2.5, objective 0.25.
SqpProblem recycle() {
  SqpProblem p;
  p.name = "recycle";
  p.N = 2;
  p.NDEC = 1;
  p.M = 2;
  p.NEQ = 1;
  p.NINEQ = 0;
  p.x0 = {0.0, 1.0};
  p.xmin = {-10.0, 0.0};
  p.xmax = {10.0, 3.0};
  p.tol = {1.0E-6, 1.0E-6};
  p.kind = {9};
  p.group = {1};
  p.eval = [](const std::vector<double>& x, double& fobj, std::vector<double>& f, std::int64_t& nuncv) {
    f[0] = 0.5 * x[0] + 0.5 * x[1] - x[0];
    f[1] = 2.5 - x[1];
    fobj = (x[0] - 2.0) * (x[0] - 2.0);
    nuncv = std::abs(f[0]) > 1.0E-6 ? 1 : 0;
  };
  return p;
}

// The recycle with a tear scale of 1e-6 (its start) and tear bounds of
// +-1e30: finite to the host, beyond RMISS once scaled.
SqpProblem recycle_wide_tear() {
  SqpProblem p = recycle();
  p.name = "recycle_wide_tear";
  p.x0[0] = 1.0E-6;
  p.xmin[0] = -1.0E30;
  p.xmax[0] = 1.0E30;
  return p;
}

struct BlockCase {
  std::string name;
  SqpProblem (*problem)();
  std::int64_t KALG;
  double fstar;
  double tol;
  std::int64_t trials = 0;  // step trials of the derivative routine
  std::int64_t noise = 0;   // 2: the noise estimated at every derivative pass
  bool optimum = true;      // false: the block need only end, with any status
};
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class SqpBlock : public HostTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(SqpBlock, ConvergesThroughTheKernel) {
  const BlockCase& c = GetParam();
  SqpLoop b(c.problem(), c.KALG);
  b.IPARAM[cvb::sqp::kIpTrials - 1] = c.trials;
  b.IPARAM[cvb::sqp::kIpNoise - 1] = c.noise;
  // Every call hands the host's bounds back as it gave them.
  for (std::int64_t calls = 0; calls < 3000; ++calls) {
    b.evaluate();
    b.call();
    ASSERT_EQ(b.XMIN, b.problem.xmin) << "call " << b.IC;
    ASSERT_EQ(b.XMAX, b.problem.xmax) << "call " << b.IC;
    if (b.ISTAT != 2) break;
  }
  if (!c.optimum) {
    EXPECT_NE(b.ISTAT, 2) << "still evaluating after " << b.IC << " calls";
    return;
  }
  EXPECT_EQ(b.ISTAT, 1) << "after " << b.IC << " calls";
  double fobj = 0.0;
  std::vector<double> f(b.M);
  std::int64_t nuncv = 0;
  b.problem.eval(b.X, fobj, f, nuncv);
  EXPECT_NEAR(fobj, c.fstar, c.tol * std::max(1.0, std::fabs(c.fstar)));
  for (double v : f) EXPECT_GE(v, -1.0E-5);
  RecordProperty("evaluations", static_cast<int>(b.evaluations));
}

INSTANTIATE_TEST_SUITE_P(Kalg,
                         SqpBlock,
                         ::testing::Values(BlockCase{"hs35_VF02AA", hs35_boxed, 1, 1.0 / 9.0, 1e-6},
                                           BlockCase{"hs35_DGOPT1", hs35_boxed, 2, 1.0 / 9.0, 1e-6},
                                           BlockCase{"hs35_PSLP1", hs35_boxed, 3, 1.0 / 9.0, 1e-5},
                                           BlockCase{"recycle_VF02AA", recycle, 1, 0.25, 1e-5},
                                           BlockCase{"recycle_DGOPT1", recycle, 2, 0.25, 1e-5},
                                           BlockCase{"recycle_PSLP1", recycle, 3, 0.25, 1e-5},
                                           // Steps tuned with no limit on the trials: a step that
                                           // swings between two still settles, the block moves on.
                                           BlockCase{"recycle_VF02AA_tuned", recycle, 1, 0.25, 1e-5, 2147483647, 2},
                                           BlockCase{"hs35_DGOPT1_tuned", hs35_boxed, 2, 0.0, 0.0, 2147483647, 2,
                                                     false},
                                           BlockCase{"hs35_PSLP1_tuned", hs35_boxed, 3, 0.0, 0.0, 2147483647, 2, false},
                                           BlockCase{"recycle_wide_tear_VF02AA", recycle_wide_tear, 1, 0.25, 1e-5},
                                           BlockCase{"recycle_wide_tear_PSLP1", recycle_wide_tear, 3, 0.25, 1e-5}),
                         [](const ::testing::TestParamInfo<BlockCase>& i) { return i.param.name; });

}  // namespace
}  // namespace cvbtest
