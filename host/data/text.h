// Word-packed text on the host side: 8-byte words holding 4 characters
// then 4 blanks.
#ifndef CVBHOST_DATA_TEXT_H
#define CVBHOST_DATA_TEXT_H

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace cvbhost {

// One word holding the first 4 characters of `s` (blank-padded).
inline std::int64_t pack_word(std::string_view s) {
  char c[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  for (std::size_t k = 0; k < s.size() && k < 4; ++k) c[k] = s[k];
  std::int64_t w;
  std::memcpy(&w, c, 8);
  return w;
}

inline constexpr std::int64_t kBlankWord = 0x2020202020202020LL;

// Packs `s` into nw words (blank-padded, cut after 4 nw characters).
inline void pack(std::string_view s, std::int64_t* w, std::int64_t nw) {
  for (std::int64_t k = 0; k < nw; ++k) {
    const std::size_t from = static_cast<std::size_t>(4 * k);
    w[k] = pack_word(from < s.size() ? s.substr(from, 4) : std::string_view());
  }
}

// The first 4 characters of each of nw words.
inline std::string unpack(const std::int64_t* w, std::int64_t nw) {
  std::string s;
  for (std::int64_t k = 0; k < nw; ++k) {
    char c[8];
    std::memcpy(c, &w[k], 8);
    s.append(c, 4);
  }
  return s;
}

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
