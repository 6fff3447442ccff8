// cvbrun on the optimization cases: a progress line per iteration of the
// method and a closing line, the run report with every block's section,
// --json for optimization and equation cases alike, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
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
  const std::string j = slurp(scratch("wo.json"));
  for (const char* key : {"\"case\": \"williams-otto\"", "\"method\": \"sqp\"", "\"converged\": true", "\"istat\": 1,",
                          "\"istat_text\": \"optimum found", "\"stop\": \"converged\"", "\"objective\": 121.108",
                          "\"R A\": ", "\"R G\": ", "\"FA\": 13501.", "\"ETA\": 0.1001"}) {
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
  // Passes through the units: the inner block's, far more than the outer's.
  const std::size_t at = j.find("\"passes\": ");
  ASSERT_NE(at, std::string::npos);
  const std::size_t closing = r.out.find(" in ");
  EXPECT_GT(std::stoi(j.substr(at + 10)), std::stoi(r.out.substr(closing + 4))) << j << r.out;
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
  EXPECT_NE(slurp(scratch("n.json")).find("\"passes\": " + std::to_string(passes) + ","), std::string::npos)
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

TEST(RunnerOptimization, JsonEscapesTextAndWritesNullForAValueThatIsNotFinite) {
  cvbrun::JsonOutcome j;
  j.case_name = "a\"b\\c";
  j.variables = {{"X", 1.5}, {"Y", NAN}};
  const std::string s = cvbrun::to_json(j);
  EXPECT_NE(s.find("\"case\": \"a\\\"b\\\\c\""), std::string::npos) << s;
  EXPECT_NE(s.find("\"Y\": null"), std::string::npos) << s;
  EXPECT_NE(s.find("\"objective\": null"), std::string::npos) << s;
}

}  // namespace
