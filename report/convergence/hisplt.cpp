// One history plot request of a block: the histories its code asks for,
// printed as tables, drawn as character plots (five curves to a page), and
// stored as data sets of the results summary.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "frame/output.h"
#include "report/common/hisdst.h"
#include "report/common/report_host.h"
#include "report/convergence/cbk.h"
#include "report/convergence/history.h"

namespace cvb {

namespace {

// Turns one request record into History objects and sends them to up to three outputs. CVB_HISPLT
// finds the record, selected_histories builds the histories from the stored iteration arrays, and
// table, plot and store_histories each consume the same vector. Values stay in internal units
// inside a History and are converted only by converted, on the way out. The selection also leaves
// 0/1 marks in the pool areas described by HistoryAreas, and areas.spec_sets carries state from
// one request of a block to the next. CVB_HISSUM reuses selected_histories and store_histories
// without printing.
constexpr Format kGap{"(//)"};

// plot passes exactly this many curve arrays to HRP_PLEXEC, so a change here also needs a change
// to that argument list and to the loop that fills the symbols.
constexpr Int kCurvesPerPlot = 5;
constexpr Int kColumnsPerPage = 5;
constexpr Int kHeadWords = 6;
// At four characters a word a table cell is 12 characters wide; the row labels use the same size.
constexpr Int kCellWords = 3;
constexpr Int kPlotLines = 57;
constexpr Int kTableRoom = 21;
constexpr Int kFmtOption = 11;

// Summary history kinds.
constexpr Int kSpecHistory = 1;
constexpr Int kTearValues = 2;
constexpr Int kTearErrors = 3;
constexpr Int kTearRatios = 4;
constexpr Int kMaxRatios = 5;

// The 0/1 marks of list record `id` for n items; no list selects all.
std::vector<bool> marks(Int id, Int n) {
  // A negative n gives an empty vector. The marks start as all true, and that is the answer when
  // no list is given.
  std::vector<bool> m(static_cast<std::size_t>(std::max<Int>(n, 0)), true);
  if (id == 0 || id == imiss()) return m;
  const Int at = HDM_LOCATI(&id);
  const Int len = at > 0 ? HDM_LENTHI(&id) : 0;
  // With a list, an item counts only if its own word exists and is not zero. A list of 3 words for
  // 5 items leaves items 4 and 5 unselected, and an id whose record is not found has length 0 and
  // selects nothing.
  for (Int k = 1; k <= n; ++k) m[static_cast<std::size_t>(k - 1)] = k <= len && rpt::pool_i(at + k - 1) != 0;
  return m;
}

// Each item owns R consecutive slots, of which the first H are filled. With R = 10, iteration 3 of
// item 2 is base[12]. The caller must make sure that H does not exceed R, or the values of the
// next item would be read.
std::vector<Real> column(const Real* base, Int item, Int R, Int H) {
  std::vector<Real> v(static_cast<std::size_t>(H));
  for (Int j = 1; j <= H; ++j) v[static_cast<std::size_t>(j - 1)] = base[(item - 1) * R + j - 1];
  return v;
}

std::vector<Real> iterations(Int H) {
  std::vector<Real> x(static_cast<std::size_t>(H));
  for (Int j = 1; j <= H; ++j) x[static_cast<std::size_t>(j - 1)] = static_cast<Real>(j);
  return x;
}

// The values in y are in internal units; ucls and diff tell converted how to bring them to report
// units.
struct Curve {
  std::vector<Real> y;
  std::string label, id;
  Int ucls = 0;
  bool diff = false;  // differences of values of class ucls
};

// Spreads the curves over the parallel vectors of History, which must stay equally long because
// the output code reads them with one index. The x values start as iteration numbers; a history
// drawn against a variable has them replaced afterwards.
History make(const char* title, const char* vaxis, Int kind, Int H, const std::vector<Curve>& cs) {
  History h;
  h.title = title;
  h.vaxis = vaxis;
  h.haxis = "ITERATION NUMBER";
  h.x = iterations(H);
  h.kind = kind;
  for (const Curve& c : cs) {
    h.y.push_back(c.y);
    h.labels.push_back(c.label);
    h.ids.push_back(c.id);
    h.ucls.push_back(c.ucls);
    h.diffs.push_back(c.diff);
    h.names.push_back(c.id);
  }
  return h;
}

// Values converted to report units. An error is a difference of two
// values: it takes the unit's factor but not its offset (an error of 2 K
// is one of 2 C), so the converted zero is taken off again.
std::vector<Real> converted(Int ucls, const std::vector<Real>& v, bool diff = false) {
  std::vector<Real> out(v.size());
  if (v.empty()) return out;
  std::array<Int, 3> unit{};
  Int cls = ucls;
  const Int n = static_cast<Int>(v.size());
  // The class and the count are passed by address, so they are copied to locals first.
  HRP_VCONV1(&cls, &n, v.data(), out.data(), unit.data());
  if (diff) {
    const Real zero = 0.0;
    Real base = 0.0;
    const Int one = 1;
    // Converting zero yields the offset alone. A difference of 2 K first comes out as -271.15 C,
    // zero as -273.15 C, and subtracting the second leaves 2.
    HRP_VCONV1(&cls, &one, &zero, &base, unit.data());
    const Real RMISS = rmiss();
    for (std::size_t k = 0; k < v.size(); ++k) {
      // A missing value is no difference, so no offset is taken from it.
      if (std::abs(v[k]) < RMISS) out[k] -= base;
    }
  }
  return out;
}

std::vector<Real> converted(const History& h, std::size_t c) { return converted(h.ucls[c], h.y[c], h.diffs[c]); }

void table(const History& h, const Int* header) {
  if (rpt::report_room() >= kTableRoom) {
    rpt::page(0, 1, header);
  } else {
    rpt::keep(2, header);
    report(kGap);
  }
  const bool vs = h.against_x;
  const Int ncurve = static_cast<Int>(h.y.size());
  // A history against a variable gets that variable as an extra first column.
  const Int ncol = ncurve + (vs ? 1 : 0);
  const Int npt = static_cast<Int>(h.x.size());
  // The table is assembled in pool areas because HRP_PRTAB1 takes headings, cells and row labels
  // as word arrays. If one of the areas cannot be had, the table is left out.
  rpt::Scratch heads(ncol * kHeadWords), cells(std::max<Int>(ncol * npt * kCellWords, 1)),
      rowlab(std::max<Int>(npt * kCellWords, 1));
  if (!heads.taken() || !cells.taken() || !rowlab.taken()) return;
  const auto put_cell = [](Int pos, Real v) {
    const Int option = kFmtOption, key = 0;
    HDM_FMTCNV(&v, &option, &key, rpt::pool_ptr(pos));
  };
  Int c = 0;
  const auto add_column = [&](const std::string& label, const std::vector<Real>& values) {
    ++c;
    pack_words(rpt::pad(label, 4 * kHeadWords), rpt::pool_ptr(heads.loc() + (c - 1) * kHeadWords), kHeadWords);
    for (Int r = 1; r <= npt; ++r) {
      // Cells are stored column by column, three words each. With 10 points, row 3 of column 2
      // starts (10 + 2) * 3 = 36 words into the area.
      put_cell(cells.loc() + ((c - 1) * npt + r - 1) * kCellWords, values[static_cast<std::size_t>(r - 1)]);
    }
  };
  // This has to come before the curves, because add_column numbers the columns in call order.
  if (vs) add_column(h.haxis, converted(h.xucls, h.x));
  for (Int k = 0; k < ncurve; ++k) {
    add_column(h.labels[static_cast<std::size_t>(k)], converted(h, static_cast<std::size_t>(k)));
  }
  for (Int r = 1; r <= npt; ++r) {
    pack_words(rpt::pad(std::to_string(r), 12), rpt::pool_ptr(rowlab.loc() + (r - 1) * kCellWords), kCellWords);
  }
  // The buffer holds the title rounded up to whole words plus one blank word: 39 characters take
  // 10 + 1 = 11 words. The true length goes separately in ntitle.
  std::vector<Int> title(static_cast<std::size_t>((h.title.size() + 3) / 4 + 1), pack_word(""));
  pack_words(h.title, title.data(), static_cast<Int>(title.size()));
  std::array<Int, kHeadWords> rowhd{};
  pack_words(rpt::pad("ITER NO.", 4 * kHeadWords), rowhd.data(), kHeadWords);
  const Int print = 1, ncpp = kColumnsPerPage, nwhead = kHeadWords;
  const Int ntitle = static_cast<Int>(h.title.size());
  HRP_PRTAB1(&print, &ncpp, &npt, &ncol, &nwhead, rpt::pool_ptr(heads.loc()), rpt::pool_ptr(cells.loc()), header,
             title.data(), &ntitle, rowhd.data(), rpt::pool_ptr(rowlab.loc()));
}

// The three plot flags of the run's option record.
std::array<Int, 3> plot_flags() { return rpt::plot_flag_words(); }

// Puts each character in a word of its own, the form in which the vertical axis title is passed;
// the other titles go four characters to a word. An empty string still yields one blank word, so
// the pointer handed on is valid.
std::vector<Int> one_char_words(const std::string& s) {
  std::vector<Int> w;
  for (char ch : s) w.push_back(pack_word(std::string(1, ch)));
  if (w.empty()) w.push_back(pack_word(""));
  return w;
}

// Dividing by 4 and adding 1 always leaves room: 8 characters get 3 words, the last one blank, and
// an empty string gets one.
std::vector<Int> packed(const std::string& s) {
  std::vector<Int> w(s.size() / 4 + 1, pack_word(""));
  pack_words(s, w.data(), static_cast<Int>(w.size()));
  return w;
}

void plot(const History& h, const Int* header) {
  const Int npt = static_cast<Int>(h.x.size());
  const Int ncurve = static_cast<Int>(h.y.size());
  // Iteration numbers have no unit, so x is converted only when it holds values of a variable.
  const std::vector<Real> x = h.against_x ? converted(h.xucls, h.x) : h.x;
  // Seven curves make two pages, the first with curves 1 to 5 and the second with 6 and 7. A
  // history without curves draws nothing.
  for (Int first = 0; first < ncurve; first += kCurvesPerPlot) {
    const Int n = std::min<Int>(kCurvesPerPlot, ncurve - first);
    std::array<std::vector<Real>, kCurvesPerPlot> y;
    std::array<std::vector<Int>, kCurvesPerPlot> lab;
    std::array<Int, kCurvesPerPlot> nlab{};
    for (Int k = 0; k < kCurvesPerPlot; ++k) {
      const auto uk = static_cast<std::size_t>(k);
      if (k < n) {
        const auto c = static_cast<std::size_t>(first + k);
        y[uk] = converted(h, c);
        lab[uk] = packed(h.labels[c]);
        nlab[uk] = static_cast<Int>(h.labels[c].size());
      } else {
        // All five curve pointers must be valid even when n is smaller, so the spare places borrow
        // x, which has the right length.
        y[uk] = x;  // not read
        lab[uk] = packed("");
      }
    }
    std::array<Int, 7> sym{};
    // The symbols start again on each page, so curve 6 gets the same one as curve 1. A History
    // must therefore supply at least five characters in symbols.
    for (std::size_t k = 0; k < 5; ++k) sym[k] = pack_word(std::string(1, h.symbols[k]));
    sym[5] = pack_word("*");
    sym[6] = pack_word("M");
    const std::vector<Int> vt = one_char_words(h.vaxis);
    const std::vector<Int> ht = packed(h.haxis);
    const std::vector<Int> tt = packed(h.title);
    const Int nvt = static_cast<Int>(h.vaxis.size()), nht = static_cast<Int>(h.haxis.size());
    const Int ntt = static_cast<Int>(h.title.size());
    const std::array<Int, 3> f = plot_flags();
    const Int unit = report_unit();
    const Real RMISS = rmiss();
    rpt::page(kPlotLines, 2, header);
    HRP_PLEXEC(x.data(), y[0].data(), y[1].data(), y[2].data(), y[3].data(), y[4].data(), &npt, &n, &sym[0], &sym[1],
               &sym[2], &sym[3], &sym[4], &sym[5], &sym[6], vt.data(), &nvt, ht.data(), &nht, lab[0].data(),
               lab[1].data(), lab[2].data(), lab[3].data(), lab[4].data(), &nlab[0], &nlab[1], &nlab[2], &nlab[3],
               &nlab[4], tt.data(), &ntt, &f[0], &f[1], &f[2], &unit, &RMISS);
  }
}

}  // namespace

// A code is a product of primes, one for each kind of history wanted. A code of 6 contains the
// requests numbered 2 and 3 but not 5. The test for a positive code is needed because zero is
// divisible by every prime and would otherwise ask for everything.
bool requests(Int code, Prime p) {
  const Int q = static_cast<Int>(p);
  return code > 0 && code % q == 0;
}

// Besides returning the histories, this writes the selection marks into the pool, so a call has an
// effect even when the result is empty for want of a matching request. A record that is absent or
// too short, or a block with no stored iterations, returns before anything is written.
std::vector<History> selected_histories(const WriterArgs& a, Int request, const HistoryAreas& areas) {
  std::vector<History> out;
  Int req = request;
  const Int at = HDM_LOCATI(&req);
  if (at < 1 || HDM_LENTHI(&req) < kReqSpecs) return out;
  const auto slot = [&](Int k) { return rpt::pool_i(at + k - 1); };
  const Int code = slot(kReqCode);
  const Int H = a.stored();
  const Int R = a.LHIST;
  // With fewer slots per item than stored iterations, column would run from one item into the
  // next.
  if (H < 1 || R < H) return out;
  const Int NTH = a.kept_tears();

  // Selections, kept in the writer's work areas: the tear variables whose
  // values are shown, then per history row the specs and the tear
  // variables whose errors are shown.
  const std::vector<bool> specs = marks(slot(kReqSpecs), a.NSPEC);
  const std::vector<bool> tv = marks(slot(kReqTearValues), NTH);
  const std::vector<bool> te = marks(slot(kReqTearErrors), NTH);
  for (Int t = 1; t <= NTH; ++t) rpt::pool_i(areas.tears + t - 1) = tv[static_cast<std::size_t>(t - 1)] ? 1 : 0;
  // Rows 1 to NSPEC belong to the specs and the tear variables follow: with 2 specs, tear variable
  // 3 is marked in row 5. Both loops stop at nrows so that nothing is written past the area.
  for (Int i = 1; i <= std::min(a.NSPEC, areas.nrows); ++i) {
    rpt::pool_i(areas.rows + i - 1) = specs[static_cast<std::size_t>(i - 1)] ? 1 : 0;
  }
  for (Int t = 1; t <= NTH && a.NSPEC + t <= areas.nrows; ++t) {
    rpt::pool_i(areas.rows + a.NSPEC + t - 1) = te[static_cast<std::size_t>(t - 1)] ? 1 : 0;
  }

  const Int ctx = HHI_STKPEEK();
  // Design specs.
  std::vector<Curve> sv, se, sr;
  std::vector<Int> sel;
  for (Int i = 1; i <= a.NSPEC; ++i) {
    if (!specs[static_cast<std::size_t>(i - 1)]) continue;
    sel.push_back(i);
    // The varied variables take the last NSPEC places of X. With N = 12 and 3 specs, spec 1 varies
    // X(10).
    const Int k = a.N - a.NSPEC + i;
    const Int c = a.CODES(k);
    const Int* srow = a.table(39) + (a.SPECRW(i) - 1) * a.width(40);
    // A hierarchical name keeps its end, where the names of one level differ.
    const std::string sname = rpt::trim_right(rpt::fit(rpt::hier_name(ctx, srow[15]), 8));
    const std::string label = variable_label(a, rpt::variable_row(c)).label;
    // Only the varied variable carries a unit class here. The error and the ratio are given class
    // 0.
    sv.push_back({column(a.HSVAL, i, R, H), label, sname, rpt::unit_class(c)});
    se.push_back({column(a.HSERR, i, R, H), sname + " ERROR", sname, 0});
    sr.push_back({column(a.HSRAT, i, R, H), sname + " ERR/TOL", sname, 0});
  }
  if (!sel.empty()) {
    if (requests(code, Prime::kVariables)) {
      out.push_back(make("ITERATION HISTORY OF VARIED VARIABLES", "VARIED VARIABLES", kSpecHistory, H, sv));
    }
    if (requests(code, Prime::kErrors)) {
      out.push_back(make("ITERATION HISTORY OF DESIGN SPEC ERRORS", "DESIGN SPEC ERRORS", kSpecHistory, H, se));
    }
    if (requests(code, Prime::kRatios)) {
      out.push_back(make("ITERATION HISTORY OF DESIGN SPEC ERROR/TOLERANCE", "ERROR / TOLERANCE", kSpecHistory, H, sr));
    }
    if (requests(code, Prime::kVariablesAndErrors)) {
      std::vector<Curve> both;
      // Variable and error alternate, so that each pair stands side by side in the table and the
      // legend.
      for (std::size_t k = 0; k < sv.size(); ++k) {
        both.push_back(sv[k]);
        both.push_back(se[k]);
      }
      out.push_back(make("ITERATION HISTORY OF VARIED VARIABLES AND DESIGN SPEC ERRORS", "VARIABLES AND ERRORS",
                         kSpecHistory, H, both));
    }
    // These two requests give one history per spec, each with a single curve, since every spec has
    // its own x values and its own x unit.
    for (const Prime p : {Prime::kErrorVsVariable, Prime::kRatioVsVariable}) {
      if (!requests(code, p)) continue;
      const bool err = p == Prime::kErrorVsVariable;
      for (std::size_t k = 0; k < sv.size(); ++k) {
        History h = make(err ? "DESIGN SPEC ERROR VS VARIED VARIABLE" : "DESIGN SPEC ERR/TOL RATIO VS VARIED VARIABLE",
                         err ? "DESIGN SPEC ERRORS" : "ERROR / TOLERANCE", kSpecHistory, H, {err ? se[k] : sr[k]});
        // Against the varied variable, in its units.
        h.x = sv[k].y;
        h.against_x = true;
        h.xucls = sv[k].ucls;
        h.haxis = sv[k].label;
        out.push_back(h);
      }
    }
  }

  // Tear streams.
  if (NTH >= 1) {
    std::vector<Curve> tvals, terrs, trats;
    for (Int t = 1; t <= NTH; ++t) {
      const Int i = a.NTHIS[t];  // its number in X
      // A kept tear variable whose number lies outside X has no code to look up and is passed
      // over.
      if (i < 1 || i > a.N) continue;
      const Int c = a.CODES(i);
      const Int row = rpt::variable_row(c);
      Int stream = row > 0 ? a.table(30)[(row - 1) * a.width(31)] : 0;
      std::array<Int, 2> sid{pack_word(""), pack_word("")};
      Int w1 = 0, w2 = 0;
      HSS_GETSID(&stream, sid.data(), &w1, &w2);
      const std::string id = rpt::trim_right(unpack_words(sid.data(), 2));
      const std::string label = variable_label(a, row).label;
      if (tv[static_cast<std::size_t>(t - 1)])
        tvals.push_back({column(a.HTVAL, t, R, H), label, id, rpt::unit_class(c)});
      if (te[static_cast<std::size_t>(t - 1)]) {
        // The error keeps the unit class of its variable but is flagged as a difference, so that
        // converted drops the unit's offset. The ratio has no such flag and class 0.
        terrs.push_back({column(a.HTERR, t, R, H), label + " ERROR", id, rpt::unit_class(c), true});
        trats.push_back({column(a.HTRAT, t, R, H), label + " ERR/TOL", id, 0});
      }
    }
    if (requests(code, Prime::kVariables) && !tvals.empty()) {
      out.push_back(make("ITERATION HISTORY OF TEAR STREAM VARIABLES", "TEAR STREAM VARIABLES", kTearValues, H, tvals));
    }
    if (requests(code, Prime::kErrors) && !terrs.empty()) {
      out.push_back(make("ITERATION HISTORY OF TEAR STREAM ERRORS", "TEAR STREAM ERRORS", kTearErrors, H, terrs));
    }
    if (requests(code, Prime::kRatios) && !trats.empty()) {
      out.push_back(
          make("ITERATION HISTORY OF TEAR STREAM ERROR/TOLERANCE", "ERROR / TOLERANCE", kTearRatios, H, trats));
    }
    if (requests(code, Prime::kVariablesAndErrors) && (!tvals.empty() || !terrs.empty())) {
      std::vector<Curve> both = tvals;
      // Each curve keeps its own unit class and difference flag, so values and errors can share
      // one history and still be converted differently.
      both.insert(both.end(), terrs.begin(), terrs.end());
      out.push_back(make("ITERATION HISTORY OF TEAR STREAM VARIABLE VALUES AND ERRORS", "VARIABLES AND ERRORS",
                         kTearValues, H, both));
    }
  }
  // The largest ERR/TOL is one of the kept tear variables: a block that
  // keeps none has no such history (its slots hold nothing but zeros).
  if (requests(code, Prime::kMaxRatio) && NTH >= 1 && a.HMAXR != nullptr) {
    std::vector<Real> m(a.HMAXR, a.HMAXR + H);
    History h = make("ITERATION HISTORY OF MAX ERROR/TOLERANCE IN ACCE VARS", "MAX ERROR / TOLERANCE", kMaxRatios, H,
                     {{m, "MAXIMUM ERR/TOL", "MAXRATIO", 0}});
    // The legend of this plot runs E, A, B, C, D.
    h.symbols = "EABCD";
    out.push_back(h);
  }
  return out;
}

// Hands each history to CVB_HISDST in report units, as a matrix with one column per curve. Of x
// only the number of points is used.
void store_histories(const WriterArgs& a, const std::vector<History>& hs, HistoryAreas& areas) {
  if (!rpt::summary_written()) return;
  for (const History& h : hs) {
    const Int npoint = static_cast<Int>(h.x.size());
    const Int ncurve = static_cast<Int>(h.y.size());
    // Skipped before spec_sets is touched, so an empty history does not use up the mark of the
    // first spec set.
    if (npoint < 1 || ncurve < 1) continue;
    std::vector<Int> flags(static_cast<std::size_t>(ncurve), 0);
    std::vector<Int> ids(static_cast<std::size_t>(2 * ncurve), pack_word(""));
    std::vector<Real> Y(static_cast<std::size_t>(npoint * ncurve));
    for (Int c = 0; c < ncurve; ++c) {
      const auto uc = static_cast<std::size_t>(c);
      pack_words(rpt::pad(rpt::fit(h.ids[uc], 8), 8), ids.data() + 2 * c, 2);
      const std::vector<Real> v = converted(h, uc);
      // Curve c starts at c * npoint, which matches the ldy passed below.
      std::copy(v.begin(), v.end(), Y.begin() + c * npoint);
    }
    std::vector<Int> names(static_cast<std::size_t>(2 * std::max<std::size_t>(h.names.size(), 1)), pack_word(""));
    for (std::size_t k = 0; k < h.names.size(); ++k)
      pack_words(rpt::pad(rpt::fit(h.names[k], 8), 8), names.data() + 2 * k, 2);
    // Spec histories share one kind, so only the first one of the block is flagged as first: three
    // of them pass 1, 0, 0, and those of a later request with the same areas pass 0. Histories of
    // the other kinds are flagged first each time.
    const bool first = h.kind == kSpecHistory ? !areas.spec_sets : true;
    if (h.kind == kSpecHistory) areas.spec_sets = true;
    CVB_HISDST({.H = h.kind,
                .npoint = npoint,
                .ncurve = ncurve,
                .cflags = {flags.data(), ncurve},
                .ids = ids.data(),
                .names = names.data(),
                .nnames = static_cast<Int>(h.names.size()),
                .Y = Y.data(),
                .ldy = npoint,
                .ident = a.IDENT,
                .block = a.BLOCK,
                .first = first ? 1 : 0});
  }
}

void CVB_HISPLT(const WriterArgs& a, Int request, HistoryAreas& areas) {
  Int req = request;
  const Int at = HDM_LOCATI(&req);
  if (at < 1 || HDM_LENTHI(&req) < kReqSpecs) return;
  // Built once and shared by the three outputs, which therefore show the same selection in the
  // same order.
  const std::vector<History> hs = selected_histories(a, request, areas);
  if (rpt::pool_i(at + kReqTables - 1) != 0) {
    for (const History& h : hs) table(h, a.HEADER);
  }
  if (rpt::pool_i(at + kReqPlots - 1) != 0) {
    for (const History& h : hs) plot(h, a.HEADER);
  }
  // Does not depend on the table and plot switches: a request with both off still stores its
  // histories when a summary is written.
  store_histories(a, hs, areas);
}

}  // namespace cvb
