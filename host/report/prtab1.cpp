// Tables of the report file: a row-label column and up to NCPP value
// columns to a page width, each column under a heading of two 12-character
// lines (broken at a blank where one fits), each cell a 12-character text.
// Columns beyond NCPP follow as further groups; a group that meets the end
// of a page goes on under its headings repeated on the next.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "cvb/host.h"
#include "host/data/text.h"

namespace cvbhost {
namespace {

constexpr std::int64_t kLabelWidth = 8;  // the row-label column ("ITER NO.")
constexpr std::int64_t kCellWidth = 12;
constexpr std::int64_t kGap = 3;
constexpr std::int64_t kIndent = 5;
constexpr std::int64_t kHeadingLines = 3;  // two heading lines and the dashes
constexpr std::int64_t kPieceWords = 2;
constexpr std::int64_t kPieceHeadWords = 14;  // 7 pieces

void line(const std::string& s) {
  const std::int64_t unit = HDM_FILES[13];
  const std::string t = rtrim(s);
  const std::int64_t len = static_cast<std::int64_t>(t.size());
  const std::int64_t advance = 1;
  HPF_WRITE(&unit, t.data(), &len, &advance);
}

void keep(std::int64_t n, const std::int64_t* header) {
  const std::int64_t mode = 0, one = 1;
  HRP_RPTHDR(&n, &mode, &one, header);
}

// The label column right-justified: row labels are mostly numbers.
std::string label_cell(const std::string& text) {
  const std::string t = rtrim(text);
  const std::string s =
      t.size() >= kLabelWidth ? t.substr(0, kLabelWidth) : std::string(kLabelWidth - t.size(), ' ') + t;
  return s;
}

// A heading of two lines of kCellWidth: a longer text breaks at its last
// blank that leaves both parts within the width, else after kCellWidth
// characters.
std::pair<std::string, std::string> heading_lines(const std::string& text) {
  const std::string t = rtrim(text);
  const std::size_t w = static_cast<std::size_t>(kCellWidth);
  if (t.size() <= w) return {fit(t, w), std::string(w, ' ')};
  for (std::size_t b = std::min(t.size() - 1, w); b > 0; --b) {
    if (t[b] != ' ') continue;
    const std::size_t rest = t.find_first_not_of(' ', b);
    if (t.size() - rest <= w) return {fit(rtrim(t.substr(0, b)), w), fit(t.substr(rest), w)};
    break;
  }
  return {t.substr(0, w), fit(t.substr(w), w)};
}

}  // namespace
}  // namespace cvbhost

extern "C" void HRP_PRTAB1(const int64_t* IPRINT,
                           const int64_t* NCPP,
                           const int64_t* NROW,
                           const int64_t* NCOL,
                           const int64_t* NWHEAD,
                           const int64_t* HEAD,
                           const int64_t* CELLS,
                           const int64_t* HEADER,
                           const int64_t* TITLE,
                           const int64_t* NTITLE,
                           const int64_t* ROWHD,
                           const int64_t* ROWLAB) {
  using namespace cvbhost;
  if (*IPRINT == 0 || *NROW < 1 || *NCOL < 1) return;
  const std::int64_t ncpp = std::max<std::int64_t>(*NCPP, 1);
  const std::int64_t nw = std::max<std::int64_t>(*NWHEAD, 1);
  const std::int64_t nrow = *NROW, ncol = *NCOL;
  const std::string title = fit(unpack_words(TITLE, (std::max<std::int64_t>(*NTITLE, 0) + 3) / 4),
                                static_cast<std::size_t>(std::max<std::int64_t>(*NTITLE, 0)));
  const std::string rowhd = rtrim(unpack_words(ROWHD, nw));
  const std::string pad(kIndent, ' '), gap(kGap, ' ');
  // Headings of 8-character pieces (two words each, kPieceWords or more
  // pieces): one line per piece, and row labels shown whole.
  const bool pieces = nw >= kPieceHeadWords;
  const std::int64_t npieces = nw / kPieceWords;
  const std::int64_t heading_lines_n = pieces ? npieces + 1 : kHeadingLines;
  for (std::int64_t first = 1; first <= ncol; first += ncpp) {
    const std::int64_t last = std::min(ncol, first + ncpp - 1);
    const auto headings = [&] {
      if (pieces) {
        // One heading line per piece; lines blank in every column are left out.
        for (std::int64_t p = 0; p < npieces; ++p) {
          std::string h = pad + fit(rtrim(unpack_words(ROWHD + kPieceWords * p, kPieceWords)), kCellWidth);
          bool any = !rtrim(h).empty();
          for (std::int64_t c = first; c <= last; ++c) {
            const std::string t = rtrim(unpack_words(HEAD + (c - 1) * nw + kPieceWords * p, kPieceWords));
            any = any || !t.empty();
            h += gap + fit(t, kCellWidth);
          }
          if (any) line(h);
        }
        std::string d = pad + std::string(kCellWidth, '-');
        for (std::int64_t c = first; c <= last; ++c) d += gap + std::string(kCellWidth, '-');
        line(d);
        return;
      }
      std::string h1 = pad + fit(rowhd, kLabelWidth), h2 = pad + std::string(kLabelWidth, ' ');
      std::string h3 = pad + std::string(kLabelWidth, '-');
      for (std::int64_t c = first; c <= last; ++c) {
        const auto [top, bottom] = heading_lines(unpack_words(HEAD + (c - 1) * nw, nw));
        h1 += gap + top;
        h2 += gap + bottom;
        h3 += gap + std::string(kCellWidth, '-');
      }
      line(h1);
      if (!rtrim(h2).empty()) line(h2);
      line(h3);
    };
    // The title, the headings and the first rows stay together.
    keep(3 + heading_lines_n + std::min<std::int64_t>(nrow, 3), HEADER);
    line("");
    line(pad + title + (first > 1 ? " (CONTINUED)" : ""));
    line("");
    headings();
    for (std::int64_t r = 1; r <= nrow; ++r) {
      const std::int64_t page = HRP_RPT[1];
      keep(1, HEADER);
      if (HRP_RPT[1] != page) {
        keep(heading_lines_n + 1, HEADER);
        headings();
      }
      const std::string lab = unpack_words(ROWLAB + 3 * (r - 1), 3);
      std::string s = pad + (pieces ? fit(lab, kCellWidth) : label_cell(lab));
      for (std::int64_t c = first; c <= last; ++c) s += gap + unpack_words(CELLS + 3 * ((c - 1) * nrow + r - 1), 3);
      line(s);
    }
  }
}
