// Word-packed text: 8-byte words that each hold 4 characters followed by 4
// blanks, characters in memory order ("SECANT" is 'SECA    ', 'NT      ').
#ifndef CVB_FRAME_TEXT_H
#define CVB_FRAME_TEXT_H

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "frame/types.h"

namespace cvb {

inline constexpr Int kCharsPerWord = 4;

// One word holding up to 4 characters of `s` then blanks.
constexpr Int pack_word(std::string_view s) {
  unsigned char bytes[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  for (std::size_t k = 0; k < s.size() && k < 4; ++k) bytes[k] = static_cast<unsigned char>(s[k]);
  std::uint64_t w = 0;
  for (int k = 7; k >= 0; --k) w = (w << 8) | bytes[k];  // byte 0 first in memory
  return static_cast<Int>(w);
}

// The 8 characters of a word in memory order.
inline std::array<char, 8> word_chars(Int w) {
  std::array<char, 8> c{};
  std::memcpy(c.data(), &w, 8);
  return c;
}

// Packs `s` into `nw` words, 4 characters each, blank-padded.
inline void pack_words(std::string_view s, Int* words, Int nw) {
  for (Int k = 0; k < nw; ++k) {
    const std::size_t from = static_cast<std::size_t>(k * kCharsPerWord);
    words[k] = pack_word(from < s.size() ? s.substr(from, kCharsPerWord) : std::string_view());
  }
}

// The first 4 characters of each of `nw` words, concatenated.
inline std::string unpack_words(const Int* words, Int nw) {
  std::string s;
  for (Int k = 0; k < nw; ++k) {
    const auto c = word_chars(words[k]);
    s.append(c.data(), kCharsPerWord);
  }
  return s;
}

// A routine label of up to 8 characters, as the two words the gate takes.
struct Label {
  std::array<Int, 2> w{};
  constexpr Label() = default;
  constexpr explicit Label(std::string_view s)
      : w{pack_word(s.substr(0, s.size() < 4 ? s.size() : 4)),
          pack_word(s.size() > 4 ? s.substr(4) : std::string_view())} {}
  const Int* data() const { return w.data(); }
};

}  // namespace cvb

#endif  // CVB_FRAME_TEXT_H
