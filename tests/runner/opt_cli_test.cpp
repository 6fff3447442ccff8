// cvbrun on the optimization cases: a progress line per iteration of the
// method and a closing line, the run report with every block's section,
// --json for optimization and equation cases alike, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cli_run.h"
#include "runner/cli.h"
#include "runner/opt_cases.h"
#include "runner/opt_run.h"

namespace {

using cvbtest::count;
using cvbtest::run;
using cvbtest::RunResult;
using cvbtest::scratch;
using cvbtest::slurp;

TEST(RunnerOptimization, OneLinePerIterationAClosingLineAndTheOutcomeAsJson) {
  const RunResult r = run({"williams-otto", "--report", scratch("wo.rpt"), "--json", scratch("wo.json")});
  ASSERT_EQ(r.rc, 0) << r.out << r.err;
  const int iterations = count(r.out, "  iter ");
  EXPECT_GT(iterations, 5);
  EXPECT_NE(r.out.find("block WO-OPT CONVERGED in " + std::to_string(iterations) + " iterations, "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(", ROI 121.108"), std::string::npos) << r.out;
  // The objective column keeps its eight digits on every line (trailing
  // zeros included), so that the column reads straight down.
  std::istringstream lines(r.out);
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("  iter ", 0) != 0) continue;
    const std::size_t from = l.find(" ROI ") + 5, to = l.find(" %");
    std::string digits;
    for (char ch : l.substr(from, to - from))
      if (ch >= '0' && ch <= '9') digits += ch;
    EXPECT_EQ(digits.size(), 8u) << l;
  }
  const std::string j = slurp(scratch("wo.json"));
  // Every number in the run's units with its unit, as the screen shows it.
  for (const char* key :
       {"\"case\": \"williams-otto\"", "\"method\": \"sqp\"", "\"units\": \"metric\"", "\"converged\": true",
        "\"istat\": 1,", "\"istat_text\": \"optimum found", "\"stop\": \"converged\"",
        "\"objective\": {\"name\": \"ROI\", \"value\": 121.108", "\"unit\": \"%\"}",
        "\"R A\": {\"value\": ", "\"R G\": ", "\"FA\": {\"value\": 6124.2", "\"unit\": \"KG/HR\"}",
        "\"T\": {\"value\": 101.490", "\"unit\": \"C\"}", "\"ETA\": {\"value\": 0.1001"}) {
    EXPECT_NE(j.find(key), std::string::npos) << key << "\n" << j;
  }
  // The JSON passes are the closing line's.
  const std::size_t at = r.out.find(" iterations, ");
  const int passes = std::stoi(r.out.substr(at + 13));
  EXPECT_NE(j.find("\"passes\": " + std::to_string(passes) + ","), std::string::npos) << j;
}

// The report: the optimization writer's section with its history, and in
// a nested run the inner block's section after it.
TEST(RunnerOptimization, TheReportHoldsEveryBlocksSection) {
  const RunResult sqp = run({"williams-otto", "--quiet", "--report", scratch("sqp.rpt")});
  ASSERT_EQ(sqp.rc, 0) << sqp.out;
  const std::string s = slurp(scratch("sqp.rpt"));
  for (const char* line :
       {" CVBRUN RUN REPORT", "     OPTIMIZATION: WO-OPT", "     TEAR STREAMS: R", "     CONSTRAINTS: FP",
        "     METHOD: SQP           STATUS: CONVERGED", "*** FINAL VALUES ***", "SHADOW PR.", "  ROI 121.108"}) {
    EXPECT_NE(s.find(line), std::string::npos) << line << "\n" << s;
  }
  const RunResult feasible =
      run({"williams-otto", "--method", "sqp-feasible", "--quiet", "--report", scratch("f.rpt")});
  ASSERT_EQ(feasible.rc, 0) << feasible.out;
  const std::string f = slurp(scratch("f.rpt"));
  const std::size_t outer = f.find("     OPTIMIZATION: WO-OPT");
  const std::size_t inner = f.find(" BLOCK WO-RECYCLE IS CONVERGED INSIDE EVERY PASS OF BLOCK WO-OPT");
  ASSERT_NE(outer, std::string::npos) << f;
  ASSERT_NE(inner, std::string::npos) << f;
  EXPECT_LT(outer, inner);
  EXPECT_NE(f.find("METHOD: BROYDEN", inner), std::string::npos) << f;
  // BOBYQA and Complex by their own writers, each with its inner block.
  for (const auto& [method, writer, block] :
       {std::tuple{"bobyqa", "     METHOD: BOBYQA        STATUS: CONVERGED", "WO-RECYCLE"},
        std::tuple{"complex", "     METHOD: COMPLEX       STATUS: CONVERGED", "WO-RECYC-FP"}}) {
    const RunResult r = run({"williams-otto", "--method", method, "--quiet", "--report", scratch("o.rpt")});
    ASSERT_EQ(r.rc, 0) << method << r.out;
    const std::string t = slurp(scratch("o.rpt"));
    const std::size_t at = t.find(writer);
    EXPECT_NE(at, std::string::npos) << method << "\n" << t;
    EXPECT_NE(t.find(std::string(" BLOCK ") + block + " IS CONVERGED INSIDE EVERY PASS OF BLOCK WO-OPT", at),
              std::string::npos)
        << method << "\n"
        << t;
  }
}

// Every case and method runs from the command line, each with its JSON.
TEST(RunnerOptimization, EveryCaseAndMethodWritesItsJson) {
  for (const auto& c : cvbrun::all_opt_cases()) {
    for (const std::string& m : c->methods()) {
      if (c->name() == "williams-otto" && m == "complex") continue;  // the slowest; its ROI is tested elsewhere
      const std::string json = scratch("m.json");
      const RunResult r = run({c->name(), "--method", m, "--quiet", "--report", scratch("m.rpt"), "--json", json});
      EXPECT_LE(r.rc, 1) << c->name() << " " << m << r.err;
      const std::string j = slurp(json);
      EXPECT_NE(j.find("\"method\": \"" + m + "\""), std::string::npos) << j;
      EXPECT_NE(j.find("\"objective\": "), std::string::npos) << j;
      EXPECT_EQ(r.rc == 0, j.find("\"converged\": true") != std::string::npos) << j;
    }
  }
}

TEST(RunnerOptimization, EquationCasesWriteJsonToo) {
  const RunResult r =
      run({"recycle-spec-nested", "--quiet", "--report", scratch("e.rpt"), "--json", scratch("e.json")});
  ASSERT_EQ(r.rc, 0) << r.out;
  const std::string j = slurp(scratch("e.json"));
  // The result names of every binding; the secant counts no iterations
  // apart from its passes.
  for (const char* key : {"\"case\": \"recycle-spec-nested\"", "\"converged\": true", "\"stop\": \"converged\"",
                          "\"message\": \"every error within its tolerance\"", "\"istat\": ", "\"istat_text\": ",
                          "\"iterations\": -1,", "\"objective\": null", "\"variables\": {"}) {
    EXPECT_NE(j.find(key), std::string::npos) << key << "\n" << j;
  }
  // The block's passes are its closing line's; the passes through the
  // units (the inner block's, far more) beside them.
  const std::size_t closing = r.out.find(" in ");
  const int passes = std::stoi(r.out.substr(closing + 4));
  EXPECT_NE(j.find("\"passes\": " + std::to_string(passes) + ","), std::string::npos) << j << r.out;
  const std::size_t at = j.find("\"inner_passes\": ");
  ASSERT_NE(at, std::string::npos) << j;
  EXPECT_GT(std::stoi(j.substr(at + 16)), passes) << j << r.out;
}

// The results, the stream table and the report read the last point: they
// must not converge the inner block again and add to its count.
TEST(RunnerOptimization, NestedInnerPassesAgreeEverywhere) {
  const RunResult r = run({"recycle-spec-nested", "--report", scratch("n.rpt"), "--json", scratch("n.json"),
                           "--streams", scratch("n.csv")});
  ASSERT_EQ(r.rc, 0) << r.out;
  const std::string key = "inner passes in all: ";
  const std::size_t screen = r.out.find(key);
  ASSERT_NE(screen, std::string::npos) << r.out;
  const int passes = std::stoi(r.out.substr(screen + key.size()));
  const std::string report = slurp(scratch("n.rpt"));
  EXPECT_NE(report.find(key + std::to_string(passes) + "\n"), std::string::npos) << report;
  EXPECT_NE(slurp(scratch("n.json")).find("\"inner_passes\": " + std::to_string(passes) + ","), std::string::npos)
      << slurp(scratch("n.json"));
}

TEST(RunnerOptimization, RefusesAMethodTheCaseDoesNotTake) {
  const RunResult complex = run({"hs071", "--method", "complex", "--report", scratch("x.rpt")});
  EXPECT_EQ(complex.rc, 2);
  EXPECT_EQ(complex.err, "cvbrun: method complex does not fit case hs071 (try --help)\n");
  const RunResult unknown = run({"williams-otto", "--method", "simplex", "--report", scratch("x.rpt")});
  EXPECT_EQ(unknown.rc, 2);
  EXPECT_EQ(unknown.err, "cvbrun: unknown method simplex (try --help)\n");
  const RunResult json = run({"hs035", "--json", scratch("x.rpt"), "--report", scratch("x.rpt")});
  EXPECT_EQ(json.rc, 2);
  EXPECT_NE(json.err.find("name the same file"), std::string::npos) << json.err;
}

// The JSON's history is the screen's: one row per iteration (an equation
// case: per pass) with its passes, objective and largest error over
// tolerance as the progress line shows them, and the point in the run's
// units; --units english changes every number and its unit.
TEST(RunnerOptimization, JsonHistoryIsTheScreensInTheRunsUnits) {
  const std::string dir = scratch("json_history");
  std::filesystem::create_directories(dir);
  const RunResult r =
      run({"williams-otto", "--method", "sqp-feasible", "--report", dir + "/w.rpt", "--json", dir + "/w.json"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string j = slurp(dir + "/w.json");
  std::istringstream lines(r.out);
  int rows = 0;
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("  iter ", 0) != 0) continue;
    ++rows;
    int k = 0, passes = 0;
    double roi = 0.0, err = 0.0;
    ASSERT_EQ(std::sscanf(l.c_str(), "  iter %d ROI %lf %% max err/tol %lf passes %d", &k, &roi, &err, &passes), 4)
        << l;
    const std::size_t at = j.find("{\"iteration\": " + std::to_string(k) + ", \"passes\": " + std::to_string(passes) +
                                  ", \"objective\": ");
    ASSERT_NE(at, std::string::npos) << l << "\n" << j;
    EXPECT_NEAR(std::stod(j.substr(j.find("\"objective\": ", at) + 13)), roi, 1e-5 * roi) << l;
    EXPECT_NEAR(std::stod(j.substr(j.find("\"max_err_tol\": ", at) + 15)), err, 1e-4 * err) << l;
  }
  EXPECT_GT(rows, 5);
  EXPECT_EQ(count(j, "{\"iteration\": "), rows);
  for (const char* units : {"metric", "english"}) {
    const RunResult e =
        run({"recycle", "--quiet", "--units", units, "--report", dir + "/r.rpt", "--json", dir + "/r.json"});
    ASSERT_EQ(e.rc, 0) << e.err;
    const std::string rj = slurp(dir + "/r.json");
    EXPECT_EQ(count(rj, "{\"pass\": "), std::stoi(e.out.substr(e.out.find(" in ") + 4))) << rj;
    EXPECT_NE(rj.find(std::string("\"units\": \"") + units + "\""), std::string::npos) << rj;
    EXPECT_NE(rj.find(std::string("\"unit\": \"") + (units[0] == 'm' ? "KMOL/HR" : "LBMOL/HR") + "\"}"),
              std::string::npos)
        << rj;
  }
}

// The SQP section prints the case's own iteration limit (the kernel's, as
// its history's room), and --history adds the history's plots to its
// tables.
TEST(RunnerOptimization, SqpSectionShowsTheCasesLimitAndHistoryAddsPlots) {
  const std::string dir = scratch("sqp_section");
  std::filesystem::create_directories(dir);
  const RunResult w = run({"williams-otto", "--report", dir + "/w.rpt"});
  ASSERT_EQ(w.rc, 0);
  const std::string wr = slurp(dir + "/w.rpt");
  EXPECT_NE(wr.find("     MAXIMUM NO. ITERATIONS =  500\n"), std::string::npos);
  // The history where the kernel kept it: row 1's objective is the first
  // progress line's, in the table's 0.ddddd form.
  const std::size_t first = w.out.find("  iter    1  ROI ");
  ASSERT_NE(first, std::string::npos) << w.out;
  const double roi = std::stod(w.out.substr(first + 17));
  char cell[32];
  const int e = static_cast<int>(std::floor(std::log10(roi))) + 1;
  std::snprintf(cell, sizeof cell, "%.5fE%+03d", roi / std::pow(10.0, e), e);
  const std::size_t row = wr.find("\n         1          FP    ");
  ASSERT_NE(row, std::string::npos) << wr;
  EXPECT_NE(wr.substr(row, 80).find(cell), std::string::npos) << cell << "\n" << wr.substr(row, 80);
  for (const bool history : {false, true}) {
    std::vector<std::string> args = {"hs071", "--quiet", "--report", dir + "/h.rpt"};
    if (history) args.push_back("--history");
    ASSERT_EQ(run(args).rc, 0);
    const std::string h = slurp(dir + "/h.rpt");
    EXPECT_NE(h.find("SHADOW PR."), std::string::npos) << "the table in any case";
    EXPECT_EQ(count(h, "ITERATION NUMBER") > 0, history) << h;
  }
}

// One count of iterations: the closing line, the report's method block and
// the JSON say the same (BOBYQA's iterations are its calls, as its report
// counts them; the last penalty cycle's calls beside the total).
TEST(RunnerOptimization, IterationCountsAgreeEverywhere) {
  const std::string dir = scratch("iteration_counts");
  std::filesystem::create_directories(dir);
  for (const auto& [c, m] : {std::pair{"hs035", "bobyqa"}, std::pair{"williams-otto", "bobyqa"},
                             std::pair{"williams-otto", "complex"}, std::pair{"hs071", "sqp"}}) {
    const RunResult r = run({c, "--method", m, "--quiet", "--report", dir + "/i.rpt", "--json", dir + "/i.json"});
    // BOBYQA on hs035 ends short of a confirmed optimum (rc 1): its counts
    // must agree all the same.
    ASSERT_LE(r.rc, 1) << c << " " << m << r.err;
    const std::size_t at = r.out.find(r.rc == 0 ? " in " : " after ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const int iterations = std::stoi(r.out.substr(r.out.find(' ', at + 1) + 1));
    EXPECT_NE(slurp(dir + "/i.json").find("\"iterations\": " + std::to_string(iterations) + ","), std::string::npos)
        << c << " " << m;
    char line[80];
    std::snprintf(line, sizeof line, "     TOTAL NUMBER OF ITERATIONS: %5d\n", iterations);
    EXPECT_NE(slurp(dir + "/i.rpt").find(line), std::string::npos) << c << " " << m << "\n" << slurp(dir + "/i.rpt");
  }
}

// The optimization section in the run's units: BOBYQA's history of its
// points (row 1 is the start, 6500 lb/h and 655 degrees R), and every
// method's constraint values and tolerances (FP - 4763 lb/h within 0.01
// lb/h), in kg/h in a metric run and lb/h in an English one.
TEST(RunnerOptimization, OptimizationSectionsAreInTheRunsUnits) {
  const std::string dir = scratch("section_units");
  std::filesystem::create_directories(dir);
  ASSERT_EQ(run({"williams-otto", "--method", "bobyqa", "--quiet", "--report", dir + "/b.rpt"}).rc, 0);
  const std::string b = slurp(dir + "/b.rpt");
  EXPECT_NE(b.find("         1           0.29484E+04    0.66678E+04    0.90739E+02    0.60000E+02    0.10000E+00\n"),
            std::string::npos)
      << b;
  // The penalty's constraint column: -2167.1 lb/h at the start.
  EXPECT_NE(b.find("    0.83413E+01   -0.98299E+03\n"), std::string::npos) << b;
  // SQP's constraint column at the start: the same FP in kg/h and in lb/h.
  double start[2] = {};
  int k = 0;
  for (const auto& [units, tol] : {std::pair{"metric", ".4535-02"}, std::pair{"english", ".1000-01"}}) {
    ASSERT_EQ(run({"williams-otto", "--units", units, "--quiet", "--report", dir + "/s.rpt"}).rc, 0);
    const std::string s = slurp(dir + "/s.rpt");
    const std::size_t at = s.find(std::string("                    ") + tol + "\n");
    ASSERT_NE(at, std::string::npos) << units << "\n" << s;
    const std::size_t row = s.find("\n         0          ", at);
    ASSERT_NE(row, std::string::npos) << s;
    start[k++] = std::stod(s.substr(row + 20, 13));
  }
  EXPECT_LT(start[0], -1.0);
  EXPECT_NEAR(start[1] * 0.45359237, start[0], 1e-4 * std::abs(start[0]));
}

// Tear variables of an optimization block outside their tolerance carry
// "*": the full style flags them, the compact style prints them at level 5
// and echoes them to the terminal.
TEST(RunnerOptimization, UnconvergedTearsOfAnOptimizationAreFlagged) {
  const std::string dir = scratch("flagged_tears");
  std::filesystem::create_directories(dir);
  ASSERT_EQ(run({"williams-otto", "--max-passes", "5", "--quiet", "--report", dir + "/f.rpt"}).rc, 1);
  const std::string f = slurp(dir + "/f.rpt");
  const std::size_t row = f.find("   1  R A              R        MIXED    A        MASSFLOW");
  ASSERT_NE(row, std::string::npos) << f;
  EXPECT_EQ(f.substr(f.find('\n', row) - 3, 3), "  *") << f.substr(row, 160);
  const RunResult c =
      run({"williams-otto", "--max-passes", "5", "--compact", "--diag", "5", "--report", dir + "/c.rpt"});
  ASSERT_EQ(c.rc, 1);
  EXPECT_NE(slurp(dir + "/c.rpt").find("   1  R A             (1) R        MIXED"), std::string::npos)
      << slurp(dir + "/c.rpt");
  EXPECT_NE(c.out.find("      R A             (1) "), std::string::npos) << c.out;
}

TEST(RunnerOptimization, JsonEscapesTextAndWritesNullForAValueThatIsNotFinite) {
  cvbrun::JsonOutcome j;
  j.case_name = "a\"b\\c";
  j.variables = {{"X", 1.5, "KMOL/HR"}, {"Y", NAN, ""}};
  const std::string s = cvbrun::to_json(j);
  EXPECT_NE(s.find("\"case\": \"a\\\"b\\\\c\""), std::string::npos) << s;
  EXPECT_NE(s.find("\"X\": {\"value\": 1.5, \"unit\": \"KMOL/HR\"}"), std::string::npos) << s;
  EXPECT_NE(s.find("\"Y\": {\"value\": null, \"unit\": \"\"}"), std::string::npos) << s;
  EXPECT_NE(s.find("\"objective\": null"), std::string::npos) << s;
}

}  // namespace
