// Interval halving through CVB_INHALF.
#include <cmath>
#include <string>
#include <vector>

#include "cvb/cvb.h"
#include "host_fixture.h"
#include "spec_loop.h"

namespace {

using cvbtest::lines;
using cvbtest::record80;
using cvbtest::SpecCall;
using cvbtest::SpecMethod;
using Lines = std::vector<std::string>;

class InhalfTest : public cvbtest::HostTest {
 protected:
  SpecCall block(double x, double f, double step) {
    SpecCall b;
    b.X = x;
    b.F = f;
    b.XMIN = 0.0;
    b.XMAX = 2.0;  // scale 2: the scaled range is 1
    b.RPARAM[0] = step;
    b.RPARAM[1] = 0.0;
    return b;
  }
};

TEST_F(InhalfTest, FirstCallStepsAwayFromTheStartHalf) {
  const double RMISS = cvbtest::rmiss();
  struct Case {
    double x0, step, want;
    int64_t state;
    bool message;
  } cases[] = {
      {1.0, 0.1, 0.8, 3, false},                                 // exactly at the middle: the upper half, downward
      {0.4, 0.1, 0.6, 1, false},   {1.6, RMISS, 0.0, 4, false},  // no step: straight to the far bound
      {0.4, RMISS, 2.0, 2, false}, {1.9, 0.2, 1.5, 3, false},
      {0.3, 0.95, 2.0, 2, true},  // overshoot: on the bound, with a message
  };
  for (const Case& c : cases) {
    cvbhost_reset();
    SpecCall b = block(c.x0, 1.0, c.step);
    b.call(SpecMethod::kHalving);
    EXPECT_NEAR(b.X, c.want, 1.0E-15) << c.x0 << " " << c.step;
    EXPECT_EQ(b.IWORK[0], c.state) << c.x0;
    EXPECT_EQ(b.XOLD, c.x0);
    EXPECT_EQ(b.FOLD, 1.0);
    if (c.message) {
      EXPECT_EQ(lines(CVBHOST_MESSAGES),
                (Lines{" ** ERROR IN INHALF (MESSAGE 2, LEVEL 3)",
                       "      STEP-SIZE WOULD RESULT IN VARIABLE EXCEEDING BOUND.", "      VARIABLE SET TO BOUND."}));
    } else {
      EXPECT_TRUE(lines(CVBHOST_MESSAGES).empty());
    }
  }
}

// The search, then halving, each new point the middle of the interval; an
// error of exactly 0 counts as positive.
TEST_F(InhalfTest, SearchThenHalve) {
  cvbtest::SpecSetup s;
  s.x0 = 0.5;
  s.step = 0.1;
  s.diag = 6;
  s.tol = -1.0;  // the host never stops on the error: follow the sequence
  s.max_passes = 8;
  const auto r = cvbtest::run_spec(
      SpecMethod::kHalving, [](double x) { return x >= 0.7 ? x - 0.7 : x - 0.7; }, s);
  std::vector<double> xs;
  for (const auto& st : r.steps) xs.push_back(st.x_out);
  // The middle counts as the upper half: down 0.1, up twice that from
  // there, the lower bound, the upper bound, then halving in [0.4, 1].
  const std::vector<double> want = {0.4, 0.6, 0.0, 1.0, 0.7, 0.55, 0.625};
  ASSERT_EQ(xs.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(xs[k], want[k], 1.0E-15) << k;
  EXPECT_EQ(r.block.IWORK[1], 1);  // halving has begun
  // 0.7 gave an error of exactly 0: positive, so it became the right end.
  EXPECT_NEAR(r.block.RWORK[1], 0.7, 1.0E-15);
  const Lines t = lines(CVBHOST_TRACE);
  ASSERT_EQ(t.size(), 3 * want.size());
  EXPECT_EQ(t[t.size() - 3], "      X LEFT  =   0.55000     F(X LEFT)  =  -0.15000");
  EXPECT_EQ(t[t.size() - 2], "      X RIGHT =   0.70000     F(X RIGHT) =    0.0000");
  EXPECT_EQ(t[t.size() - 1], "      NEW X   =   0.62500");
}

TEST_F(InhalfTest, NoSignChangeAtEitherBound) {
  cvbtest::SpecSetup s;
  s.step = 0.1;
  s.stop_on = {};
  s.max_passes = 8;
  const auto r = cvbtest::run_spec(
      SpecMethod::kHalving, [](double x) { return x + 1.0; }, s);
  // Start, step, extension, both bounds; then status 13 on every call with
  // the variable where it is and IGO as the host left it.
  ASSERT_EQ(r.steps.size(), 7u);
  for (std::size_t k = 4; k < r.steps.size(); ++k) {
    EXPECT_EQ(r.steps[k].istat, 13) << k;
    EXPECT_EQ(r.steps[k].igo, 1);
    EXPECT_EQ(r.steps[k].x_out, r.steps[k].x_in);
  }
  EXPECT_EQ(cvbtest::msgbuf_record(1),
            record80("      SPEC FUNCTION DOES NOT CHANGE SIGN BETWEEN UPPER AND LOWER BOUNDS."));
  EXPECT_EQ(cvbtest::msgbuf_record(2),
            record80("      EITHER SOLUTION OUTSIDE BOUNDS OR SPEC FUNCTION IS NOT MONOTONIC."));
}

TEST_F(InhalfTest, IntervalBelowTheSmallestWidthStops) {
  cvbtest::SpecSetup s;
  s.step = 0.1;
  s.max_step = 0.01;  // RPARAM(2): the smallest width
  s.tol = 0.0;
  const auto r = cvbtest::run_spec(
      SpecMethod::kHalving, [](double x) { return x - 0.3; }, s);
  EXPECT_EQ(r.igo, 0);
  EXPECT_EQ(r.istat, 11);
  EXPECT_LT(std::fabs(r.block.RWORK[1] - r.block.RWORK[0]), 0.01);
  EXPECT_EQ(lines(CVBHOST_MESSAGES).back(), "      MANIPULATED VARIABLE NOT CHANGING.");
}

TEST_F(InhalfTest, InvertedBoundsAreReportedAndTheSearchRuns) {
  SpecCall b = block(0.5, 1.0, 0.1);
  b.XMIN = 1.0;
  b.XMAX = 0.0;
  b.call(SpecMethod::kHalving);
  const Lines msg = lines(CVBHOST_MESSAGES);
  ASSERT_GE(msg.size(), 3u);
  EXPECT_EQ(Lines(msg.begin(), msg.begin() + 3),
            (Lines{" ** ERROR IN INHALF (MESSAGE 1, LEVEL 3)",
                   "      HINCORRECT INPUT OF BOUNDS FOR X.  LOWER BOUND = \"   1.0000    \"",
                   "      UPPER BOUND = \"   0.0000    \""}));
  EXPECT_TRUE(std::isfinite(b.X));
  EXPECT_EQ(b.XMIN, 1.0);
  EXPECT_EQ(b.XMAX, 0.0);

  // Bounds that are not given leave nothing to search: status 12.
  cvbhost_reset();
  SpecCall c = block(0.5, 1.0, 0.1);
  c.XMAX = cvbtest::rmiss();
  c.call(SpecMethod::kHalving);
  EXPECT_EQ(c.ISTAT, 12);
  EXPECT_EQ(c.X, 0.5);
}

}  // namespace
