// Block names: tear streams with their tolerance and trace lines,
// calculator tears and specs, in the report and as progress lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvb/cvb.h"
#include "cvb/refhost.h"
#include "flowsheet_fixture.h"
#include "host_fixture.h"
#include "report_support.h"

namespace {

using cvbtest::ReportBlock;
using cvbtest::ReportTest;
using Lines = std::vector<std::string>;

// The unit that sends the name lines to the report, where report_lines() reads them. The
// diagnostic test passes HDM_IGLOB[4] instead, whose lines arrive in CVBHOST_TRACE.
const std::int64_t kReport = CVBHOST_REPORT_UNIT;

class NamesTest : public ReportTest {};

TEST_F(NamesTest, ReportListsTearsWithTolerancesCalculatorTearsAndSpecs) {
  cvbhost::build(cvbtest::example_flowsheet());
  ReportBlock rb("C-1");
  // The first argument picks the lists: 1 the tears, 2 the specs, 3 both. The second is -2 for the
  // report layout; a count from 0 up gives progress lines numbered one higher, so 4 prints PASS 5.
  rb.names(3, -2, kReport);
  // S1 leaves its column of the substr-2 line blank, so the value of S2 must still stand under S2
  // and not move to the left.
  EXPECT_EQ(cvbtest::report_lines(), (Lines{
                                         "     Tear Stream  :  S1         S2",
                                         "     Tolerance used:  0.100D-02  0.100D-03",
                                         "     Trace molefrac:  0.100D-04  0.100D-04",
                                         "     Trace substr-2:             0.200D-04",
                                         "",
                                         "     FORTRAN TEARS: X",
                                         "",
                                         "     SPECS: DS1",
                                     }));
}

TEST_F(NamesTest, KindSelectsTheLists) {
  cvbhost::build(cvbtest::example_flowsheet());
  ReportBlock rb("C-1");
  rb.names(1, -2, kReport);
  Lines l = cvbtest::report_lines();
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.front(), "     Tear Stream  :  S1         S2");
  EXPECT_EQ(l.back(), "");  // no spec list after the calculator tears
  // The output accumulates, so without this the lines of kind 1 would still stand before the spec
  // line.
  cvbhost_clear_output(CVBHOST_REPORT);
  rb.names(2, -2, kReport);
  EXPECT_EQ(cvbtest::report_lines(), (Lines{"     SPECS: DS1"}));
}

// Six tear streams, one substream each: two groups, the tolerance line
// and the first trace line only; an own tolerance shows without its sign.
cvbhost::FlowsheetDesc six_tears() {
  cvbhost::FlowsheetDesc d;
  cvbhost::ConvergenceDesc c;
  c.id = "C-6";
  c.method = "WEGSTEIN";
  c.kind = 1;
  for (int k = 1; k <= 6; ++k) {
    const std::string s = "S" + std::to_string(k);
    d.streams.push_back({s, "", {{"MIXED", {{"WATER", 18.015}}}}});
    cvbhost::VariableDesc v;
    v.kind = cvbhost::VarKind::kTearState;
    v.name = s + " TEMP";
    v.stream = s;
    v.attribute = "TEMP";
    v.attr = 1;
    v.unit_class = CVBHOST_UNIT_TEMPERATURE;
    d.variables.push_back(v);
    // A tolerance of 0.0 means none of its own and prints as 0.100D-03; S2 has -0.005 and prints
    // 0.500D-02. The trace differs per stream, 3.0E-6 for k = 3 printing as 0.300D-05, so a value
    // under the wrong name would show.
    c.tears.push_back({s, k == 2 ? -0.005 : 0.0, {1.0E-6 * k}});
    c.variables.push_back(v.name);
  }
  d.convergence.push_back(c);
  return d;
}

TEST_F(NamesTest, SixTearStreamsMakeTwoGroups) {
  cvbhost::build(six_tears());
  ReportBlock rb("C-6");
  rb.names(1, -2, kReport);
  // A group takes five streams, so S6 starts a second one with its own tolerance and trace lines.
  // A blank line closes each group.
  EXPECT_EQ(cvbtest::report_lines(), (Lines{
                                         "     Tear Stream  :  S1         S2         S3         S4         S5",
                                         "     Tolerance used:  0.100D-03  0.500D-02  0.100D-03  0.100D-03  0.100D-03",
                                         "     Trace molefrac:  0.100D-05  0.200D-05  0.300D-05  0.400D-05  0.500D-05",
                                         "",
                                         "     Tear Stream  :  S6",
                                         "     Tolerance used:  0.100D-03",
                                         "     Trace molefrac:  0.600D-05",
                                         "",
                                     }));
}

TEST_F(NamesTest, ThreeSubstreamsGiveAllThreeTraceLines) {
  auto d = cvbtest::example_flowsheet();
  // Index 1 is S2 in both lists; it gets a third substream and, below, a trace value for each of
  // the three.
  d.streams[1].substreams.push_back({"NC", {{"ASH", 1.0}}});
  d.convergence[0].tears[1].trace = {1.0E-5, 2.0E-5, 3.0E-5};
  cvbhost::build(d);
  ReportBlock rb("C-1");
  rb.names(1, -2, kReport);
  const Lines l = cvbtest::report_lines();
  // Stops the test before l[3] and l[4] are read from a list that is too short; l[0] to l[2] are
  // the names, the tolerances and the mole fraction line.
  ASSERT_GE(l.size(), 5u);
  EXPECT_EQ(l[3], "     Trace substr-2:             0.200D-04");
  EXPECT_EQ(l[4], "     Trace substr-3:             0.300D-04");
}

TEST_F(NamesTest, PassLinesUseTheCounterWordAndEchoToTheTerminal) {
  auto d = cvbtest::example_flowsheet();
  d.convergence[0].method = "NEWTON";
  cvbhost::build(d);
  ReportBlock rb("C-1");
  // Switches on the echo to the terminal. The echoed lines carry neither the counter word nor the
  // pass number, so they are compared on their own.
  HDM_APPGLB[13] = 1;
  rb.names(3, 4, kReport);
  EXPECT_EQ(cvbtest::report_lines(), (Lines{
                                         "      PASS   5 For Tear Streams: S1        S2",
                                         "      PASS   5 FOR FORTRAN TEARS:X",
                                         "      PASS   5 For Specs:        DS1",
                                     }));
  EXPECT_EQ(cvbtest::lines(CVBHOST_TERMINAL), (Lines{
                                                  "  Converging tear streams: S1        S2",
                                                  "  Converging Fortran tears: X",
                                                  "  Converging specs: DS1",
                                              }));

  // Other methods count iterations; without the option nothing is echoed.
  d.convergence[0].method = "BROYDEN";
  // The changed method reaches the host only through a new build, and a new ReportBlock is taken
  // for the rebuilt block.
  cvbhost::build(d);
  ReportBlock rb2("C-1");
  HDM_APPGLB[13] = 0;
  cvbhost_clear_output(CVBHOST_REPORT);
  cvbhost_clear_output(CVBHOST_TERMINAL);
  rb2.names(1, 0, kReport);
  EXPECT_EQ(cvbtest::report_lines().front(), "      ITER   1 For Tear Streams: S1        S2");
  EXPECT_TRUE(cvbtest::lines(CVBHOST_TERMINAL).empty());
}

TEST_F(NamesTest, DiagnosticUnitIsQuietBelowLevelFour) {
  auto d = cvbtest::example_flowsheet();
  d.convergence[0].diagnostic_level = 3;
  cvbhost::build(d);
  ReportBlock rb("C-1");
  HDM_APPGLB[13] = 1;
  // Level 3 silences the terminal echo too, although its switch is on. As the trace is shown to be
  // empty here, the count of 3 below needs no clearing first.
  rb.names(3, 1, HDM_IGLOB[4]);
  EXPECT_TRUE(cvbtest::lines(CVBHOST_TRACE).empty());
  EXPECT_TRUE(cvbtest::lines(CVBHOST_TERMINAL).empty());

  d.convergence[0].diagnostic_level = 4;
  cvbhost::build(d);
  ReportBlock rb4("C-1");
  rb4.names(3, 1, HDM_IGLOB[4]);
  EXPECT_EQ(cvbtest::lines(CVBHOST_TRACE).size(), 3u);
}

TEST_F(NamesTest, HierarchicalNamesKeepTheirContext) {
  cvbhost::build(cvbtest::example_flowsheet(true));
  ReportBlock rb("C-1");
  rb.names(3, -2, kReport);
  // Here the names follow each other after 8 characters, while the numbers keep their steps of 11,
  // so the two no longer line up as they do for short names.
  EXPECT_EQ(cvbtest::report_lines(), (Lines{
                                         "     Tear Stream   :  H1.S1   H1.H2.S2",
                                         "     Tolerance used:  0.100D-02  0.100D-03",
                                         "     Trace molefrac:  0.100D-04  0.100D-04",
                                         "     Trace substr-2:             0.200D-04",
                                         "",
                                         "     FORTRAN TEARS: H1.X",  // through the level of its block, by block number
                                         "",
                                         "     SPECS: H1.DS1",
                                     }));
}

// The line builder: up to P + 1 names share a line when they fit.
TEST_F(NamesTest, NameLinesHoldUpToOneMoreThanPNames) {
  cvbhost::FlowsheetDesc d;
  for (const char* s : {"A", "B", "C", "D", "E"}) d.streams.push_back({s, "H", {{"MIXED", {}}}});
  cvbhost::build(d);
  const std::int64_t top = HHI_TOPCNTR();
  std::vector<std::int64_t> items;
  for (const char* s : {"A", "B", "C", "D", "E"}) {
    items.push_back(cvbhost::stream_id(s));
    items.push_back(top);
  }
  // With P = 2 a line takes up to 3 names, so the 5 streams give lines of 3 and 2. The 64 words
  // are room for both records.
  std::int64_t n = 5, P = 2, G = 2, words = 64, id = 0, loc = 0, nlines = 0, unused = 0;
  HDM_ALLOCI(&words, &id, &loc);
  CVB_CBKNMS2(items.data(), &n, &P, &unused, &loc, &nlines, &G);
  ASSERT_EQ(nlines, 2);
  // Each record is a word count followed by its text, four characters a word, and loc counts from
  // 1. The first text has 16 characters, so its count 4 is at HDM_POOL[loc - 1], the text starts
  // at HDM_POOL[loc], and the next count is at HDM_POOL[loc + 4].
  const std::int64_t nw1 = HDM_POOL[loc - 1].i;
  EXPECT_EQ(cvbtest::text_of_words(&HDM_POOL[loc].i, static_cast<int>(nw1)), "H.A  H.B  H.C   ");
  const std::int64_t nw2 = HDM_POOL[loc + nw1].i;
  EXPECT_EQ(cvbtest::text_of_words(&HDM_POOL[loc + nw1 + 1].i, static_cast<int>(nw2)), "H.D  H.E");
  HDM_ATFREE(&id);
}

}  // namespace
