// The record formatter: a FORMAT as the system writes it, parsed once and
// cached, rendered with an output list into fixed-length internal records
// or onto a unit through the platform output call.
#ifndef CVB_FORMAT_FORMAT_H
#define CVB_FORMAT_FORMAT_H

#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "frame/types.h"

namespace cvb::fmt {

// One value of an output list. An integer given to an A field is shown as
// the 8 characters of its word in memory order (word-packed labels).
class Value {
 public:
  enum class Kind { kInt, kReal, kText };
  constexpr Value(Int v) : kind_(Kind::kInt), i_(v) {}
  constexpr Value(int v) : kind_(Kind::kInt), i_(v) {}
  constexpr Value(Real v) : kind_(Kind::kReal), r_(v) {}
  constexpr Value(std::string_view text) : kind_(Kind::kText), text_(text) {}
  constexpr Value(const char* text) : kind_(Kind::kText), text_(text) {}

  constexpr Kind kind() const { return kind_; }
  constexpr Int as_int() const { return i_; }
  constexpr Real as_real() const { return r_; }
  constexpr std::string_view as_text() const { return text_; }

 private:
  Kind kind_;
  Int i_ = 0;
  Real r_ = 0.0;
  std::string_view text_;
};

// An output list built from scalars and vectors in order:
//   fmt::List{}.add(N).add(X.span(1, N)).add("TEXT")
class List {
 public:
  List() = default;
  List(std::initializer_list<Value> v) : items_(v) {}
  List& add(Value v) { items_.push_back(v); return *this; }
  template <class T>
  List& add(std::span<T> values) {
    for (const auto& v : values) items_.push_back(Value(v));
    return *this;
  }
  std::span<const Value> items() const { return items_; }

 private:
  std::vector<Value> items_;
};

// A FORMAT's text. Every FORMAT of the library is written as a Format
// constant so that a test can find and parse them all.
struct Format {
  std::string_view text;
  constexpr explicit Format(std::string_view t) : text(t) {}
};

// Internal write into `nrec` records of `reclen` characters, starting at
// record `first` (1-based). Every record written is blank-filled to its full
// length. Returns the number of records written; output beyond the last
// record is dropped.
Int write_internal(char* records, Int reclen, Int nrec, Int first, const Format& f,
                   std::span<const Value> values);

// Sequential write to a unit through HPF_WRITE. A FORMAT ending in `$`
// leaves the record open for the next write.
void write_unit(Int unit, const Format& f, std::span<const Value> values);

// Parses a FORMAT; false with a reason when it does not parse (tests use
// this to check every FORMAT of the library).
bool check(const Format& f, std::string* reason = nullptr);

}  // namespace cvb::fmt

#endif  // CVB_FORMAT_FORMAT_H
