// The FORMAT parser: text to items, with every error named by its column.
#include <cctype>
#include <string>

#include "format/program.h"

namespace cvb::fmt::detail {

namespace {

// Recursive descent over one cursor, at_, appending to a flat item vector: list() loops over
// item(), which calls list() again for a group. A false return means the error is already recorded
// in the Program, so callers simply pass it up. parse() stores the text first, runs the parser
// once, then discards the items of a failed parse. For a good one it works out whether a restart
// can consume values and how many columns one pass may produce. The result keeps offsets and
// indexes, not pointers, so it can be moved.
class Parser {
 public:
  // s_ views p.text, so the text must be in place before construction and stay unchanged while the
  // parser runs.
  explicit Parser(Program& p) : p_(p), s_(p.text) {}

  void run() {
    skip_blanks();
    if (!eat('(')) {
      // When list(0) fails there is no branch here, because the failing step has already set the
      // error.
      fail("a FORMAT begins with '('");
    } else if (list(0)) {
      if (!eat(')')) {
        fail("expected ')'");
      } else if (skip_blanks(), at_ < s_.size()) {
        fail("text after the closing ')'");
      } else {
        p_.ok = true;
      }
    }
  }

 private:
  Program& p_;
  std::string_view s_;
  std::size_t at_ = 0;
  std::size_t item_at_ = 0;  // first column of the item being parsed

  // The end of the text reads as '\0', which lets callers test characters without a bounds check
  // of their own.
  char peek() const { return at_ < s_.size() ? s_[at_] : '\0'; }
  char upper() const { return static_cast<char>(std::toupper(static_cast<unsigned char>(peek()))); }
  bool eat(char c) {
    skip_blanks();
    if (peek() != c) return false;
    ++at_;
    return true;
  }
  void skip_blanks() {
    while (at_ < s_.size() && s_[at_] == ' ') ++at_;
  }

  bool fail(const std::string& why) { return fail_at(at_, why); }
  // Errors of an item's form are reported at its first column.
  bool fail_item(const std::string& why) { return fail_at(item_at_, why); }
  bool fail_at(std::size_t col, const std::string& why) {
    // The first error is kept; a later failure while unwinding cannot replace it. Columns are
    // shown 1-based, so at_ = 0 is column 1.
    if (p_.error.empty()) p_.error = "column " + std::to_string(col + 1) + ": " + why;
    p_.ok = false;
    return false;
  }

  // An unsigned number of at most `max`; -1 when none is there.
  int number(int max, const char* what, bool* bad) {
    if (!std::isdigit(static_cast<unsigned char>(peek()))) return -1;
    long v = 0;
    while (std::isdigit(static_cast<unsigned char>(peek()))) {
      v = v * 10 + (peek() - '0');
      // Testing after each digit stops a long run of digits before v can overflow, and leaves at_
      // on the digit that crossed the limit.
      if (v > max) {
        *bad = true;
        fail(std::string(what) + " above " + std::to_string(max));
        return -1;
      }
      ++at_;
    }
    return static_cast<int>(v);
  }

  // The reference is good only until the next item is added, since the vector may reallocate.
  Item& add(Op op) {
    p_.items.push_back(Item{});
    p_.items.back().op = op;
    return p_.items.back();
  }

  // Whether an item can begin at column k: what may follow the slashes
  // after a closing apostrophe.
  bool item_begins(std::size_t k) const {
    while (k < s_.size() && (s_[k] == ' ' || s_[k] == '/')) ++k;
    if (k >= s_.size()) return false;
    const auto at = [&](std::size_t j) {
      return j < s_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(s_[j]))) : '\0';
    };
    const auto digit = [&](std::size_t j) { return std::isdigit(static_cast<unsigned char>(at(j))) != 0; };
    const char c = at(k), n = at(k + 1);
    switch (c) {
      case '\'':
      case '$':
      case ')':
      case '(':
      case '+':
      case '-': return true;
      case 'A':
      // A and X may stand without a number, so a delimiter after them is enough. The other letters
      // need a digit, which is why the T of TEAR-VAR does not count as a tab.
      case 'X': return digit(k + 1) || n == ',' || n == ')' || n == '/' || n == '$' || n == ' ';
      case 'I':
      case 'F':
      case 'D':
      case 'E':
      case 'G': return digit(k + 1);
      case 'T': return digit(k + 1) || ((n == 'L' || n == 'R') && digit(k + 2));
      // A leading digit is taken as a repeat count or scale factor, whatever letter follows it.
      default: return digit(k);
    }
  }

  // A literal ends at the first apostrophe that is followed (after blanks)
  // by ',', ')' or '$', or by '/' and an item; any other apostrophe belongs
  // to the text, so 'WE THINK WE'RE FINISHED' keeps its apostrophe and
  // 'VARIED'/TEAR-VAR' is the 16 characters between its outer apostrophes.
  bool literal() {
    const std::size_t open = at_++;
    for (std::size_t j = at_; j < s_.size(); ++j) {
      if (s_[j] != '\'') continue;
      std::size_t k = j + 1;
      while (k < s_.size() && s_[k] == ' ') ++k;
      const char next = k < s_.size() ? s_[k] : '\0';
      if (next == ',' || next == ')' || next == '$' || (next == '/' && item_begins(k))) {
        Item& it = add(Op::kLiteral);
        // s_ and p_.text hold the same characters, so this offset serves run() when it cuts the
        // literal out of the Program's text.
        it.pos = static_cast<int>(at_);
        it.len = static_cast<int>(j - at_);
        at_ = j + 1;
        return true;
      }
    }
    // Going back to the opening apostrophe makes the error name that column instead of the one
    // after it.
    at_ = open;
    return fail("literal without its closing apostrophe");
  }

  // One item; `comma_optional` tells the caller that the next item may
  // follow without a comma.
  bool item(int depth, bool* comma_optional) {
    *comma_optional = false;
    skip_blanks();
    item_at_ = at_;
    const char c = peek();
    if (c == '\'') return literal();
    if (c == '$') {
      ++at_;
      add(Op::kDollar);
      *comma_optional = true;
      return true;
    }
    bool bad = false;
    bool negative = false;
    if (c == '-' || c == '+') {
      negative = c == '-';
      ++at_;
    }
    const int r = number(kMaxRepeat, "count", &bad);
    if (bad) return false;
    // upper() still looks at the letter after the number here, so -2P passes while -2X and a bare
    // - are refused.
    if ((c == '-' || c == '+') && (r < 0 || upper() != 'P'))
      return fail_item("a sign belongs only to a scale factor kP");
    const char e = upper();
    // The letter is consumed before the switch, so the cases start reading just after it.
    if (e != '\0') ++at_;
    switch (e) {
      case 'P': {
        if (r < 0) return fail_item("P needs its scale factor in front (1P)");
        add(Op::kScale).n = negative ? -r : r;
        *comma_optional = true;  // 1PD23.15 as well as 1P,D23.15
        return true;
      }
      case '/': {
        if (r == 0) return fail_item("a repeat count must be at least 1");
        // A repeat becomes separate items: 3/ adds three slashes, and run() ends one record for
        // each.
        for (int k = 0; k < (r < 0 ? 1 : r); ++k) add(Op::kSlash);
        *comma_optional = true;
        return true;
      }
      case 'X': {
        if (r == 0) return fail_item("0X skips nothing; leave it out");
        add(Op::kSkip).n = r < 0 ? 1 : r;
        return true;
      }
      case 'T': {
        if (r >= 0) return fail_item("a tab takes no repeat count");
        Op op = Op::kTab;
        if (upper() == 'L' || upper() == 'R') {
          // TRn shares the skip operation with nX, so TR5 and 5X give the same item.
          op = upper() == 'L' ? Op::kTabLeft : Op::kSkip;
          ++at_;
        }
        const int n = number(kMaxWidth, "tab", &bad);
        if (bad) return false;
        if (n < 1) return fail_item("T, TL and TR need a column count of at least 1");
        add(op).n = n;
        return true;
      }
      case '(': {
        if (r == 0) return fail_item("a repeat count must be at least 1");
        // Checked before recursing, this bounds the recursion as well as the level stack in run()
        // and the mult array in parse(), both sized from kMaxDepth.
        if (depth + 1 >= kMaxDepth) return fail_item("groups nested too deeply");
        // An index is kept, not the reference from add(), because parsing the group's contents can
        // move the items.
        const int open = static_cast<int>(p_.items.size());
        add(Op::kGroup).repeat = r < 0 ? 1 : r;
        if (!list(depth + 1)) return false;
        if (!eat(')')) return fail("expected ')' closing the group");
        const int close = static_cast<int>(p_.items.size());
        add(Op::kGroupEnd).other = open;
        p_.items[static_cast<std::size_t>(open)].other = close;
        // Each top-level group overwrites this, leaving the last one. In (I3,2(F5.1)) it is 1, the
        // group item itself, so a restart makes both passes again.
        if (depth == 0) p_.revert = open;
        return true;
      }
      case 'A':
      case 'I':
      case 'F':
      case 'D':
      case 'E':
      case 'G': {
        if (r == 0) return fail_item("a repeat count must be at least 1");
        Item f;
        f.op = Op::kField;
        f.repeat = r < 0 ? 1 : r;
        f.edit = e == 'A'   ? Edit::kA
                 : e == 'I' ? Edit::kI
                 : e == 'F' ? Edit::kF
                 : e == 'D' ? Edit::kD
                 : e == 'E' ? Edit::kE
                            : Edit::kG;
        const int w = number(kMaxWidth, "width", &bad);
        if (bad) return false;
        if (w == 0) return fail_item("a field width must be at least 1");
        if (e != 'A' && w < 0) return fail_item(std::string(1, e) + " needs a width");
        // Width 0 marks an A without a width, which put_text shows at the item's own length; a
        // written 0 was refused above, so the two cannot be confused.
        f.n = w < 0 ? 0 : w;
        if (e == 'F' || e == 'D' || e == 'E' || e == 'G') {
          if (peek() != '.') return fail_item(std::string(1, e) + std::to_string(w) + " needs .d");
          ++at_;
          const int d = number(kMaxWidth, "digits", &bad);
          if (bad) return false;
          if (d < 0) return fail_item("expected the digit count after '.'");
          // F5.0 is valid and prints a bare point, but significant_digits passes its digit count
          // less one as the precision and so needs at least 1.
          if (e != 'F' && d < 1) return fail_item(std::string(1, e) + " needs at least one digit");
          f.d = d;
        }
        if (peek() == '.') return fail_item("a minimum digit count (Iw.m) is not supported");
        p_.items.push_back(f);
        p_.has_field = true;
        return true;
      }
      case '\0': return fail("the FORMAT ends inside its list");
      // Steps back onto the offending character so that both the column and the quoted character
      // are right. A count before a literal, as in 3'AB', ends up here.
      default: --at_; return fail(std::string("unexpected '") + s_[at_] + "'");
    }
  }

  // Items up to (not including) the ')' that closes this level.
  bool list(int depth) {
    skip_blanks();
    if (peek() == ')') return true;  // () and 1(): an empty list
    for (;;) {
      const std::size_t before = p_.items.size();
      bool optional = false;
      if (!item(depth, &optional)) return false;
      if (depth == 0) {
        // Reassigned after each top-level item, so the last one decides. A group's first item is
        // its kGroup, so a $ inside it does not count.
        p_.keep_open = p_.items.size() > before && p_.items[before].op == Op::kDollar;
      }
      skip_blanks();
      const char c = peek();
      if (c == ')') return true;
      if (c == ',') {
        ++at_;
        skip_blanks();
        // Catches (I3,,I4) and (I3,); a comma right after the opening parenthesis fails in item()
        // instead.
        if (peek() == ')' || peek() == ',') return fail("empty item");
        continue;
      }
      // Commas may be left out around '/' and '$' and after kP.
      if (optional || c == '/' || c == '$') continue;
      if (c == '\0') return fail("expected ')'");
      return fail("expected ',' between items");
    }
  }
};

}  // namespace

Program parse(std::string_view text) {
  Program p;
  p.text.assign(text);
  Parser(p).run();
  if (!p.ok) {
    // A partial list could hold a group without its end, so nothing of it is kept; the error text
    // stays.
    p.items.clear();
    return p;
  }
  for (std::size_t k = static_cast<std::size_t>(p.revert); k < p.items.size(); ++k) {
    // Without a field from the restart point on, run() would repeat forever without using up a
    // value, so it restarts only when this is set.
    if (p.items[k].op == Op::kField) p.revert_field = true;
  }
  // Nested repeat counts multiply: a FORMAT whose one pass would make more
  // text than any record needs is a mistake, not output to build.
  double mult[kMaxDepth + 1] = {1.0};
  int depth = 0;
  double columns = 0;
  for (const Item& it : p.items) {
    switch (it.op) {
      case Op::kGroup:
        // For 10(5(F8.2)) the factors are 1, 10 and 50, and the field adds 50 * 8 = 400 columns.
        mult[depth + 1] = mult[depth] * it.repeat;
        ++depth;
        continue;
      case Op::kGroupEnd: --depth; continue;
      case Op::kLiteral: columns += mult[depth] * it.len; break;
      case Op::kSkip: columns += mult[depth] * it.n; break;
      // An A without a width is counted as 8, the length a number shows in such a field.
      case Op::kField: columns += mult[depth] * it.repeat * (it.n > 0 ? it.n : 8); break;
      // Slashes, tabs and scale factors count one each, so deeply repeated groups that print no
      // text are limited too.
      default: columns += mult[depth]; break;
    }
  }
  if (columns > kMaxColumns) {
    p.ok = false;
    p.items.clear();
    p.error = "column 1: one pass of the FORMAT makes more than " + std::to_string(kMaxColumns) + " columns";
  }
  return p;
}

}  // namespace cvb::fmt::detail
