// Results-summary records of the convergence blocks: block status records,
// the summary tables row by row, the OPT_STAT data set and the history
// data sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvb/cvb.h"
#include "cvb/refhost.h"
#include "flowsheet_fixture.h"
#include "host_fixture.h"
#include "report/common/hisdst.h"
#include "report/convergence/cbk.h"
#include "report_support.h"

namespace {

using cvbtest::w4;
using Lines = std::vector<std::string>;

// Pins the exact summary records that the block status, table, optimizer and history writers
// produce for convergence block "C-1". The fixture builds the example flowsheet, a test calls one
// writer, and summary_lines() gives back the records as text: an element shows its kind number, a
// colon and its value, with # for an integer, ~ for a real and quotes for characters. Identifier
// and list numbers come from counters in HDM_SUMGLB that run on from call to call, so tests set
// them, read them back or count on a start at 1. Output also accumulates, so loops that count
// records clear it on each pass.
class SummaryTest : public cvbtest::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    auto d = cvbtest::example_flowsheet();
    // A block with an error text of its own gets no ERRTXT records, so the text is emptied here to
    // let the never-executed test see them.
    d.convergence[0].error_text = "";
    cvbhost::build(d);
    // With 2 in this slot the summary records are written; with 1 the same call writes none, as
    // the end of the never-executed test checks.
    HDM_RPTGLB[11] = 2;
  }
  // Looks the block up on each call and keeps no reference, so a test that builds a second
  // flowsheet gets the new block.
  const cvbhost::BuiltBlock& b() { return cvbhost::convergence_block("C-1"); }
  // Calls the status writer with the method name padded with blanks, cut to 12 characters and
  // packed four to a word: "SECANT" becomes "SECA", "NT  " and a blank word.
  void blksts(std::int64_t status, std::int64_t slot16, std::int64_t ntear, const char* method) {
    // Works on a copy, so putting another method in words 16 to 18 leaves the block's own identity
    // as it was built.
    std::vector<std::int64_t> ident = b().identity;
    const std::string m = std::string(method) + std::string(12, ' ');
    for (int k = 0; k < 3; ++k) ident[16 + k] = w4(m.substr(4 * k, 4).c_str());
    // The method argument points into the same copy, which keeps it in step with the identity
    // words; the vector has to live until the call returns.
    cvb::CVB_BLKSTS({.ident = ident.data(),
                     .method = ident.data() + 16,
                     .status = status,
                     .slot16 = slot16,
                     .ntear = ntear,
                     .block = b().id});
  }
};

// Status 1 gives 0 unless slot16 is 2, which gives 1; 13, 98 and 99 give 2, and 3 gives 1. Status
// 4 depends on method and tears: SECANT without tears gives 2, while SECANT with two tears, or
// COMPLEX and SQP with none, give 1.
TEST_F(SummaryTest, BlockStatusValue) {
  struct Case {
    std::int64_t status, slot16, ntear;
    const char* method;
    int v;
  } cases[] = {
      {1, 0, 2, "BROYDEN", 0},  {1, 1, 2, "BROYDEN", 0}, {1, 2, 2, "BROYDEN", 1}, {13, 0, 2, "BROYDEN", 2},
      {98, 0, 2, "BROYDEN", 2}, {99, 0, 2, "SQP", 2},    {4, 0, 0, "SECANT", 2},  {4, 0, 2, "SECANT", 1},
      {4, 0, 0, "COMPLEX", 1},  {4, 0, 0, "SQP", 1},     {3, 0, 2, "BROYDEN", 1},
  };
  for (const auto& c : cases) {
    cvbhost_clear_output(CVBHOST_SUMMARY);
    blksts(c.status, c.slot16, c.ntear, c.method);
    const Lines s = cvbtest::summary_lines();
    ASSERT_EQ(s.size(), 2u);
    // The method is expected at its full 12 characters, so "SQP" is followed by nine blanks.
    const std::string m = "0:\"" + (std::string(c.method) + std::string(12, ' ')).substr(0, 12) + "\"";
    const std::string v = std::to_string(c.v);
    // The value appears in both records: alone under COMPSTAT, and under BLKSTAT as the first of
    // two numbers, the second being 0 in all these cases.
    EXPECT_EQ(s[0], "0:\"DSET\" 0:\"CONVERGENCE\" " + m + " 0:\"C-1 \" 0:\"COMPSTAT\" 0:\"@L_1\" 3:#" + v) << c.status;
    EXPECT_EQ(s[1], "0:\"DSET\" 0:\"CONVERGENCE\" " + m + " 0:\"C-1 \" 0:\"BLKSTAT\" 0:\"@BLKSTAT\" 1:#" + v + " 2:#0");
  }
}

TEST_F(SummaryTest, NeverExecutedBlockGetsAnErrorTextUnlessItHasOne) {
  // Different start values show which counter a number was drawn from: the two identifier records
  // take 7 and 8, the list takes 4.
  HDM_SUMGLB[2] = 7;  // next identifier
  HDM_SUMGLB[3] = 4;  // next list
  HDM_SUMGLB[1] = 9;  // current list, left alone
  // The negated missing-integer value is the status of a block that was never executed.
  blksts(-cvbtest::imiss(), 0, 2, "DIRECT-SUBST");
  const Lines s = cvbtest::summary_lines();
  ASSERT_EQ(s.size(), 6u);
  // "DIRECT-SUBST" fills all 12 characters, yet it is written as a bare "DIRECT" without padding,
  // unlike the other method names tested here.
  EXPECT_EQ(s[0], "0:\"DSET\" 0:\"CONVERGENCE\" 0:\"DIRECT\" 0:\"C-1 \" 0:\"COMPSTAT\" 0:\"@L_1\" 3:#1");
  EXPECT_EQ(s[2], "0:\"IDSET\" 7:\"ID_\" 0:#7 3:\"PROPERTIES\" 1:#747 2:\"*6\"");
  EXPECT_EQ(s[3], "0:\"IDSET\" 7:\"ID_\" 0:#8 3:\"NPOINTS\" 1:\" \" 7:\"#\" 2:#1");
  // The list joins the two identifier records just written, and the error text record then refers
  // to it as list 4.
  EXPECT_EQ(s[4], "0:\"LSET\" 7:\"L_\" 0:#4 1:\" \" 7:\"%ID_\" 0:#7 0:\"&\" 7:\"%ID_\" 2:#8");
  EXPECT_EQ(s[5],
            "0:\"DSET\" 0:\"CONVERGENCE\" 0:\"DIRECT\" 0:\"C-1 \" 0:\"ERRTXT \" 7:\"@L_\" 0:#4 1:\" \" "
            "5:\"BLOCK NEVER EXECUTED\" 2:\" \"");
  // The next list number moves from 4 to 5 while the current one stays 9: the error text uses up a
  // list number without making it current.
  EXPECT_EQ(HDM_SUMGLB[3], 5);
  EXPECT_EQ(HDM_SUMGLB[1], 9);

  auto d = cvbtest::example_flowsheet();
  d.convergence[0].error_text = "FLASH FAILED";
  cvbhost::build(d);
  cvbhost_clear_output(CVBHOST_SUMMARY);
  // Same status as before, but the block now carries its own text, so just the two status records
  // remain.
  blksts(-cvbtest::imiss(), 0, 2, "BROYDEN");
  EXPECT_EQ(cvbtest::summary_lines().size(), 2u);

  HDM_RPTGLB[11] = 1;
  cvbhost_clear_output(CVBHOST_SUMMARY);
  blksts(1, 0, 2, "BROYDEN");
  EXPECT_TRUE(cvbtest::summary_lines().empty());
}

// One row of a table of each kind, as the only row: header records, the
// row, the close and (kinds 1, 2, -2) the status record in one call.
struct TableCase {
  std::int64_t kind;
  // The elements between "DSET" and the list reference.
  const char* path;
  // Given without the closing parenthesis, which the test adds; the same goes for the row.
  const char* properties;
  const char* row;
};

TEST_F(SummaryTest, EachTableKind) {
  const TableCase cases[] = {
      {1, "0:\"CONV-SUM\" 0:\"SPEC-SUMMARY\" 0:\"CNV_SPEC\"",
       "1:#259 0:\"*5\" 0:#241 0:\"*2\" 0:#255 0:\"*2\" 0:#256 0:\"*2\" 0:#260 0:\"*2\" 0:#126 0:\"*6\" 0:#258 "
       "7:\"*5\"",
       "5:\"NAME\" 0:~1e+00 0:~2e+00 0:~3e+00 0:~4e+00 5:\"*   \" 0:\"C-1 \""},
      {2, "0:\"CONV-SUM\" 0:\"TEAR-SUMMARY\" 0:\"CNV_TEAR\"",
       "1:#263 0:\"*5\" 0:#241 0:\"*2\" 0:#41151 0:\"*2\" 0:#256 0:\"*2\" 0:#257 0:\"*6\" 0:#126 0:\"*6\" 0:#258 "
       "0:\"*5\"",
       "5:\"NAME\" 0:~1e+00 0:~2e+00 0:~3e+00 5:\"TEXT-OF-12-CHAR \" 5:\"*   \" 0:\"C-1 \""},
      {-2, "0:\"CONV-SUM\" 0:\"TVAR-SUMMARY\" 0:\"CNV_TVAR\"",
       "1:#263 0:\"*5\" 0:#241 0:\"*2\" 0:#41151 0:\"*2\" 0:#256 0:\"*2\" 0:#257 0:\"*6\" 0:#126 0:\"*6\" 0:#258 "
       "0:\"*5\" "
       "0:#259 7:\"*5\"",
       "5:\"NAME\" 0:~1e+00 0:~2e+00 0:~3e+00 5:\"EXT-\" 5:\"*   \" 0:\"C-1 \" 5:\"C-1 \""},
      {6, "0:\"CONVERGENCE\" 0:\"BROYDEN     \" 0:\"C-1 \" 0:\"CONV_HIS_DS\"",
       "1:#222 0:\"*1\" 0:#260 0:\"*2\" 0:#241 0:\"*2\" 0:#256 0:\"*2\"", "0:#42 0:~1e+00 0:~2e+00 0:~3e+00"},
      {7, "0:\"CONVERGENCE\" 0:\"BROYDEN     \" 0:\"C-1 \" 0:\"OPT_CONST\"",
       "1:#257 0:\"*6\" 0:#241 0:\"*2\" 0:#131 0:\"*5\" 0:#41152 0:\"*2\"",
       "0:\"NAME\" 0:~1e+00 0:\"ACT \" 0:~4e+00 0:\"        \""},
      {9, "0:\"CONVERGENCE\" 0:\"BROYDEN     \" 0:\"C-1 \" 0:\"OPT_VARY\"",
       "1:#263 0:\"*6\" 0:#262 0:\"*6\" 0:#260 0:\"*2\" 0:#261 0:\"*2\" 0:#851 0:\"*2\" 0:#852 0:\"*2\" 0:#131 "
       "0:\"*6\"",
       "5:\"NAME            \" 5:\"TEXT-OF-12-C\" 0:~1e+00 0:~2e+00 0:~3e+00 0:~4e+00 5:\"UB  \" 0:\"        \""},
  };
  const std::int64_t name[4] = {w4("NAME"), w4(""), w4(""), w4("")};
  // Sixteen characters in four words. Kind 2 stores all of them, kind 9 only the first twelve,
  // "TEXT-OF-12-C".
  const std::int64_t text[4] = {w4("TEXT"), w4("-OF-"), w4("12-C"), w4("HAR")};
  // Kind -2 takes a text that starts with its word count. The count is 1 here, so "EXT-" is stored
  // and the blank word after it is not.
  const std::int64_t counted[3] = {1, w4("EXT-"), w4("")};
  const std::int64_t blank8[2] = {w4(""), w4("")};
  for (const auto& c : cases) {
    cvbhost_clear_output(CVBHOST_SUMMARY);
    // Restarting both counters lets the expected identifier and list numbers be the same small
    // ones in each case.
    HDM_SUMGLB[2] = 1;
    HDM_SUMGLB[3] = 1;
    // Allocates 16 words whose position goes to the writer; they are freed by identifier only
    // after the call has returned.
    std::int64_t id = 0, loc = 0, words = 16;
    HDM_ALLOCI(&words, &id, &loc);
    // Position -2 marks a row that both opens and closes its table. Kind 6 has no name column, so
    // its name count is 0.
    const std::int64_t kind = c.kind, rows = 1, pos = -2, nname = c.kind == 6 ? 0 : 1, nident = 1;
    // What the flag means depends on the kind: 6 writes it as the number 42, 7 as the word "ACT ",
    // 9 turns 5 into "UB  ", and the CONV-SUM kinds turn 0 into "*   ".
    const std::int64_t flag = c.kind == 6 ? 42 : c.kind == 9 ? 5 : c.kind == 7 ? w4("ACT") : 0;
    // Four distinct reals show which arguments reach a row: kind 7, for example, stores the first
    // and the fourth, 1 and 4, and drops the others.
    const double r5 = 1, r6 = 2, r7 = 3, r8 = 4;
    std::int64_t status = 0;
    CVB_CONSUM(&kind, &rows, name, &nname, &r5, &r6, &r7, &r8, c.kind == -2 ? counted : text, &flag, blank8, &pos,
               b().identity.data(), &nident, &loc, &status, &b().id);
    HDM_ATFREE(&id);
    const Lines s = cvbtest::summary_lines();
    const bool conv_sum = c.kind == 1 || c.kind == 2 || c.kind == -2;
    // Kind 6 writes one more record ahead of NPOINT, so NPOINT has identifier 2 and PROPERTIES 3
    // there, against 1 and 2 for the other kinds.
    const std::size_t first = c.kind == 6 ? 1 : 0;
    ASSERT_EQ(s.size(), first + (conv_sum ? 5u : 4u)) << c.kind;
    EXPECT_EQ(s[first], "0:\"IDSET\" 7:\"ID_\" 0:#" + std::to_string(first + 1) + " 3:\"NPOINT\" 7:\"(\" 7:\"#\" 2:#1");
    EXPECT_EQ(s[first + 1], "0:\"IDSET\" 7:\"ID_\" 0:#" + std::to_string(first + 2) + " 3:\"PROPERTIES\" " +
                                c.properties + " 0:\")\"")
        << c.kind;
    EXPECT_EQ(s[first + 3], std::string("0:\"DSET\" ") + c.path + " 7:\"@L_\" 0:#1 7:\"(\" " + c.row + " 0:\")\"")
        << c.kind;
    if (conv_sum) {
      EXPECT_NE(s[4].find("0:\"COMPSTAT\" 7:\"@L_\" 0:#1 3:#1"), std::string::npos) << c.kind;
      EXPECT_EQ(status, 1);  // the zero flag became "*"
    }
  }
  // Kind 3 writes nothing.
  cvbhost_clear_output(CVBHOST_SUMMARY);
  std::int64_t status = 0;
  const std::int64_t kind = 3, rows = 1, pos = -2, nname = 1, flag = 0, one = 1, loc = 1;
  const double r = 0.0;
  CVB_CONSUM(&kind, &rows, name, &nname, &r, &r, &r, &r, text, &flag, blank8, &pos, b().identity.data(), &one, &loc,
             &status, &b().id);
  EXPECT_TRUE(cvbtest::summary_lines().empty());
}

// Position 0 opens the table, 1 is a row in between and -1 closes it, so three calls give one set
// of headers, one data set and one status record.
TEST_F(SummaryTest, RowsOfOneTableShareItsHeadersAndStatus) {
  const std::int64_t name[1] = {w4("R")};
  const std::int64_t text[4] = {w4(""), w4(""), w4(""), w4("")};
  const std::int64_t blank8[2] = {w4(""), w4("")};
  const std::int64_t flags[3] = {w4(""), w4("* UB"), w4("*")};
  const std::int64_t positions[3] = {0, 1, -1};
  // Declared outside the loop because the writer updates it from row to row, and the status record
  // at the close is made from it.
  std::int64_t status = 0;
  std::vector<std::int64_t> seen;
  for (int k = 0; k < 3; ++k) {
    const std::int64_t kind = 1, rows = 3, nname = 1, one = 1, loc = 1;
    const double r = 0.0;
    CVB_CONSUM(&kind, &rows, name, &nname, &r, &r, &r, &r, text, &flags[k], blank8, &positions[k], b().identity.data(),
               &one, &loc, &status, &b().id);
    seen.push_back(status);
  }
  // The blank flag leaves 0, "* UB" gives 2 and "*" gives 1. The closing record below therefore
  // carries 1, the value after the last row.
  EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 2, 1}));
  const Lines s = cvbtest::summary_lines();
  ASSERT_EQ(s.size(), 5u);  // NPOINT, PROPERTIES, LSET, the data set, the status
  EXPECT_NE(s[3].find("5:\"R   \" 0:~0e+00 0:~0e+00 0:~0e+00 0:~0e+00 5:\"    \""), std::string::npos);
  EXPECT_NE(s[3].find("5:\"* UB\""), std::string::npos);
  EXPECT_EQ(s[4], "0:\"DSET\" 0:\"CONV-SUM\" 0:\"SPEC-SUMMARY\" 0:\"COMPSTAT\" 7:\"@L_\" 0:#1 3:#1");
}

// The values string holds what follows the opening parenthesis: the status text, then the counts
// and, for an optimizer, the objective.
struct OptsumCase {
  std::int64_t status, mclass;
  const char* method;
  std::string values;
};

// The class decides which numbers follow the text: class 0 stores two counts, 3 stores three, 2
// stores two and the objective, 1 stores four and the objective. It can also change the text: 98
// reads "NOT CONVERGED " for SQP but "CONVERGED WITH WARNINGS" for class 0.
TEST_F(SummaryTest, OptStatDataSet) {
  const std::string never = std::to_string(-cvbtest::imiss());
  const OptsumCase cases[] = {
      {20, 1, "SQP",
       "5:\"QUADRATIC SUBPROB INFEAS, CONSTR MAY BE INCONSISTENT\" 5:\"CONSTRAINTS MAY BE INCONSISTENT OR VARIABLE "
       "BOUNDS\" 5:\"AND/OR NLIMIT/MAX-STEP SETTINGS MAY BE TOO RESTRICTIVE\" 0:#1 0:#2 0:#3 0:#4 0:~2.5e+00"},
      {98, 1, "SQP", "5:\"NOT CONVERGED \" 0:#1 0:#2 0:#3 0:#4 0:~2.5e+00"},
      {7, 0, "BROYDEN", "5:\"SOLUTION OUTSIDE BOUNDS ON MANIPULATED VARIABLE\" 0:#1 0:#2"},
      {9, 0, "BROYDEN", "5:\"NOT CONVERGED \" 0:#1 0:#2"},
      {9, 3, "NEWTON", "5:\"NOT CONVERGED \" 0:#1 0:#2 0:#3"},
      {3, 2, "COMPLEX", "5:\"EXCEEDED MAXIMUM NUMBER OF ITERATIONS   \" 0:#1 0:#2 0:~2.5e+00"},
      {w4(""), 2, "BOBYQA", "5:\"CONVERGED\" 0:#1 0:#2 0:~2.5e+00"},
      {3, 3, "NEWTON", "5:\"EXCEEDED MAXIMUM NUMBER OF FLOWSHEET PASSES\" 0:#1 0:#2 0:#3"},
      {98, 0, "BROYDEN", "5:\"CONVERGED WITH WARNINGS\" 0:#1 0:#2"},
      {-cvbtest::imiss(), 0, "BROYDEN", "5:\"NEVER EXECUTED\" 0:#1 0:#2"},
      // An equation block's 23 and 25 as its status box says them; the
      // optimizers keep their own 23 and store 25 as not converged.
      {23, 0, "BROYDEN", "5:\"UPPER BOUND IS BELOW LOWER BOUND\" 0:#1 0:#2"},
      {25, 0, "BROYDEN", "5:\"PREDICTED STEP LESS THAN MINIMUM STEP\" 0:#1 0:#2"},
      {25, 3, "NEWTON", "5:\"PREDICTED STEP LESS THAN MINIMUM STEP\" 0:#1 0:#2 0:#3"},
      {23, 1, "SQP", "5:\"UPPER BOUND IS BELOW LOWER BOUND\" 0:#1 0:#2 0:#3 0:#4 0:~2.5e+00"},
      {25, 2, "BOBYQA", "5:\"NOT CONVERGED \" 0:#1 0:#2 0:~2.5e+00"},
  };
  for (const auto& c : cases) {
    cvbhost_clear_output(CVBHOST_SUMMARY);
    std::vector<std::int64_t> ident = b().identity;
    const std::string m = std::string(c.method) + std::string(12, ' ');
    for (int k = 0; k < 3; ++k) ident[16 + k] = w4(m.substr(4 * k, 4).c_str());
    const std::int64_t c1 = 1, c2 = 2, c3 = 3, c4 = 4;
    const double obj = 2.5;
    // Elements are numbered from 1, so before + 1 is the first one that the call adds.
    const std::int64_t before = cvbhost_summary_count();
    CVB_OPTSUM(&c.status, ident.data(), ident.data(), &c1, &c2, &c3, &c4, &c.mclass, &obj, &b().id);
    // The first element ends any record still open.
    std::int64_t kind = 0, length = -9;
    ASSERT_EQ(cvbhost_summary_element(before + 1, &kind, &length, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(kind, cvbtest::imiss());
    EXPECT_EQ(length, 0);
    const Lines s = cvbtest::summary_lines();
    ASSERT_GE(s.size(), 3u);
    // The counters are not reset between cases, so the list number differs each time and is read
    // back from the current-list slot.
    EXPECT_EQ(s.back(), "0:\"DSET\" 0:\"CONVERGENCE\" 0:\"" + m.substr(0, 12) +
                            "\" 0:\"C-1 \" 0:\"OPT_STAT\" 7:\"@L_\" 0:#" + std::to_string(HDM_SUMGLB[1]) + " 7:\"(\" " +
                            c.values + " 0:\")\"")
        << c.status << " " << c.mclass;
  }
}

// Issue 16: the objective is read for the optimizers only, so a host may
// pass none for the equation-solving classes; "NOT CONVERGED" is stored
// with its trailing blank (14 characters).
TEST_F(SummaryTest, OptsumReadsNoObjectiveForEquationClassesRegressionIssue16) {
  struct Case {
    std::int64_t status, mclass;
    const char* values;
  };
  // Class 7 has no layout of its own here and is stored like class 0, with two counts and no
  // objective.
  const Case cases[] = {{9, 0, "5:\"NOT CONVERGED \" 0:#1 0:#2"},
                        {1, 3, "5:\"OK\" 0:#1 0:#2 0:#3"},
                        {9, 7, "5:\"NOT CONVERGED \" 0:#1 0:#2"},
                        // An optimizer's objective not passed is stored as missing.
                        {1, 2, "5:\"OK\" 0:#1 0:#2 0:~1e+35"}};
  // The output is not cleared between cases, so only the last record belongs to the current call.
  for (const Case& c : cases) {
    const std::int64_t c1 = 1, c2 = 2, c3 = 3, c4 = 4;
    CVB_OPTSUM(&c.status, b().identity.data(), nullptr, &c1, &c2, &c3, &c4, &c.mclass, nullptr, &b().id);
    const Lines s = cvbtest::summary_lines();
    ASSERT_FALSE(s.empty());
    EXPECT_NE(s.back().find(std::string("7:\"(\" ") + c.values + " 0:\")\""), std::string::npos) << s.back();
    std::int64_t kind = 0, length = 0;
    // The text element of "NOT CONVERGED " is 14 characters long.
    if (c.status == 9) {
      // Searches backwards so that the first text element found is the newest; a forward search
      // would stop at the text of an earlier case.
      for (std::int64_t k = cvbhost_summary_count(); k >= 1; --k) {
        char text[64] = {};
        if (cvbhost_summary_element(k, &kind, &length, nullptr, nullptr, text, sizeof text) == 0 && kind == 5) {
          EXPECT_EQ(length, 14);
          EXPECT_STREQ(text, "NOT CONVERGED ");
          break;
        }
      }
    }
  }
}

TEST_F(SummaryTest, HistoryDataSet) {
  const std::int64_t flags[2] = {0, 1};
  // An identifier takes two words, so "S1" is stored as eight characters with trailing blanks.
  const std::int64_t ids[4] = {w4("S1"), w4(""), w4("S2"), w4("")};
  // Stored curve by curve with ldy = 2: the first curve is 1, 2 and the second 3, 4. The data set
  // goes point by point, so its rows hold 1, 3 and then 2, 4.
  const double Y[4] = {1.0, 2.0, 3.0, 4.0};
  cvb::CVB_HISDST({.H = 2,
                   .npoint = 2,
                   .ncurve = 2,
                   .cflags = {flags, 2},
                   .ids = ids,
                   .names = ids,
                   .nnames = 2,
                   .Y = Y,
                   .ldy = 2,
                   .ident = b().identity.data(),
                   .block = b().id,
                   .first = 1});
  const Lines s = cvbtest::summary_lines();
  // Six identifier records, the list that joins them, and the data set.
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(s[0], "0:\"IDSET\" 7:\"ID_\" 0:#1 3:\"NPOINT \" 7:\"(\" 7:\"#\" 2:#2");
  EXPECT_EQ(s[1], "0:\"IDSET\" 7:\"ID_\" 0:#2 3:\"NCOL\" 7:\"(\" 7:\"#\" 2:#2");
  EXPECT_EQ(s[2],
            "0:\"IDSET\" 7:\"ID_\" 0:#3 3:\"PROPERTIES\" 1:#106 0:\"*6\" 0:#107 0:\"*6\" 0:#108 0:\"*6\" 0:\")\"");
  EXPECT_EQ(s[5], "0:\"IDSET\" 7:\"ID_\" 0:#6 3:\"STRID\" 7:\"(\" 5:\"S1      \" 5:\"S2      \" 0:\")\"");
  EXPECT_EQ(s[6],
            "0:\"LSET\" 7:\"L_\" 0:#1 7:\"(\" 7:\"%ID_\" 0:#1 0:\"&\" 7:\"%ID_\" 0:#2 0:\"&\" 7:\"%ID_\" 0:#3 "
            "0:\"&\" 7:\"%ID_\" 0:#4 0:\"&\" 7:\"%ID_\" 0:#5 0:\"&\" 7:\"%ID_\" 2:#6");
  // Both points repeat the two curve names ahead of their values, and the whole data set is
  // enclosed in a single pair of parentheses.
  EXPECT_EQ(s[7],
            "0:\"DSET\" 0:\"CONVERGENCE\" 0:\"BROYDEN     \" 0:\"C-1     \" 0:\"IHTSV2  \" 7:\"@L_\" 0:#1 0:\"(\" "
            "0:#1 0:#0 5:\"S1      \" 5:\"S2      \" 0:~1e+00 0:~3e+00 0:#1 0:#0 5:\"S1      \" 5:\"S2      \" "
            "0:~2e+00 0:~4e+00 "
            "0:\")\"");
}

}  // namespace
