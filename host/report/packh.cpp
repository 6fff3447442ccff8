// Labels of plot legends packed without their inner runs of blanks.
#include <cstdint>
#include <cstring>
#include <string>

#include "cvb/host.h"

// Gathers the first four bytes of each input word into one string, squeezing blanks on the way,
// and only then writes it back four characters to a word, so OUT may overlay IN.
extern "C" void HRP_PACKH(const int64_t* IN, const int64_t* NIN, int64_t* OUT, int64_t* NOUT) {
  const int64_t nin = *NIN > 0 ? *NIN : 0;
  std::string text;
  for (int64_t k = 0; k < nin; ++k) {
    char c[8];
    std::memcpy(c, &IN[k], 8);
    for (int j = 0; j < 4; ++j) {
      const char ch = c[j] == '\0' ? ' ' : c[j];
      // An empty text counts as ending in a blank, which drops leading blanks too.
      if (ch == ' ' && (text.empty() || text.back() == ' ')) continue;
      text.push_back(ch);
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Rounds up: 5 characters take 2 words, none take 0.
  const int64_t nw = static_cast<int64_t>((text.size() + 3) / 4);
  text.resize(static_cast<std::size_t>(4 * nw), ' ');
  for (int64_t k = 0; k < nw; ++k) {
    char c[8];
    std::memset(c, ' ', 8);
    std::memcpy(c, text.data() + 4 * k, 4);
    std::memcpy(&OUT[k], c, 8);
  }
  *NOUT = nw;
}
