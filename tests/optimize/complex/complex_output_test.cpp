// What the Complex method writes: the progress printer CVB_OPTPR in its four
// modes, on the trace unit and the terminal, and the kernel's own lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpx_loop.h"
#include "cvb/cvb.h"
#include "host_fixture.h"

namespace {

using cvbtest::CpxLoop;
using cvbtest::CpxParams;
using cvbtest::CpxProblem;
using cvbtest::HostTest;
using cvbtest::lines;
using cvbtest::record80;
using Lines = std::vector<std::string>;

// A small complex to print: N = 1, M = 1, K = 5.
struct PrintFixture {
  // These sizes are read when print() runs, so a test may change them first. The arrays below are
  // fixed, though: X and its bounds hold one variable, and V, G and FV hold one row of five
  // vertices. N above 1 therefore needs arrays from the test, while a smaller K just uses the
  // leading entries.
  std::int64_t N = 1, M = 1, K = 5;
  double X[1] = {1.25}, F[1] = {12.345};
  double XMAX[1] = {8.0}, XMIN[1] = {0.0};
  double FHIGH[1] = {1.0E35}, FLOW[1] = {0.0};
  double FOBJ = 123456.0, RELTOL = 0.0, ABSTOL = 0.0;
  double V[5] = {1.0, 2.0, 3.0, 4.0, 5.0};
  double G[5] = {10.0, 20.0, 30.0, 40.0, 50.0};
  double FV[5] = {0.5, 1.5, 2.5, 3.5, 4.5};
  // The centroid is kept apart from the vertices in V. The printer shows it as vertex K + 1, so as
  // vertex 6 with K = 5.
  double C[1] = {2.5};

  // The two flags select the trace and the terminal. A mode may still ignore the terminal flag, as
  // modes 1 and 3 do in the tests below.
  void print(std::int64_t mode, std::int64_t to_trace, std::int64_t to_terminal) {
    CVB_OPTPR(&mode, &N, X, &M, F, XMAX, XMIN, FHIGH, FLOW, &FOBJ, &RELTOL, &ABSTOL, V, G, FV, C, &K, &to_trace,
              &to_terminal);
  }
};

class ComplexOutputTest : public HostTest {};

TEST_F(ComplexOutputTest, FirstCallLineGoesToTheTraceOnly) {
  PrintFixture p;
  p.print(1, 1, 1);
  EXPECT_EQ(lines(CVBHOST_TRACE), (Lines{"", "      FIRST CALL TO COMPLEX METHOD OPTIMIZATION"}));
  EXPECT_TRUE(lines(CVBHOST_TERMINAL).empty());
  // Captured output accumulates between calls, so a count still at 2 shows that a call with the
  // trace off added nothing.
  p.print(1, 0, 1);
  EXPECT_EQ(lines(CVBHOST_TRACE).size(), 2u);
}

TEST_F(ComplexOutputTest, SolutionTablePrintsLowerBeforeUpper) {
  PrintFixture p;
  p.N = 2;
  double X[2] = {1.25, -0.001}, XMIN[2] = {0.0, -1.5}, XMAX[2] = {8.0, 2.5};
  const std::int64_t mode = 2, on = 1;
  // Called directly because the fixture's X and bounds have room for one variable only. XMAX goes
  // in before XMIN, yet the table must show the lower bound first.
  CVB_OPTPR(&mode, &p.N, X, &p.M, p.F, XMAX, XMIN, p.FHIGH, p.FLOW, &p.FOBJ, &p.RELTOL, &p.ABSTOL, p.V, p.G, p.FV, p.C,
            &p.K, &on, &on);
  // Values carry five significant digits and change to exponent form when too small or too large
  // for the fixed one: -0.001 becomes -0.10000E-02 and 123456 is rounded to 0.12346E+06, while
  // 12.345 stays as it is.
  const Lines expected = {
      "",
      "      INDEPENDENT VARIABLES:",
      "       VARIABLE    LOWER BOUND    UPPER BOUND          VALUE",
      "               1       0.0000         8.0000         1.2500",
      "               2      -1.5000         2.5000       -0.10000E-02",
      "",
      "      DEPENDENT VARIABLES:",
      "       VARIABLE    LOWER BOUND    UPPER BOUND          VALUE",
      "               1       0.0000        0.10000E+36     12.345",
      "",
      "      OBJECTIVE FUNCTION:     0.12346E+06",
  };
  EXPECT_EQ(lines(CVBHOST_TRACE), expected);
  EXPECT_EQ(lines(CVBHOST_TERMINAL), expected);
  // The last terminal write: the objective heading and value, two records.
  EXPECT_EQ(cvbtest::maxwrt_record(1), record80(""));
  EXPECT_EQ(cvbtest::maxwrt_record(2), record80("      OBJECTIVE FUNCTION:     0.12346E+06"));

  // Clears the captured lines, so the comparisons below see only the next print.
  cvbhost_reset();
  p.N = 1;
  // With no constraints the whole dependent section goes, its heading and blank line included.
  p.M = 0;
  p.print(2, 1, 0);
  const Lines no_constraints = {
      "",
      "      INDEPENDENT VARIABLES:",
      "       VARIABLE    LOWER BOUND    UPPER BOUND          VALUE",
      "               1       0.0000         8.0000         1.2500",
      "",
      "      OBJECTIVE FUNCTION:     0.12346E+06",
  };
  EXPECT_EQ(lines(CVBHOST_TRACE), no_constraints);
  EXPECT_TRUE(lines(CVBHOST_TERMINAL).empty());
}

TEST_F(ComplexOutputTest, ComplexTableShowsFiveColumnsABlockWithTheCentroidLast) {
  PrintFixture p;
  p.print(3, 1, 1);
  // Five vertices fill the first block, so the centroid opens a second one. It has coordinates but
  // no constraint or objective value, which leaves that block with its VAR row alone.
  const Lines expected = {
      "",
      "      VARIABLES IN SIMPLEX (CENTROID IS VERTEX  6)",
      "",
      "      VERTEX =   1             2             3             4             5",
      "      VAR   1    1.0000        2.0000        3.0000        4.0000        5.0000",
      "      CON   1    10.000        20.000        30.000        40.000        50.000",
      "      OBJ.      0.50000        1.5000        2.5000        3.5000        4.5000",
      "",
      "      VERTEX =   6",
      "      VAR   1    2.5000",
  };
  EXPECT_EQ(lines(CVBHOST_TRACE), expected);
  EXPECT_TRUE(lines(CVBHOST_TERMINAL).empty());  // trace only

  // With the centroid inside the last block its constraint and objective
  // rows end at the last vertex.
  cvbhost_reset();
  // Three vertices and the centroid make four columns, which fit in one block.
  p.K = 3;
  p.print(3, 1, 0);
  EXPECT_EQ(lines(CVBHOST_TRACE), (Lines{
                                      "",
                                      "      VARIABLES IN SIMPLEX (CENTROID IS VERTEX  4)",
                                      "",
                                      "      VERTEX =   1             2             3             4",
                                      "      VAR   1    1.0000        2.0000        3.0000        2.5000",
                                      "      CON   1    10.000        20.000        30.000",
                                      "      OBJ.      0.50000        1.5000        2.5000",
                                  }));
}

TEST_F(ComplexOutputTest, IterationLineReadsTheRunningValues) {
  // Mode 4 takes its numbers from this common block and not from the arguments, so they must be
  // set before the call. FDEV and FMIN come out with three decimals: -5.9766 prints as -5.977.
  CVB_OPCPX1.ITER = 12;
  CVB_OPCPX1.IWORST = 3;
  CVB_OPCPX1.FDEV = 2.0234;
  CVB_OPCPX1.FMIN = -5.9766;
  PrintFixture p;
  p.print(4, 1, 1);
  const std::string line = "      ITERATION  12 ENTERING VERTEX  3 FDEV =   2.023     FMIN =  -5.977";
  EXPECT_EQ(lines(CVBHOST_TRACE), (Lines{"", line}));
  EXPECT_EQ(lines(CVBHOST_TERMINAL), (Lines{"", line}));
  EXPECT_EQ(cvbtest::maxwrt_record(2), record80(line));
}

TEST_F(ComplexOutputTest, InfeasibleStartMessageQuotesTheConstraintAndItsValue) {
  CpxProblem p;
  p.x0 = {1.0};
  p.xmin = {0.0};
  p.xmax = {10.0};
  p.M = 2;
  // The first constraint sits exactly at zero and counts as held. The second is below zero by only
  // 1e-12 and is still reported, so the start is tested without a tolerance. The message numbers
  // constraints from 1.
  p.eval = [](const double*, std::int64_t, double& fobj, double* f) {
    fobj = 0.0;
    f[0] = 0.0;
    f[1] = -1.0E-12;
  };
  CpxParams q;
  q.level = 2;
  CpxLoop loop(p, q);
  loop.evaluate();
  loop.call();
  EXPECT_EQ(lines(CVBHOST_MESSAGES),
            (Lines{" ** SEVERE ERROR IN OPTCPX (MESSAGE 1, LEVEL 2)",
                   "      INITIAL POINT IS INFEASIBLE.  CONSTRAINT \"           2\" IS VIOLATED.",
                   "      CONSTRAINT VALUE = \"   -0.10000E-11\""}));
  EXPECT_EQ(cvbtest::msgbuf_record(2), record80("      CONSTRAINT VALUE = \"   -0.10000E-11\""));
}

TEST_F(ComplexOutputTest, KernelLinesOnTraceAndTerminal) {
  // Converged at the first iteration, diagnostic level 4, print level 4:
  // the converged lines and the solution table on the trace, the first
  // converged line alone on the terminal.
  CpxProblem p;
  p.x0 = {1.0};
  p.xmin = {0.0};
  p.xmax = {10.0};
  p.eval = [](const double* x, std::int64_t, double& fobj, double*) { fobj = x[0]; };
  CpxParams q;
  q.level = 4;
  // The objective is x itself within [0, 10], so the values in the complex can differ by 10 at
  // most. A tolerance of 100 is therefore met at the first iteration.
  q.abstol = 100.0;
  CpxLoop loop(p, q);
  loop.run();
  ASSERT_EQ(loop.state(), -1);
  // The table for the starting point, x = 1, which the trace shows before the converged lines.
  const Lines table = {
      "",
      "      INDEPENDENT VARIABLES:",
      "       VARIABLE    LOWER BOUND    UPPER BOUND          VALUE",
      "               1       0.0000         10.000         1.0000",
      "",
      "      OBJECTIVE FUNCTION:      1.0000",
  };
  Lines trace = table;
  const Lines tail = {"", "     PROCEDURE HAS CONVERGED IN    1 ITERATIONS", "     THE SOLUTION IS AS FOLLOWS:"};
  trace.insert(trace.end(), tail.begin(), tail.end());
  // The closing table has the same layout, so only the variable's row (index 3) and the
  // objective's row (index 5) are replaced. Both show 8.0469 because the objective equals x.
  Lines last = table;
  last[3] = "               1       0.0000         10.000         8.0469";
  last[5] = "      OBJECTIVE FUNCTION:      8.0469";
  trace.insert(trace.end(), last.begin(), last.end());
  EXPECT_EQ(lines(CVBHOST_TRACE), trace);
  EXPECT_EQ(lines(CVBHOST_TERMINAL), (Lines{"", "     PROCEDURE HAS CONVERGED IN    1 ITERATIONS"}));
}

TEST_F(ComplexOutputTest, RestorationFailureLinesAtPrintLevelFive) {
  CpxProblem p;
  p.x0 = {1.0};
  p.xmin = {0.0};
  p.xmax = {10.0};
  p.M = 1;
  // Only request 2 returns a violated constraint; the others return 1.0, so the run gets past its
  // start and then fails.
  p.eval = [](const double* x, std::int64_t request, double& fobj, double* f) {
    fobj = x[0];
    f[0] = request == 2 ? -1.0 : 1.0;
  };
  CpxParams q;
  q.terminal = 5;
  CpxLoop loop(p, q);
  loop.run();
  ASSERT_EQ(loop.state(), 10);
  const Lines terminal = lines(CVBHOST_TERMINAL);
  ASSERT_GE(terminal.size(), 2u);
  // The solution table follows the failure line on the terminal.
  const auto at =
      std::find(terminal.begin(), terminal.end(), "     ** ERROR ENCOUNTERED IN OPTIM. TYPE 1 CONSTRAINT VIOLATION");
  // Stops the test if the line is absent, since the checks below read its neighbours through this
  // iterator.
  ASSERT_NE(at, terminal.end());
  EXPECT_EQ(*(at - 1), "");
  // The table opens with a blank line of its own, which puts its heading two lines after the
  // failure line.
  EXPECT_EQ(*(at + 2), "      INDEPENDENT VARIABLES:");
  // The trace has the failure line whatever the diagnostic level, and the
  // complex table after the solution table.
  const Lines trace = lines(CVBHOST_TRACE);
  EXPECT_NE(std::find(trace.begin(), trace.end(), "     ** ERROR ENCOUNTERED IN OPTIM. TYPE 1 CONSTRAINT VIOLATION"),
            trace.end());
  // Centroid number 4 means that the complex of this one-variable problem has three vertices.
  EXPECT_NE(std::find(trace.begin(), trace.end(), "      VARIABLES IN SIMPLEX (CENTROID IS VERTEX  4)"), trace.end());
}

}  // namespace
