// The record formatter: a FORMAT as the system writes it, parsed once and
// cached, rendered with an output list into fixed-length internal records
// or onto a unit through the platform output call.
//
// Convention: every FORMAT of the library is a Format constant written in
// one string literal, `constexpr Format kName{"(...)"};` or an inline
// `Format{"(...)"}`, so that the FORMAT scan test finds and parses them
// all and no FORMAT that does not parse reaches a user.
//
// Items: 'text', nX (X alone: 1X), Aw, A, Iw, Fw.d, Dw.d, Ew.d, Gw.d, kP,
// /, $, r(...), repeat counts on fields (3A4) and on / (2/), and the tabs
// Tn (to column n), TRn (n columns right, as nX) and TLn (n columns left).
// Commas may be left out around / and $ and after kP.
//
// kP scales the D, E and G fields that follow it (G only in exponent
// form); F fields are not scaled. Every write starts with scale factor 0.
//
// Rules the notation leaves open, as decided here:
// - A literal ends at the first apostrophe followed (after blanks) by ',',
//   ')' or '$', or by '/' and then an item; every other apostrophe is text
//   ('WE'RE' prints WE'RE, 'VARIED'/TEAR-VAR' prints VARIED'/TEAR-VAR;
//   apostrophes are never doubled).
// - Rounding is to nearest, exact ties away from zero; digits are correctly
//   rounded from the binary value (0.1 in F20.18 shows its binary error).
// - A value that shows as zero carries no sign: -0.0 prints like 0.0.
// - NaN and infinities print as NaN, Inf, -Inf, right-justified.
// - Only a `$` that is the FORMAT's last top-level item keeps the record
//   open (on units; internal writes always end their records); a `$`
//   inside a group or before other items is accepted and has no effect.
// - An integer in F, D, E or G is edited as a real; a real in I is rounded
//   to the nearest integer; text in a numeric field, and a real with no
//   integer in range, show as w asterisks. An integer or real in an A field
//   is its 8 bytes in memory order, unprintable bytes shown as blanks.
// - Values left over when the FORMAT has no field are ignored.
// - A FORMAT that does not parse writes one record "*** FORMAT ERROR: "
//   and the reason, never partial output; check() gives the reason.
#ifndef CVB_FORMAT_FORMAT_H
#define CVB_FORMAT_FORMAT_H

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/types.h"

namespace cvb::fmt {

// One value of an output list. An integer given to an A field is shown as
// the 8 characters of its word in memory order (word-packed labels).
class Value {
 public:
  enum class Kind { kInt, kReal, kText };
  constexpr Value() : kind_(Kind::kInt) {}
  constexpr Value(Int v) : kind_(Kind::kInt), i_(v) {}
  constexpr Value(int v) : kind_(Kind::kInt), i_(v) {}
  constexpr Value(Real v) : kind_(Kind::kReal), r_(v) {}
  constexpr Value(std::string_view text) : kind_(Kind::kText), text_(text) {}
  constexpr Value(const char* text) : kind_(Kind::kText), text_(text != nullptr ? text : "") {}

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
// A short list lives on the stack: a kernel's trace or message line builds
// one on every call, traced or not, and that must not cost an allocation.
class List {
 public:
  List() = default;
  List(std::initializer_list<Value> v) {
    for (const Value& x : v) add(x);
  }
  List& add(Value v) {
    if (heap_.empty() && size_ < kInline) {
      inline_[size_++] = v;
      return *this;
    }
    if (heap_.empty()) heap_.assign(inline_.begin(), inline_.begin() + static_cast<std::ptrdiff_t>(size_));
    heap_.push_back(v);
    ++size_;
    return *this;
  }
  template <class T>
  List& add(std::span<T> values) {
    for (const auto& v : values) add(Value(v));
    return *this;
  }
  std::span<const Value> items() const {
    return heap_.empty() ? std::span<const Value>(inline_.data(), size_) : std::span<const Value>(heap_);
  }

 private:
  static constexpr std::size_t kInline = 8;
  std::array<Value, kInline> inline_{};
  std::size_t size_ = 0;
  std::vector<Value> heap_;  // every item once the list outgrows inline_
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
Int write_internal(char* records, Int reclen, Int nrec, Int first, const Format& f, std::span<const Value> values);

// Sequential write to a unit through HPF_WRITE. A FORMAT ending in `$`
// leaves the record open for the next write.
void write_unit(Int unit, const Format& f, std::span<const Value> values);

// The records the FORMAT makes of the values, without blank fill (tests,
// and writers that assemble lines before writing them).
std::vector<std::string> render(const Format& f, std::span<const Value> values);
inline std::vector<std::string> render(const Format& f, const List& values = {}) { return render(f, values.items()); }

// Parses a FORMAT; false with a reason when it does not parse (tests use
// this to check every FORMAT of the library).
bool check(const Format& f, std::string* reason = nullptr);

}  // namespace cvb::fmt

#endif  // CVB_FORMAT_FORMAT_H
