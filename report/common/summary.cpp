// The results-summary record language: each element one HDM_SUMOUT call,
// the identifier and list sets and the references between them, and the
// sets the history data sets share.
#include "report/common/summary.h"

#include <vector>

#include "cvb/host.h"
#include "frame/text.h"
#include "frame/values.h"
#include "report/common/report_host.h"

namespace cvb::sum {

namespace {

// The length also carries the type: a positive length is packed text, 0 an integer and -1 a real,
// so a text must not go out with length 0.
void element(Int kind, Int len, const Int* item) {
  // The fourth argument is read only for reals; a work word of our own.
  const Real work = 0.0;
  HDM_SUMOUT(&kind, &len, item, &work);
}

}  // namespace

void text(Int kind, std::string_view s) {
  // Rounds up to whole words: "IDSET" has 5 characters, so (5 + 3) / 4 = 2 words, while the
  // element still carries the length 5.
  const Int nw = (static_cast<Int>(s.size()) + kCharsPerWord - 1) / kCharsPerWord;
  std::vector<Int> w(static_cast<std::size_t>(nw < 1 ? 1 : nw));
  pack_words(s, w.data(), nw);
  element(kind, static_cast<Int>(s.size()), w.data());
}

void words(Int kind, const Int* w, Int nchar) {
  // Length 0 would mark an integer element, so an empty name goes out as one blank.
  if (nchar <= 0) {
    text(kind, " ");
    return;
  }
  element(kind, nchar, w);
}

void integer(Int kind, Int v) { element(kind, 0, &v); }

void real(Int kind, Real v) {
  const Int len = -1;
  const Int unused = 0;
  HDM_SUMOUT(&kind, &len, &unused, &v);
}

void end() { element(imiss(), 0, imiss_ref()); }

Int new_id() {
  const Int n = rpt::sum_next_id();
  rpt::sum_next_id() = n + 1;
  return n;
}

Int new_list() {
  const Int L = rpt::sum_next_list();
  // Besides taking the number, this makes the list the current one; CVB_BLKSTS bypasses this
  // function to leave that slot alone.
  rpt::sum_current_list() = L;
  rpt::sum_next_list() = L + 1;
  return L;
}

void method_path(const Int* m) {
  const bool direct = m[0] == pack_word("DIRE") && m[1] == pack_word("CT-S");
  words(kPlain, m, direct ? 6 : 12);
}

void block_path(Int block) {
  Int w[HDM_QUALID_WORDS] = {};
  Int nw = 0;
  HDM_QUALID(&block, w, &nw);
  // Cuts the count to the size of w so that words() does not read past the array.
  if (nw > HDM_QUALID_WORDS) nw = HDM_QUALID_WORDS;
  words(kPlain, w, nw * chars_per_qualid_word());
}

Int idset() {
  const Int n = new_id();
  text(kPlain, "IDSET");
  text(kJoined, "ID_");
  integer(kPlain, n);
  return n;
}

void lset(Int L) {
  text(kPlain, "LSET");
  text(kJoined, "L_");
  integer(kPlain, L);
}

Int count_set(std::string_view keyword, Int v) {
  const Int id = idset();
  text(kKeyword, keyword);
  text(kJoined, "(");
  text(kJoined, "#");
  integer(kClose, v);
  end();
  return id;
}

Int heading_properties_set(Int n) {
  const Int id = idset();
  text(kKeyword, "PROPERTIES");
  for (Int p = 1; p <= n; ++p) {
    // The first property number goes out with the opening kind and the later ones as plain
    // elements; the closing parenthesis is written once, after the loop.
    integer(p == 1 ? kFirst : kPlain, kFirstHeadingProperty + p);
    text(kPlain, "*6");
  }
  text(kPlain, ")");
  end();
  return id;
}

Int label_properties_set() {
  const Int id = idset();
  text(kKeyword, "PROPERTIES");
  integer(kFirst, kLabelProperty);
  text(kClose, "*2");
  end();
  return id;
}

void id_ref(Int kind, Int id) {
  text(kJoined, "%ID_");
  integer(kind, id);
}

void list_ref(Int L) {
  text(kJoined, "@L_");
  integer(kPlain, L);
}

}  // namespace cvb::sum
