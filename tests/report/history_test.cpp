// Iteration histories: the host's tables and character plots, and the
// plot requests of a block (which histories a code selects, pages of five
// curves, the summary data sets).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cvb/cvb.h"
#include "cvb/refhost.h"
#include "flowsheet_fixture.h"
#include "host/flowsheet/history_record.h"
#include "report_support.h"

namespace {

using cvbtest::ReportTest;
using cvbtest::w4;
using Lines = std::vector<std::string>;

std::vector<std::int64_t> words(const std::string& s, std::size_t n) {
  std::vector<std::int64_t> w(n, w4(""));
  for (std::size_t k = 0; k < n && 4 * k < s.size(); ++k) w[k] = w4(s.substr(4 * k, 4).c_str());
  return w;
}

class HostTables : public ReportTest {};

TEST_F(HostTables, MoreThanFiveColumnsContinueInAGroupOfTheirOwn) {
  const std::int64_t nrow = 3, ncol = 7, nw = 6;
  std::vector<std::int64_t> head, cells, rowlab;
  for (int c = 1; c <= ncol; ++c) {
    const auto h = words("COLUMN " + std::to_string(c) + "    SECOND LINE", nw);
    head.insert(head.end(), h.begin(), h.end());
  }
  for (int c = 1; c <= ncol; ++c) {
    for (int r = 1; r <= nrow; ++r) {
      const auto w = words("   R" + std::to_string(r) + "C" + std::to_string(c) + "     ", 3);
      cells.insert(cells.end(), w.begin(), w.end());
    }
  }
  for (int r = 1; r <= nrow; ++r) {
    const auto w = words(std::to_string(10 * r), 3);
    rowlab.insert(rowlab.end(), w.begin(), w.end());
  }
  const auto title = words("A TABLE", 2);
  const auto rowhd = words("ITER NO.", nw);
  std::vector<std::int64_t> header(32, w4(""));
  const std::int64_t print = 1, ncpp = 5, ntitle = 7;
  HRP_PRTAB1(&print, &ncpp, &nrow, &ncol, &nw, head.data(), cells.data(), header.data(), title.data(), &ntitle,
             rowhd.data(), rowlab.data());
  EXPECT_EQ(cvbtest::report_lines(),
            (Lines{
                "",
                "     A TABLE",
                "",
                "     ITER NO.   COLUMN 1       COLUMN 2       COLUMN 3       COLUMN 4       COLUMN 5",
                "                SECOND LINE    SECOND LINE    SECOND LINE    SECOND LINE    SECOND LINE",
                "     --------   ------------   ------------   ------------   ------------   ------------",
                "           10      R1C1           R1C2           R1C3           R1C4           R1C5",
                "           20      R2C1           R2C2           R2C3           R2C4           R2C5",
                "           30      R3C1           R3C2           R3C3           R3C4           R3C5",
                "",
                "     A TABLE (CONTINUED)",
                "",
                "     ITER NO.   COLUMN 6       COLUMN 7",
                "                SECOND LINE    SECOND LINE",
                "     --------   ------------   ------------",
                "           10      R1C6           R1C7",
                "           20      R2C6           R2C7",
                "           30      R3C6           R3C7",
            }));
  // With the print flag off nothing is written.
  cvbhost_clear_output(CVBHOST_REPORT);
  const std::int64_t off = 0;
  HRP_PRTAB1(&off, &ncpp, &nrow, &ncol, &nw, head.data(), cells.data(), header.data(), title.data(), &ntitle,
             rowhd.data(), rowlab.data());
  EXPECT_TRUE(cvbtest::report_lines().empty());
}

TEST_F(HostTables, LongHeadingsBreakAtABlankWhereThePartsFit) {
  // A label longer than a cell: at its last blank when both parts fit,
  // else after twelve characters.
  const std::int64_t nrow = 1, ncol = 3, nw = 6;
  std::vector<std::int64_t> head, cells, rowlab = words("1", 3);
  for (const char* h : {"MAXIMUM ERR/TOL", "PURITY ERR/TOL", "FEEDRATEOFSTREAM"}) {
    const auto w = words(h, nw);
    head.insert(head.end(), w.begin(), w.end());
    const auto c = words(" 0.10000E+01", 3);
    cells.insert(cells.end(), c.begin(), c.end());
  }
  const auto title = words("T", 1);
  const auto rowhd = words("ITER NO.", nw);
  std::vector<std::int64_t> header(32, w4(""));
  const std::int64_t print = 1, ncpp = 5, ntitle = 1;
  HRP_PRTAB1(&print, &ncpp, &nrow, &ncol, &nw, head.data(), cells.data(), header.data(), title.data(), &ntitle,
             rowhd.data(), rowlab.data());
  const Lines l = cvbtest::report_lines();
  ASSERT_GE(l.size(), 5u);
  EXPECT_EQ(l[3], "     ITER NO.   MAXIMUM        PURITY         FEEDRATEOFST");
  EXPECT_EQ(l[4], "                ERR/TOL        ERR/TOL        REAM");
}

TEST_F(HostTables, RowsThatFindThePageFullGoOnUnderRepeatedHeadings) {
  cvbhost_set_page_length(20);
  const std::int64_t nrow = 30, ncol = 1, nw = 6;
  const auto head = words("VALUES", nw);
  std::vector<std::int64_t> cells, rowlab;
  for (int r = 1; r <= nrow; ++r) {
    const auto c = words("        " + std::to_string(r), 3);
    cells.insert(cells.end(), c.begin(), c.end());
    const auto l = words(std::to_string(r), 3);
    rowlab.insert(rowlab.end(), l.begin(), l.end());
  }
  const auto title = words("LONG", 1);
  const auto rowhd = words("ITER NO.", nw);
  std::vector<std::int64_t> header(32, w4(""));
  const std::int64_t print = 1, ncpp = 5, ntitle = 4;
  HRP_PRTAB1(&print, &ncpp, &nrow, &ncol, &nw, head.data(), cells.data(), header.data(), title.data(), &ntitle,
             rowhd.data(), rowlab.data());
  const Lines l = cvbtest::lines(CVBHOST_REPORT);
  EXPECT_GE(cvbhost_report_pages(), 2);
  // Every page after the first opens with the headings, then rows.
  for (std::size_t k = 1; k < l.size(); ++k) {
    if (l[k - 1].find("PAGE") != std::string::npos && k > 2) {
      EXPECT_EQ(l[k + 1], "     ITER NO.   VALUES") << "page starting at line " << k;
    }
  }
  EXPECT_EQ(l.back(), "           30           30");
  cvbhost_set_page_length(60);  // the page length outlives resets
}

// The frame of a plot as the lines between the title and the axis.
struct Plot {
  Lines frame;  // 41 lines
  std::string axis;
};
Plot frame_of(const Lines& l) {
  Plot p;
  for (const auto& s : l) {
    if (s.size() >= 14 && (s[13] == '+' || s[13] == 'I') && s.find("--") == std::string::npos) p.frame.push_back(s);
    if (s.find("++---------+") != std::string::npos) p.axis = s;
  }
  return p;
}

TEST_F(HostTables, PlotDrawsEachCurveWhereItsValuesAre) {
  // A rises 1..5, B falls 5..1: they meet at the third point. B's fourth
  // value is missing.
  const double M = 1.0E35;
  std::vector<double> x{1, 2, 3, 4, 5}, a{1, 2, 3, 4, 5}, b{5, 4, 3, M, 1};
  const std::int64_t npt = 5, ncurv = 2;
  const std::int64_t sa = w4("A"), sb = w4("B"), sc = w4("C"), sd = w4("D"), se = w4("E"), star = w4("*"),
                     mark = w4("M");
  std::vector<std::int64_t> vt;
  for (char ch : std::string("Y AXIS")) vt.push_back(w4(std::string(1, ch).c_str()));
  const auto ht = words("ITERATION NUMBER", 4);
  const auto la = words("RISING", 2), lb = words("FALLING", 2), title = words("TWO CURVES", 3);
  const std::int64_t nvt = 6, nht = 16, nla = 6, nlb = 7, nt = 10, zero = 0, unit = CVBHOST_REPORT_UNIT;
  HRP_PLEXEC(x.data(), a.data(), b.data(), a.data(), a.data(), a.data(), &npt, &ncurv, &sa, &sb, &sc, &sd, &se, &star,
             &mark, vt.data(), &nvt, ht.data(), &nht, la.data(), lb.data(), la.data(), la.data(), la.data(), &nla, &nlb,
             &nla, &nla, &nla, title.data(), &nt, &zero, &zero, &zero, &unit, &M);
  const Lines l = cvbtest::report_lines();
  const Plot p = frame_of(l);
  ASSERT_EQ(p.frame.size(), 41u);
  // The scale runs 5 at the top to 1 at the bottom (steps of 0.5), x 1 to
  // 6 in steps of 0.5: point k sits in column 14 + 20 (k - 1), line
  // 10 (5 - y).
  const auto at = [&](double xv, double yv) {
    const std::size_t row = static_cast<std::size_t>(10 * (5 - yv));
    const std::size_t col = static_cast<std::size_t>(14 + 20 * (xv - 1));
    const std::string& line = p.frame[row];
    return col < line.size() ? line[col] : ' ';  // lines are kept without trailing blanks
  };
  EXPECT_EQ(at(1, 1), 'A');
  EXPECT_EQ(at(2, 2), 'A');
  EXPECT_EQ(at(3, 3), '*');  // both curves
  EXPECT_EQ(at(5, 5), 'A');
  EXPECT_EQ(at(1, 5), 'B');
  EXPECT_EQ(at(5, 1), 'B');
  EXPECT_EQ(at(4, 2), ' ');  // B's missing value is skipped
  std::size_t symbols = 0;
  for (const auto& s : p.frame)
    symbols += static_cast<std::size_t>(
        std::count_if(s.begin() + 14, s.end(), [](char ch) { return ch == 'A' || ch == 'B' || ch == '*'; }));
  EXPECT_EQ(symbols, 8u);
  EXPECT_EQ(p.frame[0].substr(1, 13), "           5+");
  EXPECT_EQ(p.frame[40].substr(1, 13), "           1+");
  // Legend and titles.
  EXPECT_NE(std::find(l.begin(), l.end(), "              A: RISING"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "              B: FALLING"), l.end());
  EXPECT_EQ(l.front(), "              TWO CURVES");
  std::string down;
  for (const auto& s : p.frame) down += s[0];
  EXPECT_NE(down.find("Y AXIS"), std::string::npos);

  // F1 marks the last point of each curve.
  cvbhost_clear_output(CVBHOST_REPORT);
  const std::int64_t on = 1;
  HRP_PLEXEC(x.data(), a.data(), b.data(), a.data(), a.data(), a.data(), &npt, &ncurv, &sa, &sb, &sc, &sd, &se, &star,
             &mark, vt.data(), &nvt, ht.data(), &nht, la.data(), lb.data(), la.data(), la.data(), la.data(), &nla, &nlb,
             &nla, &nla, &nla, title.data(), &nt, &on, &zero, &zero, &unit, &M);
  const Plot q = frame_of(cvbtest::report_lines());
  ASSERT_EQ(q.frame.size(), 41u);
  EXPECT_EQ(q.frame[40].substr(94), "M");  // B's last point (5, 1)
  EXPECT_EQ(q.frame[0].substr(94), "M");   // A's last point (5, 5)
}

// A block whose requests the tests set: the example flowsheet's C-1 with
// its two tear streams, the calculator tear and the spec, the histories
// of all four tear variables kept.
cvbhost::WriterCall requested(const std::vector<cvbhost::PlotRequestDesc>& plots,
                              std::int64_t mode = 0,
                              bool keep_tears = true) {
  cvbhost::FlowsheetDesc d = cvbtest::example_flowsheet();
  d.convergence[0].plots = plots;
  cvbhost::build(d);
  cvbhost::BlockRunDesc r;
  r.rparam.assign(60, cvbtest::rmiss());
  r.iterations = 3;
  r.mode = mode;
  if (keep_tears) r.kept = {"S1 WATER", "S1 ETHANOL", "S2 TEMP", "CALC1 X"};
  for (int j = 1; j <= 3; ++j) {
    cvbhost::IterationDesc it;
    it.spec_value = {1.0E6 * j};
    it.spec_error = {1.0 / j};
    it.spec_ratio = {10.0 / j};
    if (keep_tears) {
      it.tear_value = {10.0 + j, 20.0 + j, 300.0 + j, 0.5};
      it.tear_error = {0.1 / j, 0.2 / j, 0.3 / j, 0.4 / j};
      it.tear_ratio = {1.0 / j, 2.0 / j, 3.0 / j, 4.0 / j};
      it.max_ratio = 4.0 / j;
      it.max_var = "CALC1 X";
    }
    r.history.push_back(it);
  }
  return cvbhost::writer_call("C-1", r);
}

std::vector<std::string> titles(const Lines& l) {
  std::vector<std::string> t;
  for (const auto& s : l) {
    const auto p = s.find_first_not_of(' ');
    if (p != std::string::npos &&
        (s.compare(p, 17, "ITERATION HISTORY") == 0 || s.compare(p, 11, "DESIGN SPEC") == 0) &&
        s.find("***") == std::string::npos) {
      t.push_back(s.substr(p));
    }
  }
  return t;
}

class Requests : public ReportTest {};

TEST_F(Requests, CodeSelectsTheHistoriesAndTablesComeBeforePlots) {
  // 6: variables and errors; the last request only feeds the summary.
  cvbhost::WriterCall w = requested({{6, true, true, {}, {}, {}}, {2, true, true, {}, {}, {}}});
  w.call(CVB_BRYDER);
  const std::vector<std::string> t = titles(cvbtest::report_lines());
  const std::vector<std::string> expected{
      "ITERATION HISTORY OF VARIED VARIABLES", "ITERATION HISTORY OF DESIGN SPEC ERRORS",
      "ITERATION HISTORY OF TEAR STREAM VARIABLES", "ITERATION HISTORY OF TEAR STREAM ERRORS"};
  ASSERT_EQ(t.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 4), expected);  // tables
  EXPECT_EQ(std::vector<std::string>(t.begin() + 4, t.end()), expected);    // plots
}

TEST_F(Requests, RatiosAndTheLargestRatioAndSelections) {
  // 35: ERR/TOL and the largest ERR/TOL; only the second tear variable's
  // errors, no spec.
  cvbhost::WriterCall w =
      requested({{35, false, true, {1, 1, 1, 1}, {0, 1, 0, 0}, {0}}, {1, false, false, {}, {}, {}}});
  w.call(CVB_BRYDER);
  const Lines l = cvbtest::report_lines();
  EXPECT_EQ(titles(l), (std::vector<std::string>{"ITERATION HISTORY OF TEAR STREAM ERROR/TOLERANCE",
                                                 "ITERATION HISTORY OF MAX ERROR/TOLERANCE IN ACCE VARS"}));
  EXPECT_NE(std::find(l.begin(), l.end(), "              A: S1 ETHANOL ERR/TOL"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "              E: MAXIMUM ERR/TOL"), l.end());
  EXPECT_EQ(
      std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("              A: ", 0) == 0; }), 1);
}

TEST_F(Requests, TearErrorsTakeTheUnitsFactorButNotItsOffset) {
  // Values and errors of the four tear variables as tables: kmol/s to
  // KMOL/HR is a factor of 3600, K to C an offset that a difference of
  // two temperatures does not have.
  cvbhost::WriterCall w = requested({{6, true, false, {}, {}, {0}}, {1, false, false, {}, {}, {}}});
  w.call(CVB_BRYDER);
  const Lines l = cvbtest::report_lines();
  const auto first_row = [&](const std::string& title) {
    auto at =
        std::find_if(l.begin(), l.end(), [&](const std::string& s) { return s.find(title) != std::string::npos; });
    at = std::find_if(at, l.end(), [](const std::string& s) { return s.rfind("            1 ", 0) == 0; });
    return at == l.end() ? std::string() : *at;
  };
  // S1 WATER, S1 ETHANOL (mass flow, kg/s), S2 TEMP, CALC1 X (no unit).
  EXPECT_EQ(first_row("ITERATION HISTORY OF TEAR STREAM VARIABLES"),
            "            1    0.39600E+05    0.75600E+05    0.27850E+02    0.50000E+00");
  EXPECT_EQ(first_row("ITERATION HISTORY OF TEAR STREAM ERRORS"),
            "            1    0.36000E+03    0.72000E+03    0.30000E+00    0.40000E+00");
}

TEST_F(Requests, NoLargestRatioWithoutATearHistory) {
  // 35 asks for ERR/TOL and the largest tear ERR/TOL; a block that keeps
  // no tear history shows the specs' ratios only.
  cvbhost::WriterCall w = requested({{35, true, true, {}, {}, {}}, {1, false, false, {}, {}, {}}}, 0, false);
  w.call(CVB_BRYDER);
  EXPECT_EQ(titles(cvbtest::report_lines()),
            (std::vector<std::string>{"ITERATION HISTORY OF DESIGN SPEC ERROR/TOLERANCE",
                                      "ITERATION HISTORY OF DESIGN SPEC ERROR/TOLERANCE"}));
}

TEST_F(Requests, MoreThanFiveCurvesTakeMorePlotPages) {
  // 11 on the tear streams: four values and four errors, eight curves.
  cvbhost::WriterCall w = requested({{11, false, true, {}, {}, {0}}, {1, false, false, {}, {}, {}}});
  w.call(CVB_BRYDER);
  const Lines l = cvbtest::lines(CVBHOST_REPORT);
  const auto pages_of = [&](const std::string& title) {
    return std::count_if(l.begin(), l.end(), [&](const std::string& s) { return s.find(title) != std::string::npos; });
  };
  EXPECT_EQ(pages_of("ITERATION HISTORY OF TEAR STREAM VARIABLE VALUES AND ERRORS"), 2);
  EXPECT_NE(std::find(l.begin(), l.end(), "              E: S1 WATER ERROR"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "              C: CALC1 X ERROR"), l.end());
}

TEST_F(Requests, SummaryGetsTheHistoriesOfPrintedAndLastRequests) {
  HDM_RPTGLB[11] = 2;
  cvbhost::WriterCall w = requested({{2, false, false, {}, {}, {}}, {3, false, false, {}, {}, {}}});
  w.call(CVB_BRYDER);
  const Lines s = cvbtest::summary_lines();
  const auto sets = [&](const std::string& name) {
    return std::count_if(s.begin(), s.end(), [&](const std::string& r) {
      return r.find("DSET") != std::string::npos && r.find(name) != std::string::npos;
    });
  };
  EXPECT_EQ(sets("IHDSPC"), 2);  // spec values (printed request) and errors (last)
  EXPECT_EQ(sets("IHTSV2"), 1);  // tear values
  EXPECT_EQ(sets("IHTSER"), 1);  // tear errors
  EXPECT_EQ(sets("CONV_HIS_DS"), 1);
  EXPECT_EQ(sets("CONV_HIS_TS"), 1);
  // Nothing of the last request is printed.
  EXPECT_TRUE(titles(cvbtest::report_lines()).empty());
}

// Issue 22: an 8-character identifier of a hierarchical name kept its
// first characters, so every spec of one level got the same label.
TEST_F(Requests, LongHierarchicalNamesKeepTheirEndInEightCharacterIds) {
  HDM_RPTGLB[11] = 2;
  cvbhost::FlowsheetDesc d = cvbtest::example_flowsheet(true);
  d.specs[0].level = "H1.H2";  // "H1.H2.DS1": nine characters
  d.convergence[0].plots = {{2, false, false, {}, {}, {}}, {3, false, false, {}, {}, {}}};
  cvbhost::build(d);
  cvbhost::BlockRunDesc r;
  r.rparam.assign(60, cvbtest::rmiss());
  r.iterations = 2;
  for (int j = 1; j <= 2; ++j) {
    cvbhost::IterationDesc it;
    it.spec_value = {1.0E6 * j};
    it.spec_error = {1.0 / j};
    it.spec_ratio = {10.0 / j};
    r.history.push_back(it);
  }
  cvbhost::writer_call("C-1", r).call(CVB_BRYDER);
  std::string all;
  for (const auto& line : cvbtest::summary_lines()) all += line + "\n";
  EXPECT_NE(all.find("\"~.H2.DS1\""), std::string::npos) << all;
  EXPECT_EQ(all.find("\"H1.H2.DS\""), std::string::npos) << all;
}

// Issue 22: defined-variable values were shown as the host holds them
// (internal units) under their report-unit heading.
TEST_F(Requests, DefinedVariablesAreShownInReportUnits) {
  cvbhost::FlowsheetDesc d = cvbtest::example_flowsheet();
  for (auto& v : d.variables) {
    if (v.name == "CALC1 Y") v.unit_class = CVBHOST_UNIT_MASS_FLOW;  // held in kg/s
  }
  d.convergence[0].plots = {{2, false, false, {}, {}, {}}, {1, false, false, {}, {}, {}}};
  cvbhost::build(d);
  cvbhost::BlockRunDesc r;
  r.table_option = true;  // the block's table of defined variables
  r.rparam.assign(60, cvbtest::rmiss());
  r.iterations = 2;
  r.history.resize(2);
  for (auto& it : r.history) {
    it.spec_value = {1.0E6};
    it.spec_error = {0.1};
    it.spec_ratio = {1.0};
  }
  cvbhost::writer_call("C-1", r).call(CVB_BRYDER);
  const Lines l = cvbtest::report_lines();
  const auto heading = std::find(l.begin(), l.end(), "     DEFINED VARIABLE VALUES IN VARIABLE GROUPS");
  ASSERT_NE(heading, l.end());
  // 1.5 and 2.5 kg/s are 5400 and 9000 KG/HR.
  EXPECT_NE(std::find(heading, l.end(), "            1    0.54000E+04"), l.end());
  EXPECT_NE(std::find(heading, l.end(), "            2    0.90000E+04"), l.end());
}

TEST_F(Requests, ASingleRequestIsPrintedWhenTheModeSaysSo) {
  cvbhost::WriterCall w = requested({{2, true, false, {}, {}, {}}}, 0);
  w.call(CVB_BRYDER);
  EXPECT_TRUE(titles(cvbtest::report_lines()).empty());
  cvbhost_clear_output(CVBHOST_REPORT);
  cvbhost::WriterCall w1 = requested({{2, true, false, {}, {}, {}}}, 1);
  w1.call(CVB_BRYDER);
  EXPECT_EQ(titles(cvbtest::report_lines()).size(), 2u);
}

}  // namespace
