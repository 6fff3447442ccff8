// The names of a convergence block: its tear streams with the tolerance and
// trace thresholds used for each, its calculator tear variables and its
// design specs; in the report, or as progress lines (and terminal echoes)
// while the block converges.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "frame/output.h"
#include "report/common/report_host.h"
#include "report/convergence/cbk.h"

namespace cvb {

namespace {

// On the trace unit the name lists need this diagnostic level.
constexpr Int kListLevel = 4;

// The hierarchical form sets names one column further right than the flat one. In the flat form
// names begin after 21 characters, the width of kLabels, so each stands over its own tolerance
// field.
constexpr Format kTearHier{"('     Tear Stream   :  ',A)"};
constexpr Format kTearFlat{"('     Tear Stream  :  ',A)"};
constexpr Format kLine{"(A)"};
// Ten digits and a blank make the 11 characters of kFieldWidth; the two must change together.
constexpr Format kField{"(D10.3,1X)"};
// The text before the names is 6 + 4 + 4 + 19 = 33 characters, which is the indent of kTearPassN,
// so continued names line up under the first.
constexpr Format kTearPass1{"(6X,A4,I4,' For Tear Streams: ',A)"};
constexpr Format kTearPassN{"(33X,A)"};
constexpr Format kTearTerm1{"(2X,'Converging tear streams: ',A)"};
constexpr Format kTearTermN{"(27X,A)"};
constexpr Format kCalcRep1{"(5X,'FORTRAN TEARS: ',A)"};
constexpr Format kCalcRepN{"(20X,A)"};
constexpr Format kCalcRepEnd{"(1X)"};
constexpr Format kCalcPass1{"(6X,A4,I4,' FOR FORTRAN TEARS:',A)"};
constexpr Format kCalcPassN{"(34X,A)"};
constexpr Format kCalcTerm1{"(2X,'Converging Fortran tears: ',A,$)"};
constexpr Format kCalcTermN{"(28X,A,$)"};
constexpr Format kSpecRep1{"(5X,'SPECS: ',A)"};
constexpr Format kSpecRepN{"(12X,A)"};
constexpr Format kSpecPass1{"(6X,A4,I4,' For Specs:        ',A)"};
constexpr Format kSpecPassN{"(33X,A)"};
constexpr Format kSpecTerm1{"(2X,'Converging specs: ',A)"};
constexpr Format kSpecTermN{"(20X,A)"};

constexpr Real kDefaultTolerance = 0.0001;
// A stored line is at most 80 characters, 20 words and its count word, so 32 words per name are
// enough even when each name takes a line of its own.
constexpr Int kWordsPerLine = 32;  // pool words per listed name for its lines
constexpr std::size_t kLabel = 21;
constexpr std::size_t kFieldWidth = 11;
constexpr std::array<const char*, 4> kLabels{
    "     Tolerance used: ", "     Trace molefrac: ", "     Trace substr-2: ", "     Trace substr-3: "};

// Name lines made by CVB_CBKNMS2, back as text.
// The area is taken on first use with `words` words.
std::vector<std::string> set_names(const Int* items, Int n, Int P, Int G, rpt::Scratch& area, Int words) {
  std::vector<std::string> out;
  if (n < 1) return out;
  // Later calls with the same area write over the earlier lines and ignore `words`, so callers
  // sharing an area must pass the size that suits the largest list. The returned strings are
  // copies and outlive the reuse.
  if (!area.taken()) area.take(words);
  if (!area.taken()) return out;
  Int nlines = 0;
  // The sign of G picks the item layout: negative means four words per item, positive two. Its
  // size is the gap between names.
  CVB_CBKNMS2({.ITEMS = items, .NITEMS = n, .P = P, .LOC = area.loc(), .NLINES = &nlines, .G = G});
  Int p = area.loc();
  for (Int l = 0; l < nlines; ++l) {
    Int nw = rpt::pool_i(p);
    char buf[89];
    const Int len = 89;
    Int nchar = 0;
    HDM_INT2CS(&nw, rpt::pool_ptr(p + 1), &nchar, buf, &len);
    out.push_back(rpt::trim_right(std::string_view(buf, 89)));
    // Steps over the count word and the nw packed words to the count of the next line.
    p += nw + 1;
  }
  return out;
}

void write(Int unit, const Format& f, const List& values) { fmt::write_unit(unit, f, values.items()); }

void print_list(Int unit, const std::vector<std::string>& lines, const Format& first, const Format& rest) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    write(unit, i == 0 ? first : rest, List{}.add(std::string_view(lines[i])));
}

// Only the first line carries the counter word and pass number; the format for the others supplies
// just the indent.
void print_pass(Int unit,
                Int counter,
                Int pass,
                const std::vector<std::string>& lines,
                const Format& first,
                const Format& rest) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 0) {
      write(unit, first, List{}.add(counter).add(pass).add(std::string_view(lines[i])));
    } else {
      write(unit, rest, List{}.add(std::string_view(lines[i])));
    }
  }
}

void echo(const std::vector<std::string>& lines, const Format& first, const Format& rest) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    terminal(i == 0 ? first : rest, List{}.add(std::string_view(lines[i])));
}

// The tolerance and trace lines of one group of tear streams.
struct ToleranceLines {
  std::array<std::string, 4> text;
  std::array<std::size_t, 4> used{};  // characters up to the last field written
  ToleranceLines() {
    for (std::size_t l = 0; l < 4; ++l) {
      text[l] = std::string(kLabels[l]);
      text[l].resize(80, ' ');
    }
  }
  // Field i starts at 21 + 11 i: i = 2 fills columns 43 to 53, counted from 0. Five fields end at
  // 76 of the 80 characters; a sixth would need 87 and is dropped. Calls for a line must come in
  // rising i, since `used` takes the end of the latest field.
  void put(std::size_t line, std::size_t i, Real v) {
    char field[kFieldWidth];
    fmt::write_internal(field, kFieldWidth, 1, 1, kField, List{}.add(v).items());
    const std::size_t col = kLabel + kFieldWidth * i;
    if (col + kFieldWidth > text[line].size()) return;
    text[line].replace(col, kFieldWidth, field, kFieldWidth);
    used[line] = col + kFieldWidth;
  }
};

}  // namespace

void CVB_CBKNMS(const CbknmsArgs& a) {
  // The item areas and tables are read by these counts and rows: counts
  // that contradict each other, or a mode past any pass number, list nothing.
  if (a.NVAR < 0 || a.NSPEC < 0 || a.NSPEC > a.NVAR || a.MODE >= std::numeric_limits<Int>::max()) return;
  const rpt::BlockRecord br(a.BLOCK);
  const Int counter = rpt::is_newton(br.method()) ? pack_word("PASS") : pack_word("ITER");
  // A MODE of -2 or less selects the report layout. -1 still prints progress lines, as pass 0, and
  // 0 prints as pass 1.
  const bool report_layout = a.MODE + 1 < 0;
  const Int pass = a.MODE + 1;
  // On the diagnostic unit the lists follow the block's diagnostic level.
  const bool quiet = a.IUNIT == trace_unit() && br.diagnostic_level() < kListLevel;
  const bool to_terminal = rpt::echo_names_to_terminal() && !quiet;
  const Int context = HHI_STKPEEK();
  // Rows and words count from 1, with LVTAB1 words to a row: for a row length of 20, word 4 of row
  // 2 is index 23.
  auto vt1 = [&](Int row, Int word) { return a.VTAB1[(row - 1) * a.LVTAB1 + word - 1]; };
  auto vt2 = [&](Int row, Int word) { return a.VTAB2[(row - 1) * a.LVTAB2 + word - 1]; };

  rpt::Scratch area;
  // Holds the calculator items while `area` receives their lines; set_names reads one as it fills
  // the other, so they can't be the same area.
  rpt::Scratch calc_area;

  // KIND 2 leaves out the tears and KIND 1 the specs; other values list both.
  if (a.KIND != 2 && a.NVAR != a.NSPEC) {
    const Int nentries = std::min(br.tear_entries(), a.NVAR);
    std::vector<Int> streams;
    for (Int k = 1; k <= nentries; ++k) {
      // The sign of an entry tells its kind: positive is the table row of a tear stream, negative
      // the negated row of a calculator tear.
      const Int r = a.ENTRY(k);
      if (r > 0 && rpt::table_row_ok(r, a.LVTAB1) && vt1(r, 4) >= 0) {
        // Skipped entries leave no holes: the pair goes at the count of streams kept so far, so
        // TRITEM and `streams` share the same order.
        const Int m = static_cast<Int>(streams.size());
        a.TRITEM[2 * m] = vt1(r, 1);
        a.TRITEM[2 * m + 1] = context;
        streams.push_back(vt1(r, 1));
      }
    }
    const Int nlisted = static_cast<Int>(streams.size());

    if (nlisted > 0 && !quiet) {
      if (report_layout) {
        const Format& names_fmt = rpt::hierarchy_has_blocks() ? kTearHier : kTearFlat;
        const Int nown = br.own_tolerances();
        const Int ntrace = br.traces();
        // The trace table runs on across streams, and so across groups of five; resetting this per
        // group would give later streams the wrong traces.
        Int substream_seen = 0;  // substreams of the streams before this one
        for (Int g0 = 0; g0 < nlisted; g0 += 5) {
          const Int ng = std::min<Int>(5, nlisted - g0);
          // In a flat flowsheet the gap of 3 after 8-character names gives an 11-character step,
          // the same as the value fields below.
          const auto lines = set_names(a.TRITEM + 2 * g0, ng, 5, 3, area, kWordsPerLine * nentries);
          ToleranceLines tl;
          Int most = 0;
          for (Int i = 0; i < ng; ++i) {
            Int stream = streams[static_cast<std::size_t>(g0 + i)];
            Real tol = 0.0;
            for (Int t = 1; t <= nown; ++t) {
              // If a stream has several entries the last one wins; a zero there counts as no
              // tolerance and gets the default.
              if (br.own_tolerance_stream(t) == stream) tol = br.own_tolerance(t);
            }
            if (tol == 0.0) tol = kDefaultTolerance;
            tl.put(0, static_cast<std::size_t>(i), std::abs(tol));
            Int w1 = 0, w2 = 0, loc = 0, w3 = 0;
            HSS_LOCATS(&stream, &w1, &w2, &loc, &w3);
            // Three trace labels exist, so at most three substreams are shown.
            const Int nphase = loc > 0 ? std::clamp<Int>(HSS_NPHASE(&loc), 0, 3) : 0;
            for (Int s = 1; s <= nphase; ++s) {
              // If the first stream has two substreams, substream 1 of the second reads trace 3.
              // Past the end of the table zero is printed.
              const Int t = substream_seen + s;
              const Real v = t <= ntrace ? br.trace(t) : 0.0;
              tl.put(static_cast<std::size_t>(s), static_cast<std::size_t>(i), v);
            }
            // The table counts every substream the stream has.
            substream_seen += loc > 0 ? HSS_NPHASE(&loc) : 0;
            // The stream with the most substreams decides how many trace lines the group prints;
            // the others leave blanks there.
            most = std::max(most, nphase);
          }
          for (const auto& l : lines) write(a.IUNIT, names_fmt, List{}.add(std::string_view(l)));
          for (Int l = 0; l <= most; ++l) {
            const auto& t = tl.text[static_cast<std::size_t>(l)];
            write(a.IUNIT, kLine, List{}.add(std::string_view(t).substr(0, tl.used[static_cast<std::size_t>(l)])));
          }
          write(a.IUNIT, kLine, List{}.add(" "));
        }
      } else {
        const auto lines = set_names(a.TRITEM, nlisted, 5, 2, area, kWordsPerLine * nentries);
        print_pass(a.IUNIT, counter, pass, lines, kTearPass1, kTearPassN);
        if (to_terminal) {
          // The terminal gets four names to a line instead of five, so the lines are set anew;
          // `lines` has already been printed.
          echo(set_names(a.TRITEM, nlisted, 4, 2, area, kWordsPerLine * nentries), kTearTerm1, kTearTermN);
        }
      }
    }

    if (nlisted < nentries) {
      std::vector<Int> items;
      for (Int k = 1; k <= nentries; ++k) {
        const Int r = a.ENTRY(k);
        // A row that is no row of the tables names no calculator tear.
        if (r >= 0 || r == std::numeric_limits<Int>::min() || !rpt::table_row_ok(-r, a.LVTAB1) ||
            !rpt::table_row_ok(-r, a.LVTAB2))
          continue;
        const Int row = -r;
        // Four words per item, in the order CVB_CBKNMS2 reads them: the name in two words, the
        // block number, stored negated in word 16, and the context.
        items.push_back(vt2(row, 2));
        items.push_back(vt2(row, 3));
        items.push_back(-vt1(row, 16));
        items.push_back(context);
      }
      const Int ncalc = static_cast<Int>(items.size() / 4);
      if (ncalc > 0 && !quiet) {
        // Each entry gives at most one item of four words, so this holds them all.
        calc_area.take(4 * nentries);
        if (calc_area.taken()) {
          std::memcpy(rpt::pool_ptr(calc_area.loc()), items.data(), items.size() * sizeof(Int));
          const auto lines = set_names(rpt::pool_ptr(calc_area.loc()), ncalc, 5, -2, area, kWordsPerLine * nentries);
          if (report_layout) {
            print_list(a.IUNIT, lines, kCalcRep1, kCalcRepN);
            write(a.IUNIT, kCalcRepEnd, List{});
          } else {
            print_pass(a.IUNIT, counter, pass, lines, kCalcPass1, kCalcPassN);
            if (to_terminal) echo(lines, kCalcTerm1, kCalcTermN);
          }
        }
      }
    }
  }

  if (a.KIND != 1 && a.NSPEC > 0) {
    auto spec = [&](Int row, Int word) { return a.SPCTAB[(row - 1) * a.LSPCTB + word - 1]; };
    for (Int i = 1; i <= a.NSPEC; ++i) {
      // A spec row outside the table gives a blank name, not a stray word.
      const Int row = a.SPECRW(i);
      a.SPITEM[2 * (i - 1)] = rpt::table_row_ok(row, a.LSPCTB) ? spec(row, 16) : 0;
      a.SPITEM[2 * (i - 1) + 1] = context;
    }
    // SPITEM is filled before this test, so the caller's array is set even when nothing is
    // printed.
    if (!quiet) {
      rpt::Scratch spec_area;
      const Int words = kWordsPerLine * a.NSPEC;
      const auto lines = set_names(a.SPITEM, a.NSPEC, 5, 2, spec_area, words);
      if (report_layout) {
        print_list(a.IUNIT, lines, kSpecRep1, kSpecRepN);
      } else {
        print_pass(a.IUNIT, counter, pass, lines, kSpecPass1, kSpecPassN);
        if (to_terminal) {
          echo(set_names(a.SPITEM, a.NSPEC, 6, 2, spec_area, words), kSpecTerm1, kSpecTermN);
        }
      }
    }
  }
}

}  // namespace cvb
