// The bracketing secant through CVB_SECANI (IPARAM(4) = 2), and its bracket
// search.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cvb/cvb.h"
#include "equations/brackt.h"
#include "host_fixture.h"
#include "spec_loop.h"

namespace {

using cvbtest::lines;
using cvbtest::SpecMethod;
using Lines = std::vector<std::string>;

class ModsecTest : public cvbtest::HostTest {};

const Lines kBracketingLower = {" ** WARNING IN MODSEC (MESSAGE 10, LEVEL 4)",
                                "      EITHER SOLUTION OUTSIDE LOWER BOUND OR SPEC FUNCTION",
                                "      IS NOT MONOTONIC.  ATTEMPTING BRACKETING."};

Lines concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// No root in [0, 1], the error falling towards the lower bound: the secant
// runs against it, the search tries the upper bound, and the method ends.
TEST_F(ModsecTest, FailedBracketEndsAtTheBetterBound) {
  cvbtest::SpecSetup s;
  s.iparam2 = 1;
  const auto r = cvbtest::run_spec(
      SpecMethod::kBracketing, [](double x) { return std::exp(x) + 1.0; }, s);
  EXPECT_EQ(r.istat, 13);
  EXPECT_EQ(r.igo, 1);
  EXPECT_EQ(r.x, 0.0);
  EXPECT_EQ(lines(CVBHOST_MESSAGES),
            concat(kBracketingLower, {" ** ERROR IN MODSEC (MESSAGE 5, LEVEL 3)",
                                      "      EITHER SOLUTION OUTSIDE BOUNDS OR SPEC FUNCTION IS NOT MONOTONIC.",
                                      "      REVERSING THE NESTING OF THE LOOPS BY CHANGING",
                                      "      DESIGN SPEC NESTING AND USER NESTING ON THE",
                                      "      CONV-OPTIONS.DEFAULTS.SEQUENCING SHEET MAY AID CONVERGENCE.",
                                      "      MANIPULATED PARAMETER SET TO THE LOWER BOUND."}));
  EXPECT_EQ(cvbtest::msgbuf_record(5), cvbtest::record80("      MANIPULATED PARAMETER SET TO THE LOWER BOUND."));
}

// With IPARAM(2) = 0 the iteration goes on for the smallest error, asks for
// one more evaluation there and delivers the status on the call after it.
TEST_F(ModsecTest, GoingOnAfterAFailedBracketDefersTheStatus) {
  cvbtest::SpecSetup s;
  s.iparam2 = 0;
  const auto r = cvbtest::run_spec(
      SpecMethod::kBracketing, [](double x) { return std::exp(x) + 1.0; }, s);
  ASSERT_GE(r.steps.size(), 2u);
  const auto& last = r.steps.back();
  const auto& before = r.steps[r.steps.size() - 2];
  EXPECT_EQ(before.istat, 2);  // message 4 and 9 come with a new point, the bound
  EXPECT_EQ(before.x_out, 0.0);
  EXPECT_EQ(last.istat, 13);  // delivered after that evaluation
  EXPECT_EQ(last.x_out, last.x_in);
  EXPECT_EQ(r.block.XOLD, last.x_in);
  EXPECT_EQ(lines(CVBHOST_MESSAGES),
            concat(kBracketingLower, {" ** SEVERE ERROR IN MODSEC (MESSAGE 9, LEVEL 2)",
                                      "      SPEC FUNCTION DOES NOT CHANGE SIGN BETWEEN UPPER AND LOWER BOUNDS.",
                                      "      EITHER SOLUTION OUTSIDE BOUNDS OR SPEC FUNCTION IS NOT MONOTONIC.",
                                      "      ITERATION WILL GO ON TO FIND A POSSIBLE SOLUTION.",
                                      "      THE CONVERGENCE LOOP WILL BE EVALUATED ONCE MORE.",
                                      "      MANIPULATED PARAMETER SET TO THE LOWER BOUND.",
                                      "      POSSIBLY SPEC FUNCTION HAS A LOCAL EXTREMUM."}));
  EXPECT_EQ(lines(CVBHOST_TRACE), Lines{"      THE CONVERGENCE LOOP WAS EVALUATED ONCE MORE."});
}

TEST_F(ModsecTest, InteriorExtremumEndsAtIt) {
  cvbtest::SpecSetup s;
  s.x0 = 0.1;
  const auto r = cvbtest::run_spec(
      SpecMethod::kBracketing, [](double x) { return (x - 0.3) * (x - 0.3) + 0.1; }, s);
  EXPECT_EQ(r.istat, 13);
  EXPECT_NEAR(r.x, 0.3, 1.0E-6);
  EXPECT_NE(cvbtest::output(CVBHOST_MESSAGES).find("RESET TO A POSSIBLE EXTREMUM."), std::string::npos);
}

TEST_F(ModsecTest, FlatResponse) {
  // IPARAM(5) = 0: an error at once. Otherwise the search looks further and
  // a second flat response is the error.
  for (int64_t iparam5 : {0, 1}) {
    cvbhost_reset();
    cvbtest::SpecSetup s;
    s.iparam5 = iparam5;
    const auto r = cvbtest::run_spec(
        SpecMethod::kBracketing, [](double) { return 1.0; }, s);
    EXPECT_EQ(r.istat, 12) << iparam5;
    EXPECT_EQ(r.passes, iparam5 == 0 ? 2 : 3);
    const Lines msg = lines(CVBHOST_MESSAGES);
    ASSERT_GE(msg.size(), 2u);
    EXPECT_EQ(Lines(msg.end() - 2, msg.end()), (Lines{"      SPEC FUNCTION NOT CHANGING, POSSIBLY HAS A FLAT  RESPONSE",
                                                      "      TO THE MANIPULATED PARAMETER WITHIN THE GIVEN BOUNDS."}));
    // Traced once, where it was first met.
    EXPECT_EQ(lines(CVBHOST_TRACE), Lines{"      A FLAT RESPONSE REGION DETECTED FOR SPEC FUNCTION =   1.00000"});
    EXPECT_EQ(r.block.RWORK[18], iparam5 == 0 ? 0.5 : 0.51);  // the point before the last one
    EXPECT_EQ(r.block.RWORK[19], 1.0);
  }
}

TEST_F(ModsecTest, LargestStepIsKept) {
  cvbtest::SpecSetup s;
  s.x0 = 0.1;
  s.step = 0.02;
  s.max_step = 0.1;
  const auto r = cvbtest::run_spec(
      SpecMethod::kBracketing, [](double x) { return x - 0.9; }, s);
  EXPECT_TRUE(r.converged);
  for (std::size_t k = 1; k < r.steps.size(); ++k) {
    EXPECT_LE(std::fabs(r.steps[k].x_out - r.steps[k].x_in), 0.1 + 1.0E-12) << k;
  }
  EXPECT_EQ(lines(CVBHOST_MESSAGES)[1], "      MAX-STEP-SIZE VIOLATED. STEP ATTEMPTED: .500     STEP APPLIED: .100");
}

TEST_F(ModsecTest, VariableNotMovingBeyondXtolStops) {
  cvbtest::SpecSetup s;
  s.x0 = 0.1;
  s.xtol = 0.3;
  const auto r = cvbtest::run_spec(
      SpecMethod::kBracketing, [](double x) { return std::exp(x) - 1.2; }, s);
  EXPECT_EQ(r.igo, 0);
  EXPECT_EQ(r.istat, 11);
  EXPECT_EQ(r.steps.back().x_out, r.steps.back().x_in);
  EXPECT_EQ(lines(CVBHOST_MESSAGES), (Lines{" ** ERROR IN MODSEC (MESSAGE 6, LEVEL 3)",
                                            "      MANIPULATED PARAMETER NOT CHANGING. PROBABLE CAUSE:",
                                            "      EITHER TOL-SPEC TOO SMALL OR XTOL TOO LARGE."}));
}

TEST_F(ModsecTest, FirstCallClearsIworkAndSetsTheFirstStep) {
  cvbtest::SpecCall b;
  for (int64_t& v : b.IWORK) v = 7;
  b.NIWORK = 12;
  b.X = 0.5;
  b.F = 1.0;
  b.RPARAM[0] = 0.7;
  b.call(SpecMethod::kBracketing);
  EXPECT_EQ(b.ISTAT, 2);
  EXPECT_NEAR(b.X, 0.51, 1.0E-15);  // 1% of the range instead of 70%
  EXPECT_EQ(cvbtest::msgbuf_record(1),
            cvbtest::record80("      STEP-SIZE LARGER THAN HALF THE RANGE - DEFAULT VALUE OF 1% OF RANGE TAKEN."));
  for (int k = 0; k < 12; ++k) EXPECT_EQ(b.IWORK[k], k == 4 ? 1 : 0) << "slot " << k + 1;  // slot 5: regula falsi
  EXPECT_EQ(b.IWORK[12], 7);
  for (int k = 4; k < 18; k += 2) EXPECT_EQ(b.RWORK[k], 0.5);  // the history starts at the start point
  EXPECT_EQ(b.RWORK[18], cvbtest::rmiss());
}

TEST_F(ModsecTest, BadBoundsGiveStatus12) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double bounds[][2] = {{3.0, 3.0}, {4.0, 1.0}, {nan, 1.0}, {0.0, cvbtest::rmiss()}};
  for (const auto& lh : bounds) {
    cvbhost_reset();
    cvbtest::SpecCall b;
    b.X = 2.0;
    b.F = 1.0;
    b.XMIN = lh[0];
    b.XMAX = lh[1];
    b.call(SpecMethod::kBracketing);
    EXPECT_EQ(b.ISTAT, 12);
    EXPECT_EQ(b.X, 2.0);
    EXPECT_EQ(b.XMAX, lh[1]);
    EXPECT_EQ(lines(CVBHOST_MESSAGES),
              (Lines{" ** ERROR IN MODSEC (MESSAGE 2, LEVEL 3)", "      INCORRECT INPUT OF BOUNDS FOR X."}));
  }
}

TEST_F(ModsecTest, NonFiniteErrorStepsBack) {
  cvbtest::SpecCall b;
  b.X = 0.5;
  b.F = 1.0;
  b.call(SpecMethod::kBracketing);
  b.IC = 2;
  b.F = std::numeric_limits<double>::quiet_NaN();
  const double x1 = b.X;
  b.call(SpecMethod::kBracketing);
  EXPECT_EQ(b.ISTAT, 2);
  EXPECT_NEAR(b.X, 0.5 * (0.5 + x1), 1.0E-15);
}

// The search on its own: the order of its points, and the bracket found.
TEST_F(ModsecTest, BracketSearchVisitsStepExtensionAndBounds) {
  const int64_t INFO[10] = {4};
  int64_t state[4] = {};
  double A = 0, FA = 0, B = 0, FB = 0, next = -1.0;
  int64_t istat = 0;
  // From 0.3 (lower half) with a step of 0.1: up, twice the step down from
  // there, the upper
  // bound, the lower bound, then both bounds failed.
  const double want[] = {0.4, 0.2, 1.0, 0.0};
  double x = 0.3;
  for (int64_t ic = 1; ic <= 4; ++ic) {
    cvb::CVB_BRACKT(ic, INFO, x, 1.0, 0.0, 1.0, 0.1, next, A, FA, B, FB, cvb::Slots<int64_t>(state, 4), istat);
    EXPECT_NEAR(next, want[ic - 1], 1.0E-15) << ic;
    x = next;
  }
  cvb::CVB_BRACKT(5, INFO, x, 1.0, 0.0, 1.0, 0.1, next, A, FA, B, FB, cvb::Slots<int64_t>(state, 4), istat);
  EXPECT_EQ(istat, 13);

  // A sign change: the bracket, and no new point. An error of 0 counts as
  // positive.
  int64_t st2[4] = {};
  next = -1.0;
  istat = 0;
  cvb::CVB_BRACKT(1, INFO, 0.7, -2.0, 0.0, 1.0, cvbtest::rmiss(), next, A, FA, B, FB, cvb::Slots<int64_t>(st2, 4),
                  istat);
  EXPECT_EQ(next, 0.0);  // upper half, no step given: straight to the lower bound
  next = -1.0;
  cvb::CVB_BRACKT(2, INFO, 0.0, 0.0, 0.0, 1.0, cvbtest::rmiss(), next, A, FA, B, FB, cvb::Slots<int64_t>(st2, 4),
                  istat);
  EXPECT_EQ(next, -1.0);
  EXPECT_EQ(st2[0], 0);
  EXPECT_EQ(st2[1], 1);
  EXPECT_EQ(A, 0.0);
  EXPECT_EQ(B, 0.7);
  EXPECT_EQ(FB, -2.0);
}

TEST_F(ModsecTest, BracketSearchStepBeyondABoundLandsOnIt) {
  const int64_t INFO[10] = {4};
  int64_t state[4] = {};
  double A = 0, FA = 0, B = 0, FB = 0, next = 0;
  int64_t istat = 0;
  cvb::CVB_BRACKT(1, INFO, 0.8, 1.0, 0.0, 1.0, 0.9, next, A, FA, B, FB, cvb::Slots<int64_t>(state, 4), istat);
  EXPECT_EQ(next, 0.0);
  EXPECT_EQ(state[0], 4);
  EXPECT_EQ(lines(CVBHOST_MESSAGES),
            (Lines{" ** ERROR IN BRACKT (MESSAGE 2, LEVEL 3)",
                   "      STEP-SIZE WOULD RESULT IN VARIABLE EXCEEDING BOUND.", "      VARIABLE SET TO BOUND."}));
}

}  // namespace

namespace {

// A failed bracket is an end for both settings of IPARAM(2): once ISTAT 13
// is out, every later call of the pass returns it and leaves the variable
// where the host evaluated it last.
class ModsecFailedBracket : public cvbtest::HostTest, public ::testing::WithParamInterface<int64_t> {};

TEST_P(ModsecFailedBracket, StatusThirteenStaysAndTheVariableStays) {
  cvbtest::SpecSetup s;
  s.iparam2 = GetParam();
  s.stop_on = {};
  s.max_passes = 40;
  const auto r = cvbtest::run_spec(
      SpecMethod::kBracketing, [](double x) { return std::exp(x) + 1.0; }, s);
  std::size_t first = r.steps.size();
  for (std::size_t k = 0; k < r.steps.size(); ++k) {
    if (r.steps[k].istat == 13) {
      first = k;
      break;
    }
  }
  ASSERT_LT(first + 3, r.steps.size());
  for (std::size_t k = first + 1; k < r.steps.size(); ++k) {
    EXPECT_EQ(r.steps[k].istat, 13) << k;
    EXPECT_EQ(r.steps[k].x_out, r.steps[k].x_in) << k;
    EXPECT_EQ(r.steps[k].x_out, 0.0) << k;  // the lower bound, the smaller error
  }
}

INSTANTIATE_TEST_SUITE_P(Iparam2, ModsecFailedBracket, ::testing::Values(0, 1), [](const auto& p) {
  return p.param == 0 ? "GoOn" : "End";
});

// The messages of one call go out in one HDM_ERRPRT: here the search is
// started (message 8) and fails on points the history already holds
// (message 5) in the same call.
TEST_F(ModsecTest, MessagesOfOneCallGoOutTogether) {
  cvbtest::SpecCall b;
  b.IPARAM[1] = 1;
  b.X = 0.0;  // at the lower bound
  b.F = 2.0;
  b.call(SpecMethod::kBracketing);
  ASSERT_EQ(b.ISTAT, 2);
  cvbhost_clear_output(CVBHOST_MESSAGES);
  b.IC = 2;
  b.X = 1.0;  // the host evaluated the upper bound: the secant points beyond it
  b.F = 1.0;
  b.call(SpecMethod::kBracketing);
  EXPECT_EQ(b.ISTAT, 13);
  EXPECT_EQ(b.X, 1.0);
  EXPECT_EQ(lines(CVBHOST_MESSAGES), (Lines{" ** ERROR IN MODSEC (MESSAGE 5, LEVEL 3)",
                                            "      EITHER SOLUTION OUTSIDE UPPER BOUND OR SPEC FUNCTION",
                                            "      IS NOT MONOTONIC.  ATTEMPTING BRACKETING.",
                                            "      EITHER SOLUTION OUTSIDE BOUNDS OR SPEC FUNCTION IS NOT MONOTONIC.",
                                            "      REVERSING THE NESTING OF THE LOOPS BY CHANGING",
                                            "      DESIGN SPEC NESTING AND USER NESTING ON THE",
                                            "      CONV-OPTIONS.DEFAULTS.SEQUENCING SHEET MAY AID CONVERGENCE.",
                                            "      MANIPULATED PARAMETER SET TO THE UPPER BOUND."}));
}

// IPARAM(5) = 0 makes an unchanged error an error whatever the move; with
// IPARAM(5) = 1 a move below 1.0E-4 of the scale says nothing.
TEST_F(ModsecTest, FlatErrorOfIparam5ZeroDoesNotDependOnTheMove) {
  for (int64_t iparam5 : {0, 1}) {
    cvbhost_reset();
    cvbtest::SpecSetup s;
    s.iparam5 = iparam5;
    s.step = 1.0E-5;  // a first move of 1.0E-5 of the range
    s.stop_on = {12};
    s.max_passes = 3;
    const auto r = cvbtest::run_spec(
        SpecMethod::kBracketing, [](double) { return 1.0; }, s);
    ASSERT_GE(r.steps.size(), 2u);
    EXPECT_EQ(r.steps[1].istat, iparam5 == 0 ? 12 : 2) << iparam5;
  }
}

// A restart pass takes no first step: the kept bracket's slope gives a
// Newton step where it is usable; without one the point stays.
TEST_F(ModsecTest, RestartPassTakesNoFirstStep) {
  struct Case {
    double A, FA, B, FB, x_out;
  };
  for (const Case& c : {Case{0.2, -0.3, 0.6, 0.1, 0.5 - 0.2 * 0.4 / 0.4}, Case{0.3, 1.0, 0.3, 1.0, 0.5}}) {
    cvbhost_reset();
    cvbtest::SpecCall b;
    b.INFO[5] = 2;
    b.RWORK[0] = c.A;
    b.RWORK[1] = c.B;
    b.RWORK[2] = c.FA;
    b.RWORK[3] = c.FB;
    b.X = 0.5;
    b.F = 0.2;
    b.call(SpecMethod::kBracketing);
    EXPECT_EQ(b.ISTAT, 2);
    EXPECT_NEAR(b.X, c.x_out, 1.0E-15) << c.A;
  }
}

}  // namespace
