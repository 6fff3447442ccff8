// Results summary rendering, report paging and unit conversion of the
// reference host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cvb/host.h"
#include "cvb/refhost.h"
#include "host_fixture.h"
#include "words.h"

namespace {

using cvbtest::HostTest;
using cvbtest::text_of_words;
using cvbtest::w4;

// One HDM_SUMOUT call with a text element.
void text(int64_t kind, const std::string& s) {
  // Four characters go into each 8-byte word, rounded up: "IDSET" has 5, so (5 + 3) / 4 = 2 words
  // carry text. The extra word keeps w.data() pointing at real storage when the string is empty.
  std::vector<int64_t> w((s.size() + 3) / 4 + 1);
  for (std::size_t k = 0; k < w.size(); ++k) {
    // The text fills the first 4 bytes of the word; the other 4 stay blank, as does the tail of a
    // last word that is not full.
    char c[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    for (std::size_t j = 0; j < 4 && 4 * k + j < s.size(); ++j) c[j] = s[4 * k + j];  // NULs too
    std::memcpy(&w[k], c, 8);
  }
  // The length is the character count, not the word count, so a trailing blank or an embedded NUL
  // still counts as text.
  const int64_t len = static_cast<int64_t>(s.size());
  const double r = 0.0;
  HDM_SUMOUT(&kind, &len, w.data(), &r);
}

// The length argument doubles as the type tag: 0 marks an integer element, -1 a real one and a
// positive value the size of a text. The argument for the other type is a dummy.
void integer(int64_t kind, int64_t v) {
  const int64_t len = 0;
  const double r = 0.0;
  HDM_SUMOUT(&kind, &len, &v, &r);
}

void real(int64_t kind, double v) {
  const int64_t len = -1, junk = 0;
  HDM_SUMOUT(&kind, &len, &junk, &v);
}

// The END kind is read from the host's globals at the time of the call, so it has to run after the
// fixture has set the host up.
void end() { integer(HDM_IGLOB[7], 0); }

class SummaryTest : public HostTest {};

TEST_F(SummaryTest, RecordsRenderOneALineAndReadBackExactly) {
  end();  // an END that closes nothing gives no line
  text(0, "IDSET");
  text(7, "ID_");
  integer(0, 12);
  text(3, "NPOINT ");  // the trailing blank is part of the text
  text(7, "(");
  text(7, "#");
  integer(2, 3);
  end();
  text(0, "DSET");
  text(5, "SAY \"HI\"");
  text(5, std::string("A\0B", 3));
  real(0, 0.1);
  real(0, -1.0E35);
  real(0, std::nan(""));
  // left open: shown as far as it goes
  EXPECT_EQ(cvbtest::lines(CVBHOST_SUMMARY),
            (std::vector<std::string>{R"(0:"IDSET" 7:"ID_" 0:#12 3:"NPOINT " 7:"(" 7:"#" 2:#3)",
                                      R"(0:"DSET" 5:"SAY \"HI\"" 5:"A\x00B" 0:~1e-01 0:~-1e+35 0:~NaN)"}));

  // 15 counts the elements, not the rendered ones alone: the leading END that gave no line is
  // element 1 and the END after the first record is element 9.
  EXPECT_EQ(cvbhost_summary_count(), 15);
  int64_t kind = -1, len = -2, iv = -1;
  double rv = 0.0;
  char buf[16];
  // Elements are numbered from 1, so with the leading END counted "NPOINT " is number 5 and its
  // length 7 includes the blank.
  ASSERT_EQ(cvbhost_summary_element(5, &kind, &len, &iv, &rv, buf, sizeof buf), 0);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(len, 7);
  EXPECT_STREQ(buf, "NPOINT ");
  ASSERT_EQ(cvbhost_summary_element(4, &kind, &len, &iv, &rv, nullptr, 0), 0);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(iv, 12);
  ASSERT_EQ(cvbhost_summary_element(13, &kind, &len, &iv, &rv, nullptr, 0), 0);
  EXPECT_EQ(len, -1);
  EXPECT_EQ(rv, 0.1);
  ASSERT_EQ(cvbhost_summary_element(9, &kind, &len, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(kind, HDM_IGLOB[7]);  // the END element is kept too
  // Both ends of the range are refused: 16 is one past the 15 elements, and 0 lies below the
  // first.
  EXPECT_EQ(cvbhost_summary_element(16, nullptr, nullptr, nullptr, nullptr, nullptr, 0), -1);
  EXPECT_EQ(cvbhost_summary_element(0, nullptr, nullptr, nullptr, nullptr, nullptr, 0), -1);
}

class PagingTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    cvbhost_set_page_length(20);
    // The block name takes two header words of four characters each; the second is blank because
    // "CV-1" fills the first.
    header_[5] = w4("CV-1");
    header_[6] = w4("    ");
  }
  void TearDown() override { cvbhost_set_page_length(60); }

  // Announces a group before its lines are written. Mode 0 asks for count lines; modes 1 and 2 are
  // used below for a table and a plot, whose space does not come from count.
  void keep(int64_t count, int64_t mode = 0) {
    const int64_t one = 1;
    HRP_RPTHDR(&count, &mode, &one, header_);
  }
  void line(const std::string& s) {
    const int64_t unit = HDM_FILES[13], len = static_cast<int64_t>(s.size()), adv = 1;
    HPF_WRITE(&unit, s.c_str(), &len, &adv);
  }
  int64_t header_[32] = {};
};

// The text is padded to 70 characters, so PAGE starts in column 71 whatever the length of the
// block name.
std::string heading(int page) {
  std::string h = " BLOCK: CV-1";
  h.resize(70, ' ');
  return h + "PAGE " + std::to_string(page);
}

TEST_F(PagingTest, AGroupThatDoesNotFitMovesToTheNextPage) {
  keep(3);
  for (int k = 1; k <= 15; ++k) line("L" + std::to_string(k));
  // 2 heading lines + 15 = 17 of 20 used: a group of 4 does not fit, 3 does.
  EXPECT_EQ(HRP_RPT[0], 17);
  EXPECT_EQ(HRP_RPT[3], 20);
  keep(3);
  EXPECT_EQ(cvbhost_report_pages(), 1);
  line("A1");
  // Of the three lines announced before, one was written, and that one is what counts: 18 lines
  // are used, and 18 + 4 exceeds 20.
  keep(4);
  line("B1");
  const auto l = cvbtest::lines(CVBHOST_REPORT);
  // Page 1 gives 2 + 15 + 1 = 18 lines and page 2 gives 2 + 1 = 3. The early break adds no filler
  // lines, so the second heading follows A1 directly.
  ASSERT_EQ(l.size(), 21u);
  EXPECT_EQ(l[0], heading(1));
  EXPECT_EQ(l[1], "");
  EXPECT_EQ(l[2], "L1");
  EXPECT_EQ(l[17], "A1");
  EXPECT_EQ(l[18], heading(2));
  EXPECT_EQ(l[19], "");
  EXPECT_EQ(l[20], "B1");
  EXPECT_EQ(cvbhost_report_pages(), 2);
  EXPECT_EQ(cvbhost_report_lines(), 21);
}

TEST_F(PagingTest, AFullPageBreaksByItselfAndAFreshPageIsNotWasted) {
  keep(1);
  for (int k = 1; k <= 19; ++k) line("L" + std::to_string(k));
  const auto l = cvbtest::lines(CVBHOST_REPORT);
  // A full first page of 20 lines (2 of heading, L1 to L18), then 2 of heading and L19.
  ASSERT_EQ(l.size(), 23u);
  EXPECT_EQ(l[19], "L18");
  EXPECT_EQ(l[20], heading(2));  // line 19 found page 1 full
  EXPECT_EQ(l[22], "L19");
  // A group larger than a page on a page that holds nothing yet: no new page.
  cvbhost_clear_output(CVBHOST_REPORT);
  // Page 2 already holds L19, so this request opens page 3; clearing the text did not restart the
  // page count. The two requests after it find page 3 with its heading alone and stay there.
  keep(100, 2);
  EXPECT_EQ(cvbhost_report_pages(), 3);
  keep(100, 0);
  keep(0, 2);
  EXPECT_EQ(cvbhost_report_pages(), 3);
}

TEST_F(PagingTest, TablesNeedTwentyOneLinesAndPlotsAPage) {
  // On the fixture's 20-line page the 21 lines of a table could not fit at all, so the limit needs
  // a longer page to be tested.
  cvbhost_set_page_length(40);
  keep(1);
  for (int k = 1; k <= 17; ++k) line("L");
  keep(0, 1);  // 40 - 19 = 21 left: the table starts here
  EXPECT_EQ(cvbhost_report_pages(), 1);
  line("T");
  keep(0, 1);  // 20 left: a new page
  EXPECT_EQ(cvbhost_report_pages(), 2);
  line("T");
  keep(57, 2);
  EXPECT_EQ(cvbhost_report_pages(), 3);
  // Right after the break the line counter stands at 2, the heading lines already included, and
  // the next word holds the page number.
  EXPECT_EQ(HRP_RPT[0], 2);
  EXPECT_EQ(HRP_RPT[1], 3);
}

class UnitsTest : public HostTest {};

TEST_F(UnitsTest, ConvertAndConvertBackForEveryClass) {
  struct Case {
    int64_t cls;
    double internal, report;
    const char* label;
  } cases[] = {
      {CVBHOST_UNIT_TEMPERATURE, 373.15, 100.0, "C           "},
      {CVBHOST_UNIT_PRESSURE, 2.5E5, 2.5, "BAR         "},
      {CVBHOST_UNIT_MOLE_FLOW, 1.0, 3600.0, "KMOL/HR     "},
      {CVBHOST_UNIT_MASS_FLOW, 0.5, 1800.0, "KG/HR       "},
      {CVBHOST_UNIT_ENTHALPY, -2.0E7, -2.0E4, "KJ/KMOL     "},
      {CVBHOST_UNIT_DUTY, 1.5E6, 1500.0, "KW          "},
      {CVBHOST_UNIT_MOLE_FRACTION, 0.25, 0.25, "MOLEFRAC    "},
      {CVBHOST_UNIT_MASS_FRACTION, 0.75, 0.75, "MASSFRAC    "},
      {CVBHOST_UNIT_NONE, 42.0, 42.0, "            "},
      {-CVBHOST_UNIT_TEMPERATURE, 273.15, 0.0, "C           "},  // negated class: as its absolute value
      {77, 5.0, 5.0, "            "},                            // unknown class: unchanged
  };
  for (const auto& c : cases) {
    double out = 0.0;
    int64_t label[3], opt = 0, key = 0, cell[3];
    HRP_RCONV1(&c.cls, &c.internal, &out, label, &opt, &key, cell);
    // The tolerance scales with the expected value, so for 273.15 K, where the report value is 0,
    // it is zero and the result must be exact.
    EXPECT_NEAR(out, c.report, 1e-9 * std::fabs(c.report)) << c.cls;
    EXPECT_EQ(text_of_words(label, 3), c.label) << c.cls;
    // ... and back through the user-variable conversion.
    int64_t dir = -1, set = 1, p, q, nc, w12, w13, w14, iu = 15, io = 0;
    double back = 0.0, a, b;
    // Direction -1 goes from report to internal units: the 100 C just computed must come back as
    // 373.15.
    HVA_AUUCNV(&out, &c.cls, &back, label, &dir, &set, &p, &q, &a, &b, &nc, &w12, &w13, &w14, &iu, &io);
    EXPECT_NEAR(back, c.internal, 1e-9 * std::fabs(c.internal)) << c.cls;
  }
}

TEST_F(UnitsTest, TextOptionMissingValuesAndVectors) {
  const int64_t cls = CVBHOST_UNIT_PRESSURE, opt = 11, key = 0;
  const double v = 1.0E5;
  double out;
  int64_t label[3], cell[3];
  // Option 11 also fills the text cell, 12 characters in three words: 1.0E5 becomes 1 bar, printed
  // right-aligned.
  HRP_RCONV1(&cls, &v, &out, label, &opt, &key, cell);
  EXPECT_EQ(text_of_words(cell, 3), " 0.10000E+01");
  const double miss = HDM_RGLOB[0];
  // The missing-value marker must pass through unconverted, since scaling it would make it look
  // like data; its text cell stays blank.
  HRP_RCONV1(&cls, &miss, &out, label, &opt, &key, cell);
  EXPECT_EQ(out, miss);
  EXPECT_EQ(text_of_words(cell, 3), "            ");

  const int64_t t = CVBHOST_UNIT_TEMPERATURE, n = 3;
  const double in[3] = {273.15, 300.0, miss};
  double conv[3];
  // Each element is treated on its own: 300.0 gives 26.85 while the missing one beside it is kept
  // as it is.
  HRP_VCONV1(&t, &n, in, conv, label);
  EXPECT_NEAR(conv[0], 0.0, 1e-12);
  EXPECT_NEAR(conv[1], 26.85, 1e-9);
  EXPECT_EQ(conv[2], miss);
}

TEST_F(UnitsTest, FactorsInThePoolAgreeWithTheConversion) {
  // The keyword-table road: (v - B) / A in report units.
  const int64_t one = 1, two = 2, table = HRP_HEAD[24], code = CVBHOST_UNIT_TEMPERATURE;
  // The lookup returns a position counted from 1, with 0 for not found, hence the check on pa
  // before pa - 1 is used as an index. Item 1 is the factor A, item 2 the offset B: (373.15 -
  // 273.15) / 1 = 100.
  const int64_t pa = HDM_IKWTXY(&table, &code, &one), pb = HDM_IKWTXY(&table, &code, &two);
  ASSERT_GT(pa, 0);
  EXPECT_EQ(HDM_POOL[pa - 1].r, 1.0);
  EXPECT_EQ(HDM_POOL[pb - 1].r, 273.15);
  const int64_t other = table + 1000;
  EXPECT_EQ(HDM_IKWTXY(&other, &code, &one), 0);
  // The units-table road: row of the code, word 9 its pair in the vector.
  const int64_t pres = CVBHOST_UNIT_PRESSURE, six = 6, zero = 0;
  int64_t dir = 1, set = 1, p, q, nc, w12, w13, w14, label[3], loc, u, o2, o3, o4, n;
  double val = 0.0, out, a, b;
  // Called for p and q, which locate the units table in the pool; the converted value is not
  // looked at.
  HVA_AUUCNV(&val, &pres, &out, label, &dir, &set, &p, &q, &a, &b, &nc, &w12, &w13, &w14, &zero, &zero);
  HVA_AUUVEC(&loc, &u, &six, &one, &zero, &zero, &n, &o2, &o3, &o4);
  // (pres - 1) * q skips the rows of the lower codes, p is the 1-based start of the table, + 8
  // reaches word 9 and - 1 turns the position into an index. The word found there is an offset
  // from u, so e is again 1-based: A sits at e - 1 and B at e.
  const int64_t e = u + HDM_POOL[(pres - 1) * q + p + 8 - 1].i;
  EXPECT_EQ(HDM_POOL[e - 1].r, 1.0E5);
  EXPECT_EQ(HDM_POOL[e].r, 0.0);
}

// The English set, asked for before a reset: every class's factor and
// label, in the conversions and in the pool's copies; an unknown set is
// refused and the metric set comes back after the next reset.
TEST_F(UnitsTest, EnglishSetFromTheNextResetOn) {
  const int64_t t = CVBHOST_UNIT_TEMPERATURE, opt = 0, key = 0;
  const double boiling = 373.15;
  double out;
  int64_t label[3], cell[3];
  ASSERT_EQ(cvbhost_set_units(CVBHOST_UNITS_ENGLISH), 0);
  // The new set is so far only requested, so this conversion must still be metric.
  HRP_RCONV1(&t, &boiling, &out, label, &opt, &key, cell);
  EXPECT_NEAR(out, 100.0, 1e-9) << "in force before the reset";
  cvbhost_reset();
  struct Case {
    int64_t cls;
    double internal, report;
    const char* label;
  } cases[] = {
      {CVBHOST_UNIT_TEMPERATURE, 373.15, 212.0, "F           "},
      {CVBHOST_UNIT_PRESSURE, 101325.0, 14.69594877551, "PSIA        "},
      {CVBHOST_UNIT_MOLE_FLOW, 0.45359237 / 3600.0, 1.0, "LBMOL/HR    "},
      {CVBHOST_UNIT_MASS_FLOW, 1.0, 3600.0 / 0.45359237, "LB/HR       "},
      {CVBHOST_UNIT_ENTHALPY, 2326.0, 1.0, "BTU/LBMOL   "},
      {CVBHOST_UNIT_DUTY, 1000.0, 3412.141633, "BTU/HR      "},
      {CVBHOST_UNIT_MOLE_FRACTION, 0.25, 0.25, "MOLEFRAC    "},
  };
  for (const auto& c : cases) {
    HRP_RCONV1(&c.cls, &c.internal, &out, label, &opt, &key, cell);
    // Looser than in the metric test, because some expected values are written as rounded
    // decimals.
    EXPECT_NEAR(out, c.report, 1e-6 * std::fabs(c.report)) << c.cls;
    EXPECT_EQ(text_of_words(label, 3), c.label) << c.cls;
  }
  const int64_t one = 1, two = 2, table = HRP_HEAD[24];
  EXPECT_NEAR(HDM_POOL[HDM_IKWTXY(&table, &t, &one) - 1].r, 5.0 / 9.0, 1e-15);
  // The offset is 0 F in kelvin: 273.15 - 32 * 5 / 9 = 255.3722. With it (373.15 - 255.3722) / (5
  // / 9) gives the 212 F expected above.
  EXPECT_NEAR(HDM_POOL[HDM_IKWTXY(&table, &t, &two) - 1].r, 255.3722222222, 1e-9);
  EXPECT_EQ(cvbhost_set_units(7), -1);
  ASSERT_EQ(cvbhost_set_units(CVBHOST_UNITS_METRIC), 0);
  cvbhost_reset();
  HRP_RCONV1(&t, &boiling, &out, label, &opt, &key, cell);
  EXPECT_NEAR(out, 100.0, 1e-9);
  EXPECT_EQ(text_of_words(label, 3), "C           ");
}

}  // namespace
