// The BOBYQA kernel through its export: the workspace layout, the start
// point and the initial interpolation set, the checks that reject a
// problem, the end of a run and its messages and traces.
#include <cstring>

#include "bobyqa_host.h"

namespace {

using cvbtest::BobyqaBlock;
using cvbtest::HostTest;
using cvbtest::OptFlowsheet;
using cvbtest::record80;

OptFlowsheet flowsheet(std::function<double(std::span<const double>)> f) {
  return {.objective = std::move(f), .constraints = {}, .m = 0};
}

double linear(std::span<const double> x) { return x[0] + 2.0 * x[1]; }

class BobyqaKernel : public HostTest {};

TEST_F(BobyqaKernel, WorkspaceLayoutFollowsItsTable) {
  // n = 2, NPT = 5: NDIM = 7, ZMAT has 2 columns.
  const cvb::BobyqaLayout L = cvb::bobyqa_layout(2, 5);
  EXPECT_EQ(L.XBASE, 1);
  EXPECT_EQ(L.XPT, 3);
  EXPECT_EQ(L.FVAL, 13);
  EXPECT_EQ(L.XOPT, 18);
  EXPECT_EQ(L.GOPT, 20);
  EXPECT_EQ(L.HQ, 22);
  EXPECT_EQ(L.PQ, 25);
  EXPECT_EQ(L.BMAT, 30);
  EXPECT_EQ(L.ZMAT, 44);
  EXPECT_EQ(L.SL, 54);
  EXPECT_EQ(L.SU, 56);
  EXPECT_EQ(L.XNEW, 58);
  EXPECT_EQ(L.XALT, 60);
  EXPECT_EQ(L.D, 62);
  EXPECT_EQ(L.VLAG, 64);
  EXPECT_EQ(L.WSCR, 71);
  EXPECT_EQ(L.size, 91);
  const cvb::BobyqaHistory h = cvb::bobyqa_history(2, 5, 10, 3);
  EXPECT_EQ(h.LHIST, 98);
  EXPECT_EQ(h.points(2), 100);
  EXPECT_EQ(h.values(1), 98 + 11 * 2);
  EXPECT_EQ(h.constraints(1), 98 + 11 * 5);
  EXPECT_EQ(h.last(), 98 + 11 * 5 + 11 * 3 - 1);
  // The scratch part is three times NDIM for every sound NPT.
  for (std::int64_t n : {1, 2, 5, 13}) {
    for (std::int64_t npt : {n + 2, 2 * n + 1, (n + 1) * (n + 2) / 2}) {
      const cvb::BobyqaLayout l = cvb::bobyqa_layout(n, npt);
      EXPECT_EQ(l.size - l.WSCR + 1, 3 * (npt + n)) << n << " " << npt;
    }
  }
}

TEST_F(BobyqaKernel, ParameterViewsNameTheSlotsHostsFill) {
  // RPARAM 1..6 before the workspace at 7; IPARAM 1..4; IWORK 1..4;
  // RWORK 1 and 3.
  std::vector<double> rp(6), rw(static_cast<std::size_t>(cvb::kBqaRworkSlots));
  std::vector<cvb::Int> ip(static_cast<std::size_t>(cvb::kBqaIparamSlots));
  std::vector<cvb::Int> iw(static_cast<std::size_t>(cvb::kBqaIworkSlots));
  const cvb::BqaParams<> p{cvb::Slots<double>(rp.data(), 6), cvb::Slots<cvb::Int>(ip.data(), 4)};
  p.RHOBEG() = 1, p.RHOEND() = 2, p.PFAC0() = 3, p.PFAC_FIRST() = 4, p.PFAC_LATER() = 5, p.WIDTH() = 6;
  p.MAXFUN() = 1, p.NPT() = 2, p.scale_by_tol() = 3, p.power() = 4;
  EXPECT_EQ(rp, (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ip, (std::vector<cvb::Int>{1, 2, 3, 4}));
  EXPECT_EQ(cvb::kBobyqaWorkspaceSlot, static_cast<cvb::Int>(rp.size()) + 1);
  const cvb::BqaWork<> w{cvb::Slots<cvb::Int>(iw.data(), 4), cvb::Slots<double>(rw.data(), 3)};
  w.resume() = 1, w.count() = 2, w.final_point() = 3, w.cycle() = 4, w.radius() = 1, w.passes() = 3;
  EXPECT_EQ(iw, (std::vector<cvb::Int>{1, 2, 3, 4}));
  EXPECT_EQ(rw, (std::vector<double>{1, 0, 3}));
  // What a host provides: 6 parameters, the workspace, the history.
  EXPECT_EQ(cvb::bobyqa_rparam_slots(2, 5, 10, 3), 6 + 91 + 11 * (2 + 3 + 3));
}

TEST_F(BobyqaKernel, InteriorStartTakesTheCoordinateStepsAndUsesTheHostsFirstValue) {
  BobyqaBlock b(2, cvbtest::imiss(), 100, 0.1, 1e-4);  // NPT missing: 2n + 1 = 5
  b.X = {0.2, -0.3};
  const auto run = b.run(flowsheet([](std::span<const double> x) { return x[0] * x[0] + x[1] * x[1]; }), 4);
  ASSERT_EQ(run.calls.size(), 4u);
  const std::vector<std::vector<double>> want = {{0.3, -0.3}, {0.2, -0.2}, {0.1, -0.3}, {0.2, -0.4}};
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(run.calls[k].X[0], want[k][0], 1e-15) << k;
    EXPECT_NEAR(run.calls[k].X[1], want[k][1], 1e-15) << k;
    EXPECT_EQ(run.calls[k].ISTAT, 2);
    EXPECT_EQ(run.calls[k].IGO, 1);
  }
  // The first call counted the start value and the request: IWORK(2) = 3.
  EXPECT_EQ(b.IWORK[1], 6);
  EXPECT_EQ(b.RWORK[0], 0.1);  // the radius in use
  EXPECT_EQ(b.RWORK[2], 1.0);  // one pass
  EXPECT_EQ(CVB_BOBYQA1.LWSPAC, 7);
  EXPECT_EQ(CVB_BOBYQA1.LRESUM, 1);
  std::int64_t words[30];
  std::memcpy(words, &CVB_BOBYQA1, sizeof words);
  EXPECT_EQ(words[18], CVB_BOBYQA1.NF);  // NF is word 19
  EXPECT_EQ(words[28], 7);
  EXPECT_EQ(words[29], 1);
}

struct StartCase {
  const char* name;
  double x1;                // start of variable 1 (bounds -1, 1; RHOBEG 0.1)
  std::vector<double> seq;  // variable 1 of the first four points asked for
  std::int64_t count;       // IWORK(2) after four calls
};

class BobyqaStart : public HostTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(BobyqaStart, AdjustsTheStartAndChoosesTheSteps) {
  const StartCase c = GetParam();
  BobyqaBlock b(2, 5, 100, 0.1, 1e-4);
  b.X = {c.x1, 0.0};
  const auto run = b.run(flowsheet([](std::span<const double> x) { return x[0] * x[0] + x[1] * x[1]; }), 4);
  ASSERT_EQ(run.calls.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(run.calls[k].X[0], c.seq[k], 1e-15) << k;
  EXPECT_EQ(b.IWORK[1], c.count);
}

// Unmoved starts: the first request is the second point. Moved starts:
// the first request is the moved start itself.
INSTANTIATE_TEST_SUITE_P(Cases,
                         BobyqaStart,
                         ::testing::Values(StartCase{"OnLowerBound", -1.0, {-0.9, -1.0, -0.8, -1.0}, 6},
                                           StartCase{"OnUpperBound", 1.0, {0.9, 1.0, 0.8, 1.0}, 6},
                                           StartCase{"NearLowerBound", -0.95, {-0.9, -0.8, -0.9, -1.0}, 5},
                                           StartCase{"NearUpperBound", 0.97, {0.9, 1.0, 0.9, 0.8}, 5}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(BobyqaKernel, StartOnABoundStaysThereAndStepsInward) {
  // Variable 1 on its lower bound, variable 2 on its upper bound: both
  // unmoved, so the host's first value serves at once.
  BobyqaBlock b(2, 5, 100, 0.1, 1e-4);
  b.X = {-1.0, 1.0};
  const auto run = b.run(flowsheet(linear), 4);
  ASSERT_EQ(run.calls.size(), 4u);
  const std::vector<std::vector<double>> want = {{-0.9, 1.0}, {-1.0, 0.9}, {-0.8, 1.0}, {-1.0, 0.8}};
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(run.calls[k].X[0], want[k][0], 1e-15) << k;
    EXPECT_NEAR(run.calls[k].X[1], want[k][1], 1e-15) << k;
  }
}

TEST_F(BobyqaKernel, PointBeyondTheCoordinateStepsUsesTheStepsAfterTheirSwap) {
  // NPT = 2n + 2. The linear objective prefers the negative steps, so
  // they become the first steps: point 6 moves by -0.1 along both.
  BobyqaBlock b(2, 6, 100, 0.1, 1e-4);
  b.X = {0.2, -0.3};
  const auto run = b.run(flowsheet(linear), 5);
  ASSERT_EQ(run.calls.size(), 5u);
  EXPECT_NEAR(run.calls[4].X[0], 0.1, 1e-15);
  EXPECT_NEAR(run.calls[4].X[1], -0.4, 1e-15);
}

TEST_F(BobyqaKernel, NptOutsideItsIntervalIsRejected) {
  for (std::int64_t npt : {3, 7}) {
    cvbhost_reset();
    BobyqaBlock b(2, npt, 100, 0.1, 1e-4);
    b.X = {0.25, 0.5};
    const auto run = b.run(flowsheet(linear), 3);
    ASSERT_EQ(run.calls.size(), 1u) << npt;
    EXPECT_EQ(b.ISTAT, 100);
    EXPECT_EQ(b.IGO, 1);
    EXPECT_EQ(b.X, (std::vector<double>{0.25, 0.5}));
    EXPECT_EQ(b.IWORK[0], 0);
    EXPECT_EQ(b.IWORK[2], 0);
    EXPECT_EQ(cvbtest::lines(CVBHOST_MESSAGES),
              (std::vector<std::string>{" ** SEVERE ERROR IN BOBYQA (MESSAGE 1, LEVEL 2)",
                                        "      RETURN FROM BOBYQA BECAUSE NPT IS NOT IN THE REQUIRED INTERVAL.",
                                        "      SET NPT TO VALUE BETWEEN    4 AND    6."}));
    EXPECT_EQ(cvbtest::msgbuf_record(2), record80("      SET NPT TO VALUE BETWEEN    4 AND    6."));
  }
}

struct RejectCase {
  const char* name;
  double lo1, hi1;
  double rhobeg;
  std::int64_t number;
  std::vector<std::string> text;
};

class BobyqaReject : public HostTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(BobyqaReject, HandsBackXAndBoundsUnchanged) {
  const RejectCase c = GetParam();
  BobyqaBlock b(2, 5, 100, c.rhobeg, 1e-4);
  b.XMIN[0] = c.lo1;
  b.XMAX[0] = c.hi1;
  b.X = {0.7, 0.05};
  const std::vector<double> lo = b.XMIN, hi = b.XMAX;
  const auto run = b.run(flowsheet(linear), 3);
  ASSERT_EQ(run.calls.size(), 1u);
  EXPECT_EQ(b.ISTAT, 100);
  EXPECT_EQ(b.X, (std::vector<double>{0.7, 0.05}));
  EXPECT_EQ(b.XMIN, lo);
  EXPECT_EQ(b.XMAX, hi);
  const auto msg = cvbtest::lines(CVBHOST_MESSAGES);
  ASSERT_EQ(msg.size(), 1 + c.text.size());
  EXPECT_NE(msg[0].find("(MESSAGE " + std::to_string(c.number)), std::string::npos) << msg[0];
  for (std::size_t k = 0; k < c.text.size(); ++k) EXPECT_EQ(msg[k + 1], c.text[k]);
}

const std::vector<std::string> kBadBounds = {"      RETURN FROM BOBYQA BECAUSE THE BOUNDS OF VARIABLE     1",
                                             "       ARE MISSING OR SPAN NO RANGE."};

INSTANTIATE_TEST_SUITE_P(
    Cases,
    BobyqaReject,
    ::testing::Values(RejectCase{"RadiusAboveHalfTheScaledRange",
                                 -1.0,
                                 1.0,
                                 1.5,
                                 2,
                                 {"      RETURN FROM BOBYQA BECAUSE ONE OF THE DIFFERENCES XU(I)-XL(I)",
                                  "       IS LESS THAN 2*RHOBEG."}},
                      RejectCase{"RadiusNotPositive",
                                 -1.0,
                                 1.0,
                                 0.0,
                                 8,
                                 {"      RETURN FROM BOBYQA BECAUSE RHOBEG IS NOT POSITIVE."}},
                      RejectCase{"ZeroRange", 0.7, 0.7, 0.1, 7, kBadBounds},
                      RejectCase{"InvertedRange", 1.0, -1.0, 0.1, 7, kBadBounds},
                      RejectCase{"UpperBoundMissing", -1.0, 1.0e35, 0.1, 7, kBadBounds},
                      RejectCase{"LowerBoundMissing", -1.0e35, 1.0, 0.1, 7, kBadBounds}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(BobyqaKernel, DefaultRadiusIsAFifthOfEveryRangeWhateverTheHostUnits) {
  // Ranges of 100 and 0.01 in host units: the written rule (smallest range
  // over 5, in host units) would be 0.002 scaled, the first of them
  // failing the start-up check above range 5.
  BobyqaBlock b(2, 5, 400, 0.0, 1e-8);
  b.RPARAM[0] = cvbtest::rmiss();
  b.XMIN = {0.0, 0.0};
  b.XMAX = {100.0, 0.01};
  b.X = {50.0, 0.005};
  const auto run = b.run(flowsheet([](std::span<const double> x) {
    return (x[0] - 70.0) * (x[0] - 70.0) / 100.0 + (x[1] - 0.002) * (x[1] - 0.002) * 1e4;
  }));
  EXPECT_EQ(b.ISTAT, 1);
  EXPECT_EQ(b.RWORK[0], 0.4);
  // The first step is 0.4 scaled: 20 host units along variable 1.
  EXPECT_NEAR(run.calls[0].X[0], 70.0, 1e-9);
  EXPECT_NEAR(b.X[0], 70.0, 1e-5);
  EXPECT_NEAR(b.X[1], 0.002, 1e-9);
}

TEST_F(BobyqaKernel, MaxfunBelowNptEndsTheInitialSetAtTheBestPointTaken) {
  BobyqaBlock b(2, 5, 3, 0.1, 1e-4);
  b.X = {0.2, -0.3};
  const auto run = b.run(flowsheet([](std::span<const double> x) { return (x[0] - 0.5) * (x[0] - 0.5) + x[1]; }));
  // Values at the start, +0.1 along 1, +0.1 along 2; the best is the
  // second, which is not the point evaluated last: one more evaluation.
  ASSERT_EQ(run.calls.size(), 4u);
  EXPECT_EQ(run.calls[2].ISTAT, 2);
  EXPECT_NEAR(run.calls[2].X[0], 0.3, 1e-15);
  EXPECT_NEAR(run.calls[2].X[1], -0.3, 1e-15);
  EXPECT_EQ(run.calls[3].ISTAT, 1);
  EXPECT_EQ(run.calls[3].X, run.calls[2].X);
  EXPECT_EQ(b.IWORK[2], 0);
  EXPECT_EQ(
      cvbtest::lines(CVBHOST_MESSAGES),
      (std::vector<std::string>{" ** ERROR IN BOBYQA (MESSAGE 3, LEVEL 3)",
                                "      RETURN FROM BOBYQA BECAUSE MAXIMUN NUMBER OF ITERATIONS HAS BEEN REACHED."}));
}

TEST_F(BobyqaKernel, MaxfunInTheIterationEndsWithMessageFive) {
  BobyqaBlock b(2, 5, 8, 0.1, 1e-8);
  b.X = {0.2, -0.3};
  const auto run = b.run(flowsheet([](std::span<const double> x) { return std::cosh(x[0] - 0.4) + x[1] * x[1]; }));
  EXPECT_EQ(b.ISTAT, 1);
  EXPECT_LE(CVB_BOBYQA1.NF, 8);
  const auto msg = cvbtest::lines(CVBHOST_MESSAGES);
  ASSERT_EQ(msg.size(), 2u);
  EXPECT_EQ(msg[0], " ** ERROR IN BOBYQA (MESSAGE 5, LEVEL 3)");
  // The pass ends at the point evaluated last, which holds the least value.
  const double f_end = run.FOBJ;
  for (const auto& x : run.evaluated) EXPECT_GE(std::cosh(x[0] - 0.4) + x[1] * x[1], f_end);
}

TEST_F(BobyqaKernel, RhoendAtRhobegEndsAtTheFirstReductionOfRho) {
  BobyqaBlock b(2, 5, 100, 0.1, 0.1);
  b.X = {0.2, -0.3};
  const auto run = b.run(flowsheet([](std::span<const double> x) { return x[0] * x[0] + x[1] * x[1]; }));
  EXPECT_EQ(b.ISTAT, 1);
  EXPECT_EQ(cvbtest::output(CVBHOST_MESSAGES), "");
  // Far fewer values than a finer RHOEND takes, and the least of them.
  EXPECT_LT(run.calls.size(), 20u);
  EXPECT_NEAR(b.X[0], 0.0, 0.1);
  EXPECT_NEAR(b.X[1], 0.0, 0.1);
}

TEST_F(BobyqaKernel, TracesOnTheTraceUnitAndTheTerminal) {
  BobyqaBlock b(2, 5, 100, 0.1, 1e-2, 0.0, 4.0);
  b.INFO[0] = 8;
  b.INFO[17] = 8;
  b.X = {1.0, 2.0};
  b.run(flowsheet(
            [](std::span<const double> x) { return (x[0] - 1.3) * (x[0] - 1.3) + 2.0 * (x[1] - 2.5) * (x[1] - 2.5); }),
        1);
  const std::vector<std::string> first = {
      "",
      "      INDEPENDENT VARIABLES:",
      "       VARIABLE    LOWER BOUND    UPPER BOUND          VALUE",
      "               1       0.0000         4.0000         1.0000",
      "               2       0.0000         4.0000         2.0000",
      "",
      "      OBJECTIVE FUNCTION :     0.59000",
      "      CONSTRAINT PENALTY :      0.0000",
      "      PENALTY PREFACTOR  :      1.0000",
      "      LAGRANGIAN FUNCTION:     0.59000",
      "",
      "      FUNCTION NUMBER     1    F =  5.9000000000D-01",
      "      THE CORRESPONDING X IS:",
  };
  std::vector<std::string> trace = first;
  trace.push_back("     -5.000000D-01   0.000000D+00");  // scaled units
  trace.push_back("      NEW OBJ-FUNCTION REQUESTED FOR X:");
  trace.push_back("             0.120000D+01   0.200000D+01");  // host units
  EXPECT_EQ(cvbtest::lines(CVBHOST_TRACE), trace);
  // The terminal shows the fixed record counts: the headings of the X
  // lists, without their values.
  std::vector<std::string> term = first;
  term.push_back("      NEW OBJ-FUNCTION REQUESTED FOR X:");
  term.push_back("             0.120000D+01   0.200000D+01");
  EXPECT_EQ(cvbtest::lines(CVBHOST_TERMINAL), term);
}

TEST_F(BobyqaKernel, DiagnosticLevelImissTracesAsTheDefaultLevel) {
  // Issue 16: INFO(1) = IMISS means the host's default print level (4), as
  // in every other routine, not a level above every threshold.
  auto traced = [](std::int64_t level) {
    cvbhost_reset();
    BobyqaBlock b(2, 5, 100, 0.1, 1e-2, 0.0, 4.0);
    b.INFO[0] = level;
    b.X = {1.0, 2.0};
    b.run(flowsheet([](std::span<const double> x) { return (x[0] - 1.3) * (x[0] - 1.3) + x[1] * x[1]; }));
    return cvbtest::output(CVBHOST_TRACE);
  };
  EXPECT_NE(traced(8), "");
  EXPECT_EQ(traced(cvbtest::imiss()), traced(4));
}

}  // namespace
