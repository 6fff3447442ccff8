// CVB_BRYNEW: dispatch by NSPEC and the specs-only method, driven through
// the export as a host drives it.
#include <cmath>
#include <cstdint>
#include <vector>

#include "broyden_fixture.h"
#include "broyden_loop.h"
#include "cvb/host.h"
#include "cvb/refhost.h"
#include "equations/brynew_layout.h"
#include "host/flowsheet/sequence.h"
#include "host_fixture.h"

namespace cvbtest {
namespace {

// Two specs with a linear error: 2 x1 + x2 = 3, x1 = x2 (solution (1, 1)),
// bounds -10 .. 10 (scale 10, scaled range 2).
System linear2() {
  return {"linear2",
          {0.0, 0.0},
          {-10.0, -10.0},
          {10.0, 10.0},
          {1e-9, 1e-9},
          [](std::span<const double> x, std::span<double> f) {
            f[0] = 2.0 * x[0] + x[1] - 3.0;
            f[1] = x[0] - x[1];
          },
          {1.0, 1.0}};
}

class BrynewTest : public BroydenStepTest {};

TEST_F(BrynewTest, FreshPassPerturbsEachVariableThenTakesTheNewtonStep) {
  const System s = linear2();
  BroydenBlock b(Kernel::kBrynew, 2, 2);
  std::vector<double> x = s.x0;
  // Base point: variable 1 moves by 1% of its range (0.2).
  Call c1 = step(b, s, x, 1);
  EXPECT_DOUBLE_EQ(c1.x[0], 0.2);
  EXPECT_DOUBLE_EQ(c1.x[1], 0.0);
  EXPECT_EQ(c1.istat, 2);
  Call c2 = step(b, s, x, 2);
  EXPECT_DOUBLE_EQ(c2.x[0], 0.0);
  EXPECT_DOUBLE_EQ(c2.x[1], 0.2);
  // The differences of a linear system are its Jacobian: one Newton step
  // solves it.
  Call c3 = step(b, s, x, 3);
  EXPECT_NEAR(c3.x[0], 1.0, 1e-12);
  EXPECT_NEAR(c3.x[1], 1.0, 1e-12);
  EXPECT_EQ(c3.igo, 1);
  EXPECT_EQ(c3.istat, 2);
  EXPECT_EQ(b.iwork[6], 1);   // Broyden iteration number
  EXPECT_EQ(b.iwork[10], 2);  // Jacobian in use
  EXPECT_EQ(b.iwork[7], 2);   // both variables free
}

TEST_F(BrynewTest, RestartPassStartsWithANewtonStepOnTheKeptJacobian) {
  const System s = linear2();
  BroydenBlock b(Kernel::kBrynew, 2, 2);
  std::vector<double> x = s.x0;
  for (std::int64_t ic = 1; ic <= 3; ++ic) step(b, s, x, ic);
  // A new pass from another point, keeping the work vectors.
  b.info[5] = 2;
  x = {4.0, -3.0};
  Call c = step(b, s, x, 1);
  EXPECT_NEAR(c.x[0], 1.0, 1e-10);
  EXPECT_NEAR(c.x[1], 1.0, 1e-10);
}

TEST_F(BrynewTest, OverlargePerturbationGivesMessageOneAndTheDefaultStep) {
  const System s = linear2();
  BroydenBlock b(Kernel::kBrynew, 2, 2);
  b.info[0] = 4;
  b.rparam[14] = 0.6;  // RPARAM(15): perturbation of variable 1, 60% of the range
  std::vector<double> x = s.x0;
  Call c = step(b, s, x, 1);
  EXPECT_DOUBLE_EQ(c.x[0], 0.2);
  const auto m = lines(CVBHOST_MESSAGES);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0], " ** ERROR IN BRYNEW (MESSAGE 1, LEVEL 3)");
  EXPECT_EQ(msgbuf_record(1), record80("      STEP-SIZE (     1.2000    ) LARGER THAN HALF "));
  EXPECT_EQ(msgbuf_record(2), record80("      THE RANGE (     2.0000    ).      DEFAULT VALUE TAKEN."));
}

TEST_F(BrynewTest, NegativeToleranceIsRelativeToTheScaledVariable) {
  const System s = linear2();
  BroydenBlock b(Kernel::kBrynew, 2, 2);
  const std::vector<double> tol = {-0.5, 1e-3};
  std::vector<double> x = {4.0, 2.0};
  std::vector<double> f(2);
  s.eval(x, f);
  std::vector<double> xmin = s.xmin, xmax = s.xmax;
  std::int64_t igo = 1, istat = 0;
  b.call(x, f, 1, xmin, xmax, tol, igo, istat);
  const std::size_t T = 2 * 2 + 9 * 2 + 1 + 9;  // RWORK(NA + 10), 0-based
  EXPECT_DOUBLE_EQ(b.rwork[T], 0.5 * 4.0 / 10.0);
  EXPECT_DOUBLE_EQ(b.rwork[T + 1], 1e-3);
}

// A spec whose solution lies beyond its upper bound: the Newton step meets
// the bound, then the variable is held there and the predicted step of the
// other is below the minimum.
System beyond_bound() {
  return {"beyond_bound",
          {0.0, 0.0},
          {-10.0, -10.0},
          {10.0, 10.0},
          {1e-9, 1e-9},
          [](std::span<const double> x, std::span<double> f) {
            f[0] = x[0] - 20.0;
            f[1] = x[1] - 1.0;
          },
          {}};
}

struct StopCase {
  const char* name;
  std::vector<cvbhost::Loop> loops;
  std::size_t records;
};

class BrynewMinimumStep : public BrynewTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(BrynewMinimumStep, StopsWithStatus25AndSuggestsReversingOnlyInsideATearLoop) {
  cvbhost::set_loop_stack(GetParam().loops);
  const System s = beyond_bound();
  BroydenBlock b(Kernel::kBrynew, 2, 2);
  b.info[0] = 2;
  b.rparam[5] = 0.5;  // RPARAM(6): minimum step
  std::vector<double> x = s.x0;
  Call c;
  std::int64_t ic = 1;
  for (; ic <= 10; ++ic) {
    c = step(b, s, x, ic);
    if (c.istat == 25) break;
  }
  ASSERT_EQ(c.istat, 25);
  EXPECT_EQ(c.igo, 1);
  EXPECT_DOUBLE_EQ(x[0], 10.0);  // held at its bound, the point unchanged
  const auto m = lines(CVBHOST_MESSAGES);
  ASSERT_EQ(m.size(), 1 + GetParam().records);
  EXPECT_EQ(m[0], " ** SEVERE ERROR IN BRYNEW (MESSAGE 2, LEVEL 2)");
  EXPECT_EQ(msgbuf_record(1).substr(0, 22), "      PREDICTED STEP (");
  EXPECT_EQ(msgbuf_record(1).substr(35, 27), ") LESS THAN \"  0.50000    \"");
  EXPECT_EQ(msgbuf_record(2), record80("      WITH \"    1\" VARIABLES AT BOUNDS.  ITERATION STOPPED."));
  if (GetParam().records == 6) {
    EXPECT_EQ(msgbuf_record(3), record80("      REVERSING THE NESTING OF THE LOOPS BY CHANGING"));
    EXPECT_EQ(msgbuf_record(6), record80("      CONVERGENCE."));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Nesting,
    BrynewMinimumStep,
    ::testing::Values(
        StopCase{"NoSequence", {}, 2},
        StopCase{"InsideTearLoop", {{1, cvbhost::LoopKind::kTears}, {2, cvbhost::LoopKind::kSpecs}}, 6},
        StopCase{"InsideSpecLoopOnly", {{1, cvbhost::LoopKind::kSpecs}, {2, cvbhost::LoopKind::kSpecs}}, 2}),
    [](const auto& p) { return std::string(p.param.name); });

// ISTAT 25 leaves no step in RWORK: a host that calls once more (the
// point unchanged) must not get its Jacobian updated by a step that was
// never taken.
TEST_F(BrynewTest, MinimumStepLeavesNoStepForTheNextUpdate) {
  const System s = beyond_bound();
  BroydenBlock b(Kernel::kBrynew, 2, 2);
  b.rparam[5] = 0.5;  // RPARAM(6): minimum step
  std::vector<double> x = s.x0;
  Call c;
  std::int64_t ic = 1;
  for (; ic <= 10 && c.istat != 25; ++ic) c = step(b, s, x, ic);
  ASSERT_EQ(c.istat, 25);
  const cvb::brynew_layout::Work w = cvb::brynew_layout::work(cvb::Slots<double>(b.rwork.data()), 2);
  EXPECT_EQ(w.DX(1), 0.0);
  EXPECT_EQ(w.DX(2), 0.0);
  const std::vector<double> J(b.rwork.begin(), b.rwork.begin() + 4);
  const std::vector<double> x_kept = x;
  c = step(b, s, x, ic);
  EXPECT_EQ(c.istat, 25);
  EXPECT_EQ(x, x_kept);
  EXPECT_EQ(std::vector<double>(b.rwork.begin(), b.rwork.begin() + 4), J);
}

struct BadInput {
  const char* name;
  std::int64_t n;
  std::int64_t nspec;
  bool inverted;
  std::int64_t istat;
};

class BrynewBadInput : public BrynewTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BrynewBadInput, StopsWithADefinedStatusAndLeavesXAlone) {
  const BadInput& p = GetParam();
  BroydenBlock b(Kernel::kBrynew, p.n, p.nspec);
  std::vector<double> x = {1.0, 2.0}, f = {0.5, 0.5};
  std::vector<double> xmin = {0.0, 0.0}, xmax = {5.0, 5.0};
  if (p.inverted) std::swap(xmin[1], xmax[1]);
  std::int64_t igo = 1, istat = 0;
  b.call(x, f, 1, xmin, xmax, {1e-6, 1e-6}, igo, istat);
  EXPECT_EQ(igo, 0);
  EXPECT_EQ(istat, p.istat);
  EXPECT_EQ(x, (std::vector<double>{1.0, 2.0}));
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         BrynewBadInput,
                         ::testing::Values(BadInput{"NoVariables", 0, 0, false, 11},
                                           BadInput{"NegativeSpecCount", 2, -1, false, 11},
                                           BadInput{"MoreSpecsThanVariables", 2, 3, false, 11},
                                           BadInput{"InvertedBoundsSpecsOnly", 2, 2, true, 12},
                                           BadInput{"InvertedBoundsTearsAndSpecs", 2, 1, true, 12}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(BrynewTest, NanFunctionValuesNeverBecomeTheNextPoint) {
  // Variable 2's spec has no value at all: its column and its error are NaN.
  const System s{"nan",
                 {1.0, 1.0},
                 {-10.0, -10.0},
                 {10.0, 10.0},
                 {1e-9, 1e-9},
                 [](std::span<const double> x, std::span<double> f) {
                   f[0] = x[0] - 2.0;
                   f[1] = std::nan("");
                 },
                 {}};
  BroydenBlock b(Kernel::kBrynew, 2, 2);
  b.rparam[5] = 1e-3;
  std::vector<double> x = s.x0;
  for (std::int64_t ic = 1; ic <= 6; ++ic) {
    Call c = step(b, s, x, ic);
    for (double v : c.x) ASSERT_TRUE(std::isfinite(v)) << "call " << ic;
    if (ic >= 3) {
      EXPECT_EQ(c.istat, 25) << "call " << ic;
    }
  }
  EXPECT_NE(output(CVBHOST_TRACE).find("HMT_NEWTDX: FUNCTION VALUES NOT FINITE"), std::string::npos);
}

// Issue 34: the specs-only method's inverse lives in the host's RSCR, so a
// host that alternates two blocks, or puts a block's vectors back to an
// earlier call, pays no factorization for it; the restored block repeats
// its steps to the bit.
TEST_F(BrynewTest, AlternatingBlocksAndRestoredVectorsKeepTheirInverses) {
  constexpr std::int64_t n = 6;
  auto system = [](double shift) {
    System s{"mild6",
             std::vector<double>(n, 0.5),
             std::vector<double>(n, -10.0),
             std::vector<double>(n, 10.0),
             std::vector<double>(n, 1e-14),
             nullptr,
             {}};
    s.eval = [shift](std::span<const double> x, std::span<double> f) {
      double sum = 0.0;
      for (double v : x) sum += v;
      for (std::size_t i = 0; i < x.size(); ++i)
        f[i] = x[i] + 0.1 * x[i] * x[i] * x[i] + 0.05 * sum - shift - 0.1 * double(i);
    };
    return s;
  };
  const System sa = system(1.0), sb = system(-2.0);
  BroydenBlock a(Kernel::kBrynew, n, n), b(Kernel::kBrynew, n, n);
  std::vector<double> xa = sa.x0, xb = sb.x0;
  std::int64_t ic = 1;
  for (; ic <= n + 1; ++ic) {  // both Jacobians by differences, alternating
    step(a, sa, xa, ic);
    step(b, sb, xb, ic);
  }
  EXPECT_EQ(cvbhost_newtdx_factorizations(), 2);
  for (int k = 0; k < 3; ++k, ++ic) {  // Broyden steps, alternating
    EXPECT_EQ(step(a, sa, xa, ic).istat, 2);
    EXPECT_EQ(step(b, sb, xb, ic).istat, 2);
  }
  EXPECT_EQ(cvbhost_newtdx_factorizations(), 2);
  // Block a's vectors as they are now, two more steps, then put back.
  const BroydenBlock kept = a;
  const std::vector<double> x_kept = xa;
  std::vector<std::vector<double>> first;
  for (int k = 0; k < 2; ++k) first.push_back(step(a, sa, xa, ic + k).x);
  a = kept;
  xa = x_kept;
  for (int k = 0; k < 2; ++k) EXPECT_EQ(step(a, sa, xa, ic + k).x, first[static_cast<std::size_t>(k)]) << k;
  EXPECT_EQ(cvbhost_newtdx_factorizations(), 2);
}

TEST_F(BrynewTest, TearStreamsOnlyGoToTheHostTearStep) {
  // HMT_BRYSTM's first calls are plain substitution steps.
  BroydenBlock b(Kernel::kBrynew, 2, 0);
  b.iparam[1] = 1;  // WAIT
  std::vector<double> x = {1.0, 2.0}, f = {0.5, -0.5};
  std::vector<double> xmin = {0.0, 0.0}, xmax = {1e35, 1e35};
  std::int64_t igo = 1, istat = 0;
  b.call(x, f, 1, xmin, xmax, {1e-6, 1e-6}, igo, istat);
  EXPECT_EQ(x, (std::vector<double>{1.5, 1.5}));
  EXPECT_EQ(istat, 2);
  EXPECT_EQ(b.xold, (std::vector<double>{1.0, 2.0}));
}

TEST_F(BrynewTest, TraceShowsTheIterationAtItsLevels) {
  const System s = linear2();
  BroydenBlock b(Kernel::kBrynew, 2, 2);
  b.info[0] = 8;
  std::vector<double> x = s.x0;
  for (std::int64_t ic = 1; ic <= 3; ++ic) step(b, s, x, ic);
  const std::string t = output(CVBHOST_TRACE);
  EXPECT_NE(t.find("      *****ENTERING BRYNEW"), std::string::npos);
  EXPECT_NE(t.find("      THE ABOVE VALUES ARE THE BASE POINTS FOR THE NUMERICAL DIFFERENTIATIONS"), std::string::npos);
  EXPECT_NE(t.find("          BROYDEN ITERATION NUMBER    1"), std::string::npos);
  EXPECT_NE(t.find("          NUMBER OF FREE VARIABLES    2"), std::string::npos);
  EXPECT_NE(t.find(" BRYNEW: JACOBIAN"), std::string::npos);
  EXPECT_NE(t.find(" BRYNEW: SCALED DX"), std::string::npos);
  // Level 9 only: the Jacobian after each difference, the leaving banner.
  EXPECT_EQ(t.find("JACOBIAN MATRIX AFTER"), std::string::npos);
  EXPECT_EQ(t.find("LEAVING BRYNEW"), std::string::npos);
}

}  // namespace
}  // namespace cvbtest
