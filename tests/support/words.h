// Word-packed text as the host blocks hold it: four characters in the low
// bytes of each 8-byte word.
#ifndef CVB_TESTS_SUPPORT_WORDS_H
#define CVB_TESTS_SUPPORT_WORDS_H

#include <cstdint>
#include <string>

namespace cvbtest {

// A 4-character word, blank-padded.
std::int64_t w4(const char* s);
// The first four characters of each of n words, in order.
std::string text_of_words(const std::int64_t* w, int n);

}  // namespace cvbtest

#endif  // CVB_TESTS_SUPPORT_WORDS_H
