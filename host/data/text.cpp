// Text packing and the number texts of the data manager.
#include "host/data/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cvb/host.h"

namespace cvbhost {

std::string e12_5(double v) {
  if (std::isnan(v)) return "         NaN";
  if (std::isinf(v)) return v > 0 ? "         Inf" : "        -Inf";
  if (std::fabs(v) >= HDM_RGLOB[0]) return std::string(12, ' ');  // RMISS and beyond: no value
  std::string digits = "00000";
  int exp10 = 0;
  if (v != 0.0) {
    // Five significant digits rounded by the C library, then moved into
    // the 0.ddddd form: d.dddd E e  ==  0.ddddd E (e + 1).
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4e", std::fabs(v));
    digits = std::string(1, buf[0]) + std::string(buf + 2, 4);
    exp10 = std::atoi(buf + 7) + 1;
  }
  std::string exp;
  const int ae = std::abs(exp10);
  char eb[8];
  if (ae <= 99) {
    std::snprintf(eb, sizeof eb, "E%c%02d", exp10 < 0 ? '-' : '+', ae);
  } else if (ae <= 999) {
    std::snprintf(eb, sizeof eb, "%c%03d", exp10 < 0 ? '-' : '+', ae);  // the E gives way to a third digit
  } else {
    return std::string(12, '*');
  }
  exp = eb;
  return std::string(v < 0 ? "-" : " ") + "0." + digits + exp;
}

}  // namespace cvbhost

extern "C" {

int64_t HDM_STRLEN(const char* STR, const int64_t* LEN) {
  int64_t n = *LEN;
  while (n > 0 && STR[n - 1] == ' ') --n;
  return n < 0 ? 0 : n;
}

void HDM_CS2INT(const int64_t* NCHAR, const char* STR, int64_t* NW, int64_t* W, const int64_t* LEN) {
  int64_t n = *NCHAR < *LEN ? *NCHAR : *LEN;
  if (n < 0) n = 0;
  *NW = (n + 3) / 4;
  cvbhost::pack_words(std::string_view(STR, static_cast<std::size_t>(n)), W, *NW);
}

void HDM_INT2CS(const int64_t* NW, const int64_t* W, int64_t* NCHAR, char* STR, const int64_t* LEN) {
  const int64_t nw = *NW < 0 ? 0 : *NW;
  const std::string s = cvbhost::unpack_words(W, nw);
  cvbhost::fill_buffer(STR, *LEN, s);
  *NCHAR = static_cast<int64_t>(s.size()) < *LEN ? static_cast<int64_t>(s.size()) : (*LEN < 0 ? 0 : *LEN);
}

void HDM_NUM2CH(const int64_t* VALUE, const int64_t* OPTION, int64_t* TARGET) {
  std::string s = std::to_string(*VALUE);
  if (s.size() > 4) s = "****";
  if (*OPTION == 0) s = std::string(4 - s.size(), ' ') + s;  // right justified
  *TARGET = cvbhost::pack_word(s);
}

void HDM_FMTCNV(const double* VALUE, const int64_t*, const int64_t*, int64_t* CELL) {
  // Option 11 (and every other option) with key 0: the E12.5 text.
  cvbhost::pack_words(cvbhost::e12_5(*VALUE), CELL, 3);
}

void HDM_MVBYT(const int64_t* SOURCE, const int64_t* NCHAR, int64_t* TARGET) {
  const int64_t n = *NCHAR < 0 ? 0 : *NCHAR;
  const int64_t nw = (n + 3) / 4;
  const std::string s = cvbhost::unpack_words(SOURCE, nw).substr(0, static_cast<std::size_t>(n));
  cvbhost::pack_words(s, TARGET, nw);
}

}  // extern "C"
