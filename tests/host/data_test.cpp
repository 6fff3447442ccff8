// The data manager of the reference host: records and scratch records,
// text packing, number texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "cvb/host.h"
#include "cvb/refhost.h"
#include "host_fixture.h"
#include "words.h"

namespace {

using cvbtest::HostTest;
using cvbtest::text_of_words;

// Checks scratch records in the host's word pool and the packing of text into words of four
// characters. The pool tests take records by id, reach their words through HDM_POOL at one-based
// positions, and compare the live count and the words used before and after giving them back. The
// pool is state shared between calls, so a test that changes its size resets it at once, and sets
// size 0 and resets again at its end. The text tests go through the packing routines and compare
// the words as plain text.
class PoolTest : public HostTest {};

TEST_F(PoolTest, ScratchRecordsAreDisjointClearedAndGivenBack) {
  const int64_t before = cvbhost_live_scratch();
  const int64_t used = cvbhost_pool_used();
  int64_t n1 = 10, n2 = 5, id1 = 0, id2 = 0, loc1 = 0, loc2 = 0;
  HDM_ALLOCI(&n1, &id1, &loc1);
  HDM_ALLOCR(&n2, &id2, &loc2);
  ASSERT_GT(loc1, 0);
  ASSERT_GT(loc2, 0);
  EXPECT_NE(id1, id2);
  EXPECT_EQ(HDM_LOCATI(&id1), loc1);
  EXPECT_EQ(HDM_LENTHI(&id1), 10);
  EXPECT_EQ(HDM_LOCATR(&id2), loc2);
  EXPECT_EQ(HDM_LENTHR(&id2), 5);
  EXPECT_EQ(HDM_LOCATR(&id1), 0);  // an integer record only
  // Either record may come first in the pool; only an overlap fails.
  EXPECT_TRUE(loc1 + 10 <= loc2 || loc2 + 5 <= loc1);
  for (int64_t k = 0; k < 10; ++k) EXPECT_EQ(HDM_POOL[loc1 - 1 + k].i, 0);
  EXPECT_EQ(cvbhost_live_scratch(), before + 2);

  // Dirties the words, so that the zeros expected after the next allocation of this length prove a
  // clearing if the space is reused.
  for (int64_t k = 0; k < 10; ++k) HDM_POOL[loc1 - 1 + k].i = 7;
  HDM_ATFREE(&id1);
  HDM_ATFREE(&id2);
  EXPECT_EQ(cvbhost_live_scratch(), before);
  EXPECT_EQ(cvbhost_pool_used(), used);
  EXPECT_EQ(HDM_LOCATI(&id1), 0);
  // The words come back cleared to the next taker.
  int64_t id3 = 0, loc3 = 0;
  HDM_ALLOCI(&n1, &id3, &loc3);
  for (int64_t k = 0; k < 10; ++k) EXPECT_EQ(HDM_POOL[loc3 - 1 + k].i, 0);
  HDM_ATFREE(&id3);
}

TEST_F(PoolTest, FreeOfAnIdThatIsNotScratchChangesNothing) {
  const int64_t work_pos = HDM_WORK[1];
  ASSERT_GT(work_pos, 0);
  const int64_t used = cvbhost_pool_used();
  for (int64_t id : {int64_t{1}, int64_t{0}, int64_t{-3}, int64_t{999999}}) HDM_ATFREE(&id);
  EXPECT_EQ(cvbhost_pool_used(), used);
  int64_t id = 0, loc = 0, n = 8;
  HDM_ATFREE(&id);
  HDM_ALLOCI(&n, &id, &loc);
  HDM_ATFREE(&id);
  HDM_ATFREE(&id);  // twice: the second is a stray id
  EXPECT_EQ(cvbhost_live_scratch(), 0);
  EXPECT_EQ(cvbhost_pool_used(), used);
}

TEST_F(PoolTest, ExhaustedPoolRefusesWithAMessageAndOverwritesNothing) {
  cvbhost_set_pool_size(10000);
  cvbhost_reset();
  int64_t id = 0, loc = 0, n = 1000;
  HDM_ALLOCI(&n, &id, &loc);
  ASSERT_GT(loc, 0);
  for (int64_t k = 0; k < n; ++k) HDM_POOL[loc - 1 + k].i = 42;
  // The 1000 words held and these 9000 make up the whole 10000, which leaves no room for anything
  // else in the pool. The outputs start at -1, so the zeros expected below must have been written
  // by the refusal.
  int64_t big = 9000, id2 = -1, loc2 = -1;
  HDM_ALLOCR(&big, &id2, &loc2);
  EXPECT_EQ(id2, 0);
  EXPECT_EQ(loc2, 0);
  for (int64_t k = 0; k < n; ++k) ASSERT_EQ(HDM_POOL[loc - 1 + k].i, 42);
  const std::string msg = cvbtest::output(CVBHOST_MESSAGES);
  EXPECT_NE(msg.find("SEVERE ERROR IN HDM_POOL"), std::string::npos) << msg;
  EXPECT_NE(msg.find("9000 WORDS DOES NOT FIT"), std::string::npos) << msg;
  EXPECT_EQ(cvbhost_live_scratch(), 1);
  HDM_ATFREE(&id);
  cvbhost_set_pool_size(0);
  cvbhost_reset();
}

TEST_F(PoolTest, ResetEmptiesThePool) {
  int64_t id = 0, loc = 0, n = 50;
  HDM_ALLOCI(&n, &id, &loc);
  for (int64_t k = 0; k < n; ++k) HDM_POOL[loc - 1 + k].i = 7;
  cvbhost_reset();
  EXPECT_EQ(cvbhost_live_scratch(), 0);
  EXPECT_EQ(HDM_LOCATI(&id), 0);
  // The reset leaves the words as they were; a record is cleared when it
  // is handed out.
  int64_t again = 0, loc2 = 0;
  HDM_ALLOCI(&n, &again, &loc2);
  for (int64_t k = 0; k < n; ++k) EXPECT_EQ(HDM_POOL[loc2 - 1 + k].i, 0);
}

TEST_F(PoolTest, GivenBackSpaceJoinsSoALargeRecordFitsAgain) {
  cvbhost_set_pool_size(20000);
  cvbhost_reset();
  int64_t ids[4], locs[4], n = 2500;
  for (int k = 0; k < 4; ++k) HDM_ALLOCI(&n, &ids[k], &locs[k]);
  // Records 0 and 1 are joined from the back, then 3 and 2, so space must merge with free
  // neighbours on either side. The four records took 10000 of the 20000 words; a request for 10000
  // needs their space back as one run unless the remainder is entirely free.
  for (int k : {1, 0, 3, 2}) HDM_ATFREE(&ids[k]);
  int64_t big = 10000, id = 0, loc = 0;
  HDM_ALLOCI(&big, &id, &loc);
  EXPECT_GT(loc, 0);
  HDM_ATFREE(&id);
  cvbhost_set_pool_size(0);
  cvbhost_reset();
}

class TextTest : public HostTest {};

TEST_F(TextTest, PackAndUnpackRoundTrip) {
  const char text[] = "TEAR STREAMS  S1";  // 16 characters, a blank run inside
  // NCHAR 14 stops before the S1 at characters 15 and 16. The 14 characters take four words, and
  // the last word is filled with blanks to 16.
  int64_t nchar = 14, len = 16, nw = 0, w[5] = {};
  HDM_CS2INT(&nchar, text, &nw, w, &len);
  EXPECT_EQ(nw, 4);
  EXPECT_EQ(text_of_words(w, 4), "TEAR STREAMS    ");
  char back[89];
  int64_t blen = 89, got = 0;
  // With x in every byte beforehand, the blanks checked after the text must come from the
  // unpacking.
  std::memset(back, 'x', sizeof back);
  HDM_INT2CS(&nw, w, &got, back, &blen);
  EXPECT_EQ(got, 16);
  EXPECT_EQ(std::string(back, 16), "TEAR STREAMS    ");
  EXPECT_EQ(std::string(back + 16, 73), std::string(73, ' '));  // the rest blanked
  // Trailing blanks do not count but the one inside the text does: 4 + 1 + 7 = 12.
  EXPECT_EQ(HDM_STRLEN(back, &blen), 12);
  // NCHAR beyond the buffer is cut to it; an empty text uses no words.
  int64_t many = 100, short_len = 6;
  HDM_CS2INT(&many, "ABCDEF", &nw, w, &short_len);
  EXPECT_EQ(nw, 2);
  EXPECT_EQ(text_of_words(w, 2), "ABCDEF  ");
  int64_t zero = 0;
  HDM_CS2INT(&zero, "ABC", &nw, w, &short_len);
  EXPECT_EQ(nw, 0);
  char blank[80];
  std::memset(blank, ' ', 80);
  int64_t l80 = 80;
  EXPECT_EQ(HDM_STRLEN(blank, &l80), 0);
}

// Option 1 puts the number at the left of the four characters and option 0 at the right. A number
// of five digits cannot fit and gives asterisks instead of a cut value.
TEST_F(TextTest, IntegerTextInOneWord) {
  struct Case {
    int64_t value, option;
    const char* text;
  } cases[] = {{7, 1, "7   "}, {1234, 1, "1234"}, {-12, 1, "-12 "}, {12, 0, "  12"}, {12345, 1, "****"}};
  for (const auto& c : cases) {
    int64_t w = 0;
    HDM_NUM2CH(&c.value, &c.option, &w);
    EXPECT_EQ(text_of_words(&w, 1), c.text) << c.value;
  }
}

// The twelve characters are a sign column, "0.", five digits and a four-character exponent. For
// -123.456 the fraction 0.123456 rounds to 0.12346 with exponent +03; for 9.999996 the rounding
// carries the fraction to 1.00000, so it becomes 0.10000 with exponent +02.
TEST_F(TextTest, TwelveCharacterNumberTexts) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0.001, " 0.10000E-02"},    {-123.456, "-0.12346E+03"},     {0.0, " 0.00000E+00"},
      {9.999996, " 0.10000E+02"},  // rounds up a decade
      {1.0E-300, " 0.10000-299"},  // a three-digit exponent takes the E's place
      {1.0E35, "            "},    // RMISS: no value
      {-2.0E40, "            "},  {std::nan(""), "         NaN"}, {12345.678, " 0.12346E+05"},
  };
  for (const auto& c : cases) {
    int64_t cell[3] = {}, opt = 11, key = 0;
    HDM_FMTCNV(&c.v, &opt, &key, cell);
    EXPECT_EQ(text_of_words(cell, 3), c.text) << c.v;
  }
}

TEST_F(TextTest, MoveBytesBlankFillsTheLastWord) {
  int64_t src[3], dst[3] = {1, 2, 3}, nw = 0, n = 12, len = 12;
  HDM_CS2INT(&n, "*S1     ABCD", &nw, src, &len);
  // The count is in characters, not words: six fill the first word and half of the second, whose
  // other half must come out blank.
  int64_t count = 6;
  HDM_MVBYT(src, &count, dst);
  EXPECT_EQ(text_of_words(dst, 2), "*S1     ");
  EXPECT_EQ(dst[2], 3);  // beyond the moved characters nothing is touched
}

}  // namespace
