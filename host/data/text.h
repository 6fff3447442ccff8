// Text helpers of the host: the word packing of cvb/words.hpp, fitting
// and trimming, character buffers.
#ifndef CVBHOST_DATA_TEXT_H
#define CVBHOST_DATA_TEXT_H

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "cvb/words.hpp"

namespace cvbhost {

// The packing of the calling convention, shared with the library.
using cvb::kBlankWord;
using cvb::pack_word;
using cvb::pack_words;
using cvb::unpack_words;

// `s` cut or blank-padded to exactly n characters.
inline std::string fit(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, s.size() < n ? s.size() : n));
  r.resize(n, ' ');
  return r;
}

// `s` blank-padded to n characters; a longer one shown as "~" and its
// last n - 1 characters, so that names sharing their beginning stay apart.
inline std::string fit_tail(std::string_view s, std::size_t n) {
  if (s.size() <= n || n == 0) return fit(s, n);
  return "~" + std::string(s.substr(s.size() - (n - 1)));
}

inline std::string rtrim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

// Fills a character buffer of len characters with `s`, blank-padded; a
// longer `s` keeps its last len characters when keep_tail, else its first.
inline void fill_buffer(char* buf, std::int64_t len, std::string_view s, bool keep_tail = false) {
  if (len <= 0) return;
  const std::size_t n = static_cast<std::size_t>(len);
  std::memset(buf, ' ', n);
  if (s.size() > n) s = keep_tail ? s.substr(s.size() - n) : s.substr(0, n);
  std::memcpy(buf, s.data(), s.size());
}

// The 12-character E12.5 text of v (see HDM_FMTCNV).
std::string e12_5(double v);

}  // namespace cvbhost

#endif  // CVBHOST_DATA_TEXT_H
