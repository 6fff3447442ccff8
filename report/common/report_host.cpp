// The report writers' view of the host that needs more than an inline
// accessor: defined-variable values of the block record, variable rows and
// unit classes from variable codes, names from the hierarchy, and text
// helpers.
#include "report/common/report_host.h"

#include <algorithm>
#include <array>

namespace cvb::rpt {

const Int BlockRecord::kBlank[3] = {pack_word(""), pack_word(""), pack_word("")};

Real BlockRecord::defined_value(Int j) const {
  const Int D = defined_count();
  // The values of pass p start at word (p - 1) D + base of the real record;
  // before the first pass the first set is shown.
  const Int p = std::max<Int>(pertb_pass(), 1);
  const Int base = defined_base();
  const Int k = (p - 1) * D + base + j - 1;  // word k of the real record, from 1
  Int id = block_;
  if (Q_ < 1 || k < 1 || k > HDM_LENTHR(&id)) return rmiss();
  return pool_r(Q_ + k - 1);
}

Int variable_row(Int code) {
  Real r = 0.0;
  Int iatt = 0, isub = 0;
  HVA_IVTDEC(&code, &r, &iatt, &isub);
  return static_cast<Int>(r + 0.1);
}

Int unit_class(Int code) {
  Int uclass = 0;
  std::array<Int, 4> name{}, sids{}, aids{};
  std::array<Int, 2> cid{};
  const Int one = 1;
  HVA_VARIDS(&code, &uclass, name.data(), sids.data(), aids.data(), cid.data(), &one);
  return uclass;
}

bool is_newton(const Int* m) { return m[0] == pack_word("NEWT") && m[1] == pack_word("ON") && m[2] == pack_word(""); }

std::string trim_right(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s.substr(0, n));
}

std::string fit(std::string_view s, std::size_t w) {
  if (s.size() <= w || w == 0) return std::string(s);
  return "~" + std::string(s.substr(s.size() - (w - 1)));
}

std::string pad(std::string_view s, std::size_t w) {
  std::string r(s.substr(0, std::min(s.size(), w)));
  r.resize(w, ' ');
  return r;
}

std::string hier_name(Int context, Int object) {
  char buf[89];
  const Int len = 89;
  HHI_GETNAME(&context, &object, buf, &len);
  const Int n = HDM_STRLEN(buf, &len);
  return std::string(buf, static_cast<std::size_t>(std::clamp<Int>(n, 0, 89)));
}

bool hierarchy_has_blocks() {
  Int top = HHI_TOPCNTR();
  const Int depth = -1;
  const Int kind = 1;
  return HHI_COUNT(&top, &depth, &kind) > 0;
}

std::string words_text(const Int* w, Int nw) { return unpack_words(w, nw); }

}  // namespace cvb::rpt
