// The name lines of an optimization block: the block, its tear streams,
// its calculator tear variables and (in the report) its constraints; or
// the same lists as progress lines while the block converges.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "frame/output.h"
#include "report/common/report_host.h"
#include "report/convergence/cbk.h"
#include "report/optimization/opt.h"

namespace cvb {

namespace {

constexpr Format kNameRep{"(5X,'OPTIMIZATION: ',A)"};
constexpr Format kNamePass{"(6X,'ITER ',I3,' FOR OPTIMIZATION: ',A)"};
constexpr Format kTearRep1{"(5X,'TEAR STREAMS: ',A)"};
constexpr Format kTearRepN{"(19X,A)"};
constexpr Format kTearPass1{"(6X,'ITER ',I3,' FOR TEAR STREAMS: ',A)"};
constexpr Format kTearPassN{"(33X,A)"};
// The "$" inside the repeated group leaves the record open between items;
// the record ends when the items run out, since every line that follows
// is written by its own statement. With an odd number of items the "(" of
// the next repetition is written before the list runs out, so the line
// ends in a lone "(". That layout is kept as given: it is a blemish, not a
// wrong value, and it is the documented text.
constexpr Format kCalcPass{
    "(6X,'ITER ',I3,' FOR FORTRAN TEARS: ',2('(',2A4,1X,2A4,')',$,4X)/1(34X,2('(',2A4,1X,2A4,')',$,4X)))"};
constexpr Format kCalcRep2{"(5X,'FORTRAN TEARS: ',2('(',2A4,1X,2A4,')',$,4X))"};
constexpr Format kCalcRep{"(5X,'FORTRAN TEARS: ',2('(',2A4,1X,2A4,')',$,4X)/1(20X,2('(',2A4,1X,2A4,')',$,4X)))"};
constexpr Format kConRep1{"(5X,'CONSTRAINTS: ',A)"};
constexpr Format kConRepN{"(18X,A)"};

constexpr Int kWordsPerItem = 32;  // pool words per listed name for its lines
constexpr Int kNameChars = 89;

void write(Int unit, const Format& f, const List& values) { fmt::write_unit(unit, f, values.items()); }

// The name lines that CVB_CBKNMS2 sets for n 2-word items, back as text.
std::vector<std::string> name_lines(const Int* items, Int n) {
  std::vector<std::string> out;
  if (n < 1) return out;
  rpt::Scratch area(kWordsPerItem * n);
  if (!area.taken()) return out;
  Int nlines = 0;
  CVB_CBKNMS2({.ITEMS = items, .NITEMS = n, .P = 5, .LOC = area.loc(), .NLINES = &nlines, .G = 2});
  Int p = area.loc();
  for (Int l = 0; l < nlines; ++l) {
    Int nw = rpt::pool_i(p);
    char buf[kNameChars];
    std::memset(buf, ' ', sizeof buf);
    const Int len = kNameChars;
    Int nchar = 0;
    HDM_INT2CS(&nw, rpt::pool_ptr(p + 1), &nchar, buf, &len);
    // Printed with the length the line was set with, trailing blanks
    // included (0 when negative).
    const Int used = std::clamp<Int>(nchar, 0, kNameChars);
    out.emplace_back(buf, static_cast<std::size_t>(used));
    p += nw + 1;
  }
  return out;
}

void print_lines(Int unit,
                 const std::vector<std::string>& lines,
                 const Format& first,
                 const Format& rest,
                 const Int* pass = nullptr) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    List l;
    if (i == 0 && pass != nullptr) l.add(*pass);
    l.add(std::string_view(lines[i]));
    write(unit, i == 0 ? first : rest, l);
  }
}

}  // namespace

void CVB_OPTNMS(const OptnmsArgs& a) {
  const bool report_layout = a.mode < -1;
  const Int pass = a.mode + 1;
  const Int context = HHI_STKPEEK();
  auto vt1 = [&](Int row, Int word) { return a.vt1[(row - 1) * a.lvt1 + word - 1]; };
  auto vt2 = [&](Int row, Int word) { return a.vt2[(row - 1) * a.lvt2 + word - 1]; };

  // 1. The block's own name.
  const rpt::BlockRecord br(a.block);
  char name[kNameChars];
  std::memset(name, ' ', sizeof name);
  if (br.found()) {
    Int block = a.block;
    Int counter = HHI_BLKCNTR(&block);
    Int object = br.w(HDM_CNV_OWNID);
    const Int len = kNameChars;
    HHI_GETNAME(&counter, &object, name, &len);
  }
  const std::string_view all(name, kNameChars);
  if (report_layout) {
    write(a.unit, kNameRep, List{}.add(all));
  } else {
    write(a.unit, kNamePass, List{}.add(pass).add(all));
  }

  // 2. Tear streams.
  if (a.ntear_streams >= 1) {
    Int ntear = 0;
    Int others = 0;  // entries of 0 or less
    for (Int k = 1; k <= a.nvar; ++k) {
      const Int r = a.entries(k);
      if (r <= 0) {
        ++others;
      } else if (!rpt::table_row_ok(r, a.lvt1)) {
        continue;  // no row of the table: nothing to name
      } else if (vt1(r, rpt::vt1::kUnlisted) >= 0 && vt1(r, rpt::vt1::kStream) != 0) {
        // The entries scanned include the varied variables', whose rows
        // name no stream: they are no tear stream and get no (blank) name.
        a.tear_items[2 * ntear] = vt1(r, rpt::vt1::kStream);
        a.tear_items[2 * ntear + 1] = context;
        ++ntear;
      }
    }
    const auto lines = name_lines(a.tear_items, ntear);
    if (report_layout) {
      print_lines(a.unit, lines, kTearRep1, kTearRepN);
    } else {
      print_lines(a.unit, lines, kTearPass1, kTearPassN, &pass);
    }

    // 3. Calculator tear variables.
    if (others != 0) {
      Int ncalc = 0;
      for (Int k = 1; k <= a.nvar; ++k) {
        const Int e = a.entries(k);
        const Int r = e < 0 && e > std::numeric_limits<Int>::min() ? -e : 0;
        if (!rpt::table_row_ok(r, a.lvt1) || !rpt::table_row_ok(r, a.lvt2)) continue;
        Int number = rpt::magnitude(vt1(r, rpt::vt1::kOwner));
        const Int at = HDM_BLKID(&number);
        Int* item = a.calc_items + 4 * ncalc;
        item[0] = at > 0 ? rpt::pool_i(at) : pack_word("");
        item[1] = at > 0 ? rpt::pool_i(at + 1) : pack_word("");
        item[2] = vt2(r, rpt::vt2::kShortName);
        item[3] = vt2(r, rpt::vt2::kShortName + 1);
        ++ncalc;
      }
      if (ncalc > 0) {
        const std::span<const Int> words(a.calc_items, static_cast<std::size_t>(4 * ncalc));
        if (!report_layout) {
          write(a.unit, kCalcPass, List{}.add(pass).add(words));
        } else {
          write(a.unit, ncalc == 2 ? kCalcRep2 : kCalcRep, List{}.add(words));
        }
      }
    }
  }

  // 4. Constraints, in the report only.
  if (report_layout && a.NCON >= 1) {
    auto spec = [&](Int row, Int word) { return a.spectab[(row - 1) * a.lspec + word - 1]; };
    for (Int j = 1; j <= a.NCON; ++j) {
      const Int r = a.conrows(j);
      a.con_items[2 * (j - 1)] = rpt::table_row_ok(r, a.lspec) ? spec(r, 16) : pack_word("");
      a.con_items[2 * (j - 1) + 1] = context;
    }
    print_lines(a.unit, name_lines(a.con_items, a.NCON), kConRep1, kConRepN);
  }
}

}  // namespace cvb
