// Record building and field rendering: each case is a FORMAT, its output
// list and the exact records, joined by '|'. A trailing ';' literal shows
// where trailing blanks end.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "format/format.h"
#include "frame/text.h"

namespace {

using cvb::Int;
using cvb::fmt::Format;
using cvb::fmt::List;
using cvb::fmt::Value;

double bits(std::uint64_t b) { return std::bit_cast<double>(b); }

std::string joined(const Format& f, const List& values) {
  std::string s;
  bool first = true;
  for (const auto& r : cvb::fmt::render(f, values)) {
    if (!first) s += '|';
    s += r;
    first = false;
  }
  return s;
}

struct Case {
  const char* format;
  List values;
  std::string expected;
};

void run_table(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(joined(Format{c.format}, c.values), c.expected) << c.format;
  }
}

TEST(Render, ExamplesOfTheNotation) {
  run_table({
      {"(6X,'DESIGN-SPEC NOT CONVERGED IN',I4,' ITERATIONS')",
       {30},
       "      DESIGN-SPEC NOT CONVERGED IN  30 ITERATIONS"},
      {"(D13.5,';')", {1234.5}, "  0.12345D+04;"},
      {"(1P,D23.15,';')", {1234.5}, "  1.234500000000000D+03;"},
      {"(G13.5,';')", {0.0}, "   0.0000    ;"},
      {"(G13.5,';')", {1.0}, "   1.0000    ;"},
      {"(G13.5,';')", {12.345}, "   12.345    ;"},
      {"(G13.5,';')", {123456.0}, "  0.12346E+06;"},
      {"(G13.5,';')", {0.001}, "  0.10000E-02;"},
      {"(G12.5,';')", {-2.5}, " -2.5000    ;"},
      {"(1P,G13.6,';')", {1234567.0}, " 1.234567E+06;"},
      {"(///'WE THINK WE'RE FINISHED')", {}, "|||WE THINK WE'RE FINISHED"},
      // An apostrophe before '/' is text unless an item follows the slash.
      {"('VARIED'/TEAR-VAR',1X,'A'/'B'//I2/A1,'T'/T3,'X')",
       {7, cvb::pack_word("Q")},
       "VARIED'/TEAR-VAR A|B|| 7|QT|  X"},
      {"(/10X,'NUMBER OF FREE VARIABLES ',I4)", {7}, "|          NUMBER OF FREE VARIABLES    7"},
      {"(71('*'))", {}, std::string(71, '*')},
  });
}

TEST(Render, IntegerAndTextFields) {
  const Int secant_word = cvb::pack_word("SECA");
  run_table({
      {"(I4,';')", {12345}, "****;"},
      {"(I4,';')", {-999}, "-999;"},
      {"(I4,';')", {-1000}, "****;"},
      {"(I1,I6,';')", {0, std::numeric_limits<Int>::min()}, "0******;"},
      {"(I20,';')", {std::numeric_limits<Int>::min()}, "-9223372036854775808;"},
      {"(A1,';')", {secant_word}, "S;"},
      {"(A4,A8,A10,';')", {secant_word, secant_word, secant_word}, "SECASECA      SECA    ;"},
      {"(A,';')", {secant_word}, "SECA    ;"},
      {"(A3,A6,A,';')", {"ABCDE", "ABC", "LONG TEXT"}, "ABC   ABCLONG TEXT;"},
      {"(3A4,';')", List{}.add(cvb::Label("SECANT").w[0]).add(cvb::Label("SECANT").w[1]).add("X"), "SECANT     X;"},
      // A word that holds no text shows blanks, not control characters.
      {"(A2,';')", {Int{0}}, "  ;"},
  });
}

TEST(Render, FixedForm) {
  run_table({
      {"(F8.3,';')", {3.14159}, "   3.142;"},
      {"(F8.3,';')", {-3.14159}, "  -3.142;"},
      {"(F5.3,F4.3,F5.3,';')", {0.5, 0.5, -0.5}, "0.500.500-.500;"},  // the zero goes first
      {"(F4.3,';')", {-0.5}, "****;"},
      {"(F5.0,F3.0,';')", {2.5, -0.4}, "   3.-0.;"},  // tie away; a negative value keeps its minus
      {"(F5.2,F5.2,F5.2,';')", {0.125, -0.125, 0.135}, " 0.13-0.13 0.14;"},    // 0.135 is above its tie
      {"(F6.3,F6.1,F5.3,';')", {-0.0, -0.04, -0.0004}, " 0.000  -0.0-.000;"},  // only a zero has no sign
      {"(F6.2,';')", {99.996}, "100.00;"},                                     // rounds up a decade
      {"(F5.2,';')", {99.996}, "*****;"},
      {"(F8.2,';')", {1e300}, "********;"},
      {"(F12.10,';')", {1e-300}, "0.0000000000;"},
      {"(F6.1,F6.1,F6.1,';')",
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()},
       "   NaN   Inf  -Inf;"},
  });
}

TEST(Render, ExponentForms) {
  run_table({
      {"(D12.5,';')", {1234.5}, " 0.12345D+04;"},
      {"(D11.5,';')", {1234.5}, "0.12345D+04;"},
      {"(D10.5,';')", {1234.5}, ".12345D+04;"},  // no room for the zero
      {"(D9.5,';')", {1234.5}, "*********;"},
      {"(E12.4,';')", {-1234.5}, " -0.1235E+04;"},  // 1234.5 to four digits: a tie, away
      {"(E12.4,D12.4,';')", {0.0, -0.0}, "  0.0000E+00  0.0000D+00;"},
      {"(E12.4,';')", {1e300}, "  0.1000+301;"},
      {"(E12.4,';')", {-1e-300}, " -0.1000-299;"},
      {"(1P,E12.4,';')", {1e-300}, "  1.0000-300;"},
      {"(1P,E12.4,E12.4,';')", {0.0, 9.99995e99}, "  0.0000E+00  1.0000+100;"},
      {"(E12.4,';')", {9.99996e-100}, "  0.1000E-98;"},
      {"(1P,D15.6,';')", {-0.15}, "  -1.500000D-01;"},
      {"(2P,E12.4,-1P,E12.4,';')", {1234.5, 1234.5}, "  12.345E+02  0.0123E+05;"},
      {"(1P,E12.4,';')", {bits(0x0000000000000001)}, "  4.9407-324;"},  // least subnormal
      {"(E13.6,';')", {bits(0x7fefffffffffffff)}, " 0.179769+309;"},    // greatest double
  });
}

TEST(Render, GeneralFormChoosesByRoundedMagnitude) {
  run_table({
      {"(G13.5,';')", {0.1}, "  0.10000    ;"},
      {"(G13.5,';')", {0.099999}, "  0.99999E-01;"},
      {"(G13.5,';')", {0.0999996}, "  0.10000    ;"},  // rounds up to 0.1: fixed form
      {"(G13.5,';')", {99999.4}, "   99999.    ;"},
      {"(G13.5,';')", {99999.6}, "  0.10000E+06;"},  // rounds up to 10^5: exponent form
      {"(G13.5,';')", {-0.0}, "   0.0000    ;"},
      {"(1P,G13.5,';')", {12.345}, "   12.345    ;"},  // the scale factor does not apply
      {"(1P,G13.5,';')", {0.001}, "  1.00000E-03;"},
      {"(G13.6,';')", {1e300}, " 0.100000+301;"},
      {"(G11.4,';')", {-0.5}, "-0.5000    ;"},
      {"(G10.4,';')", {-0.5}, "-.5000    ;"},
      {"(G9.4,';')", {-0.5}, "*********;"},
      {"(G13.6,';')", {Int{42}}, "  42.0000    ;"},  // an integer is edited as a real
  });
}

TEST(Render, ValuesOfAnotherKindAreConverted) {
  run_table({
      {"(I5,I5,I5,';')", {2.5, -2.5, 1e30}, "    3   -3*****;"},
      {"(F6.2,D10.3,';')", {Int{3}, Int{-3}}, "  3.00-0.300D+01;"},
      {"(I4,F6.1,';')", {"AB", "CD"}, "**********;"},
  });
}

TEST(Render, RecordsRepeatsAndReversion) {
  List values;
  for (int k = 1; k <= 25; ++k) values.add(static_cast<double>(k));
  const std::string ten =
      "   1.00000      2.00000      3.00000      4.00000      5.00000      6.00000      7.00000      8.00000      "
      "9.00000      10.0000    ";
  auto records = cvb::fmt::render(Format{"(1X,10G13.6)"}, values);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], ten);
  EXPECT_EQ(records[2].size(), 1u + 5 * 13);
  EXPECT_EQ(records[2].substr(0, 14), "   21.0000    ");

  run_table({
      // The first value, the heading, then five to a record, all under 1P.
      {"(6X,'LEAST VALUE OF F =',1P,D23.15/6X,'THE CORRESPONDING X IS:'/1(2X,5D15.6))",
       {0.5, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0},
       "      LEAST VALUE OF F =  5.000000000000000D-01|      THE CORRESPONDING X IS:"
       "|     1.000000D+00   2.000000D+00   3.000000D+00   4.000000D+00   5.000000D+00"
       "|     6.000000D+00   7.000000D+00"},
      // No group: the whole FORMAT again, on a new record.
      {"('X=',I2)", {1, 2, 3}, "X= 1|X= 2|X= 3"},
      // Reversion takes the group's repeat count and the items after it.
      {"('A',I2,2(' B',I2),' C')", {1, 2, 3, 4, 5, 6}, "A 1 B 2 B 3 C| B 4 B 5 C| B 6 B"},
      {"(2(I2,'-'),'END')", {1, 2, 3}, " 1- 2-END| 3-"},
      // Values out: what stands before the next field is still written.
      {"(I3,' AND',I3,' OR')", {1}, "  1 AND"},
      {"(I3/'NEXT',I3)", {1}, "  1|NEXT"},
      {"(I3)", {}, ""},
      {"(2/)", {}, "||"},
      {"('NO FIELDS')", {1, 2}, "NO FIELDS"},  // leftover values are ignored
      {"(3(I1,1X),I1)", {1, 2, 3, 4}, "1 2 3 4"},
  });
}

TEST(Render, PositioningEdits) {
  run_table({
      {"('AB',X,'C',TR1,'D',2X,'E;')", {}, "AB C D  E;"},
      {"('ABCDEF',T3,'X',TL2,'Y',T10,'Z;')", {}, "AYXDEF   Z;"},
      {"(3(TR1,A3),';')", {"ABC", "DEF", "GHI"}, " ABC DEF GHI;"},
      {"('A',5X)", {}, "A     "},  // positioning at the end counts as blanks
  });
}

TEST(Render, CommasMayBeLeftOutAroundSlashDollarAndScale) {
  run_table({
      {"(1PD12.4,'/'/'B')", {1.0}, "  1.0000D+00/|B"},
      {"('A'/2X,'B'/'C')", {}, "A|  B|C"},
  });
}

}  // namespace
