/*
 * Packs text into 8-byte words and reads it back, copying bytes with memcpy so that both
 * directions agree on any byte order.
 */
#include "words.h"

#include <cstring>

namespace cvbtest {

std::int64_t w4(const char* s) {
  char c[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  // Longer text is cut after four characters; shorter text keeps its blanks.
  for (int k = 0; k < 4 && s[k] != '\0'; ++k) c[k] = s[k];
  std::int64_t w;
  std::memcpy(&w, c, 8);
  return w;
}

std::string text_of_words(const std::int64_t* w, int n) {
  std::string s;
  for (int k = 0; k < n; ++k) {
    char c[8];
    std::memcpy(c, &w[k], 8);
    s.append(c, 4);
  }
  return s;
}

}  // namespace cvbtest
