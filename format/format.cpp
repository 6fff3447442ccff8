// The record builder: runs a parsed FORMAT over an output list and hands
// each finished record to its destination (internal records or a unit).
#include "format/format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "cvb/host.h"
#include "format/fields.h"
#include "format/program.h"

namespace cvb::fmt {

namespace {

using detail::Edit;
using detail::Item;
using detail::Op;
using detail::Program;

// The parse cache: the one mutable static of the formatter besides the
// routines' saved state. Every FORMAT of the library is a constant, so it
// holds at most a few hundred entries; should it ever reach kCacheLimit
// (FORMATs built at run time), it is emptied and refilled.
constexpr std::size_t kCacheLimit = 4096;

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

std::unordered_map<std::string, std::unique_ptr<const Program>, TextHash, std::equal_to<>>& cache() {
  static std::unordered_map<std::string, std::unique_ptr<const Program>, TextHash, std::equal_to<>> c;
  return c;
}

const Program& program(std::string_view text) {
  auto& c = cache();
  if (auto it = c.find(text); it != c.end()) return *it->second;
  if (c.size() >= kCacheLimit) c.clear();
  auto p = std::make_unique<const Program>(detail::parse(text));
  return *c.emplace(std::string(text), std::move(p)).first->second;
}

// The record being built: a column cursor over blank-filled text, so that
// the tabs may move back and later items overwrite.
class Record {
 public:
  void put(std::string_view s) {
    if (col_ > text_.size()) text_.resize(col_, ' ');
    const std::size_t keep = std::min(s.size(), text_.size() - col_);
    text_.replace(col_, keep, s.substr(0, keep));
    text_.append(s.substr(keep));
    col_ += s.size();
  }
  void skip(int n) { col_ += static_cast<std::size_t>(n); }
  void tab(int n) { col_ = static_cast<std::size_t>(n - 1); }
  void tab_left(int n) { col_ -= std::min(col_, static_cast<std::size_t>(n)); }
  // The finished text; positioning past the last character counts as blanks.
  std::string_view text() {
    if (col_ > text_.size()) text_.resize(col_, ' ');
    return text_;
  }
  void clear() {
    text_.clear();
    col_ = 0;
  }

 private:
  std::string text_;
  std::size_t col_ = 0;
};

// The 8 bytes of a word in memory order, as an A field shows them. Bytes
// that are not printable show as blanks, so a word that holds no text
// cannot put control characters into a record.
std::string_view word_text(const void* word, char* buf) {
  std::memcpy(buf, word, 8);
  for (int k = 0; k < 8; ++k) {
    const auto c = static_cast<unsigned char>(buf[k]);
    if (c < 0x20 || c == 0x7f) buf[k] = ' ';
  }
  return {buf, 8};
}

// One field of one value. A value of another kind than the edit is
// converted: an integer goes to F, D, E and G as a real; a real goes to I
// rounded to the nearest integer (asterisks when it has none); text in a
// numeric field shows as asterisks.
void field(std::string& out, const Item& f, int scale, const Value& v) {
  const int w = f.n;
  if (f.edit == Edit::kA) {
    char buf[8];
    switch (v.kind()) {
      case Value::Kind::kText: return detail::put_text(out, w, v.as_text());
      case Value::Kind::kInt: {
        const Int i = v.as_int();
        return detail::put_text(out, w, word_text(&i, buf));
      }
      case Value::Kind::kReal: {
        const Real r = v.as_real();
        return detail::put_text(out, w, word_text(&r, buf));
      }
    }
  }
  if (v.kind() == Value::Kind::kText) return detail::put_stars(out, w);
  if (f.edit == Edit::kI) {
    if (v.kind() == Value::Kind::kInt) return detail::put_int(out, w, v.as_int());
    const Real r = std::round(v.as_real());
    if (!(std::fabs(r) < 9.2e18)) return detail::put_stars(out, w);
    return detail::put_int(out, w, static_cast<Int>(r));
  }
  const Real r = v.kind() == Value::Kind::kInt ? static_cast<Real>(v.as_int()) : v.as_real();
  switch (f.edit) {
    case Edit::kF: return detail::put_fixed(out, w, f.d, r);
    case Edit::kD: return detail::put_exponent(out, w, f.d, scale, 'D', r);
    case Edit::kE: return detail::put_exponent(out, w, f.d, scale, 'E', r);
    case Edit::kG: return detail::put_general(out, w, f.d, scale, r);
    default: return;
  }
}

// Runs `p` over `values`; `end(text)` takes each finished record, the last
// one included. Returns nothing: the destinations count their records.
template <class End>
void run(const Program& p, std::span<const Value> values, End&& end) {
  struct Level {
    int open;  // index of the kGroup
    int left;  // passes still to make, this one included
  };
  Level stack[detail::kMaxDepth];
  int depth = 0;
  Record rec;
  std::string buf;
  std::size_t next = 0;  // next value
  int scale = 0;
  const int n = static_cast<int>(p.items.size());
  int i = 0;
  for (;;) {
    if (i == n) {
      // Values remain: the record ends and the last top-level group (or the
      // whole FORMAT) starts again, the scale factor still in force.
      if (next >= values.size() || !p.revert_field) break;
      end(rec.text());
      rec.clear();
      i = p.revert;
      continue;
    }
    const Item& it = p.items[static_cast<std::size_t>(i)];
    switch (it.op) {
      case Op::kLiteral:
        rec.put(std::string_view(p.text).substr(static_cast<std::size_t>(it.pos), static_cast<std::size_t>(it.len)));
        break;
      case Op::kSkip: rec.skip(it.n); break;
      case Op::kTab: rec.tab(it.n); break;
      case Op::kTabLeft: rec.tab_left(it.n); break;
      case Op::kSlash:
        end(rec.text());
        rec.clear();
        break;
      case Op::kScale: scale = it.n; break;
      case Op::kDollar: break;  // only a trailing `$` has an effect: p.keep_open
      case Op::kGroup: stack[depth++] = {i, it.repeat}; break;
      case Op::kGroupEnd:
        if (--stack[depth - 1].left > 0) {
          i = stack[depth - 1].open + 1;
          continue;
        }
        --depth;
        break;
      case Op::kField:
        for (int r = 0; r < it.repeat; ++r) {
          // Out of values: the record ends before this field.
          if (next >= values.size()) {
            end(rec.text());
            return;
          }
          buf.clear();
          field(buf, it, scale, values[next++]);
          rec.put(buf);
        }
        break;
    }
    ++i;
  }
  end(rec.text());
}

std::string error_marker(const Program& p) { return "*** FORMAT ERROR: " + p.error; }

}  // namespace

Int write_internal(char* records, Int reclen, Int nrec, Int first, const Format& f, std::span<const Value> values) {
  if (records == nullptr || reclen < 1 || first < 1 || first > nrec) return 0;
  Int at = first - 1;  // record written next, 0-based
  Int written = 0;
  auto end = [&](std::string_view text) {
    if (at >= nrec) return;  // beyond the last record: dropped
    char* rec = records + at * reclen;
    const std::size_t len = static_cast<std::size_t>(reclen);
    const std::size_t n = std::min(text.size(), len);
    std::memcpy(rec, text.data(), n);
    std::memset(rec + n, ' ', len - n);
    ++at;
    ++written;
  };
  const Program& p = program(f.text);
  if (!p.ok) {
    end(error_marker(p));
    return written;
  }
  run(p, values, end);
  return written;
}

void write_unit(Int unit, const Format& f, std::span<const Value> values) {
  const Program& p = program(f.text);
  // Records are handed on one behind, so that the last can keep its line
  // open under a trailing `$`.
  std::string pending;
  bool have = false;
  auto emit = [&](bool advance) {
    const Int len = static_cast<Int>(pending.size());
    const Int adv = advance ? 1 : 0;
    HPF_WRITE(&unit, pending.data(), &len, &adv);
  };
  auto end = [&](std::string_view text) {
    if (have) emit(true);
    pending.assign(text);
    have = true;
  };
  if (!p.ok) {
    end(error_marker(p));
  } else {
    run(p, values, end);
  }
  if (have) emit(!(p.ok && p.keep_open));
}

std::vector<std::string> render(const Format& f, std::span<const Value> values) {
  std::vector<std::string> out;
  const Program& p = program(f.text);
  if (!p.ok) return {error_marker(p)};
  run(p, values, [&](std::string_view text) { out.emplace_back(text); });
  return out;
}

bool check(const Format& f, std::string* reason) {
  const Program& p = program(f.text);
  if (!p.ok && reason != nullptr) *reason = p.error;
  return p.ok;
}

}  // namespace cvb::fmt
