// The iteration history table of a block: per design spec its varied
// variable, error and ERR/TOL at every stored iteration, then per
// iteration the tear variable with the largest ERR/TOL.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frame/output.h"
#include "report/common/consum.h"
#include "report/common/report_host.h"
#include "report/common/summary.h"
#include "report/convergence/cbk.h"
#include "report/convergence/writer.h"

namespace cvb {

namespace {

// Prints a block's stored iterations as two kinds of table and repeats each row in the results
// summary when one is written. CVB_HISTAB checks the stored count, prints the title, and then runs
// spec_histories and tear_histories. The spec part prints row by row, converting values as it
// goes, while the tear part first builds all its TearRow objects because the column widths depend
// on the longest names. Both parts pass their rows to CVB_CONSUM in order, with position telling
// it where a row stands in its set.
constexpr Format kTitle{"(/26X,'*** ITERATION HISTORY *** ')"};
constexpr Format kSpecId{"(/5X,'DESIGN-SPEC ID: ',A)"};
constexpr Format kIterated{"(5X,'ITERATED:  ',16A4)"};
constexpr Format kIteratedLong{"(5X,'ITERATED:  ',16A4/15X,16A4)"};
constexpr Format kSpecHead{
    "(/5X,'ITERATION  VARIABLE',9X,'ERROR',10X,'ERR/TOL '/5X,'---------  --------',9X,'-----',10X,'------- ')"};
constexpr Format kSpecRow{"(5X,I6,3X,G12.4,1X,A4,G12.4,3X,G12.4)"};
constexpr Format kTearTitle{"(/5X,'TEAR STREAMS AND TEAR VARIABLES: '/)"};
constexpr Format kTearHead1{"('ITERATION',1X,'MAX-ERR/TOL',2X,'VAR#',1X,'STREAM ID',A,'VAR DESCRIPTION',A)"};
constexpr Format kTearHead2{"('---------',1X,'-----------',2X,'----',1X,'---------',A,'---------------',A)"};
constexpr Format kLine{"(5X,A)"};
constexpr Format kTearRow{"(5X,I6,4X,G12.4,1X,I4,1X,A,A,2A4,1X,2A4,1X,2A4,1X,2A4)"};
constexpr Format kCalcNote{"(/5X,'* : TEAR VARIABLE IN THE FORMAT OF ','HIERARCHY.CALCULATOR.DEFINED VAR')"};

// The lower limits exceed the heading texts, which are 9 and 15 characters long. The unsigned
// differences ws - 9 and wd - 15 used for the fill therefore cannot wrap round.
constexpr std::size_t kStreamMin = 10, kStreamMax = 43;
constexpr std::size_t kDescMin = 17, kDescChars = 40;
constexpr Int kLabelWords = 32;  // two lines of 16 words
constexpr Int kSummaryKindSpec = 6;
constexpr Int kSummaryKindTear = 5;
constexpr Int kDescriptorWords = 12;  // number, then five 8-character identifiers

using Words2 = std::array<Int, 2>;
Words2 blank2() { return {pack_word(""), pack_word("")}; }

// Codes the place of row j among n: 0 for the first, -1 for the last, -2 for a single row,
// otherwise j - 1. Four rows give 0, 1, 2, -1. The case n = 1 must be tested first, as that row is
// first and last at once.
Int position(Int j, Int n) {
  if (n == 1) return -2;
  if (j == 1) return 0;
  if (j == n) return -1;
  return j - 1;
}

// A component flow of a stream is shown on mass basis.
Real shown(Int code, Int row, const WriterArgs& a, Real v) {
  Real r = 0.0;
  Int iatt = 0, isub = 0;
  HVA_IVTDEC(&code, &r, &iatt, &isub);
  if (row > 0) {
    // Word 1 of the variable's row gives the stream and word 5 the component. Without a row there
    // is neither, and the value is returned unchanged.
    const Int* t1 = a.table(30) + (row - 1) * a.width(31);
    Int stream = t1[0], comp = t1[4];
    const Int dir = 1;
    Real work = 0.0;
    // Converts v in place; v is this function's own copy, so the stored history is not altered.
    HSS_MOLMAS(&v, &code, &stream, &comp, &dir, &iatt, &isub, &work);
  }
  return v;
}

// Takes the value in the basis it is to be shown in, so the change to mass basis by shown has to
// come first.
Real report_units(Int code, Real v) {
  Int uclass = rpt::unit_class(code);
  Real out = v;
  std::array<Int, 3> unit{}, cell{};
  const Int opt0 = 0;
  HRP_RCONV1(&uclass, &v, &out, unit.data(), &opt0, rpt::initv_int(), cell.data());
  return out;
}

// Writes the block's description text as one summary statement. The calls emit its pieces in
// sequence, so their order is the syntax of the statement, and sum::end closes it. A block without
// a description writes nothing.
void description_set(const WriterArgs& a) {
  const rpt::BlockRecord br(a.BLOCK);
  Int id = br.slot(HDM_BLK_DESC);
  if (id < 1 || id == imiss()) return;
  const Int at = HDM_LOCATI(&id);
  const Int nw = at > 0 ? HDM_LENTHI(&id) : 0;
  if (nw < 1) return;
  sum::text(sum::kPlain, "DSET");
  sum::text(sum::kPlain, "CONVERGENCE");
  sum::method_path(a.IDENT + (rpt::kIdMethod - 1));
  sum::words(sum::kPlain, a.IDENT + (rpt::kIdBlock - 1), 8);
  sum::text(sum::kPlain, "DESC");
  sum::text(sum::kJoined, "@");
  sum::text(sum::kPlain, "DESC");
  sum::text(sum::kJoined, "(");
  // The length is given in characters, four to a pool word.
  sum::words(sum::kChar, rpt::pool_ptr(at), nw * 4);
  sum::text(sum::kJoined, ")");
  sum::end();
}

void spec_histories(const WriterArgs& a, Int H) {
  const Int R = a.LHIST;
  // Sets how near a bound counts as being on it, as a fraction of the distance between the bounds.
  const Real D0 = rglob(5) * 10.0;
  const Int ctx = HHI_STKPEEK();
  // The names of the specs, 8-word entries, for the summary's name set.
  rpt::Scratch names;
  const bool summary = rpt::summary_written();
  if (summary) {
    // Eight words hold a name of 32 characters. All names are stored before the first row, since
    // every summary call passes the whole set through LDESC.
    names.take(8 * a.NSPEC);
    if (!names.taken()) return;
    for (Int i = 1; i <= a.NSPEC; ++i) {
      const Int* row = a.table(39) + (a.SPECRW(i) - 1) * a.width(40);
      const std::string s = rpt::hier_name(ctx, row[15]);
      pack_words(rpt::pad(s, 32), rpt::pool_ptr(names.loc() + 8 * (i - 1)), 8);
    }
  }
  // One status word serves all the summary calls of this set, so it must live outside both loops.
  Int sumstat = 0;
  for (Int i = 1; i <= a.NSPEC; ++i) {
    // Keeps a spec's table on one page: 2 lines for its id, up to 2 for the variable, 3 for the
    // headings, and H rows.
    rpt::keep(H + 7, a.HEADER);
    const Int* srow = a.table(39) + (a.SPECRW(i) - 1) * a.width(40);
    const std::string sname = rpt::hier_name(ctx, srow[15]);
    report(kSpecId, List{}.add(std::string_view(sname)));
    // The varied variable of spec i: its entry and its place in X.
    const Int vrow = std::abs(a.ENTRY(a.NVAR - a.NSPEC + i));
    const Int k = a.N - a.NSPEC + i;
    const VariableLabel lab = variable_label(a, vrow);
    std::vector<Int> w(kLabelWords, pack_word(""));
    const std::string text = lab.label.substr(0, 4 * kLabelWords);
    // Rounded up to whole words, with at least one so that an empty label still prints a blank. A
    // label of 70 characters takes 18 words and so needs the two-line format.
    const Int nw = std::max<Int>((static_cast<Int>(text.size()) + 3) / 4, 1);
    pack_words(text, w.data(), nw);
    report(nw <= 16 ? kIterated : kIteratedLong,
           List{}.add(std::span<const Int>(w.data(), static_cast<std::size_t>(nw))));
    report(kSpecHead);
    // A place beyond the end of CODES yields code 0; a negative size turns this length check off.
    const Int code = k <= a.CODES.size() || a.CODES.size() < 0 ? a.CODES(k) : 0;
    const Real lo = a.XMIN(k), hi = a.XMAX(k);
    const Real RMISS = rmiss();
    // Both bounds must be given: a missing one would put a mark on every row.
    const bool bounded = std::abs(lo) < RMISS && std::abs(hi) < RMISS;
    // With D0 = 0.001 and bounds 0 and 200, D is 0.2: a value of 0.15 is marked LB and one of
    // 199.9 UB.
    const Real D = std::abs(hi - lo) * D0;
    for (Int j = 1; j <= H; ++j) {
      const Int at = (i - 1) * R + j - 1;
      const Real x = a.HSVAL[at], e = a.HSERR[at], q = a.HSRAT[at];
      const char* mark = "    ";
      // The comparison uses the stored x, because the bounds are in internal units too. Only the
      // printed value is converted.
      if (bounded && x <= lo + D)
        mark = "LB  ";
      else if (bounded && x >= hi - D)
        mark = "UB  ";
      const Real v = report_units(code, shown(code, vrow, a, x));
      report(kSpecRow, List{}.add(j).add(v).add(pack_word(mark)).add(e).add(q));
      if (summary) {
        const Int n = a.NSPEC * H;
        // The summary sees the tables of all specs as one set of rows. With 2 specs and 3
        // iterations, iteration 1 of spec 2 is row 4 of 6.
        const Int jj = (i - 1) * H + j;
        Words2 nm = blank2();
        pack_words(rpt::pad(rpt::fit(sname, 8), 8), nm.data(), 2);  // "~" and the last 7
        const Int flag_text[3] = {pack_word(""), pack_word(""), pack_word("")};
        CVB_CONSUM({.KIND = kSummaryKindSpec,
                    .NROWS = n,
                    .NAME = nm.data(),
                    .NNAME = a.NSPEC,
                    .R5 = v,
                    .R6 = e,
                    .R7 = q,
                    .R8 = 0.0,
                    .TEXT = flag_text,
                    .FLAG = j,
                    .TEXT8 = flag_text,
                    .IPOS = position(jj, n),
                    .IDENT = a.IDENT,
                    .NIDENT = 2,
                    .LDESC = names.loc(),
                    .ISTAT = &sumstat,
                    .BLOCK = a.BLOCK});
      }
    }
  }
}

// One row of the tear-variable table.
struct TearRow {
  Int j = 0;
  Real ratio = 0.0;
  Int number = 0;  // 0: none
  bool calculator = false;
  std::string stream, desc;
  Words2 sub = blank2(), comp = blank2(), attr = blank2(), elem = blank2();
};

// Looks up everything a row shows about the tear variable with the largest ratio at iteration j.
// If no valid variable is recorded, the row comes back with number 0 and just its iteration and
// ratio.
TearRow tear_row(const WriterArgs& a, const rpt::BlockRecord& br, Int T, Int ctx, Int j) {
  TearRow r;
  r.j = j;
  r.ratio = a.HMAXR[j - 1];
  // The variable number is stored as a real. Adding 0.1 before rounding down lets 6.9999 still
  // count as 7.
  const Int i = static_cast<Int>(std::floor(a.HMAXV[j - 1] + 0.1));
  if (i <= 0 || i > a.N) return r;
  r.number = i;
  const Int e = a.HMAXE[i - 1];
  // An entry number out of range gives 0, which is not negative, so the kind decoded from the code
  // decides alone below.
  const Int entry = (e >= 1 && e <= a.NVAR) ? a.ENTRY(e) : 0;
  Int code = a.CODES(i);
  // The variable's own row and kind come with its code.
  Real rrow = 0.0;
  Int iatt = 0, isub = 0;
  const Int vkind = HVA_IVTDEC(&code, &rrow, &iatt, &isub);
  // A code of no row of both tables (IMISS among them) names none.
  const Int row = rpt::decoded_row(rrow, a.width(31), a.width(34));
  const VariableLabel lab = variable_label(a, row);
  // Either sign is enough: a negative entry or kind 4.
  if (entry < 0 || vkind == 4) {
    // A calculator tear variable: the calculator's name and the variable's label.
    r.calculator = true;
    const Int owner = row > 0 ? a.table(33)[(row - 1) * a.width(34)] : 0;
    r.stream = (owner != 0 ? rpt::hier_name(ctx, owner) : std::string()) + "." + lab.label;
    r.desc = lab.desc;
  } else {
    const Int stream = row > 0 ? a.table(30)[(row - 1) * a.width(31)] : 0;
    // For the block's two special streams the name is left blank.
    const bool special = stream != 0 && (stream == br.slot(HDM_BLK_SPECIAL1) || stream == br.slot(HDM_BLK_SPECIAL2));
    r.stream = special ? std::string() : rpt::hier_name(ctx, stream);
    r.desc = lab.desc;
    Int uclass = 0;
    std::array<Int, 4> name{}, sids{}, aids{};
    Words2 cid = blank2();
    const Int one = 1;
    HVA_VARIDS(&code, &uclass, name.data(), sids.data(), aids.data(), cid.data(), &one);
    // The descriptor table has three words per variable, then a text area. For variable 2 they are
    // T+3 to T+5, with the substream number in T+4 and the text offset in T+5.
    if (T > 0 && rpt::in_pool(T + 3 * i - 3, 3)) {
      const Int subnum = rpt::pool_i(T + 3 * i - 2);
      const Int off = rpt::pool_i(T + 3 * i - 1);
      if (subnum != imiss() && subnum > 0) {
        Int s = stream, w1 = 0, w2 = 0, loc = 0, w3 = 0;
        HSS_LOCATS(&s, &w1, &w2, &loc, &w3);
        Int n = subnum;
        if (loc > 0) HSS_PID(&loc, &n, r.sub.data());
      }
      // The six words at the offset are three identifiers of two words each. The offset is limited
      // before it is added, and the whole span is checked before it is read.
      if (off > 0 && off <= HDM_POOL_SIZE && rpt::in_pool(T + 3 * a.N + off, 6)) {
        const Int g = T + 3 * a.N + off;
        r.comp = {rpt::pool_i(g), rpt::pool_i(g + 1)};
        r.attr = {rpt::pool_i(g + 2), rpt::pool_i(g + 3)};
        r.elem = {rpt::pool_i(g + 4), rpt::pool_i(g + 5)};
      }
    }
    // A component found from the variable's code takes precedence over the one in the descriptor
    // table.
    if (cid[0] != pack_word("") && cid[0] != 0) r.comp = cid;
  }
  // Zero words would print as null characters in the A4 fields, so they become blanks.
  for (auto* w : {&r.sub, &r.comp, &r.attr, &r.elem}) {
    for (auto& x : *w)
      if (x == 0) x = pack_word("");
  }
  r.desc = rpt::trim_right(r.desc.substr(0, std::min(r.desc.size(), kDescChars)));
  return r;
}

void tear_histories(const WriterArgs& a, Int H) {
  const rpt::BlockRecord br(a.BLOCK);
  const Int NDEC = a.NSPEC;
  // T = 0 means there is no descriptor table, and tear_row then leaves out what it would supply.
  const Int T = br.found() ? br.descriptor_table(a.NVAR, NDEC, a.N, a.NSPEC) : 0;
  const Int ctx = HHI_STKPEEK();
  std::vector<TearRow> rows;
  rows.reserve(static_cast<std::size_t>(H > 0 ? H : 0));
  // A row's names depend on its variable alone: looked up once a variable
  // (the host's lookups cost more than the row), then copied.
  std::vector<std::size_t> first_row(static_cast<std::size_t>(a.N > 0 ? a.N : 0) + 1, 0);
  std::size_t ws = kStreamMin, wd = kDescMin;
  bool any_calc = false;
  for (Int j = 1; j <= H; ++j) {
    const Int i = static_cast<Int>(std::floor(a.HMAXV[j - 1] + 0.1));
    // first_row holds the row's index plus one, so that 0 can mean not seen yet.
    const bool known = i > 0 && i <= a.N && first_row[static_cast<std::size_t>(i)] > 0;
    if (known) {
      rows.push_back(rows[first_row[static_cast<std::size_t>(i)] - 1]);
      // The copy brings the names, already cut to width; the iteration and the ratio are the only
      // parts that belong to j.
      rows.back().j = j;
      rows.back().ratio = a.HMAXR[j - 1];
      continue;
    }
    rows.push_back(tear_row(a, br, T, ctx, j));
    if (i > 0 && i <= a.N) first_row[static_cast<std::size_t>(i)] = rows.size();
    TearRow& r = rows.back();
    // Cut to 42 characters, so that with the separating blank the column stays within its limit of
    // 43.
    r.stream = rpt::fit(r.stream, kStreamMax - 1);
    ws = std::max(ws, r.stream.size() + 1);
    wd = std::max(wd, r.desc.size() + 1);
    any_calc = any_calc || r.calculator;
  }
  ws = std::min(ws, kStreamMax);
  // The title, the headings and the first row stay together.
  rpt::keep(6, a.HEADER);
  report(kTearTitle);
  const std::string fill_s(ws - 9, ' '), fill_d(wd - 15, ' ');
  const std::string dash_s(ws - 9, '-'), dash_d(wd - 15, '-');
  // The fills vary with the widths, so each heading is rendered to text first and then printed
  // with the same indent as the rows.
  const auto h1 = fmt::render(kTearHead1, List{}.add(std::string_view(fill_s)).add(std::string_view(fill_d)));
  const auto h2 = fmt::render(kTearHead2, List{}.add(std::string_view(dash_s)).add(std::string_view(dash_d)));
  report(kLine, List{}.add(std::string_view(h1.empty() ? std::string() : h1[0])));
  report(kLine, List{}.add(std::string_view(h2.empty() ? std::string() : h2[0])));
  const bool summary = rpt::summary_written();
  rpt::Scratch desc;
  // If this area cannot be had, the rows are still printed but none goes to the summary.
  if (summary) desc.take(kDescriptorWords + 12);
  Int sumstat = 0;
  for (const TearRow& r : rows) {
    rpt::keep(1, a.HEADER);
    if (r.number == 0) {
      report(kTearRow, List{}.add(r.j).add(r.ratio));
    } else {
      const std::string s = rpt::pad(r.stream, ws), d = rpt::pad(r.desc, wd);
      report(kTearRow, List{}
                           .add(r.j)
                           .add(r.ratio)
                           .add(r.number)
                           .add(std::string_view(s))
                           .add(std::string_view(d))
                           .add(r.sub[0])
                           .add(r.sub[1])
                           .add(r.comp[0])
                           .add(r.comp[1])
                           .add(r.attr[0])
                           .add(r.attr[1])
                           .add(r.elem[0])
                           .add(r.elem[1]));
    }
    if (summary && desc.taken()) {
      std::vector<Int> nm(11, pack_word(""));
      const std::string sn = rpt::pad(r.stream, 44);
      pack_words(sn, nm.data(), 11);
      // Counts the words the name really fills: 10 characters give 3.
      const Int nname = static_cast<Int>((rpt::trim_right(r.stream).size() + 3) / 4);
      std::array<Int, 4> text{};
      pack_words(rpt::pad(r.desc, 16), text.data(), 4);
      const Int p = desc.loc();
      // The same area is filled anew for every row, so its contents hold only for the call that
      // follows.
      rpt::pool_i(p) = r.number;
      if (r.calculator) {
        const Int nw = static_cast<Int>((r.desc.size() + 3) / 4);
        // A calculator row stores a word count, at most 10, and then 40 characters of description;
        // other rows store five identifiers instead.
        rpt::pool_i(p + 1) = std::min<Int>(nw, 10);
        pack_words(rpt::pad(r.desc, 40), rpt::pool_ptr(p + 2), 10);
      } else {
        const Words2 sid = [&] {
          Words2 w = blank2();
          pack_words(rpt::pad(rpt::fit(r.stream, 8), 8), w.data(), 2);
          return w;
        }();
        const Words2* ids[5] = {&sid, &r.sub, &r.comp, &r.attr, &r.elem};
        for (int k = 0; k < 5; ++k) {
          // Identifier k takes two words from p + 1 + 2k, so the last one ends at p + 10, inside
          // the area.
          rpt::pool_i(p + 1 + 2 * k) = (*ids[k])[0];
          rpt::pool_i(p + 2 + 2 * k) = (*ids[k])[1];
        }
      }
      const Int none[2] = {pack_word(""), pack_word("")};
      // The negative kind tells the summary which of the two descriptor layouts LDESC points to.
      CVB_CONSUM({.KIND = r.calculator ? -kSummaryKindTear : kSummaryKindTear,
                  .NROWS = H,
                  .NAME = nm.data(),
                  .NNAME = nname,
                  .R5 = 0.0,
                  .R6 = 0.0,
                  .R7 = 0.0,
                  .R8 = r.ratio,
                  .TEXT = text.data(),
                  .FLAG = r.j,
                  .TEXT8 = none,
                  .IPOS = position(r.j, H),
                  .IDENT = a.IDENT,
                  .NIDENT = 2,
                  .LDESC = p,
                  .ISTAT = &sumstat,
                  .BLOCK = a.BLOCK});
    }
  }
  if (any_calc) report(kCalcNote);
}

}  // namespace

void CVB_HISTAB(const WriterArgs& a) {
  const Int H = a.stored();
  if (H < 1) return;
  // Arrays shorter than the stored iterations cannot be read.
  if (a.LHIST < H && (a.NSPEC > 0)) return;
  // The title is printed only if at least one of the two tables will follow.
  if (a.NSPEC > 0 || a.kept_tears() >= 1) {
    rpt::keep(3, a.HEADER);
    report(kTitle);
  }
  if (rpt::summary_written()) description_set(a);
  if (a.NSPEC > 0) spec_histories(a, H);
  if (a.kept_tears() >= 1) tear_histories(a, H);
}

}  // namespace cvb
