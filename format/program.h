// A parsed FORMAT: a flat list of items with its groups linked, ready for
// the record builder. Internal to the formatter.
#ifndef CVB_FORMAT_PROGRAM_H
#define CVB_FORMAT_PROGRAM_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvb::fmt::detail {

enum class Op : std::uint8_t {
  kLiteral,   // text [pos, pos + len) of the FORMAT
  kSkip,      // nX and TRn: move right n columns (blanks)
  kTab,       // Tn: to column n
  kTabLeft,   // TLn: left n columns
  kSlash,     // end of record
  kScale,     // kP
  kDollar,    // $
  kField,     // a data edit, repeated `repeat` times
  kGroup,     // r( ... ): `other` is the index of its kGroupEnd
  kGroupEnd,  // `other` is the index of its kGroup
};

enum class Edit : std::uint8_t { kA, kI, kF, kD, kE, kG };

struct Item {
  Op op = Op::kLiteral;
  Edit edit = Edit::kA;
  int repeat = 1;  // fields and groups
  int n = 0;       // field width (0: A without width), skip/tab count, scale factor
  int d = 0;       // digits of F, D, E, G
  int pos = 0;     // literal: offset in the FORMAT text
  int len = 0;     // literal: length
  int other = 0;   // group: index of the matching bracket
};

struct Program {
  std::string text;           // the FORMAT as given; literals point into it
  std::vector<Item> items;    // between the outer parentheses
  int revert = 0;             // where processing resumes when values remain
  bool has_field = false;     // the whole FORMAT has a data edit
  bool revert_field = false;  // the part from `revert` on has one
  bool keep_open = false;     // the last top-level item is `$`
  bool ok = false;
  std::string error;  // why it does not parse ("column 7: ...")
};

// Parses `text`; on failure returns a Program with ok == false and error set.
Program parse(std::string_view text);

// Limits a FORMAT must keep (enforced by parse).
inline constexpr int kMaxWidth = 255;
inline constexpr int kMaxRepeat = 9999;
inline constexpr int kMaxDepth = 8;
inline constexpr int kMaxColumns = 1000000;  // of one pass, repeats multiplied out

}  // namespace cvb::fmt::detail

#endif  // CVB_FORMAT_PROGRAM_H
