// KV_FORSUM of the results library: the optimization blocks handed over by
// the report writers, kept as one readable entry per call (refhost.h).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cvb/host.h"
#include "cvb/refhost.h"
#include "host/core/reset.h"

namespace {

// Turns each KV_FORSUM call that has a block into one line of text, appended to a shared list that
// is read back by count and 1-based index. The list grows until the registered reset empties it.
// Being a function-local static, it is built on first use, whatever the order of static
// initialisation.
std::vector<std::string>& entries() {
  static std::vector<std::string> e;
  return e;
}

void reset_entries() { entries().clear(); }

[[maybe_unused]] const bool g_registered = cvbhost::register_reset(reset_entries);

// Takes four characters from each 8-byte word; nchar = 6 reads two words and cuts the eight
// characters to six.
std::string words_text(const int64_t* w, int64_t nchar) {
  std::string s;
  for (int64_t k = 0; k < (nchar + 3) / 4; ++k) {
    char c[8];
    std::memcpy(c, &w[k], 8);
    s.append(c, 4);
  }
  s.resize(static_cast<std::size_t>(std::max<int64_t>(nchar, 0)), ' ');
  return s;
}

}  // namespace

extern "C" void KV_FORSUM(void* const* ARGS) {
  const auto* block = static_cast<const int64_t*>(ARGS[0]);
  const auto* lr = static_cast<const int64_t*>(ARGS[22]);
  const auto* text = static_cast<const int64_t*>(ARGS[23]);
  const auto* ntext = static_cast<const int64_t*>(ARGS[24]);
  if (block == nullptr) return;
  std::string e = text != nullptr && ntext != nullptr ? words_text(text, std::clamp<int64_t>(*ntext, 0, 64)) : "";
  int64_t w[HDM_QUALID_WORDS] = {};
  int64_t nw = 0;
  HDM_QUALID(block, w, &nw);
  // Keeps the read below inside w, whatever count comes back.
  nw = std::clamp<int64_t>(nw, 0, HDM_QUALID_WORDS);
  std::string name = words_text(w, 4 * nw);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  e += " " + name + " REALS=" + std::to_string(lr != nullptr ? *lr : 0);
  entries().push_back(e);
}

extern "C" int64_t cvbhost_forsum_count(void) { return static_cast<int64_t>(entries().size()); }

// The pointer holds only until the next KV_FORSUM call or reset, as growing the vector can move
// its strings.
extern "C" const char* cvbhost_forsum_entry(int64_t k) {
  if (k < 1 || k > cvbhost_forsum_count()) return nullptr;
  return entries()[static_cast<std::size_t>(k - 1)].c_str();
}
