// Word-packed text, the calling convention's form of labels and keys:
// 8-byte words that each hold 4 characters followed by 4 blanks, the
// characters in memory order ("SECANT" is 'SECA    ', 'NT      '). C++
// only; the library and the host both pack and unpack through it.
#ifndef CVB_WORDS_HPP
#define CVB_WORDS_HPP

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace cvb {

inline constexpr std::int64_t kCharsPerWord = 4;
inline constexpr std::int64_t kBlankWord = 0x2020202020202020LL;

// One word holding up to 4 characters of `s` then blanks.
constexpr std::int64_t pack_word(std::string_view s) {
  std::array<char, 8> c{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  for (std::size_t k = 0; k < s.size() && k < 4; ++k) c[k] = s[k];
  return std::bit_cast<std::int64_t>(c);
}

// The 8 characters of a word in memory order.
inline std::array<char, 8> word_chars(std::int64_t w) {
  std::array<char, 8> c{};
  std::memcpy(c.data(), &w, 8);
  return c;
}

// Packs `s` into `nw` words, 4 characters each, blank-padded; cut after
// 4 nw characters.
inline void pack_words(std::string_view s, std::int64_t* words, std::int64_t nw) {
  for (std::int64_t k = 0; k < nw; ++k) {
    const auto from = static_cast<std::size_t>(k * kCharsPerWord);
    words[k] = pack_word(from < s.size() ? s.substr(from, kCharsPerWord) : std::string_view());
  }
}

// The first 4 characters of each of `nw` words, concatenated.
inline std::string unpack_words(const std::int64_t* words, std::int64_t nw) {
  std::string s;
  for (std::int64_t k = 0; k < nw; ++k) {
    const auto c = word_chars(words[k]);
    s.append(c.data(), kCharsPerWord);
  }
  return s;
}

}  // namespace cvb

#endif  // CVB_WORDS_HPP
