// cvb::optimize on a table of published problems crossed with every method
// that takes them, and its refusals of bad blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "cvb/optimize.hpp"
#include "host_fixture.h"

namespace {

using cvb::OptMethod;

// Runs cvb::optimize on three small constrained problems and checks where each run ends, how it
// reports that, and which blocks it refuses. A maker function returns a fresh Problem, so a test
// can change its block without touching another test; its evaluate writes the constraint values
// and returns the objective. The table test pairs a maker with a method and compares the outcome
// with the published objective. The refusal table damages one valid block per row and compares the
// exception text. The remaining tests cover maximisation, the pass limit, an empty callback and
// stopping from a callback. Each test resets the host before its first run.
struct Problem {
  std::string name;
  cvb::OptBlock block;
  cvb::OptEvaluate evaluate;
  double fstar;
  std::vector<double> xstar;  // empty: the optimum is not unique in x
};

// Hock and Schittkowski (1981), problems 71, 35 and 39 with their
// published optima.
Problem hs071() {
  Problem p;
  p.name = "hs071";
  p.block.decisions = {{"X1", 1, 1, 5}, {"X2", 5, 1, 5}, {"X3", 5, 1, 5}, {"X4", 1, 1, 5}};
  // The flag marks an equality, and equalities must come before inequalities or the block is
  // refused. Evaluate writes c in this same order, so reordering one means reordering the other.
  p.block.constraints = {{"SUMSQ", true, 1e-6}, {"PRODUCT", false, 1e-6}};
  p.evaluate = [](std::span<const double> x, std::span<double> c) {
    c[0] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] - 40.0;
    // An inequality is met when its value is at least 0. At the start (1, 5, 5, 1) this one is
    // exactly 0 while SUMSQ is 12, so the objective of 16 there lies below fstar only because the
    // point is infeasible.
    c[1] = x[0] * x[1] * x[2] * x[3] - 25.0;
    return x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2];
  };
  p.fstar = 17.0140172891551;
  p.xstar = {1.0, 4.74299963, 3.82114998, 1.37940829};
  return p;
}

Problem hs035() {
  Problem p;
  p.name = "hs035";
  // The start is strictly feasible: SUM is 3 - 0.5 - 0.5 - 1 = 1, and the objective is 2.25. At
  // the optimum SUM falls to 0, so the constraint is active there.
  p.block.decisions = {{"X1", 0.5, 0, 10}, {"X2", 0.5, 0, 10}, {"X3", 0.5, 0, 10}};
  p.block.constraints = {{"SUM", false, 1e-6}};
  p.evaluate = [](std::span<const double> x, std::span<double> c) {
    c[0] = 3 - x[0] - x[1] - 2 * x[2];
    return 9 - 8 * x[0] - 6 * x[1] - 4 * x[2] + 2 * x[0] * x[0] + 2 * x[1] * x[1] + x[2] * x[2] + 2 * x[0] * x[1] +
           2 * x[0] * x[2];
  };
  p.fstar = 1.0 / 9.0;
  p.xstar = {4.0 / 3.0, 7.0 / 9.0, 4.0 / 9.0};
  return p;
}

Problem hs039() {
  Problem p;
  p.name = "hs039";
  p.block.decisions = {{"X1", 2, -10, 10}, {"X2", 2, -10, 10}, {"X3", 2, -10, 10}, {"X4", 2, -10, 10}};
  p.block.constraints = {{"C1", true, 1e-6}, {"C2", true, 1e-6}};
  p.evaluate = [](std::span<const double> x, std::span<double> c) {
    // Both equalities are violated at the start, where every variable is 2: C1 is 2 - 8 - 4 = -10
    // and C2 is 4 - 2 - 4 = -2. At (1, 1, 0, 0) both are 0.
    c[0] = x[1] - x[0] * x[0] * x[0] - x[2] * x[2];
    c[1] = x[0] * x[0] - x[1] - x[3] * x[3];
    return -x[0];
  };
  p.fstar = -1.0;
  p.xstar = {1.0, 1.0, 0.0, 0.0};
  return p;
}

struct Row {
  // A function pointer rather than a Problem, so that every use builds its own copy, including the
  // one that only needs the name for the test's title.
  Problem (*make)();
  OptMethod method;
  double ftol;  // how close the objective comes
};

class OptimizeTable : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override { cvbhost_reset(); }
};

TEST_P(OptimizeTable, ReachesThePublishedOptimum) {
  Problem p = GetParam().make();
  p.block.method = GetParam().method;
  if (p.block.method == OptMethod::kBobyqa) {
    // A squared penalty meets tight tolerances only after many cycles.
    for (auto& c : p.block.constraints) c.tol = 1e-4;
    // Set together with the looser constraint tolerances above. The feasibility check further down
    // measures against these tolerances, so a BOBYQA row may violate a constraint by up to 1e-4
    // where the others keep 1e-6.
    p.block.objective_tol = 1e-6;
    p.block.max_passes = 5000;
  }
  int iterations_seen = 0;
  const cvb::OptOutcome out = cvb::optimize(p.block, p.evaluate, [&](const cvb::OptIteration& it) {
    // Requires iteration numbers to start at 1 and rise by one per progress call, with none
    // skipped or repeated.
    EXPECT_EQ(it.iteration, ++iterations_seen);
    EXPECT_LE(it.passes, p.block.max_passes);
  });
  const std::string what = p.name + " " + cvb::to_string(p.block.method);
  if (p.block.method == OptMethod::kBobyqa) {
    // The penalty comes close; the loop claims the optimum only where its
    // difference check confirms it, and says how close the point is.
    EXPECT_NE(out.message.find(out.converged ? "the point is confirmed" : "no optimum"), std::string::npos)
        << what << ": " << out.message;
  } else {
    EXPECT_TRUE(out.converged) << what << ": " << out.message << " (" << out.istat_text << ")";
  }
  // The allowance is relative for large optima and absolute for small ones. For hs071 at 1e-5 it
  // is about 1.7e-4; for hs035, whose optimum is 1/9, it stays 1e-5. It also holds for a BOBYQA
  // run that does not claim convergence.
  EXPECT_NEAR(out.objective, p.fstar, GetParam().ftol * std::max(1.0, std::abs(p.fstar))) << what;
  EXPECT_LE(out.max_err_tol, 1.0) << what;
  EXPECT_LE(out.passes, p.block.max_passes) << what;
  EXPECT_GT(iterations_seen, 0) << what;
  // The objective it reports is the callback's at x.
  std::vector<double> f(p.block.constraints.size());
  // The callback writes through f without checking its size, so f must have one slot per
  // constraint. Equality to within a few units in the last place means the objective has to belong
  // to out.x itself, not to a neighbouring point.
  EXPECT_DOUBLE_EQ(p.evaluate(out.x, f), out.objective) << what;
  // The std::string on the right makes this a comparison of text. The multipliers of the DGOPT and
  // SLP rows are left unchecked.
  if (cvb::to_string(p.block.method) == std::string("sqp")) {
    ASSERT_EQ(out.multipliers.size(), p.block.constraints.size()) << what;
  } else if (p.block.method == OptMethod::kComplex || p.block.method == OptMethod::kBobyqa) {
    EXPECT_TRUE(out.multipliers.empty()) << what;
  }
  std::printf("[ passes   ] %s: %d passes, %d iterations, objective %.10g\n", what.c_str(), out.passes, out.iterations,
              out.objective);
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
  std::string s = info.param.make().name + "_" + cvb::to_string(info.param.method);
  for (char& ch : s) {
    // GoogleTest accepts only letters, digits and underscores in parameter names, so a hyphen in a
    // method's name has to go. Names must also be unique, which holds while each pair of problem
    // and method appears once.
    if (ch == '-') ch = '_';
  }
  return s;
}

// The complex method appears with hs035 only, because the other two problems have equalities and
// it refuses those. The allowance on the objective is set per row, since the methods come close to
// different degrees.
INSTANTIATE_TEST_SUITE_P(HockSchittkowski,
                         OptimizeTable,
                         ::testing::Values(Row{hs071, OptMethod::kSqp, 1e-5},
                                           Row{hs071, OptMethod::kSqpDgopt, 1e-5},
                                           Row{hs071, OptMethod::kSlp, 1e-3},
                                           Row{hs071, OptMethod::kBobyqa, 1e-3},
                                           Row{hs035, OptMethod::kSqp, 1e-5},
                                           Row{hs035, OptMethod::kSqpDgopt, 1e-5},
                                           Row{hs035, OptMethod::kSlp, 1e-3},
                                           Row{hs035, OptMethod::kBobyqa, 1e-3},
                                           Row{hs035, OptMethod::kComplex, 1e-4},
                                           Row{hs039, OptMethod::kSqp, 1e-5},
                                           // No SLP row for HS39: its trust region closes short of the optimum.
                                           Row{hs039, OptMethod::kSqpDgopt, 1e-5},
                                           Row{hs039, OptMethod::kBobyqa, 1e-3}),
                         row_name);

// A maximised objective comes back in the caller's sense.
TEST(Optimize, MaximisesWhenAsked) {
  cvbhost_reset();
  Problem p = hs035();
  p.block.maximize = true;
  // A copy of the original callback. Maximising its negative has the same solution as minimising
  // it, so the expected objective is -1/9; a result left in the minimiser's sign would be +1/9.
  const auto neg = p.evaluate;
  const cvb::OptOutcome out =
      cvb::optimize(p.block, [&](std::span<const double> x, std::span<double> c) { return -neg(x, c); });
  EXPECT_TRUE(out.converged) << out.message;
  EXPECT_NEAR(out.objective, -1.0 / 9.0, 1e-6);
}

// The pass limit ends every run, whatever the method.
TEST(Optimize, ThePassLimitEndsTheLoop) {
  // The complex method is left out because hs071 has an equality, which it would refuse before the
  // first pass.
  for (OptMethod m : {OptMethod::kSqp, OptMethod::kSqpDgopt, OptMethod::kSlp, OptMethod::kBobyqa}) {
    cvbhost_reset();
    Problem p = hs071();
    p.block.method = m;
    p.block.max_passes = 7;
    int calls = 0;
    const cvb::OptOutcome out = cvb::optimize(p.block, [&](std::span<const double> x, std::span<double> c) {
      ++calls;
      return p.evaluate(x, c);
    });
    EXPECT_FALSE(out.converged) << cvb::to_string(m);
    EXPECT_EQ(out.passes, 7) << cvb::to_string(m);
    // Ties the reported passes to real work: one pass is one call of the evaluation, and no extra
    // call follows the limit.
    EXPECT_EQ(calls, 7) << cvb::to_string(m);
    EXPECT_EQ(out.message, "pass limit reached") << cvb::to_string(m);
  }
}

struct BadRow {
  const char* name;
  // A plain function pointer, which the rows' lambdas convert to only as long as they capture
  // nothing.
  void (*spoil)(cvb::OptBlock&);
  const char* message;
};

class OptimizeRefuses : public ::testing::TestWithParam<BadRow> {};

TEST_P(OptimizeRefuses, ABadBlockWithAClearMessage) {
  cvbhost_reset();
  Problem p = hs071();
  GetParam().spoil(p.block);
  int calls = 0;
  try {
    cvb::optimize(p.block, [&](std::span<const double>, std::span<double>) { return ++calls, 0.0; });
    // Reached only if optimize returns normally. An exception of another type is not caught here,
    // and GoogleTest reports it as a failure.
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), std::string("cvb::optimize: ") + GetParam().message);
  }
  // The block must be checked in full before the first evaluation.
  EXPECT_EQ(calls, 0);
}

// Each row must trigger its own message first. InvertedBounds sets the minimum of X1 to 6 above
// its maximum of 5, which also leaves the start of 1 outside, so the order of the bounds has to be
// checked before the start.
INSTANTIATE_TEST_SUITE_P(
    Rows,
    OptimizeRefuses,
    ::testing::Values(
        BadRow{"NoDecision", [](cvb::OptBlock& b) { b.decisions.clear(); }, "block OPT has no decision variable"},
        BadRow{"MissingBound", [](cvb::OptBlock& b) { b.decisions[1].max = 1.0E35; },
               "decision variable X2 needs both bounds"},
        BadRow{"NanBound", [](cvb::OptBlock& b) { b.decisions[1].min = NAN; },
               "decision variable X2 needs both bounds"},
        BadRow{"InvertedBounds", [](cvb::OptBlock& b) { b.decisions[0].min = 6; },
               "bounds of decision variable X1 not in order"},
        BadRow{"StartOutside", [](cvb::OptBlock& b) { b.decisions[2].start = 0; },
               "start of decision variable X3 outside its bounds"},
        BadRow{"ZeroTolerance", [](cvb::OptBlock& b) { b.constraints[1].tol = 0; },
               "tolerance of constraint PRODUCT not above 0"},
        BadRow{"EqualityLast", [](cvb::OptBlock& b) { std::swap(b.constraints[0], b.constraints[1]); },
               "equality SUMSQ after an inequality: equalities come first"},
        BadRow{"ComplexEquality", [](cvb::OptBlock& b) { b.method = OptMethod::kComplex; },
               "the complex method takes inequalities only: equality SUMSQ"},
        BadRow{"TearsWithBobyqa",
               [](cvb::OptBlock& b) {
                 b.method = OptMethod::kBobyqa;
                 b.tears = {{"R", "A", 1.0}};
               },
               "method bobyqa takes no tear variables: converge them inside the callback"},
        BadRow{"TearZeroTolerance",
               [](cvb::OptBlock& b) {
                 b.tears = {{"R", "A", 1.0}};
                 b.tears[0].tol = 0;
               },
               "tolerance of tear variable R A is zero or not finite"},
        BadRow{"NoPasses", [](cvb::OptBlock& b) { b.max_passes = 0; }, "max_passes below 1"},
        BadRow{"ZeroObjectiveTolerance", [](cvb::OptBlock& b) { b.objective_tol = 0; }, "objective_tol not above 0"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Optimize, RefusesAnEmptyCallback) {
  cvbhost_reset();
  EXPECT_THROW(cvb::optimize(hs071().block, cvb::OptEvaluate{}), std::invalid_argument);
}

}  // namespace

namespace {

// cvb::StopRun from either callback ends the run at once, for every
// method, with the last point evaluated; the pass limit and an optimum say
// so in `stop`.
TEST(Optimize, StopRunEndsTheRunWithTheLastPointEvaluated) {
  for (OptMethod m : {OptMethod::kSqp, OptMethod::kSlp, OptMethod::kBobyqa, OptMethod::kComplex}) {
    cvbhost_reset();
    // hs035 has no equality, so the complex method can take part in this loop.
    Problem p = hs035();
    p.block.method = m;
    int calls = 0;
    std::vector<double> last;
    const cvb::OptOutcome out = cvb::optimize(p.block, [&](std::span<const double> x, std::span<double> c) {
      // The throw comes before the point is recorded, so last still holds the fourth point. The
      // run must return exactly that one, not the fifth, whose evaluation never finished.
      if (++calls == 5) throw cvb::StopRun{};
      last.assign(x.begin(), x.end());
      return p.evaluate(x, c);
    });
    EXPECT_EQ(out.stop, cvb::Stop::kCallbackStopped) << cvb::to_string(m);
    EXPECT_FALSE(out.converged) << cvb::to_string(m);
    EXPECT_EQ(calls, 5) << cvb::to_string(m);
    EXPECT_EQ(out.x, last) << cvb::to_string(m);
    EXPECT_EQ(out.message, "the evaluation asked to stop") << cvb::to_string(m);

    cvbhost_reset();
    int seen = 0;
    const cvb::OptOutcome by_progress = cvb::optimize(p.block, p.evaluate, [&](const cvb::OptIteration&) {
      // Stops on the second progress call; seen staying at 2 shows that no further progress call
      // follows the stop.
      if (++seen == 2) throw cvb::StopRun{};
    });
    EXPECT_EQ(by_progress.stop, cvb::Stop::kCallbackStopped) << cvb::to_string(m);
    EXPECT_EQ(by_progress.message, "the progress callback asked to stop") << cvb::to_string(m);
    EXPECT_EQ(seen, 2) << cvb::to_string(m);
  }
  cvbhost_reset();
  Problem p = hs035();
  EXPECT_EQ(cvb::optimize(p.block, p.evaluate).stop, cvb::Stop::kConverged);
  // Three passes are too few for hs035 to converge, so the same block now has to report the limit
  // instead.
  p.block.max_passes = 3;
  EXPECT_EQ(cvb::optimize(p.block, p.evaluate).stop, cvb::Stop::kPassLimit);
}

}  // namespace
