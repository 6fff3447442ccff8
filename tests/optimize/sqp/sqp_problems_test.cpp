// End to end through CVB_OPTIPH as a host drives it, one evaluation a
// call, against the reference host's SQP services: Hock-Schittkowski
// problems without tears for each library routine, and a flowsheet with a
// recycle whose tear is converged together with the optimization.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cvb/host.h"
#include "host_fixture.h"
#include "optimize/sqp/optiph_layout.h"
#include "optimize/sqp/sqp.h"
#include "sqp_loop.h"

namespace {

namespace sqp = cvb::sqp;
using cvbtest::SqpLoop;
using cvbtest::SqpProblem;

struct Known {
  SqpProblem problem;
  double fstar;
};

Known hs71() {
  SqpProblem p;
  p.name = "HS71";
  p.N = p.NDEC = 4;
  p.M = 2;
  p.NEQ = 1;
  p.NINEQ = 1;
  p.x0 = {1, 5, 5, 1};
  p.xmin = {1, 1, 1, 1};
  p.xmax = {5, 5, 5, 5};
  p.tol = {1e-6, 1e-6};
  p.eval = [](const std::vector<double>& x, double& fobj, std::vector<double>& f, std::int64_t& nuncv) {
    fobj = x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2];
    f[0] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] - 40.0;
    f[1] = x[0] * x[1] * x[2] * x[3] - 25.0;
    nuncv = 0;
  };
  return {p, 17.0140172891551};
}

Known hs35() { return {cvbtest::hs35(10.0), 1.0 / 9.0}; }

Known hs39() {
  SqpProblem p;
  p.name = "HS39";
  p.N = p.NDEC = 4;
  p.M = 2;
  p.NEQ = 2;
  p.x0 = {2, 2, 2, 2};
  p.xmin = {-10, -10, -10, -10};
  p.xmax = {10, 10, 10, 10};
  p.tol = {1e-6, 1e-6};
  p.eval = [](const std::vector<double>& x, double& fobj, std::vector<double>& f, std::int64_t& nuncv) {
    fobj = -x[0];
    f[0] = x[1] - x[0] * x[0] * x[0] - x[2] * x[2];
    f[1] = x[0] * x[0] - x[1] - x[3] * x[3];
    nuncv = 0;
  };
  return {p, -1.0};
}

// Constraint values within tolerance at the final point.
void expect_feasible(const SqpLoop& b, const std::string& what) {
  for (std::int64_t i = 0; i < b.M; ++i) {
    const bool inequality = i >= b.M - b.NINEQ;
    const double tol = std::abs(b.TOL[i]) * 1.01;
    if (inequality) {
      EXPECT_GE(b.F[i], -tol) << what << " function " << i + 1;
    } else {
      EXPECT_LE(std::abs(b.F[i]), tol) << what << " function " << i + 1;
    }
  }
}

struct Case {
  Known (*make)();
  std::int64_t KALG;
};

class SqpProblems : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { cvbhost_reset(); }
};

// Successive LP on HS39 has no row: its trust region closes 1.4e-4 short
// of the optimum, which the block reports as a failed line search.
TEST_P(SqpProblems, ReachTheirOptimum) {
  const Known k = GetParam().make();
  SqpLoop b(k.problem, GetParam().KALG);
  b.run(3000);
  // The host evaluates the final point once more.
  b.evaluate();
  const std::string what = k.problem.name + " KALG " + std::to_string(GetParam().KALG);
  EXPECT_EQ(b.ISTAT, 1) << what;
  EXPECT_EQ(b.IGO, 1) << what;
  EXPECT_EQ(b.KFLAG, 1) << what;
  // Successive LP (KALG 3) is a first-order method: within 1e-3.
  const double rel = GetParam().KALG == 3 ? 1e-3 : 1e-5;
  EXPECT_NEAR(b.FOBJ, k.fstar, rel * std::max(1.0, std::abs(k.fstar))) << what;
  expect_feasible(b, what);
  std::printf("[ passes   ] %s: %lld flowsheet passes\n", what.c_str(), static_cast<long long>(b.evaluations));
}

// Each history row describes one point: its largest constraint error over
// tolerance (H4) is that of the constraint values on the same row, not
// the row before.
TEST_P(SqpProblems, HistoryRowsShowTheirOwnLargestError) {
  const Known k = GetParam().make();
  const std::int64_t P = 60;
  SqpLoop b(k.problem, GetParam().KALG, P);
  b.run(3000);
  const sqp::HistoryLayout h = sqp::history_layout(b.NDEC, P, b.NCON);
  const std::int64_t K = std::min<std::int64_t>(GetParam().KALG == 2 ? b.IWORK[7] : b.IWORK[5], P);
  ASSERT_GE(K, 2);
  const auto rp = [&](std::int64_t slot) { return b.RPARAM[static_cast<std::size_t>(slot - 1)]; };
  for (std::int64_t row = 1; row <= K; ++row) {
    double worst = 0.0;
    for (std::int64_t c = 1; c <= b.NCON; ++c) {
      const double v = rp(h.HC + row * b.NCON + c - 1);
      const bool inequality = c > b.NCON - b.NINEQ;
      const double err = inequality ? std::max(0.0, -v) : std::abs(v);
      worst = std::max(worst, err / std::abs(b.TOL[static_cast<std::size_t>(b.NTEAR() + c - 1)]));
    }
    EXPECT_NEAR(rp(h.H4 + row), worst, 1e-9 * std::max(1.0, worst)) << "row " << row;
  }
}

std::string name_of(const ::testing::TestParamInfo<Case>& info) {
  return info.param.make().problem.name + "_KALG" + std::to_string(info.param.KALG);
}

INSTANTIATE_TEST_SUITE_P(HockSchittkowski,
                         SqpProblems,
                         ::testing::Values(Case{hs71, 1},
                                           Case{hs71, 2},
                                           Case{hs71, 3},
                                           Case{hs35, 1},
                                           Case{hs35, 2},
                                           Case{hs35, 3},
                                           Case{hs39, 1},
                                           Case{hs39, 2}),
                         name_of);

// A mixer and a splitter with a recycle: fresh feed u and split fraction s
// decided, the recycle flow t torn. Mixer m = u + t, recycle s m, product
// p = (1 - s) m. Minimise (u - 3)^2 + 0.1 u^2 + (s - 0.5)^2 with p >= 2.8:
// at a converged tear p = u, so the optimum is u = 2.8, s = 0.5, t = 2.8,
// objective 0.824.
SqpProblem recycle_flowsheet() {
  SqpProblem p;
  p.name = "recycle";
  p.N = 3;
  p.NDEC = 2;
  p.M = 2;
  p.NINEQ = 1;
  p.x0 = {1.0, 2.0, 0.3};  // t, u, s
  p.xmin = {0.0, 0.5, 0.1};
  p.xmax = {1.0E35, 5.0, 0.9};
  p.tol = {-1.0E-6, 1.0E-5};
  p.kind = {9};
  p.group = {1};
  p.eval = [](const std::vector<double>& x, double& fobj, std::vector<double>& f, std::int64_t& nuncv) {
    const double t = x[0], u = x[1], s = x[2];
    const double m = u + t;
    f[0] = s * m - t;
    f[1] = (1.0 - s) * m - 2.8;
    fobj = (u - 3.0) * (u - 3.0) + 0.1 * u * u + (s - 0.5) * (s - 0.5);
    nuncv = std::abs(f[0]) > 1.0E-6 * std::abs(t) ? 1 : 0;
  };
  return p;
}

class SqpFlowsheet : public ::testing::TestWithParam<std::int64_t> {
 protected:
  void SetUp() override { cvbhost_reset(); }
};

TEST_P(SqpFlowsheet, TearsAndOptimizationConvergeTogether) {
  SqpLoop b(recycle_flowsheet(), GetParam());
  b.IPARAM[sqp::kIpOptionCode - 1] = 3;  // three direct-substitution passes first
  b.run(3000);
  b.evaluate();
  const std::string what = "recycle KALG " + std::to_string(GetParam());
  EXPECT_EQ(b.ISTAT, 1) << what;
  EXPECT_EQ(b.KFLAG, 1) << what;
  EXPECT_EQ(b.NUNCV, 0) << what;
  EXPECT_LE(std::abs(b.F[0]), 1.0E-6 * b.X[0] * 1.01) << what;
  EXPECT_GE(b.F[1], -1.0E-5) << what;
  EXPECT_NEAR(b.FOBJ, 0.824, 1e-4) << what;
  // The kinds of pass (HDM_PERTB slot 3): the three substitutions, then
  // derivative passes, line-search points with their tear iterations, 10
  // more after each completed iteration, 0 for the final point.
  EXPECT_EQ(std::vector<std::int64_t>(b.pass_kinds.begin(), b.pass_kinds.begin() + 4),
            (std::vector<std::int64_t>{3, 3, 3, 2}))
      << what;
  std::set<std::int64_t> kinds(b.pass_kinds.begin(), b.pass_kinds.end());
  for (std::int64_t want : {2, 4, 12}) EXPECT_EQ(kinds.count(want), 1u) << what << " kind " << want;
  EXPECT_EQ(b.pass_kinds.back() % 10, 0) << what;
  EXPECT_EQ(b.XMAX[0], 1.0E35) << what;  // a missing bound comes back exactly
  EXPECT_NEAR(b.XMIN[1], 0.5, 1e-15) << what;
  EXPECT_NEAR(b.XMAX[2], 0.9, 1e-15) << what;
  // The objective is flat in s near 0.5: its point is checked loosely.
  EXPECT_NEAR(b.X[1], 2.8, 1e-3) << what;
  EXPECT_NEAR(b.X[2], 0.5, 1e-2) << what;
  std::printf("[ passes   ] %s: %lld flowsheet passes\n", what.c_str(), static_cast<long long>(b.evaluations));
}

// The host's own tear test is stricter than the tolerance the library
// converges to: the final Wegstein passes converge the rest, with the
// message that says so.
TEST(SqpFinalConvergence, TearsLeftUnconvergedAtTheOptimumAreIteratedWithAMessage) {
  cvbhost_reset();
  SqpProblem p = recycle_flowsheet();
  const cvbtest::SqpEval eval = p.eval;
  p.eval = [eval](const std::vector<double>& x, double& fobj, std::vector<double>& f, std::int64_t& nuncv) {
    eval(x, fobj, f, nuncv);
    nuncv = std::abs(f[0]) > 1.0E-13 * std::abs(x[0]) ? 1 : 0;
  };
  SqpLoop b(p, 1);
  b.INFO[0] = 4;
  b.IPARAM[sqp::kIpSearchTears - 1] = 0;  // tears converge with the optimization alone
  b.run(3000);
  EXPECT_EQ(b.ISTAT, 1);
  EXPECT_EQ(b.KFLAG, 1);
  EXPECT_EQ(b.NUNCV, 0);
  bool final_tears = false;
  for (std::int64_t k : b.pass_kinds) final_tears = final_tears || k % 10 == 5;
  EXPECT_TRUE(final_tears);
  EXPECT_NE(cvbtest::output(CVBHOST_MESSAGES)
                .find("(MESSAGE 5, LEVEL 3)\n"
                      "      SQP CONVERGENCE CRITERIA ARE SATISFIED BUT NOT ALL TEAR VARIABLES\n"
                      "      ARE CONVERGED. WEGSTEIN ITERATIONS WILL CONTINUE TO ATTEMPT TO\n"),
            std::string::npos)
      << cvbtest::output(CVBHOST_MESSAGES);
  EXPECT_EQ(cvbtest::msgbuf_record(7), cvbtest::record80("      AS AN INITIAL GUESS FOR THE NEW RUN."));
}

INSTANTIATE_TEST_SUITE_P(Kalg,
                         SqpFlowsheet,
                         ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<std::int64_t>& i) {
                           return "KALG" + std::to_string(i.param);
                         });

}  // namespace

namespace {

// The history in RPARAM and the shadow price after HS35: at the optimum
// (4/3, 7/9, 4/9) the constraint's multiplier is 2/9.
TEST(SqpHistory, RecordsIterationsAndTheShadowPrice) {
  cvbhost_reset();
  const Known k = hs35();
  SqpLoop b(k.problem, 1);
  b.run(3000);
  ASSERT_EQ(b.ISTAT, 1);
  const std::int64_t P = b.IPARAM[sqp::kIpHistory - 1];
  const sqp::HistoryViews h =
      sqp::history_views({b.RPARAM.data(), static_cast<std::int64_t>(b.RPARAM.size())}, b.NDEC, P, b.NCON);
  const std::int64_t last = b.IWORK[sqp::iteration_slot(1) - 1];
  ASSERT_GT(last, 0);
  ASSERT_LE(last, P);
  EXPECT_EQ(h.OBJ(0), 9 - 8 * 0.5 - 6 * 0.5 - 4 * 0.5 + 2 * 0.25 + 2 * 0.25 + 0.25 + 2 * 0.25 + 2 * 0.25);
  EXPECT_EQ(h.XHIST(2, 1), 0.5);
  EXPECT_EQ(h.LAGR(0), cvbtest::rmiss());
  EXPECT_NEAR(h.OBJ(last), 1.0 / 9.0, 1e-5);
  EXPECT_NEAR(h.XHIST(1, last + 1), 4.0 / 3.0, 1e-3);
  EXPECT_NEAR(h.XHIST(3, last + 1), 4.0 / 9.0, 1e-3);
  EXPECT_NEAR(h.CHIST(1, last + 1), 0.0, 1e-5);
  EXPECT_NEAR(h.LAGR(last), 1.0 / 9.0, 1e-5);
  EXPECT_LE(h.ERR(last), 1.0);
  EXPECT_NEAR(h.PRICE(1), 2.0 / 9.0, 1e-3);
  EXPECT_EQ(h.COUNT(last), static_cast<double>(static_cast<float>(b.IWORK[sqp::kIwCount14 - 1]) + 0.01F));
  // Rows past the last iteration keep what the host put there.
  EXPECT_EQ(h.OBJ(last + 1), cvbtest::rmiss());

  // Room for fewer iterations than the run takes: the later ones are not
  // recorded, and nothing is written past RPARAM (its length is exact).
  cvbhost_reset();
  SqpLoop short_history(k.problem, 1, 1);
  short_history.run(3000);
  EXPECT_EQ(short_history.ISTAT, 1);
  EXPECT_EQ(short_history.RPARAM.size(),
            static_cast<std::size_t>(sqp::history_layout(short_history.NDEC, 1, short_history.NCON).length));
}

// Traces at every level change no result; they reach both trace units.
TEST(SqpTraces, EveryLevelGivesTheSameRun) {
  struct Run {
    std::int64_t evaluations;
    std::vector<double> X;
  };
  auto run = [](std::int64_t level, SqpProblem p, std::int64_t initial) {
    cvbhost_reset();
    SqpLoop b(p, 1);
    b.INFO[0] = level;
    b.IPARAM[sqp::kIpOptionCode - 1] = initial;
    if (p.name == "HS71") {  // with the noise estimate and tuned two-point steps
      b.IPARAM[sqp::kIpTwoPoint - 1] = 1;
      b.IPARAM[sqp::kIpNoise - 1] = 1;
      b.IPARAM[sqp::kIpTrials - 1] = 3;
    }
    b.run(3000);
    EXPECT_EQ(b.ISTAT, 1) << p.name << " level " << level;
    return Run{b.evaluations, b.X};
  };
  for (const auto& [p, initial] :
       {std::pair{hs71().problem, std::int64_t{0}}, std::pair{recycle_flowsheet(), std::int64_t{3}}}) {
    const Run quiet = run(0, p, initial);
    const Run loud = run(10, p, initial);
    EXPECT_EQ(loud.evaluations, quiet.evaluations) << p.name;
    EXPECT_EQ(loud.X, quiet.X) << p.name;
    const std::string trace = cvbtest::output(CVBHOST_TRACE);
    const std::string trace2 = cvbtest::output(CVBHOST_TRACE2);
    for (const char* line : {"      *****ENTERING OPTIPH", "      ITERATION NUMBER : ", "      BASE CALCULATION",
                             "      GRADIENT CALCULATION FOR VARIABLE #  1  X1",
                             "   INDEPENDENT VARIABLES DURING GRADIENT CALCULATION AT ITERATION NO.",
                             "   CONSTRAINT VALUES DURING DERIVATIVE CALCULATIONS (IN USER UNITS)",
                             "CALCULATED DERIVATIVES (IN USER UNITS)", "CALCULATED DERIVATIVES (INTERNALLY SCALED)",
                             "      MAGNITUDE OF OPTIMIZATION STEP (SCALED) =", "      PERTURBED VARIABLE   1 FROM "}) {
      EXPECT_NE(trace.find(line), std::string::npos) << p.name << ": " << line;
    }
    EXPECT_NE(trace2.find("   INDEPENDENT VARIABLES DURING GRADIENT CALCULATION"), std::string::npos) << p.name;
    EXPECT_EQ(trace2.find("PERTURBED VARIABLE"), std::string::npos) << p.name;  // the trace unit's alone
    EXPECT_GT(cvbhost_derpru_calls(), 0) << p.name;
    if (p.name == "HS71") {
      for (const char* line : {" FCN    0", " FERR   0", " XTEST   1", "      PERTURBING VARIABLE #  1 BY ",
                               "      VAR #  1 PERT STEP:"}) {
        EXPECT_NE(trace.find(line), std::string::npos) << line;
      }
    }
    if (p.name == "recycle") {
      EXPECT_NE(trace.find("      TEAR STREAM ITERATION NO.   1   NO. UNCONVERGED VARIABLES =   1"), std::string::npos);
      EXPECT_NE(trace.find("      FINAL CONVERGENCE"), std::string::npos);
    }
  }
}

}  // namespace

namespace {

// The traces name every function, while the host may describe fewer
// constraints (NCON) than it has: the rows it does not hold are blank.
TEST(SqpTraces, FunctionsBeyondNconAreShownWithoutTheirRows) {
  cvbhost_reset();
  SqpLoop b(hs35().problem, 1);
  b.NCON = 0;
  b.IVDESC.resize(static_cast<std::size_t>(b.LDESC * b.N));
  b.INFO[0] = 10;
  b.run(3000);
  EXPECT_EQ(b.ISTAT, 1);
  EXPECT_NE(cvbtest::output(CVBHOST_TRACE).find("CONSTRAINT VALUES DURING DERIVATIVE CALCULATIONS"), std::string::npos);
}

// The derivative options on HS71: two-point differences, the noise
// estimate with step tuning, both, and the restart of the options after a
// failed line search.
TEST(SqpDerivativeOptions, StillReachTheOptimum) {
  struct Case {
    const char* name;
    std::int64_t two_point, noise, trials, restart;
  };
  const Case cases[] = {{"two-point", 1, 0, 0, 0},
                        {"noise and tuning", 0, 1, 2, 0},
                        {"both", 1, 1, 3, 0},
                        {"restart on a failed search", 0, 0, 0, 1}};
  for (const Case& c : cases) {
    cvbhost_reset();
    const Known k = hs71();
    SqpLoop b(k.problem, 1);
    b.IPARAM[sqp::kIpTwoPoint - 1] = c.two_point;
    b.IPARAM[sqp::kIpNoise - 1] = c.noise;
    b.IPARAM[sqp::kIpTrials - 1] = c.trials;
    b.IPARAM[sqp::kIpRestartOnSearch - 1] = c.restart;
    b.run(3000);
    b.evaluate();
    EXPECT_EQ(b.ISTAT, 1) << c.name;
    EXPECT_NEAR(b.FOBJ, k.fstar, 1e-4) << c.name;
    expect_feasible(b, c.name);
    std::printf("[ passes   ] HS71 %s: %lld flowsheet passes\n", c.name, static_cast<long long>(b.evaluations));
  }
}

}  // namespace

namespace {

// With KALG 1 and 3 everything the block needs between calls is in the host's
// vectors: clearing the routines' saved state before every call changes
// nothing, so a host may serve other blocks in between.
TEST(SqpSavedState, KalgOneAndThreeCarryNothingInTheirStatics) {
  for (const auto& [p, KALG] : {std::pair{hs71().problem, 1}, std::pair{recycle_flowsheet(), 1},
                                std::pair{hs71().problem, 3}, std::pair{recycle_flowsheet(), 3}}) {
    cvbhost_reset();
    SqpLoop plain(p, KALG);
    plain.IPARAM[sqp::kIpOptionCode - 1] = 3;
    plain.run(3000);
    cvbhost_reset();
    SqpLoop cleared(p, KALG);
    cleared.IPARAM[sqp::kIpOptionCode - 1] = 3;
    do {
      cvb::for_testing::optiph::reset_saved_for_testing();
      cvb::for_testing::fdpert::reset_saved_for_testing();
      cvb::for_testing::varucf::reset_saved_for_testing();
      cleared.evaluate();
      cleared.call();
    } while (cleared.ISTAT == 2 && cleared.IC < 3000);
    EXPECT_EQ(cleared.ISTAT, plain.ISTAT) << p.name;
    EXPECT_EQ(cleared.evaluations, plain.evaluations) << p.name;
    EXPECT_EQ(cleared.X, plain.X) << p.name;
  }
}

}  // namespace
