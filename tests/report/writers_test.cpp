// The nine equation-solving report writers: whole sections against
// approved golden files, and the parameter lines of each method.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cvb/cvb.h"
#include "cvb/refhost.h"
#include "flowsheet_fixture.h"
#include "golden.h"
#include "host/flowsheet/history_record.h"
#include "report_support.h"

namespace {

using cvbtest::ReportTest;
using Lines = std::vector<std::string>;
using Writer = decltype(&CVB_WEGSTR);

// Runs the nine equation-solving report writers on made-up runs of block "C-1" and checks the text
// they print. A WriterCase supplies the writer with its method and parameters, flowsheet() shapes
// the block to suit it, and run() invents an iteration history; writer_call() joins the built
// block and the run into the arguments of the call. The golden tests compare whole sections, and
// the ParameterLines tests just the lines between the block names and the method line. The
// flowsheet has to be built before writer_call() looks up the block.
struct WriterCase {
  const char* name;
  Writer writer;
  const char* method;
  int kind;  // 1 tear streams, 2 specs, 3 both
  std::vector<std::int64_t> iparam;
  std::vector<double> rparam;  // RMISS where not listed
};

// The order matters: ParamCase::writer and the last test pick entries by index (0 wegstr, 3
// secanr, 4 inhalr, 5 bryspr, 6 bryder, 7 newtnr), and the golden suite runs over indices 0 to 8.
// A new entry belongs at the end, with that range extended.
const std::vector<WriterCase>& writers() {
  static const std::vector<WriterCase> w{
      {"wegstr", CVB_WEGSTR, "WEGSTEIN", 1, {30, 2, 3, 2}, {0.0, -5.0}},
      {"direcr", CVB_DIRECR, "DIRECT", 1, {30}, {}},
      {"brystr", CVB_BRYSTR, "BROYDEN", 1, {25, 2}, {}},
      {"secanr", CVB_SECANR, "SECANT", 2, {30, 0, 2, 2, 1}, {0.05, 0.25, 1.0E-4}},
      {"inhalr", CVB_INHALR, "INHALF", 2, {40}, {0.02}},
      {"bryspr", CVB_BRYSPR, "BROYDEN", 2, {20}, {0.03}},
      {"bryder", CVB_BRYDER, "BROYDEN", 3, {30, 3}, {}},
      {"newtnr", CVB_NEWTNR, "NEWTON", 3, {50, 2, 10}, {}},
      {"mltvrr", CVB_MLTVRR, "MULTIVAR", 3, {100}, {1.0E-7, 0.5, 1.0, 1.0E-4, 1.0E-6, 1.0E-3}},
  };
  return w;
}

// The example flowsheet with its block "C-1" set up for one method: tear
// streams only, design specs only, or both.
cvbhost::FlowsheetDesc flowsheet(const WriterCase& w, bool with_plots) {
  cvbhost::FlowsheetDesc d = cvbtest::example_flowsheet();
  cvbhost::ConvergenceDesc& c = d.convergence[0];
  c.method = w.method;
  c.kind = w.kind;
  // Kind 1 leaves four variables and kind 2 one, while kind 3 keeps the example's own, which run()
  // takes to be five. A change here needs the same change in the size of xmax there.
  if (w.kind == 1) {
    c.variables = {"S1 WATER", "S1 ETHANOL", "S2 TEMP", "CALC1 X"};
    c.specs.clear();
  } else if (w.kind == 2) {
    c.tears.clear();
    c.calc_tears.clear();
    c.variables = {"MIX1 DUTY"};
  }
  if (with_plots) {
    // A printed request (variables, as a table and a plot), then the
    // summary request.
    c.plots = {{2, true, true, {}, {}, {}}, {6, false, false, {}, {}, {}}};
  }
  return d;
}

// The run of the block: a converged one, or one that stopped at its
// iteration limit with a varied variable left on its lower bound.
cvbhost::BlockRunDesc run(const WriterCase& w, bool converged) {
  cvbhost::BlockRunDesc r;
  r.iparam = w.iparam;
  // Parameters a case doesn't list are 0 for integers and missing for reals; a case can list up to
  // 60 reals, the size of the vector copied into.
  r.iparam.resize(20, 0);
  r.rparam.assign(60, cvbtest::rmiss());
  std::copy(w.rparam.begin(), w.rparam.end(), r.rparam.begin());
  // The outcome is stated here, not derived from the history: at the fourth iteration the first
  // tear ratio is still 50/16 = 3.125.
  r.status = converged ? 1 : 3;
  const int H = converged ? 4 : 6;
  r.iterations = H;
  r.newton = 2;
  const bool tears = w.kind != 2, specs = w.kind != 1;
  if (tears) r.kept = {"S1 WATER", "S2 TEMP"};
  for (int j = 1; j <= H; ++j) {
    cvbhost::IterationDesc it;
    // Shrinks with the square of the iteration: 1, 0.25, 0.111, 0.0625. The duty thus climbs from
    // 1 MW to 1.75 MW and 1.9375 MW at the fourth try, while the errors fall towards zero.
    const double f = 1.0 / (j * j);
    if (specs) {
      // Megawatts of duty held in watts; the last try of the failed run
      // sits on the lower bound 0.
      const double duty = (!converged && j == H) ? 0.0 : 1.0E6 * (2.0 - f);
      it.spec_value = {duty};
      it.spec_error = {-4.0 * f};
      it.spec_ratio = {-40.0 * f};
    }
    if (tears) {
      it.tear_value = {10.0 + f, 350.0 - 10.0 * f};
      it.tear_error = {0.5 * f, -2.0 * f};
      it.tear_ratio = {50.0 * f, -20.0 * f};
      // Every third iteration hands the largest ratio to CALC1 X, a variable outside the kept
      // list, so the history shows the name changing: 12.5/9 = 1.39 at iteration 3.
      it.max_ratio = j % 3 == 0 ? 12.5 * f : 50.0 * f;
      it.max_var = j % 3 == 0 ? "CALC1 X" : "S1 WATER";
    }
    r.history.push_back(it);
  }
  // The varied variable's bounds: 0 and 5 MW (in watts).
  const std::size_t n = w.kind == 1 ? 4 : w.kind == 2 ? 1 : 5;
  r.xmax.assign(n, 1000.0);
  // The manipulated duty is the last variable, after any tear variables, so its bound goes in the
  // last slot.
  if (specs) r.xmax.back() = 5.0E6;
  if (!converged) {
    r.table_option = true;
    // Marks the first entry, and with specs also the fifth, which for kind 3 is the duty.
    r.flags.assign(5, "");
    r.flags[0] = "*";
    if (specs) r.flags.back() = "*";
  }
  return r;
}

class WritersGolden : public ReportTest, public ::testing::WithParamInterface<std::tuple<std::size_t, bool>> {};

TEST_P(WritersGolden, WholeSectionMatchesTheApprovedText) {
  const auto [k, converged] = GetParam();
  const WriterCase& w = writers()[k];
  HDM_RGLOB[4] = 1.0E-3;  // the relative threshold of the bound marks
  // Only the unconverged sections ask for plots, so the converged golden files cover the report
  // without them.
  cvbhost::build(flowsheet(w, !converged));
  cvbhost::WriterCall call = cvbhost::writer_call("C-1", run(w, converged));
  call.call(w.writer);
  EXPECT_TRUE(
      cvbtest::matches_golden(w.name, converged ? "converged" : "not_converged", cvbtest::lines(CVBHOST_REPORT)));
}

// The range excludes its end, so nine writers with two outcomes give 18 tests, named like
// "wegstr_converged".
INSTANTIATE_TEST_SUITE_P(Writers,
                         WritersGolden,
                         ::testing::Combine(::testing::Range<std::size_t>(0, 9), ::testing::Bool()),
                         [](const auto& p) {
                           return std::string(writers()[std::get<0>(p.param)].name) +
                                  (std::get<1>(p.param) ? "_converged" : "_not_converged");
                         });

// The lines between the block names and the method line.
Lines parameter_lines(const Lines& all) {
  Lines out;
  bool in = false;
  for (const auto& l : cvbtest::report_lines()) {
    (void)all;
    if (l.rfind("     METHOD:", 0) == 0) break;
    // Done before the heading test below, so the first heading is not collected. A second heading
    // is, but the clear then removes it along with the names listed before it.
    if (in && !l.empty()) out.push_back(l);
    // The parameter lines follow the last list of names.
    if (l.rfind("     SPECS:", 0) == 0 || l.rfind("     FORTRAN TEARS:", 0) == 0) {
      in = true;
      out.clear();
    }
  }
  return out;
}

struct ParamCase {
  const char* what;
  std::size_t writer;
  std::vector<std::int64_t> iparam;
  // NaN serves as the marker because it can be told from any real parameter; the test body
  // replaces it with the missing value.
  std::vector<double> rparam;  // RMISS where not listed; a NaN marks a slot left missing
  std::int64_t status;
  int kind;  // 0: the writer's own
  Lines expected;
};

class ParameterLines : public ReportTest, public ::testing::WithParamInterface<ParamCase> {};

TEST_P(ParameterLines, ShowTheMethodParameters) {
  const ParamCase& p = GetParam();
  WriterCase w = writers()[p.writer];
  // The kind shapes both the flowsheet and the run, so it has to be set before either is made.
  if (p.kind != 0) w.kind = p.kind;
  w.iparam = p.iparam;
  w.rparam = p.rparam;
  for (auto& v : w.rparam) {
    // Only a NaN differs from itself, so listed numbers pass unchanged.
    if (v != v) v = cvbtest::rmiss();
  }
  cvbhost::build(flowsheet(w, false));
  // Any status but 1 takes the history that ends on the lower bound; the case's own status then
  // replaces the one run() chose.
  cvbhost::BlockRunDesc r = run(w, p.status == 1);
  r.status = p.status;
  cvbhost::WriterCall call = cvbhost::writer_call("C-1", r);
  call.call(w.writer);
  EXPECT_EQ(parameter_lines({}), p.expected);
}

const double M = __builtin_nan("");

// Steps are fractions printed as percentages: 0.05 gives 5.0000. A missing secant step prints
// 1.0000 and a missing maximum 100., whereas interval halving omits the step. For Wegstein, 0 as
// third integer drops the ACCELERATE line, and a fourth of 2 adds "FOR   2 ITERATIONS". In
// broyden_both_wegstein, reals 10, 12 and 13, counted from 0, are TEAR-TOL, QMAX and QMIN, and 14
// and 15 are the DS1 steps. The Newton case fills 10 and 11 but has no specs, and expects no
// Wegstein lines.
INSTANTIATE_TEST_SUITE_P(
    Writers,
    ParameterLines,
    ::testing::Values(
        ParamCase{"wegstein_no_acceleration",
                  0,
                  {30, 2, 0, 1},
                  {0.0, -5.0},
                  1,
                  0,
                  {"     MAXIT=   30 WAIT   2 ITERATIONS BEFORE ACCELERATING", "     QMAX =   0.0     QMIN =  -5.0"}},
        ParamCase{"wegstein_every_5",
                  0,
                  {30, 2, 5, 1},
                  {0.0, -5.0},
                  1,
                  0,
                  {"     MAXIT=   30 WAIT   2 ITERATIONS BEFORE ACCELERATING", "     ACCELERATE EVERY   5 ITERATIONS",
                   "     QMAX =   0.0     QMIN =  -5.0"}},
        ParamCase{"wegstein_every_5_for_2",
                  0,
                  {30, 2, 5, 2},
                  {0.0, -5.0},
                  1,
                  0,
                  {"     MAXIT=   30 WAIT   2 ITERATIONS BEFORE ACCELERATING",
                   "     ACCELERATE EVERY   5 ITERATIONS FOR   2 ITERATIONS", "     QMAX =   0.0     QMIN =  -5.0"}},
        ParamCase{"secant_defaults_old",
                  3,
                  {30, 0, 0, 1},
                  {M, M, 1.0E-4},
                  3,
                  0,
                  {"     MAXIT=   30 STEP-SIZE=    1.0000    % OF RANGE",
                   "                 MAX-STEP=       100.    % OF RANGE", "                 XTOL=       1.000000E-04",
                   "     THE OLD ALGORITHM WAS USED."}},
        ParamCase{"secant_bracketing_lower_bound",
                  3,
                  {30, 0, 2, 2, 2},
                  {0.05, 0.25, 1.0E-4},
                  3,
                  0,
                  {"     MAXIT=   30 STEP-SIZE=    5.0000    % OF RANGE",
                   "                 MAX-STEP=       25.0    % OF RANGE", "                 XTOL=       1.000000E-04",
                   "     THE NEW ALGORITHM WAS USED WITH BRACKETING=CHKBNDS",
                   "     THE LAST VALUE OF THE MANIPULATED VARIABLE WAS SET TO ITS LOWER BOUND."}},
        ParamCase{"secant_converged_no_last_value",
                  3,
                  {30, 0, 2, 2, 1},
                  {0.05, 0.25, 1.0E-4},
                  1,
                  0,
                  {"     MAXIT=   30 STEP-SIZE=    5.0000    % OF RANGE",
                   "                 MAX-STEP=       25.0    % OF RANGE", "                 XTOL=       1.000000E-04",
                   "     THE NEW ALGORITHM WAS USED WITH BRACKETING=YES"}},
        ParamCase{"interval_halving_step",
                  4,
                  {40},
                  {0.02},
                  1,
                  0,
                  {"     MAXIT=   40 STEP-SIZE=    2.0000    % OF RANGE"}},
        ParamCase{"interval_halving_no_step", 4, {40}, {}, 1, 0, {"     MAXIT=   40"}},
        ParamCase{"broyden_specs_steps",
                  5,
                  {20},
                  {M},
                  1,
                  0,
                  {"     MAXIT=   20", "     VARIABLE     STEP-SIZE(% OF RANGE)", "         1                1.0000"}},
        ParamCase{
            "newton_without_specs_ignores_wegstein",
            7,
            {50, 2, 10},
            {M, M, M, M, M, M, M, M, M, M, 0.01, 0.5},
            1,
            1,
            {"     MAXIMUM NO. ITERATIONS =   10", "     MAXIMUM NO. OF FLOWSHEET PASSES =     50", "     WAIT =  2"}},
        ParamCase{
            "broyden_both_wegstein",
            6,
            {30, 3},
            {M, M, M, M, M, M, M, M, M, M, 0.01, M, 1.0, -2.0, 0.02, 0.3},
            1,
            0,
            {"     MAXIT =   30 WAIT =   3", "     PERTURBATION SIZE (% OF RANGE):  DS1         2.0000",
             "     MAXIMUM STEP SIZE (% OF RANGE):  DS1         30.000",
             "     WEGSTEIN PARAMETERS  TEAR-TOL:    0.10000E-01", "                          QMIN:        -2.0000",
             "                          QMAX:         1.0000"}}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(ReportTest, NoStoredIterationsEndTheSectionAfterTheFinalValues) {
  const WriterCase& w = writers()[6];
  cvbhost::build(flowsheet(w, true));
  cvbhost::BlockRunDesc r = run(w, true);
  cvbhost::WriterCall call = cvbhost::writer_call("C-1", r);
  // Has to come after writer_call(), which fills the array from a run that does have a history,
  // and before the writer reads it.
  call.iconv[39] = 0;  // slot 40: no stored iterations at all
  call.call(w.writer);
  const Lines l = cvbtest::report_lines();
  EXPECT_TRUE(std::none_of(l.begin(), l.end(), [](const std::string& s) {
    return s.find("ITERATION") != std::string::npos && s.find("HISTORY") != std::string::npos;
  }));
  // Shows that the section was printed this far, so the missing history heading is not just the
  // result of an empty report.
  EXPECT_NE(std::find(l.begin(), l.end(), "                          *** FINAL VALUES ***"), l.end());
}

}  // namespace
