// Status and final values of a convergence block: the method block and its
// status box, both table styles, ERR/TOL's special cases, the flags, the
// terminal echo and the summary records they hand on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cvb/cvb.h"
#include "cvb/refhost.h"
#include "flowsheet_fixture.h"
#include "host_fixture.h"
#include "report_support.h"

namespace {

using cvbtest::ReportBlock;
using cvbtest::w4;
using Lines = std::vector<std::string>;

// Each test starts from a freshly built example flowsheet. A test that needs another convergence
// method changes a copy of the description and builds again before it creates its ReportBlock.
class FinalValuesTest : public cvbtest::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    cvbhost::build(cvbtest::example_flowsheet());
  }
};

// The three helpers give lines of equal width: five blanks, then 71 characters.
std::string stars() { return "     " + std::string(71, '*'); }
std::string empty_box() { return "     *" + std::string(69, ' ') + "*"; }
// The width holds because 5 blanks and 64 characters of text and padding fill the 69 between the
// asterisks. The text may have at most 64 characters: beyond that the unsigned subtraction wraps
// and the string constructor throws. Blanks at the end of the text make no difference, since the
// padding shrinks by as many.
std::string box(const std::string& t) { return "     *     " + t + std::string(64 - t.size(), ' ') + "*"; }
const std::string kFinal = "                          *** FINAL VALUES ***";

// The lines between the method line and the final-values title.
Lines box_lines(const Lines& all) {
  // The method line is found by its label anywhere in the line, but the title below must match as
  // a whole line.
  auto first =
      std::find_if(all.begin(), all.end(), [](const std::string& l) { return l.find("METHOD:") != std::string::npos; });
  auto last = std::find(all.begin(), all.end(), kFinal);
  // A marker that no case expects comes back, so a report without either line shows up as a
  // readable mismatch instead of iterators being moved past the end.
  if (first == all.end() || last == all.end()) return {"<missing>"};
  // After the method line come the iteration counts, whose number depends on method and values.
  // They are skipped here and checked in CountsFollowTheMethod, so that only the box with its
  // surrounding blank lines is left.
  ++first;
  while (first != last && (first->rfind("     TOTAL", 0) == 0 || first->rfind("     NUMBER", 0) == 0)) ++first;
  return Lines(first, last);
}

// The method is part of a case because status 3 reads differently by method: flowsheet passes for
// NEWTON, iterations for BROYDEN.
struct StatusCase {
  std::int64_t status;
  bool newton;
  const char* text;
  Lines box;
};

TEST_F(FinalValuesTest, EveryStatusHasItsTextAndBox) {
  // A block that never ran is reported with the negated missing-integer value as its status, and
  // its box has no BLOCK NOT CONVERGED line.
  const std::int64_t never = -cvbtest::imiss();
  const Lines head = {"", stars(), empty_box(), box("BLOCK NOT CONVERGED")};
  // Puts the reason lines between the common heading and the common end of the box. The empty row
  // before a reason belongs to the reason, because status 23 has none; status 2 has no reason at
  // all, so its heading is followed directly by the closing rows.
  auto with = [&](Lines reason) {
    Lines l = head;
    l.insert(l.end(), reason.begin(), reason.end());
    l.insert(l.end(), {empty_box(), stars(), "", ""});
    return l;
  };
  const std::vector<StatusCase> cases = {
      {1, false, "CONVERGED", {""}},
      {98,
       false,
       "CONVERGED WITH WARNINGS",
       {"", stars(), empty_box(), box("STREAMS CROSSING THE CONVERGENCE LOOP NOT IN MASS BALANCE"), empty_box(),
        stars(), "", ""}},
      {never,
       false,
       "NOT CONVERGED",
       {"", stars(), empty_box(), box("BLOCK NEVER EXECUTED"), empty_box(), stars(), "", ""}},
      {3, true, "NOT CONVERGED", with({empty_box(), box("EXCEEDED MAXIMUM NUMBER OF FLOWSHEET PASSES ")})},
      {3, false, "NOT CONVERGED", with({empty_box(), box("EXCEEDED MAXIMUM NUMBER OF ITERATIONS")})},
      {4, false, "NOT CONVERGED", with({empty_box(), box("SOLUTION OUTSIDE BOUNDS ON VARIABLE")})},
      {5, false, "NOT CONVERGED", with({empty_box(), box("LINE SEARCH ENDED WITH TOO SMALL STEP")})},
      {6, false, "NOT CONVERGED", with({empty_box(), box("EXCEEDED MAXIMUM NUMBER OF NEWTON ITERATIONS")})},
      {7, false, "NOT CONVERGED",
       with({empty_box(), box("SOLUTION OUTSIDE BOUNDS ON MANIPULATED VARIABLE"),
             box("SUM OF SQUARES OF ERRORS MINIMIZED")})},
      {8, false, "NOT CONVERGED", with({empty_box(), box("ZERO TOL-SPEC FOR DESIGN-SPEC(S)")})},
      {11, false, "NOT CONVERGED", with({empty_box(), box("MANIPULATED VARIABLE NOT CHANGING")})},
      {12, false, "NOT CONVERGED", with({empty_box(), box("DESIGN-SPEC FUNCTION NOT CHANGING")})},
      {13, false, "NOT CONVERGED", with({empty_box(), box("SOLUTION OUTSIDE BOUNDS OR FUNCTION NOT MONOTONIC")})},
      {23, false, "NOT CONVERGED", with({box("UPPER BOUND IS BELOW LOWER BOUND")})},
      {24, false, "NOT CONVERGED", with({empty_box(), box("EXCEEDED MAXIMUM LINE SEARCH ITERATIONS")})},
      {25, false, "NOT CONVERGED", with({empty_box(), box("PREDICTED STEP LESS THAN MINIMUM STEP")})},
      {2, false, "NOT CONVERGED", with({})},
  };
  for (const auto& c : cases) {
    auto d = cvbtest::example_flowsheet();
    d.convergence[0].method = c.newton ? "NEWTON" : "BROYDEN";
    // The method is read from the built flowsheet, so each case builds before it creates the
    // block.
    cvbhost::build(d);
    ReportBlock rb("C-1");
    // Output of earlier cases has to go, since all[0] below is taken to be this case's method
    // line.
    cvbhost_clear_output(CVBHOST_REPORT);
    ReportBlock::Values v;  // N = 0: the method block and the box still print
    v.status = c.status;
    // Set for every case alike. The count lines it may change are dropped by box_lines.
    v.newton = 5;
    rb.final_values(v);
    const Lines all = cvbtest::report_lines();
    // The method name is padded to twelve characters in the status line.
    const std::string method = c.newton ? "NEWTON      " : "BROYDEN     ";
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0], "     METHOD: " + method + "  STATUS: " + c.text) << c.status;
    EXPECT_EQ(box_lines(all), c.box) << "status " << c.status;
  }
}

// The last-outer-loop line appears only when total and lastloop differ. For NEWTON the iterations
// come from newton and the passes from the other two: 5, 5, 3 gives 3 iterations and 5 passes,
// while 9, 4, 3 gives 9 passes in total, then 3 iterations and 4 passes on the last loop.
TEST_F(FinalValuesTest, CountsFollowTheMethod) {
  struct Case {
    const char* method;
    std::int64_t total, lastloop, newton;
    Lines lines;
  } cases[] = {
      {"BROYDEN", 5, 5, 0, {"     TOTAL NUMBER OF ITERATIONS:     5"}},
      {"BROYDEN",
       9,
       4,
       0,
       {"     TOTAL NUMBER OF ITERATIONS:     9", "     NUMBER OF ITERATIONS ON LAST OUTER LOOP:     4"}},
      {"NEWTON", 5, 5, 3, {"     TOTAL NUMBER OF ITERATIONS:     3", "     NUMBER OF FLOWSHEET PASSES:     5"}},
      {"NEWTON",
       9,
       4,
       3,
       {"     TOTAL NUMBER OF FLOWSHEET PASSES:     9", "     NUMBER OF ITERATIONS ON LAST OUTER LOOP:     3",
        "     NUMBER OF FLOWSHEET PASSES ON LAST OUTER LOOP:     4"}},
  };
  for (const auto& c : cases) {
    auto d = cvbtest::example_flowsheet();
    d.convergence[0].method = c.method;
    cvbhost::build(d);
    ReportBlock rb("C-1");
    cvbhost_clear_output(CVBHOST_REPORT);
    ReportBlock::Values v;
    v.total = c.total;
    v.lastloop = c.lastloop;
    v.newton = c.newton;
    rb.final_values(v);
    const Lines all = cvbtest::report_lines();
    // Strictly greater, because the slice below starts after the method line and needs that line
    // as well as the counts.
    ASSERT_GT(all.size(), c.lines.size());
    EXPECT_EQ(Lines(all.begin() + 1, all.begin() + 1 + static_cast<long>(c.lines.size())), c.lines) << c.method;
  }
}

// The full tables show report units. S2 TEMP goes from 30 to 30.003 K, which is -243.15 and
// -243.147 C, so both cells read -0.24315E+03; the duty of 50 becomes 0.05 KW.
TEST_F(FinalValuesTest, FullStyleTables) {
  ReportBlock rb("C-1");
  auto v = rb.values();
  v.flags[1] = w4("T");
  v.flags[2] = w4("*");
  v.flags[3] = w4("X");  // anything else is shown as converged
  rb.final_values(v);
  const Lines all = cvbtest::report_lines();
  const Lines expected = {
      kFinal,
      "",
      "",
      "     VAR#  TEAR STREAM VAR   STREAM SUBSTREA COMPONEN ATTRIBUT ELEMENT  UNIT         VALUE        PREV VALUE   "
      "ERR/TOL",
      "     ----  ----------------  ------ -------- -------- -------- -------- ----         -----        ----------   "
      "-------",
      "        1  S1 WATER          S1     MIXED    WATER    MOLEFLOW          KMOL/HR       0.36004E+05  0.36000E+05  "
      "0.10000E+00",
      "        2  S1 ETHANOL        S1     MIXED    ETHANOL  MASSFLOW          KG/HR         0.33174E+07  0.33170E+07  "
      "0.20000E+00T",
      "        3  S2 TEMP           S2                       TEMP              C            -0.24315E+03 -0.24315E+03  "
      "0.30000E+00*",
      "",
      "                     DESIGN SP",
      "     VAR#  VAR NAME  CALCULATOR  VARIABLE DESCRIPTION                      UNIT         VALUE          PREV "
      "VALUE     ERR/TOL",
      "     ----  --------  ----------  ----------------------------------------  ----         -----          "
      "----------     -------",
      "        4  X         CALC1       RECYCLE FRACTION GUESS                                  0.40004E+02    "
      "0.40000E+02    0.40000E+00",
      "        5  MIX1 DUT  DS1         ~, VARIED TO MEET THE OUTLET TEMPERATURE  KW            0.50005E-01    "
      "0.50000E-01    0.50000E+00",
      "",
      "     VAR#  DEFINED VARIABLE VARIABLE DESCRIPTION                              UNIT         VALUE",
      "     ----  ---------------- -------------------------                    ----------- ------------",
      "        6  CALC1 Y           CALC1 Y                                                   0.15000E+01",
      "",
      "     T - SIGNIFIES COMPONENT IS A TRACE COMPONENT",
  };
  auto at = std::find(all.begin(), all.end(), kFinal);
  ASSERT_NE(at, all.end());
  // The comparison runs from the title to the end of the report, so a surplus line after the
  // legend fails as well.
  EXPECT_EQ(Lines(at, all.end()), expected);
  // final_values writes the flags back to the caller: the unknown mark has become blank.
  EXPECT_EQ(v.flags[3], w4(""));
}

// ERR/TOL of variable 3: its cell is the last 12 characters of its row.
TEST_F(FinalValuesTest, ErrOverTolSpecialCases) {
  const double RMISS = cvbtest::rmiss();
  // A positive tolerance is absolute and a negative one relative to X. With error 2, X 0 and
  // tolerance -0.1 the error stands in for X: 0.1 of 2 is 0.2, and 2 / 0.2 gives 10. Where no
  // ratio can be formed although there is something to report, the cell shows 1.0E6.
  struct Case {
    double err, x, tol;
    const char* cell;
  } cases[] = {
      {0.0, 30.0, 0.0, " 0.00000E+00"},      // no error: 0 even without a tolerance
      {1.0, 30.0, 0.0, " 0.10000E+07"},      // an error and no tolerance
      {1.0, 200.0, -0.01, " 0.50000E+00"},   // relative: 0.01 of 200 is 2
      {2.0, 0.0, -0.1, " 0.10000E+02"},      // relative to the error when X is 0
      {RMISS, RMISS, 0.01, " 0.00000E+00"},  // nothing evaluated
      {RMISS, 30.0, 0.01, " 0.10000E+07"},   // no error value
      {1.0, RMISS, -0.01, " 0.10000E+07"},   // nothing to be relative to
  };
  for (const auto& c : cases) {
    ReportBlock rb("C-1");
    cvbhost_clear_output(CVBHOST_REPORT);
    auto v = rb.values();
    // Index 2 is variable 3, the S2 TEMP row looked up below. Its flag must stay blank, as a flag
    // is printed after the ERR/TOL cell and would shift the last twelve characters.
    v.err[2] = c.err;
    v.x[2] = c.x;
    v.tol[2] = c.tol;
    rb.final_values(v);
    const Lines all = cvbtest::report_lines();
    auto row = std::find_if(all.begin(), all.end(),
                            [](const std::string& l) { return l.rfind("        3  S2 TEMP", 0) == 0; });
    ASSERT_NE(row, all.end());
    // Keeps size() - 12 from wrapping on a short row.
    ASSERT_GE(row->size(), 12u);
    EXPECT_EQ(row->substr(row->size() - 12), c.cell) << c.err << " " << c.x << " " << c.tol;
  }
}

TEST_F(FinalValuesTest, CompactStyleByReportLevel) {
  // Zero here selects the compact tables; it is set before the block is created.
  HDM_RPTGLB[0] = 0;
  ReportBlock rb("C-1");
  // Prints the same data at a given report level and status. Variable 2 is marked as trace and
  // variable 3 as not converged, which shows that at level 5 a T does not count as flagged.
  auto run = [&](std::int64_t level, std::int64_t status) {
    cvbhost_clear_output(CVBHOST_REPORT);
    auto v = rb.values();
    v.flags[1] = w4("T");
    v.flags[2] = w4("*");
    v.results[0] = level;
    v.status = status;
    rb.final_values(v);
    return cvbtest::report_lines();
  };
  // Level 5: the heading and the flagged row only.
  EXPECT_EQ(run(5, 1), (Lines{
                           "",
                           "     VAR#  TEAR STREAM VAR     STREAM   SUBSTREA COMPONEN ATTRIBUT ELEMENT       NEW X     "
                           "       G(X)             X           ERR/TOL",
                           "     ----  ---------------     -------- -------- -------- -------- -------- "
                           "--------------- --------------- --------------- ---------------",
                           "        3  S2 TEMP         (2) S2                         TEMP                 30.003000   "
                           "    30.003000       30.000000      0.30000000     *",
                       }));
  // Level 4: one line per varied variable.
  EXPECT_EQ(run(4, 1), (Lines{"      SPEC   1 ERROR =  0.50000E-02                          X =   50.005"}));
  // OLD X is filled in for status 2 but left blank for the converged status 1 above.
  EXPECT_EQ(run(4, 2), (Lines{"      SPEC   1 ERROR =  0.50000E-02 OLD X =   50.000     NEW X =   50.005"}));
  EXPECT_TRUE(run(3, 1).empty());
  // Level 6: every row, and the defined variables.
  const Lines all = run(6, 1);
  // The exact count makes the fixed indexes below valid; the defined variable is the last line.
  ASSERT_EQ(all.size(), 16u);
  // Compact rows are not converted to report units: the duty reads 50.005 here and 0.50005E-01 KW
  // in the full table.
  EXPECT_EQ(all[11],
            "        5  MIX1 DUT DS1     (3) ~, VARIED TO MEET THE OUTLET TEMPERATURE       50.005000       50.005000  "
            "     50.000000      0.50000000");
  EXPECT_EQ(all[15], "        6  CALC1 Y         (0) CALC1 Y" + std::string(73, ' ') + "1.5000000");
}

// With no iteration done, each varied variable that is not a trace component gets the asterisk,
// and the caller sees it in v.flags.
TEST_F(FinalValuesTest, NoIterationFlagsEverythingButTraceAndEchoesIt) {
  ReportBlock rb("C-1");
  auto v = rb.values();
  v.flags[0] = w4("T");
  v.total = 0;
  v.term = 5;
  rb.final_values(v);
  EXPECT_EQ(v.flags, (std::vector<std::int64_t>{w4("T"), w4("*"), w4("*"), w4("*"), w4("*")}));
  const Lines term = cvbtest::lines(CVBHOST_TERMINAL);
  // Two lines of heading and one row for each of the four flagged variables. The trace variable S1
  // WATER has no row, so S1 ETHANOL comes first.
  ASSERT_EQ(term.size(), 6u);
  EXPECT_EQ(term[1], "                              NEW X        G(X)          X         ERR/TOL");
  // The echo is in unconverted units too: 20.002 here is 0.33174E+07 KG/HR in the full table.
  EXPECT_EQ(term[2], "      S1 ETHANOL      (1)   20.002       20.002       20.000      0.20000");

  // The terminal level unset: the host's default print level decides.
  cvbhost_clear_output(CVBHOST_TERMINAL);
  // Fresh values undo the flags the first call wrote back, so that only variable 3 is flagged.
  v = rb.values();
  v.flags[2] = w4("*");
  v.term = cvbtest::imiss();
  rb.final_values(v);
  EXPECT_TRUE(cvbtest::lines(CVBHOST_TERMINAL).empty());
  // The same values now give an echo, so the host's level alone decides: two heading lines and one
  // flagged row.
  HDM_IGLOB[48] = 5;
  rb.final_values(v);
  EXPECT_EQ(cvbtest::lines(CVBHOST_TERMINAL).size(), 3u);
}

TEST_F(FinalValuesTest, SummaryGetsTheStatusDataSetAndBothTables) {
  // Turns on the summary records and has to be set before final_values runs.
  HDM_RPTGLB[11] = 2;
  ReportBlock rb("C-1");
  auto v = rb.values();
  v.flags[2] = w4("*");
  rb.final_values(v);
  const Lines s = cvbtest::summary_lines();
  ASSERT_GE(s.size(), 9u);
  EXPECT_EQ(
      s[0],
      "0:\"IDSET\" 7:\"ID_\" 0:#1 3:\"PROPERTIES\" 7:\"(\" 0:#131 0:\"*6\" 0:#265 0:\"*1\" 0:#266 0:\"*1\" 0:\")\"");
  // The status record is compared only up to the IDSET that follows it in the same line. Status 1
  // is handed on as OK.
  EXPECT_EQ(
      s[2].substr(0, s[2].find(" 0:\"IDSET\"")),
      "0:\"DSET\" 0:\"CONVERGENCE\" 0:\"BROYDEN     \" 0:\"C-1 \" 0:\"OPT_STAT\" 7:\"@L_\" 0:#1 7:\"(\" 5:\"OK\" 0:#5 "
      "0:#2147483647 0:\")\"");
  EXPECT_NE(s[2].find("3:\"NPOINT\" 7:\"(\" 7:\"#\" 2:#3"), std::string::npos);  // three tear rows
  // rfind with position 0 is a test for a prefix: the tear table must open with S1 WATER and its
  // report unit.
  EXPECT_EQ(
      s[5].rfind("0:\"DSET\" 0:\"CONVERGENCE\" 0:\"BROYDEN     \" 0:\"C-1 \" 0:\"CONV_PLT\" 7:\"@L_\" 0:#2 7:\"(\" "
                 "5:\"S1 WATER        \" 5:\"KMOL/HR     \"",
                 0),
      0u);
  // The asterisk of variable 3 reaches the summary, ahead of its stream name.
  EXPECT_NE(s[5].find("5:\"*\" 0:#3 5:\"S2                       \""), std::string::npos);
  EXPECT_EQ(s[5].substr(s[5].size() - 5), "0:\")\"");
  // The calculator tear and the design spec are counted here; the defined variable is in neither
  // row count.
  EXPECT_NE(s[6].find("3:\"NPOINT\" 7:\"(\" 7:\"#\" 2:#2"), std::string::npos);  // two spec-pass rows
  EXPECT_NE(s[9].find("0:\"DSGN_PLT\""), std::string::npos);
  EXPECT_NE(s[9].find("5:\"RECYCLE FRACTION GUESS                  \" 5:\"CALC1                    \""),
            std::string::npos);
}

}  // namespace
