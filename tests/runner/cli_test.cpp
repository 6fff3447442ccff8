// The runner's screen and its outputs: one line per pass, --quiet, the
// detail from --diag 5, the loop's trace lines for every method, and
// output files checked, with the system's reason, before the run starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "cvb/version.h"
#include "runner/cli.h"

namespace {

using cvbtest::count;
using cvbtest::run;
using cvbtest::RunResult;
using cvbtest::scratch;
using cvbtest::scratch_dir;
using cvbtest::slurp;

TEST(RunnerScreenTest, OneLinePerPassAndTheLibrarysPassLinesFromLevelFive) {
  const RunResult plain = run({"recycle", "--report", scratch("s.rpt")});
  EXPECT_EQ(plain.rc, 0);
  EXPECT_EQ(count(plain.out, "  pass "), 19);
  EXPECT_EQ(count(plain.out, "For Tear Streams"), 0) << plain.out;
  const RunResult detail = run({"recycle", "--report", scratch("s.rpt"), "--diag", "5"});
  EXPECT_EQ(count(detail.out, "  pass "), 19);
  EXPECT_EQ(count(detail.out, "For Tear Streams: R"), 19) << detail.out;
}

// The start line counts in words a reader can take: "1 variable".
TEST(RunnerScreenTest, StartLineCountsInTheSingularForOne) {
  EXPECT_EQ(run({"purity", "--report", scratch("p.rpt")})
                .out.rfind("case purity: block P-SPEC, 1 variable, method secant\n", 0),
            0u);
  EXPECT_EQ(
      run({"hs035", "--report", scratch("h.rpt")})
          .out.rfind("case hs035: block HS-OPT, 3 decision variables, 0 tear variables, 1 constraint, method sqp\n", 0),
      0u);
}

TEST(RunnerScreenTest, QuietPrintsTheClosingLineAlone) {
  const RunResult quiet = run({"recycle", "--quiet", "--report", scratch("q.rpt")});
  EXPECT_EQ(quiet.rc, 0);
  EXPECT_EQ(quiet.out, "block R-LOOP CONVERGED in 19 passes, max err/tol 7.2826e-01\n");
  EXPECT_NE(slurp(scratch("q.rpt")).find("*** FINAL VALUES ***"), std::string::npos);  // the report as ever
}

// Wegstein, Newton, direct substitution and the tear-stream Broyden step
// trace nothing of their own: the loop's lines are in every trace.
TEST(RunnerScreenTest, TraceHoldsEveryMethodsPasses) {
  const std::pair<const char*, const char*> runs[] = {{"recycle", "direct"}, {"recycle", "wegstein"},
                                                      {"recycle", "newton"}, {"recycle", "broyden"},
                                                      {"purity", "secant"},  {"two-specs", "multivar"}};
  for (const auto& [c, m] : runs) {
    const std::string trace = scratch("t.trc");
    const RunResult r = run({c, "--method", m, "--report", scratch("t.rpt"), "--trace", trace});
    const std::string t = slurp(trace);
    const std::size_t closing = r.out.find(" in ");
    ASSERT_NE(closing, std::string::npos) << r.out;
    const int passes = std::stoi(r.out.substr(closing + 4));
    EXPECT_EQ(count(t, " LOOP "), passes) << c << " " << m << "\n" << t;
  }
  const std::string trace = scratch("t6.trc");
  run({"recycle", "--method", "wegstein", "--diag", "6", "--report", scratch("t.rpt"), "--trace", trace});
  EXPECT_EQ(count(slurp(trace), "      R A  "), 5) << "X, F and TOL of every variable at level 6";
}

TEST(RunnerScreenTest, OutputsAreCheckedBeforeTheRunWithTheSystemsReason) {
  const std::string report = scratch("never.rpt");
  std::filesystem::remove(report);
  struct Row {
    std::vector<std::string> args;
    std::string error;
  } rows[] = {
      {{"--streams", "/nonexistent/s.csv"}, "cvbrun: cannot write /nonexistent/s.csv: No such file or directory\n"},
      {{"--summary", scratch_dir()}, "cvbrun: cannot write " + scratch_dir() + ": Is a directory\n"},
      {{"--trace", report}, "cvbrun: --report and --trace name the same file " + report + "\n"},
  };
  for (auto& row : rows) {
    std::vector<std::string> args = {"recycle", "--report", report};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const RunResult r = run(args);
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.err, row.error);
    EXPECT_EQ(r.out, "") << "the run started";
    EXPECT_EQ(slurp(report), "") << "the report was written";
  }
}

// An output that cannot take what the run writes (a full disk) ends the
// run with an error naming it and exit 2, for every output and both kinds
// of case, and the screen claims no report.
TEST(RunnerScreenTest, AnOutputThatFillsUpEndsTheRunWithItsName) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  const std::string dir = scratch("full_outputs");
  std::filesystem::create_directories(dir);
  for (const char* option : {"--report", "--summary", "--trace", "--json", "--streams"}) {
    for (const char* c : {"recycle", "hs035"}) {
      std::vector<std::string> args = {c, "--diag", "5"};
      if (std::string(option) != "--report") args.insert(args.end(), {"--report", dir + "/run.rpt"});
      args.insert(args.end(), {option, "/dev/full"});
      const RunResult r = run(args);
      EXPECT_EQ(r.rc, 2) << c << " " << option;
      EXPECT_EQ(r.err, "cvbrun: cannot write /dev/full: No space left on device\n") << c << " " << option;
      EXPECT_EQ(r.out.find("report: "), std::string::npos) << c << " " << option;
    }
  }
}

}  // namespace

namespace {

// One converged point, one set of digits: the case's results on the screen
// are the report's closing lines and the stream table's flows, figure for
// figure (Cavett's flashes start from their last solution, so a pass run
// again for the report would move the products within their tolerance).
TEST(RunnerScreenTest, ScreenReportAndStreamsShowTheSameResults) {
  const std::string dir = scratch("same_results");
  std::filesystem::create_directories(dir);
  const RunResult r = run({"cavett", "--quiet", "--report", dir + "/c.rpt", "--streams", dir + "/c.csv"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const RunResult shown = run({"cavett", "--report", dir + "/d.rpt"});
  ASSERT_EQ(shown.rc, 0);
  const std::string report = slurp(dir + "/d.rpt");
  std::istringstream lines(shown.out);
  int results = 0;
  bool after_closing = false;
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("block ", 0) == 0) {
      after_closing = true;
      continue;
    }
    if (!after_closing || l.rfind("report: ", 0) == 0) continue;
    EXPECT_NE(report.find(l + "\n"), std::string::npos) << l;
    ++results;
  }
  EXPECT_GT(results, 10);
  EXPECT_EQ(slurp(dir + "/c.rpt").substr(slurp(dir + "/c.rpt").find("BALANCE")), report.substr(report.find("BALANCE")));
  // The stream table's P1 flows, to the screen's four decimals.
  std::istringstream csv(slurp(dir + "/c.csv"));
  int flows = 0;
  for (std::string l; std::getline(csv, l);) {
    if (l.rfind("P1,", 0) != 0) continue;
    const std::size_t c1 = l.find(',', 3), c2 = l.find(',', c1 + 1);
    char want[64];
    std::snprintf(want, sizeof want, "  %-5s %14.4f ", l.substr(3, c1 - 3).c_str(), std::stod(l.substr(c1 + 1, c2)));
    EXPECT_NE(shown.out.find(want), std::string::npos) << want;
    ++flows;
  }
  EXPECT_EQ(flows, 16);
}

// Every word is read: a value after '=' as after a blank, and a word
// cvbrun does not take is refused, never passed over.
TEST(RunnerScreenTest, CommandLineWordsAndTheirErrors) {
  const RunResult attached = run({"--method=secant", "purity", "--quiet", "--report=" + scratch("eq.rpt")});
  EXPECT_EQ(attached.rc, 0) << attached.err;
  EXPECT_EQ(attached.out.rfind("block P-SPEC CONVERGED in 4 passes", 0), 0u) << attached.out;
  EXPECT_NE(slurp(scratch("eq.rpt")).find("METHOD: SECANT"), std::string::npos);

  const RunResult version = run({"--version"});
  EXPECT_EQ(version.rc, 0);
  EXPECT_EQ(version.out, std::string("cvbrun ") + CVB_VERSION + "\n");

  struct Row {
    std::vector<std::string> args;
    std::string error;
  } rows[] = {
      {{"recycle", "extra"}, "unexpected word extra after case recycle"},
      {{"--list", "recycle"}, "--list takes no case or option"},
      {{"--version", "--quiet"}, "--version takes no case or option"},
      {{"--list", "--version"}, "--list and --version go alone"},
      {{"--quiet=yes"}, "--quiet takes no value"},
      {{"--colour=no"}, "unknown option --colour"},
      {{"--method="}, "--method needs a value"},
      {{"--diag=x"}, "--diag needs a level from 0 to 10"},
  };
  for (const Row& row : rows) {
    const RunResult r = run(row.args);
    EXPECT_EQ(r.rc, 2) << row.error;
    EXPECT_EQ(r.err, "cvbrun: " + row.error + " (try --help)\n");
    EXPECT_EQ(r.out, "");
  }
}

// --list gives each case's methods, its default first.
TEST(RunnerScreenTest, ListShowsEachCasesMethods) {
  const RunResult r = run({"--list"});
  EXPECT_EQ(r.rc, 0);
  for (const char* line : {"\n                     methods: broyden (default), direct, wegstein, newton\n",
                           "\n                     methods: secant (default), bracket, halving, broyden-specs, "
                           "multivar, broyden\n",
                           "\n                     methods: sqp (default), sqp-dgopt, slp, sqp-feasible, bobyqa, "
                           "complex\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
  EXPECT_EQ(count(r.out, "(default)"), 10) << r.out;
}

}  // namespace
