// The SQP block driven through CVB_OPTIPH as a host drives it: the stages
// before the library (initial tear iterations, scaling, step set-up, the
// derivative passes), the library failures and the stop after them, and
// bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "cvb/refhost.h"
#include "host_fixture.h"
#include "optimize/sqp/optiph_layout.h"
#include "optimize/sqp/sqp.h"
#include "scratch.h"
#include "sqp_loop.h"

namespace {

namespace sqp = cvb::sqp;
using cvbtest::HostTest;
using cvbtest::SqpLoop;
using cvbtest::SqpProblem;

bool has(int channel, const std::string& text) { return cvbtest::output(channel).find(text) != std::string::npos; }

using cvbtest::quadratic;

// One tear variable t = 0.5 t + 0.5 y (converges to y) and one decision
// variable y; NUNCV counts the tear as unconverged while |error| > 1e-8.
SqpProblem recycle(std::int64_t kind = 9) {
  SqpProblem p;
  p.name = "recycle";
  p.N = 2;
  p.NDEC = 1;
  p.M = 2;
  p.NINEQ = 1;
  p.x0 = {0.0, 1.0};
  p.xmin = {-10.0, 0.0};
  p.xmax = {10.0, 3.0};
  p.tol = {1.0E-6, 1.0E-6};
  p.kind = {kind};
  p.group = {1};
  p.eval = [](const std::vector<double>& x, double& fobj, std::vector<double>& f, std::int64_t& nuncv) {
    const double calc = 0.5 * x[0] + 0.5 * x[1];
    f[0] = calc - x[0];
    f[1] = 2.5 - x[1];
    fobj = (x[0] - 2.0) * (x[0] - 2.0);
    nuncv = std::abs(f[0]) > 1.0E-8 ? 1 : 0;
  };
  return p;
}

std::int64_t& ip(SqpLoop& b, std::int64_t slot) { return b.IPARAM[slot - 1]; }
sqp::RworkLayout layout(const SqpLoop& b) { return sqp::rwork_layout(b.N, b.M, b.NTEAR()); }

class SqpKernelTest : public HostTest {};

// ------------------------------------------------------------ start stage

TEST_F(SqpKernelTest, OptionCode137GivesKalg2NoOptionsAnd37TearIterations) {
  SqpProblem p = recycle();
  // The tear never converges: the block substitutes 37 times, then starts.
  p.eval = [](const std::vector<double>& x, double& fobj, std::vector<double>& f, std::int64_t& nuncv) {
    f[0] = 1.0E-3;
    f[1] = 2.5 - x[1];
    fobj = x[0] * x[0];
    nuncv = 1;
  };
  SqpLoop b(p, 2);
  ip(b, sqp::kIpOptionCode) = 137;
  ip(b, sqp::kIpKalg) = 1;      // overridden
  ip(b, sqp::kIpTwoPoint) = 1;  // overridden: 137 gives 0
  ip(b, sqp::kIpNoise) = 1;     // overridden: 137 gives 0
  for (int k = 0; k < 37; ++k) {
    b.evaluate();
    b.call();
    ASSERT_EQ(b.ISTAT, 2);
    ASSERT_EQ(b.pass_kinds.back(), 3) << "call " << b.IC;
  }
  EXPECT_NEAR(b.X[0], 37 * 1.0E-3, 1e-12);
  // Call 38 initialises; the derivative passes take one evaluation a
  // variable after the base again (no noise estimate, one point each).
  const std::int64_t before = b.IC;
  while (b.ISTAT == 2 && b.IC < before + 10) {
    b.evaluate();
    b.call();
    if (b.pass_kinds.back() != 2) break;
  }
  EXPECT_EQ(b.IC - before, 4) << "base again + 2 perturbed points, then the library";

  // KALG 2 needs its own part of RWORK: the KALG 1 length is refused.
  SqpLoop short_b(p, 1);
  ip(short_b, sqp::kIpOptionCode) = 137;
  short_b.LRWORK = layout(short_b).LLIB - 1;
  short_b.evaluate();
  short_b.call();
  EXPECT_EQ(short_b.ISTAT, 100);
  ip(short_b, sqp::kIpOptionCode) = 37;
  short_b.IC = 0;
  short_b.call();
  EXPECT_EQ(short_b.ISTAT, 2);
}

struct ObjScaleCase {
  double fobj_scale;  // the objective at the start point is 3.25 times it
  double want;
};

TEST_F(SqpKernelTest, ObjectiveScaleIsTheTruncatedPowerOfTen) {
  // 0.5, 0.5: (x1 - 1)^2 + (x2 - 2)^2 = 2.5.
  const ObjScaleCase cases[] = {{0.0, 1.0}, {1000.0, 1000.0}, {0.02, 0.1}};
  for (const ObjScaleCase& c : cases) {
    cvbhost_reset();
    SqpLoop b(quadratic(c.fobj_scale));
    b.evaluate();
    b.call();
    EXPECT_EQ(b.RWORK[layout(b).LFOBJ], c.want) << "objective " << 2.5 * c.fobj_scale;
    // The history of iteration 0 holds the objective in host units.
    const sqp::HistoryLayout h = sqp::history_layout(b.NDEC, ip(b, sqp::kIpHistory), b.NCON);
    EXPECT_EQ(b.RPARAM[h.H1 - 1], 2.5 * c.fobj_scale);
    EXPECT_EQ(b.RPARAM[h.H6 - 1], static_cast<double>(0.01F));
  }
}

TEST_F(SqpKernelTest, FixedDecisionVariableIsFlaggedAndStepsOffTenPercentOfItsBound) {
  SqpLoop b(quadratic());
  b.XMIN[1] = 2.0;
  b.XMAX[1] = 2.0;
  b.X[1] = 2.0;
  const sqp::HistoryLayout h = sqp::history_layout(b.NDEC, ip(b, sqp::kIpHistory), b.NCON);
  b.RPARAM[h.STEP + 1 - 1] = 0.01;
  b.evaluate();
  b.call();
  EXPECT_EQ(b.IWORK[19 + 2 - 1], 1);
  EXPECT_EQ(b.IWORK[19 + 1 - 1], 0);
  // Scaled by 2, the bounds are 1 and 1: r = 0.1, step 0.01 r, positive.
  EXPECT_NEAR(b.RWORK[layout(b).LFOBJ + 1 + 2 - 1], 0.001, 1e-15);
}

TEST_F(SqpKernelTest, ImproperStepIsReplacedWithAMessageAMissingOneSilently) {
  struct Case {
    double step;
    std::int64_t option7;
    bool message;
    double want;  // relative step applied to the scaled range 2 (bounds -4..4 scaled by 4)
  };
  // A NaN step is as improper as one out of range (it handed out a NaN
  // point, issue 30).
  const Case cases[] = {{0.7, 0, true, 0.01},
                        {0.7, 1, true, 0.001},
                        {-1.0, 0, true, 0.01},
                        {1.0E35, 0, false, 0.01},
                        {std::numeric_limits<double>::quiet_NaN(), 0, true, 0.01}};
  for (const Case& c : cases) {
    cvbhost_reset();
    cvbhost_set_user_flag(7, c.option7);
    SqpLoop b(quadratic());
    b.INFO[0] = 4;
    const sqp::HistoryLayout h = sqp::history_layout(b.NDEC, ip(b, sqp::kIpHistory), b.NCON);
    b.RPARAM[h.STEP - 1] = c.step;
    b.evaluate();
    b.call();
    EXPECT_NEAR(b.RWORK[layout(b).LFOBJ + 1], c.want * 2.0, 1e-15) << c.step;
    EXPECT_EQ(has(CVBHOST_MESSAGES, "IMPROPER STEP-SIZE"), c.message) << c.step;
    if (c.message && !std::isnan(c.step)) {
      EXPECT_EQ(
          cvbtest::msgbuf_record(1),
          cvbtest::record80(c.step > 0 ? "      IMPROPER STEP-SIZE (    0.70000    ) - DEFAULT (0.01) SUBSTITUTED."
                                       : "      IMPROPER STEP-SIZE (    -1.0000    ) - DEFAULT (0.01) SUBSTITUTED."));
    }
  }
}

// A relative tear step that is not a number would perturb the tear to NaN:
// refused like any value that is not finite (issue 30).
TEST_F(SqpKernelTest, TearStepThatIsNotFiniteIsRefused) {
  for (std::int64_t slot : {sqp::kRpPertClass20, sqp::kRpPertOther}) {
    cvbhost_reset();
    SqpLoop b(recycle());
    b.INFO[0] = 4;
    b.RPARAM[static_cast<std::size_t>(slot - 1)] = std::numeric_limits<double>::infinity();
    b.evaluate();
    const std::vector<double> x0 = b.X;
    b.call();
    EXPECT_EQ(b.ISTAT, 100);
    EXPECT_EQ(b.X, x0);
    EXPECT_TRUE(has(CVBHOST_MESSAGES, "VALUE OF RPARAM")) << slot;
  }
}

// A point handed out is within the host's bounds: a variable whose bounds
// are equal stays at them through the derivative pass, where its step off
// the bound was handed out (issue 30); the difference there is 0.
TEST_F(SqpKernelTest, DecisionVariablesAreHandedOutWithinTheirBounds) {
  SqpProblem p = quadratic();
  p.xmin[1] = p.xmax[1] = p.x0[1] = 2.0;
  SqpLoop b(p);
  for (int k = 0; k < 400 && (k == 0 || b.ISTAT == 2); ++k) {
    b.evaluate();
    b.call();
    for (std::size_t i = 0; i < 2; ++i) {
      ASSERT_GE(b.X[i], p.xmin[i]) << "call " << k;
      ASSERT_LE(b.X[i], p.xmax[i]) << "call " << k;
    }
  }
}

TEST_F(SqpKernelTest, AbsoluteStepIsInTheVariablesUserUnits) {
  SqpLoop b(quadratic());
  b.IPARAM[sqp::kIpStepMethod - 1] = 3;
  const sqp::HistoryLayout h = sqp::history_layout(b.NDEC, ip(b, sqp::kIpHistory), b.NCON);
  b.RPARAM[h.STEP - 1] = 0.7;           // 0.7 bar: no limit on an absolute step
  b.RPARAM[h.STEP] = 1.0E35;            // not given: the relative default instead
  b.IVDESC[8] = CVBHOST_UNIT_PRESSURE;  // word 9 of variable 1
  b.evaluate();
  b.call();
  const sqp::RworkLayout l = layout(b);
  EXPECT_NEAR(b.RWORK[l.LFOBJ + 1], 0.7 * 1.0E5 / 4.0, 1e-9);  // in scaled units
  EXPECT_NEAR(b.RWORK[l.LFOBJ + 2], 0.01 * 2.0, 1e-15);
}

TEST_F(SqpKernelTest, KindTwoTearAtRmissIsScaledToZero) {
  SqpLoop b(recycle(2));
  b.evaluate();
  b.call();  // initialises, asks for the base again
  ASSERT_EQ(b.ISTAT, 2);
  b.evaluate();
  b.F[0] = cvbtest::rmiss();
  b.call();
  EXPECT_EQ(b.F[0], 0.0);
  EXPECT_EQ(b.RWORK[layout(b).LFC - 1], 0.0);  // the base value the derivatives take
}

// ------------------------------------------------------------ derivatives

TEST_F(SqpKernelTest, NoiseEstimateTakesThirteenReturnsSixPairsThenTheBase) {
  SqpLoop b(quadratic());
  ip(b, sqp::kIpNoise) = 1;
  ip(b, sqp::kIpTrials) = 2;
  const std::vector<double> base = b.X;
  std::vector<std::vector<double>> points;
  for (int k = 0; k < 14; ++k) {
    b.evaluate();
    b.call();
    ASSERT_EQ(b.ISTAT, 2);
    EXPECT_EQ(b.perturbed.back(), 0);
    points.push_back(b.X);
  }
  for (int k = 0; k < 12; k += 2) {
    EXPECT_EQ(points[k], points[k + 1]) << "pair " << k / 2;
    EXPECT_NE(points[k], base) << "pair " << k / 2;
  }
  EXPECT_NE(points[0], points[2]);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(points[12][i], base[i], 1e-14) << "return 13: the base";
    EXPECT_NEAR(points[13][i], base[i], 1e-14) << "return 14: the base again";
  }
  // The same seed gives the same points.
  cvbhost_reset();
  SqpLoop again(quadratic());
  ip(again, sqp::kIpNoise) = 1;
  ip(again, sqp::kIpTrials) = 2;
  again.evaluate();
  again.call();
  EXPECT_EQ(again.X, points[0]);
  cvbhost_reset();
  cvbhost_set_random_seed(7);
  SqpLoop other(quadratic());
  ip(other, sqp::kIpNoise) = 1;
  ip(other, sqp::kIpTrials) = 2;
  other.evaluate();
  other.call();
  EXPECT_NE(other.X, points[0]);
}

TEST_F(SqpKernelTest, ForwardDifferencesCostOneEvaluationEachAndMatchTheGradient) {
  SqpLoop b(quadratic());
  std::vector<std::int64_t> perturbed, affnod;
  for (int k = 0; k < 4 && (k == 0 || b.ISTAT == 2); ++k) {
    b.evaluate();
    b.call();
    perturbed.push_back(b.perturbed.back());
    affnod.push_back(HIT_AFFNOD[0]);
  }
  // The host's recalculation flag is held at 0 while the base is evaluated again.
  EXPECT_EQ(affnod, (std::vector<std::int64_t>{0, 1, 1, 1}));
  // Base again, variable 1, variable 2, then the library.
  EXPECT_EQ(perturbed, (std::vector<std::int64_t>{0, 1, 2, 0}));
  const sqp::RworkLayout l = layout(b);
  // Scaled by 4: d/dx1 of 2.5 scale 1 objective at 0.5 is -1 per unit, 4 per scaled unit.
  EXPECT_NEAR(b.RWORK[l.LGRAD - 1], -4.0, 1e-4);
  EXPECT_NEAR(b.RWORK[l.LGRAD], -12.0, 1e-4);
  // The constraint is scaled by its tolerance 1e-6.
  EXPECT_NEAR(b.RWORK[l.LJAC - 1], -4.0E6, 1.0);
}

// ------------------------------------------------------- library failures

TEST_F(SqpKernelTest, LibraryFailureIssuesItsMessageThenAFurtherCallStops) {
  SqpLoop b(quadratic());
  b.INFO[0] = 4;
  b.LRWORK = layout(b).LLIB - 1;  // no library workspace at all: MODE 7
  b.run(20);
  EXPECT_EQ(b.ISTAT, 17);
  EXPECT_EQ(b.IGO, 0);  // the block gave up
  EXPECT_EQ(b.IWORK[0], 6);
  EXPECT_EQ(cvbtest::msgbuf_record(1), cvbtest::record80("      WORKSPACE TOO SMALL."));
  EXPECT_EQ(cvbtest::msgbuf_record(2),
            cvbtest::record80("      OPTIMIZATION ITERATIONS TERMINATED. OPTIMIZATION VARIABLES"));
  EXPECT_EQ(cvbtest::msgbuf_record(3), cvbtest::record80("      AND RESULTS WILL BE LEFT AT THEIR CURRENT VALUES."));
  EXPECT_TRUE(has(CVBHOST_MESSAGES, "(MESSAGE 2, LEVEL 1)"));

  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = cvbtest::scratch("sqp_stop_trace.txt");
  std::remove(path.c_str());
  EXPECT_EXIT(
      {
        cvbhost_output_to_file(CVBHOST_TRACE, path.c_str());
        b.call();
        std::fprintf(stderr, "returned\n");
        std::exit(3);
      },
      ::testing::ExitedWithCode(1), "");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("      INCORRECT ITRTYP OF     6 IN OPTIPH.\n      PROGRAM TERMINATED"), std::string::npos)
      << text.str();
}

// The block gives up on the library's iteration limit, on a code the
// library does not document and on a library that never asks for a
// point. Only the first is ISTAT 22, the status the writers show as the
// iteration limit; the other two are 26, which they show as not
// converged. The reference library produces neither of the last two, so
// a hook rewrites its answers.
struct GiveUpCase {
  const char* name;
  std::int64_t KALG, P;
  cvb::for_testing::optiph::LibraryHook hook;
  std::int64_t ISTAT;
  std::string message;
};

class SqpGiveUp : public HostTest, public ::testing::WithParamInterface<GiveUpCase> {
 protected:
  void TearDown() override {
    cvb::for_testing::optiph::set_library_hook(nullptr);
    HostTest::TearDown();
  }
};

TEST_P(SqpGiveUp, EndsWithItsOwnStatusAndMessage) {
  const GiveUpCase& c = GetParam();
  SqpLoop b(quadratic(), c.KALG, c.P);
  b.INFO[0] = 4;
  cvb::for_testing::optiph::set_library_hook(c.hook);
  b.run(200);
  EXPECT_EQ(b.ISTAT, c.ISTAT);
  EXPECT_EQ(b.IGO, 0);
  EXPECT_EQ(b.IWORK[0], 6);  // terminated: a further call stops
  EXPECT_EQ(cvbtest::msgbuf_record(1), cvbtest::record80(c.message));
  EXPECT_EQ(cvbtest::msgbuf_record(2),
            cvbtest::record80("      OPTIMIZATION ITERATIONS TERMINATED. OPTIMIZATION VARIABLES"));
  EXPECT_TRUE(has(CVBHOST_MESSAGES, "(MESSAGE 2, LEVEL 1)"));
}

INSTANTIATE_TEST_SUITE_P(
    SqpKernel,
    SqpGiveUp,
    ::testing::Values(
        // The library's own limit: the history length P bounds its iterations.
        GiveUpCase{"iteration_limit", 3, 2, nullptr, 22, "      ITERATION LIMIT OF THE SQP LIBRARY REACHED."},
        GiveUpCase{"undocumented_code", 1, 60,
                   [](std::int64_t& MODE, std::int64_t&) {
                     if (MODE > 0) MODE = 12;
                   },
                   26, "      UNEXPECTED RETURN CODE    12 FROM THE OPTIMIZATION LIBRARY."},
        // Line-search points with the flag set and no tears: each goes
        // straight back to the library.
        GiveUpCase{"chained_calls", 1, 60,
                   [](std::int64_t& MODE, std::int64_t& LSFLAG) {
                     MODE = -20;
                     LSFLAG = 1;
                   },
                   26, "      THE OPTIMIZATION LIBRARY WAS CALLED 100 TIMES WITHOUT ASKING FOR A POINT."}),
    [](const auto& p) { return std::string(p.param.name); });

// A flowsheet that is worse at every line-search point than anywhere
// else: the line search cannot succeed.
void spoil_searches(SqpLoop& b) {
  const cvbtest::SqpEval good = b.problem.eval;
  b.problem.eval = [good, &b](const std::vector<double>& x, double& fobj, std::vector<double>& f, std::int64_t& nuncv) {
    good(x, fobj, f, nuncv);
    if (!b.pass_kinds.empty() && b.pass_kinds.back() % 10 == 4) fobj += 100.0;
  };
}

TEST_F(SqpKernelTest, FailedLineSearchEndsTheBlockWithItsMessage) {
  struct Case {
    SqpProblem problem;
  };
  const Case cases[] = {{quadratic()}, {recycle()}};
  for (const Case& c : cases) {
    cvbhost_reset();
    SqpLoop b(c.problem);
    b.INFO[0] = 4;
    spoil_searches(b);
    b.run(3000);
    EXPECT_EQ(b.ISTAT, 12) << c.problem.name;
    EXPECT_EQ(b.IGO, 0) << c.problem.name;
    EXPECT_EQ(b.KFLAG, 2) << c.problem.name;
    EXPECT_TRUE(has(CVBHOST_MESSAGES, "(MESSAGE 2, LEVEL 3)")) << c.problem.name;
    EXPECT_TRUE(has(CVBHOST_MESSAGES,
                    "      LINE SEARCH NOT CONVERGED IN \"          10\" ITERATIONS.\n"
                    "      FINAL STEP = \""))
        << cvbtest::output(CVBHOST_MESSAGES);
  }
}

// -------------------------------------------------------------- bad input

struct BadInput {
  const char* name;
  void (*spoil)(SqpLoop&);
  const char* message;  // start of the first message record
};

void check_refused(SqpLoop& b, const BadInput& c) {
  // Sentinels after the vectors the block may write.
  const double sentinel = 12345.0;
  b.RWORK.push_back(sentinel);
  b.IWORK.push_back(-777);
  b.X.push_back(sentinel);
  b.F.push_back(sentinel);
  b.INFO[0] = 4;
  const std::vector<std::int64_t> iwork = b.IWORK;
  b.call();
  EXPECT_EQ(b.ISTAT, 100) << c.name;
  EXPECT_EQ(b.IGO, 0) << c.name;
  EXPECT_EQ(cvbtest::msgbuf_record(1).substr(0, std::string(c.message).size()), c.message) << c.name;
  EXPECT_EQ(b.RWORK.back(), sentinel) << c.name;
  EXPECT_EQ(b.X.back(), sentinel) << c.name;
  EXPECT_EQ(b.F.back(), sentinel) << c.name;
  EXPECT_EQ(b.IWORK, iwork) << c.name;
  for (std::size_t i = 0; i + 1 < b.X.size(); ++i) EXPECT_TRUE(std::isfinite(b.X[i])) << c.name;
}

TEST_F(SqpKernelTest, BadInputIsRefusedWithAMessageAndNoWrite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  static double s_nan = nan;
  const BadInput cases[] = {
      {"N below 1", [](SqpLoop& b) { b.N = 0; }, "      INVALID PROBLEM SIZES: N =       0"},
      {"NDEC above N", [](SqpLoop& b) { b.NDEC = 3; }, "      INVALID PROBLEM SIZES"},
      {"M below NTEAR",
       [](SqpLoop& b) {
         b.NDEC = 0;
         b.NCON = 0;
         b.NINEQ = 0;
       },
       "      INVALID PROBLEM SIZES"},
      {"P not given", [](SqpLoop& b) { b.IPARAM[sqp::kIpHistory - 1] = cvbtest::imiss(); },
       "      INVALID PROBLEM SIZES"},
      {"LRWORK short", [](SqpLoop& b) { b.LRWORK = 30; }, "      WORK VECTORS TOO SHORT: LRWORK =        30"},
      {"KIW short", [](SqpLoop& b) { b.KIW = 10; }, "      WORK VECTORS TOO SHORT"},
      {"bounds inverted", [](SqpLoop& b) { b.XMIN[1] = 5.0; }, "      BOUNDS OF VARIABLE     2 ARE INVALID"},
      {"decision bound missing", [](SqpLoop& b) { b.XMAX[0] = 1.0E35; }, "      BOUNDS OF VARIABLE     1"},
      {"zero tolerance", [](SqpLoop& b) { b.TOL[0] = 0.0; }, "      TOLERANCE OF FUNCTION     1"},
      {"NaN in X", [](SqpLoop& b) { b.X[1] = s_nan; }, "      VALUE OF X     2 IS NOT A FINITE NUMBER:"},
      {"NaN in F", [](SqpLoop& b) { b.F[0] = s_nan; }, "      VALUE OF F     1 IS NOT A FINITE NUMBER:"},
      {"NaN in FOBJ", [](SqpLoop& b) { b.FOBJ = s_nan; }, "      VALUE OF FOBJ     0 IS NOT A FINITE NUMBER:"},
      {"KALG 7", [](SqpLoop& b) { b.IPARAM[sqp::kIpKalg - 1] = 7; },
       "      INVALID SQP LIBRARY CHOICE KALG =           7"},
  };
  for (const BadInput& c : cases) {
    cvbhost_reset();
    SqpLoop b(quadratic());
    b.evaluate();
    c.spoil(b);
    check_refused(b, c);
  }
  // A NaN met later in the run: the block keeps its state, hands back a
  // finite point, and goes on when the values are good again.
  cvbhost_reset();
  SqpLoop b(quadratic());
  b.evaluate();
  b.call();
  const std::vector<double> asked = b.X;
  b.evaluate();
  b.X[0] = nan;
  b.call();
  EXPECT_EQ(b.ISTAT, 100);
  EXPECT_TRUE(std::isfinite(b.X[0]));
  b.X = asked;
  b.evaluate();
  b.call();
  EXPECT_EQ(b.ISTAT, 2);
  EXPECT_EQ(b.perturbed.back(), 1);
}

}  // namespace

namespace {

// A units code of INT64_MIN was negated into undefined behaviour (issue
// 30); codes the table does not hold convert as no unit.
TEST(SqpUnits, CodesOutsideTheTableConvertAsNoUnit) {
  cvbhost_reset();
  for (const std::int64_t id : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                                std::int64_t{-1000000}, std::int64_t{1000000}}) {
    double a = 0.0, b = 7.0;
    CVB_GETRAB(&id, &a, &b);
    EXPECT_EQ(a, 1.0) << id;
    EXPECT_EQ(b, 0.0) << id;
  }
}

}  // namespace
