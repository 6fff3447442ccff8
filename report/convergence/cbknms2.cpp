// Sets the names of streams, blocks or specs into lines of at most 80
// characters, stored in the pool as packed words (each line its word count
// then its words).
#include <algorithm>
#include <string>

#include "report/common/report_host.h"
#include "report/convergence/cbk.h"

namespace cvb {

namespace {

constexpr std::size_t kLineChars = 80;
// Past one line's width a gap or a count of names changes nothing that is
// stored; bounding them keeps the width sums inside the integers.
constexpr Int kMostGap = 2 * static_cast<Int>(kLineChars);
constexpr Int kMostPerLine = static_cast<Int>(kLineChars);

// The name of one item. A 4-word item is (block-local name in two words,
// block number, context); a 2-word item (object word, context).
std::string item_name(const Int* item, bool four, bool flat) {
  if (!four) return rpt::hier_name(item[1], item[0]);
  std::string local = rpt::trim_right(unpack_words(item, 2));
  if (flat) return local;
  const Int context = item[3];
  Int block = item[2];
  const Int counter = HHI_BLKCNTR(&block);
  if (counter == context) return local;
  return rpt::hier_name(context, counter) + "." + local;
}

// Stores one line from `loc`; a line that would not fit in the pool is not
// stored, and none after it.
void store(std::string line, Int& loc, Int& nlines, bool& full) {
  if (full) return;
  if (line.size() > kLineChars) line.resize(kLineChars);
  Int nchar = static_cast<Int>(line.size());
  const Int len = static_cast<Int>(kLineChars);
  line.resize(kLineChars, ' ');
  if (!rpt::in_pool(loc, 1 + (nchar + 3) / 4)) {
    full = true;
    return;
  }
  Int nw = 0;
  HDM_CS2INT(&nchar, line.data(), &nw, rpt::pool_ptr(loc + 1), &len);
  rpt::pool_i(loc) = nw;
  loc += nw + 1;
  ++nlines;
}

}  // namespace

void CVB_CBKNMS2(const Cbknms2Args& a) {
  const bool flat = !rpt::hierarchy_has_blocks();
  const bool four = a.G < 0;
  const Int g = four ? (a.G < -kMostGap ? kMostGap : -a.G) : std::min(a.G, kMostGap);
  const Int P = std::clamp<Int>(a.P, -1, kMostPerLine);
  const Int stride = four ? 4 : 2;
  const Int W = (P - 1) * g + 8 * P + 3;

  Int loc = a.LOC;
  Int nlines = 0;
  bool full = false;
  std::string line;
  Int names = 0;
  for (Int k = 1; k <= a.NITEMS; ++k) {
    std::string name = item_name(a.ITEMS + (k - 1) * stride, four, flat);
    std::size_t nlen = name.size();
    // In a flat flowsheet names stand in 8-character columns.
    if (flat && nlen > 0 && nlen < 8) nlen = 8;
    const Int len = static_cast<Int>(line.size());
    // Up to P + 1 names can share a line: the count is tested before this
    // name joins. Kept as the lines have always been set.
    if (names > 0 && len + g + static_cast<Int>(nlen) <= W && names <= P) {
      line.append(static_cast<std::size_t>(g), ' ');
      line += name;
      ++names;
    } else {
      if (names > 0) store(line, loc, nlines, full);
      line = name;
      names = 1;
    }
    if (flat) {
      line.resize(static_cast<std::size_t>((g + 8) * names - g), ' ');
    } else {
      line = rpt::trim_right(line);
    }
  }
  if (names > 0) store(line, loc, nlines, full);
  *a.NLINES = nlines;
}

}  // namespace cvb
