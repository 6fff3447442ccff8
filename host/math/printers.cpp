// Trace printers of vectors and matrices: a caption line, then the values
// eight to a line.
#include <cstdio>
#include <cstring>
#include <string>

#include "cvb/host.h"

namespace {

// Each 8-byte word gives the text in its first four bytes, so two words yield at most 8
// characters; only trailing blanks are dropped.
std::string words_text(const int64_t* w, int nw) {
  std::string s;
  for (int k = 0; k < nw; ++k) {
    char c[8];
    std::memcpy(c, &w[k], 8);
    s.append(c, 4);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void line(const std::string& text) {
  const std::int64_t unit = static_cast<std::int32_t>(HDM_IGLOB[4]);
  const std::int64_t len = static_cast<std::int64_t>(text.size());
  const std::int64_t advance = 1;
  HPF_WRITE(&unit, text.data(), &len, &advance);
}

// Flushes after each eighth value and after the last: n = 10 prints lines of 8 and 2, n = 16 two
// full lines and no empty one.
void values(const double* v, std::int64_t n, std::int64_t stride) {
  std::string text;
  for (std::int64_t k = 0; k < n; ++k) {
    char cell[32];
    std::snprintf(cell, sizeof cell, "%15.6E", v[k * stride]);
    text += cell;
    if ((k + 1) % 8 == 0 || k + 1 == n) {
      line(text);
      text.clear();
    }
  }
}

}  // namespace

extern "C" {

void HMT_NVPRNT(const double* V, const int64_t* N, const int64_t* LABEL, const int64_t* CAPTION) {
  line(" " + words_text(LABEL, 2) + ": " + words_text(CAPTION, 3));
  if (*N > 0) values(V, *N, 1);
}

void HMT_NAPRNT(const double* A,
                const int64_t* LD,
                const int64_t* M,
                const int64_t* N,
                const int64_t* LABEL,
                const int64_t* CAPTION) {
  line(" " + words_text(LABEL, 2) + ": " + words_text(CAPTION, 3));
  // The caption is already out, so unusable dimensions leave it standing alone.
  if (*M < 1 || *N < 1 || *LD < *M) return;
  // Column-major storage puts row i at A + i with neighbours LD apart, so each matrix row starts a
  // new line.
  for (std::int64_t i = 0; i < *M; ++i) values(A + i, *N, *LD);
}

}  // extern "C"
