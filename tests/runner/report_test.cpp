// The runner's report and results summary: the block section comes from
// the method's own writer, the summary holds the block's status records,
// the stream table holds every stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "runner/cli.h"

namespace {

using cvbtest::slurp;

int run(std::vector<std::string> args) {
  args.insert(args.begin(), "cvbrun");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  const int rc = cvbrun::main(static_cast<int>(argv.size()), argv.data());
  testing::internal::GetCapturedStdout();
  return rc;
}

struct ReportCase {
  const char* name;
  const char* method;
  const char* method_line;  // what the writer prints for the method
};

TEST(RunnerReportTest, EachMethodReportsThroughItsOwnWriter) {
  const ReportCase cases[] = {
      {"recycle", "direct", "METHOD: DIRECT"},        {"recycle", "wegstein", "METHOD: WEGSTEIN"},
      {"recycle", "newton", "METHOD: NEWTON"},        {"recycle", "broyden", "METHOD: BROYDEN"},
      {"purity", "secant", "METHOD: SECANT"},         {"purity", "halving", "METHOD: INHALF"},
      {"purity", "multivar", "METHOD: MULTIVAR"},     {"two-specs", "broyden-specs", "METHOD: BROYDEN"},
      {"recycle-spec", "broyden", "METHOD: BROYDEN"},
  };
  const std::string& dir = cvbtest::scratch_dir();
  for (const auto& c : cases) {
    const std::string report = dir + "/cvbrun-test.rpt", summary = dir + "/cvbrun-test.sum";
    ASSERT_EQ(run({c.name, "--method", c.method, "--report", report, "--summary", summary, "--history"}), 0)
        << c.name << " " << c.method;
    const std::string r = slurp(report), s = slurp(summary);
    EXPECT_NE(r.find(c.method_line), std::string::npos) << c.name << " " << c.method;
    EXPECT_NE(r.find("STATUS: CONVERGED"), std::string::npos) << c.name << " " << c.method;
    EXPECT_NE(r.find("*** FINAL VALUES ***"), std::string::npos) << c.name << " " << c.method;
    EXPECT_NE(r.find("ITERATION NUMBER"), std::string::npos) << "history plots: " << c.name;
    EXPECT_NE(s.find("\"BLKSTAT\""), std::string::npos) << c.name << " " << c.method;
    EXPECT_NE(s.find("\"OK\""), std::string::npos) << c.name << " " << c.method;
  }
}

TEST(RunnerReportTest, CompactStyleAndStreamTable) {
  const std::string& dir = cvbtest::scratch_dir();
  const std::string report = dir + "/cvbrun-compact.rpt", streams = dir + "/cvbrun-streams.csv";
  ASSERT_EQ(run({"recycle", "--compact", "--report", report, "--streams", streams}), 0);
  const std::string csv = slurp(streams);
  EXPECT_EQ(csv.rfind("stream,component,flow,unit\n", 0), 0u);
  EXPECT_NE(csv.find("PRODUCT,A,6.24999"), std::string::npos) << csv;
  EXPECT_NE(csv.find("FEED,A,100,KMOL/HR"), std::string::npos) << csv;
  EXPECT_EQ(slurp(report).find("ITERATION NUMBER"), std::string::npos);  // no plots unless asked
}

TEST(RunnerReportTest, NotConvergedNamesTheWorstVariable) {
  const std::string& dir = cvbtest::scratch_dir();
  std::vector<std::string> args = {"cvbrun", "cavett", "--method", "direct",   "--max-passes",
                                   "10",     "--diag", "5",        "--report", dir + "/nc.rpt"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  const int rc = cvbrun::main(static_cast<int>(argv.size()), argv.data());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 1);
  EXPECT_NE(out.find("ITER   1 For Tear Streams: R1"), std::string::npos);  // the library's pass lines
  EXPECT_NE(out.find("NOT CONVERGED after 10 passes (pass limit reached)"), std::string::npos) << out;
  EXPECT_NE(out.find(" at R1 "), std::string::npos) << out;
  EXPECT_NE(slurp(dir + "/nc.rpt").find("STATUS: NOT CONVERGED"), std::string::npos);
}

// Issue 22: the final values of a block that did not converge were of the
// point proposed next while their errors were of the point evaluated.
TEST(RunnerReportTest, NotConvergedFinalValuesAreTheLastPointEvaluated) {
  const std::string& dir = cvbtest::scratch_dir();
  std::vector<std::string> args = {"cvbrun",       "recycle", "--method", "direct",
                                   "--max-passes", "5",       "--report", dir + "/nc5.rpt"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  EXPECT_EQ(cvbrun::main(static_cast<int>(argv.size()), argv.data()), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string r = slurp(dir + "/nc5.rpt");
  // The header's largest ERR/TOL is the table's, at the value evaluated.
  EXPECT_NE(r.find("MAX ERR/TOL 1.2082E+06"), std::string::npos) << r;
  EXPECT_NE(r.find("0.49013E+01  0.48428E+01  0.12082E+07"), std::string::npos) << r;
  EXPECT_NE(r.find("THE LAST POINT EVALUATED (PASS 5) WITH ITS OWN ERRORS"), std::string::npos) << r;
  EXPECT_NE(out.find("max err/tol 1.2082e+06 at R B = 4.84278"), std::string::npos) << out;
}

// Issue 22: what the report printed wrongly for the methods whose counts
// the runner supplies, and rows that the compact style must print.
TEST(RunnerReportTest, CountsLimitsAndFlagsAsTheRunHadThem) {
  struct Row {
    std::vector<std::string> args;
    const char* expected;  // in the report
  } rows[] = {
      // Newton's total is its Newton steps (two on the recycle, 7 passes).
      {{"recycle", "--method", "newton"}, "TOTAL NUMBER OF ITERATIONS:     2"},
      // The multivariable solver's limit lives in its real block.
      {{"purity", "--method", "multivar"}, "MAXIT=  100"},
      // A failed block in the compact style at level 5: its rows, flagged.
      {{"recycle", "--max-passes", "4", "--compact", "--diag", "5"}, "   3471636.4     *"},
  };
  const std::string& dir = cvbtest::scratch_dir();
  for (auto& row : rows) {
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"--report", dir + "/counts.rpt"});
    run(args);
    const std::string r = slurp(dir + "/counts.rpt");
    EXPECT_NE(r.find(row.expected), std::string::npos) << row.args[0] << " " << row.args[1] << "\n" << r;
  }
}

// Issue 22: only ten tear variables were kept, so Cavett's R2 and R3 had
// no history tables; two plot requests stored each data set twice.
TEST(RunnerReportTest, HistoryKeepsEveryTearVariableOnce) {
  const std::string& dir = cvbtest::scratch_dir();
  run({"cavett", "--history", "--report", dir + "/cav.rpt", "--summary", dir + "/cav.sum"});
  const std::string r = slurp(dir + "/cav.rpt"), s = slurp(dir + "/cav.sum");
  std::istringstream lines(r);
  int r3_columns = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("ITER NO.") != std::string::npos && line.find("R3 ") != std::string::npos) ++r3_columns;
  }
  EXPECT_GT(r3_columns, 0) << "no history table of R3";
  for (const char* id : {"\"IHTSV2", "\"IHTSER ", "\"IHMXET"}) {
    std::size_t count = 0;
    for (std::size_t at = s.find(id); at != std::string::npos; at = s.find(id, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << id;
  }
}

// Issue 22: the nested case reported its outer block only, and the first
// page's heading named no block.
TEST(RunnerReportTest, EveryBlockOfTheRunHasItsSection) {
  const std::string& dir = cvbtest::scratch_dir();
  ASSERT_EQ(run({"recycle-spec-nested", "--report", dir + "/nest.rpt", "--summary", dir + "/nest.sum"}), 0);
  const std::string r = slurp(dir + "/nest.rpt"), s = slurp(dir + "/nest.sum");
  EXPECT_EQ(r.rfind(" BLOCK: SPEC ", 0), 0u) << r.substr(0, 80);
  const std::size_t outer = r.find("METHOD: SECANT"), inner = r.find("METHOD: DIRECT");
  ASSERT_NE(outer, std::string::npos) << r;
  ASSERT_NE(inner, std::string::npos) << r;
  EXPECT_LT(outer, inner);
  EXPECT_NE(r.find("BLOCK R-LOOP IS CONVERGED INSIDE EVERY PASS OF BLOCK SPEC"), std::string::npos);
  EXPECT_NE(s.find("\"R-LOOP  \" 0:\"OPT_STAT\""), std::string::npos) << s;
  std::size_t stats = 0;
  for (std::size_t at = s.find("\"OPT_STAT\""); at != std::string::npos; at = s.find("\"OPT_STAT\"", at + 1)) ++stats;
  EXPECT_EQ(stats, 2u) << "a status data set per block";
}

// Issue 22: the screen and the stream table showed lb-mol/h and F while
// the report showed kmol/h and C, and some numbers had no unit.
TEST(RunnerReportTest, OneUnitSetForTheRunEveryNumberLabelled) {
  const std::string& dir = cvbtest::scratch_dir();
  const std::string report = dir + "/units.rpt", streams = dir + "/units.csv";
  testing::internal::CaptureStdout();
  std::vector<std::string> args = {"cvbrun", "purity", "--report", report, "--streams", streams};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  ASSERT_EQ(cvbrun::main(static_cast<int>(argv.size()), argv.data()), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("drum at 61.05"), std::string::npos) << out;
  EXPECT_NE(out.find(" C: vapour 61.09"), std::string::npos) << out;
  EXPECT_NE(out.find(" KMOL/HR,"), std::string::npos) << out;
  EXPECT_NE(slurp(streams).find("FEED,C3,45.359237,KMOL/HR\n"), std::string::npos) << slurp(streams);
  EXPECT_NE(slurp(report).find("  C             0.61053E+02"), std::string::npos);
  // The closing line of a block that did not converge labels its value.
  testing::internal::CaptureStdout();
  std::vector<std::string> nc = {"cvbrun", "recycle", "--max-passes", "3", "--report", report};
  argv.clear();
  for (auto& a : nc) argv.push_back(a.data());
  EXPECT_EQ(cvbrun::main(static_cast<int>(argv.size()), argv.data()), 1);
  const std::string closing = testing::internal::GetCapturedStdout();
  EXPECT_NE(closing.find(" KMOL/HR\n"), std::string::npos) << closing;
}

// --units english: the whole run in the English set, and the run after it
// in the same process back in the default metric set.
TEST(RunnerReportTest, UnitsOptionSetsTheWholeRun) {
  const std::string& dir = cvbtest::scratch_dir();
  const std::string report = dir + "/english.rpt", streams = dir + "/english.csv";
  testing::internal::CaptureStdout();
  std::vector<std::string> args = {"cvbrun", "purity", "--units", "english", "--report", report, "--streams", streams};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  ASSERT_EQ(cvbrun::main(static_cast<int>(argv.size()), argv.data()), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" F: vapour 134.6"), std::string::npos) << out;
  EXPECT_NE(out.find(" LBMOL/HR,"), std::string::npos) << out;
  EXPECT_NE(slurp(streams).find("FEED,C3,100,LBMOL/HR\n"), std::string::npos) << slurp(streams);
  EXPECT_NE(slurp(report).find("  F             0.14190E+03"), std::string::npos) << slurp(report);
  run({"purity", "--report", report, "--streams", streams});
  EXPECT_NE(slurp(streams).find("FEED,C3,45.359237,KMOL/HR\n"), std::string::npos) << slurp(streams);
  // A case stated in kmol/h: the screen's flows are converted like the
  // stream table's, not the kmol/h figures under an LBMOL/HR label.
  testing::internal::CaptureStdout();
  args = {"cvbrun", "recycle", "--method", "broyden", "--units", "english", "--report", report, "--streams", streams};
  argv.clear();
  for (auto& a : args) argv.push_back(a.data());
  ASSERT_EQ(cvbrun::main(static_cast<int>(argv.size()), argv.data()), 0);
  const std::string recycle = testing::internal::GetCapturedStdout();
  EXPECT_NE(recycle.find("  recycle R:  A 124.01002"), std::string::npos) << recycle;
  EXPECT_NE(recycle.find("  B 10.878072 LBMOL/HR\n"), std::string::npos) << recycle;
  EXPECT_NE(recycle.find("(feed A 220.5 LBMOL/HR)"), std::string::npos) << recycle;
  EXPECT_NE(slurp(streams).find("R,A,124.0100225,LBMOL/HR\n"), std::string::npos) << slurp(streams);
}

}  // namespace
