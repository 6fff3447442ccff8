// Report section of an optimization block solved by the SQP kernel
// (CVB_OPTIPH): names, the two iteration limits, status and final values,
// and the history the kernel kept in RPARAM (a row per iteration and a row of shadow prices),
// its data set, the results-library call, the defined variables and, when
// asked for, character plots of the history.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frame/output.h"
#include "report/common/report_host.h"
#include "report/convergence/history.h"
#include "report/optimization/opt.h"
#include "report/optimization/opt_writer.h"
#include "report/optimization/sqp_history.h"

namespace cvb {

namespace {

constexpr Format kLimits{"(5X,'MAXIMUM NO. ITERATIONS = ',I4/5X,'MAXIMUM NO. OF FLOWSHEET PASSES = ',I7)"};
constexpr Format kWait{"(5X,'WAIT = ',I2)"};
constexpr Real kMissingShare = 0.9;  // a value at or above 0.9 RMISS names no function

// Spec-table word 15 not 0: the entry covers words 16 to 17 of functions.
constexpr Int kSpecRange = 15;
constexpr Int kSpecFirst = 16;
constexpr Int kSpecLast = 17;

std::string words_text(const Int* w, Int n) { return unpack_words(w, n); }

// The 12-character name of the function with the largest error at
// history value v: a constraint, a tear stream ("*" and its ID) or a
// calculator tear variable ("#" and its name).
bool largest_error_cell(const OptWriterArgs& a, Real v, Int* cell) {
  if (!(v < kMissingShare * rmiss())) return false;
  const Int i = static_cast<Int>(v);
  if (i == 0) return true;
  const Int NTEAR = a.M - a.NCON;
  std::string text;
  if (i > NTEAR) {
    const Int* spec = a.table(kSPCTAB);
    const Int lspec = a.width(kLSPCTB);
    const Int* names = a.table(kCONTAB);
    const Int lnames = a.width(kLCONTB);
    Int covered = 0;
    for (Int e = 1; e <= a.NCENT; ++e) {
      const Int r = a.CONRW(e);
      if (r < 1 || spec == nullptr) break;
      const Int* row = spec + (r - 1) * lspec;
      const Int n = row[kSpecRange - 1] != 0 ? 1 + (row[kSpecLast - 1] - row[kSpecFirst - 1]) : 1;
      if (i - NTEAR > covered && i - NTEAR <= covered + n) {
        if (names != nullptr) text = words_text(names + (r - 1) * lnames, 2);
        break;
      }
      covered += n;
    }
  } else if (i >= 1 && a.KIW != nullptr) {
    // GROUP(i), the stream group of tear variable i, is its variable entry.
    const Int entry = a.IWORK(sqp::iwork_layout(a.N, NTEAR, *a.KIW, 0).GROUP + i - 1);
    const Int w = entry >= 1 && entry <= a.NVAR ? a.ENTRY(entry) : 0;
    if (w < 1) {
      const Int row = rpt::magnitude(w);
      if (row >= 1 && a.table(kVTAB2) != nullptr) {
        text = "#" + words_text(a.table(kVTAB2) + (row - 1) * a.width(kLVTAB2) + rpt::vt2::kShortName - 1, 2);
      }
    } else if (a.table(kVTAB1) != nullptr) {
      Int stream = a.table(kVTAB1)[(w - 1) * a.width(kLVTAB1) + rpt::vt1::kStream - 1];
      const Int R = HDM_LOCATI(&stream);
      text = "*" + (R > 0 ? words_text(rpt::pool_ptr(R + 5), 2) : std::string(8, ' '));
    }
  }
  text.resize(12, ' ');
  Int nchar = 12, nw = 0;
  const Int len = 12;
  HDM_CS2INT(&nchar, text.data(), &nw, cell, &len);
  return true;
}

void plots(const OptWriterArgs& a, const SqpHistory& h, Int K);

}  // namespace

void CVB_IPHR(const OptWriterArgs& a) {
  if (!opt_counts_agree(a)) return;
  const Int T = a.ntear_streams();
  const Int C = a.NCON;
  opt_names(a, C);

  rpt::keep(T > 0 ? 3 : 2, a.HEADER);
  report(kLimits, List{}.add(a.IPARAM(sqp::kIpHistory)).add(a.IPARAM(sqp::kIpDgoptInt)));
  if (T > 0) report(kWait, List{}.add(a.IPARAM(sqp::kIpOptionCode)));

  const Int K_all = a.last_iteration();
  opt_final_values(a, a.lastloop(), K_all);
  opt_status_records(a);
  if (a.status() == static_cast<Int>(OptStatus::kBoundsInverted) || a.history_wanted() != 1) return;

  // The history has room for iterations 0 to P; a count beyond it, or a
  // history with no iteration recorded, shows what is stored.
  const Int NDEC = std::max<Int>(a.NDEC, 0), P = a.IPARAM(sqp::kIpHistory);
  // P as the driver takes it: IMISS or more is refused there and sizes no
  // history.
  if (K_all < 0 || P < 0 || P >= imiss() || C < 0) return;
  const Int K = std::min(K_all, P);
  const SqpHistory h = sqp_history(NDEC, P, C);
  const Int NCOLS = 6 + C + NDEC;
  const Int rows = K + 2;

  // The final values go into the last recorded row first.
  a.RPARAM(h.H1() + K) = a.OBJ;
  for (Int c = 1; c <= C; ++c) a.RPARAM(h.constraint(c, K)) = a.ERR(a.N - NDEC + c);
  for (Int j = 1; j <= NDEC; ++j) a.RPARAM(h.value(j, K)) = a.X(a.N - NDEC + j);

  {
    OptTable t(rows, NCOLS, rows);
    if (!t.taken()) return;
    for (Int k = 0; k <= K; ++k) {
      const Int r = k + 1;
      t.set_number(r, 1, k);
      largest_error_cell(a, a.RPARAM(h.H6() + k), rpt::pool_ptr(t.cell(r, 2)));
      t.set_real(r, 3, a.RPARAM(h.H4() + k));
      t.set_real(r, 4, a.shown(a.RPARAM(h.H1() + k)));
      t.set_real(r, 5, a.RPARAM(h.H3() + k));
      t.set_real(r, 6, a.shown(a.RPARAM(h.H2() + k)));
      for (Int c = 1; c <= C; ++c) t.set_real(r, 6 + c, a.RPARAM(h.constraint(c, k)));
      for (Int j = 1; j <= NDEC; ++j)
        varied_report_value(a, j, a.RPARAM(h.value(j, k)), rpt::pool_ptr(t.cell(r, 6 + C + j)));
    }
    t.set_text(rows, 1, " SHADOW PR.");
    for (Int c = 3; c <= 6; ++c) t.set_real(rows, c, 0.0);
    for (Int c = 1; c <= C; ++c) t.set_real(rows, 6 + c, a.RPARAM(h.shadow_price(c)));
    for (Int j = 1; j <= NDEC; ++j) t.set_real(rows, 6 + C + j, 0.0);

    t.set_piece(1, 1, "ITER-");
    t.set_piece(1, 2, "ATION");
    t.set_piece(1, 3, "NO.");
    Int p = 1;
    t.set_piece(2, p++, "CONSTRA-");
    t.set_piece(2, p++, "INT");
    if (a.M - a.calc_tears() - C > 0) {
      t.set_piece(2, p++, "*TEAR S-");
      t.set_piece(2, p++, "TREAM");
    }
    if (a.calc_tears() > 0) t.set_piece(2, p++, "#TEARVAR");
    ++p;  // a blank piece
    t.set_piece(2, p, "FOR CMAX");
    t.set_piece(3, 1, "CMAX");
    t.set_piece(4, 1, "OBJECT-");
    t.set_piece(4, 2, "IVE FUNC");
    t.set_piece(4, 3, "TION");
    t.set_piece(5, 1, "KUHN-");
    t.set_piece(5, 2, "TUCKER");
    t.set_piece(5, 3, "ERROR");
    t.set_piece(6, 1, "LAGRANG-");
    t.set_piece(6, 2, "IAN");
    t.set_piece(6, 3, "FUNCTION");
    for (Int c = 1; c <= C; ++c) tolerance_pieces(a, t, 6 + c, c);
    varied_pieces(a, t, 6 + C + 1, NDEC);

    if (rpt::summary_written()) CVB_SQHDST(a, t, h, K);
    if (rpt::results_library_called()) opt_results_library(a, 3, 1);
    t.print(a.HEADER);
  }
  CVB_DEFHIS(a.BLOCK, a.HEADER, a.table(kVTAB1), a.table(kLVTAB1));
  if (a.IPARAM(sqp::kIpPlots) != 0) plots(a, h, K);
}

namespace {

constexpr Int kPlotLines = 57;
constexpr Int kPlotPage = 2;  // HRP_RPTHDR mode: a plot on a page of its own

// A real scratch record of the pool, given back when it goes out of scope.
class RealArea {
 public:
  explicit RealArea(Int words) {
    Int n = std::max<Int>(words, 1);
    HDM_ALLOCR(&n, &id_, &loc_);
  }
  ~RealArea() {
    if (id_ != 0) HDM_ATFREE(&id_);
  }
  RealArea(const RealArea&) = delete;
  RealArea& operator=(const RealArea&) = delete;
  bool taken() const { return id_ != 0 && loc_ > 0; }
  Real* at(Int k) const { return &rpt::pool_r(loc_ + k - 1); }

 private:
  Int id_ = 0, loc_ = 0;
};

// The three plot flags of the run's option record, each 1 or 0.
std::array<Int, 3> plot_flags() {
  std::array<Int, 3> f = rpt::plot_flag_words();
  for (Int& v : f) v = v == 1 ? 1 : 0;
  return f;
}

std::vector<Int> words_of(const std::string& s) {
  std::vector<Int> w(s.size() / 4 + 1, pack_word(""));
  pack_words(s, w.data(), static_cast<Int>(w.size()));
  return w;
}

struct Curve {
  const Real* y = nullptr;
  char symbol = 'A';
  std::vector<Int> label = words_of("");
  Int nlabel = 0;
};

// One plot of up to three curves over iterations 0 to K.
void plot(const OptWriterArgs& a,
          const Real* x,
          Int npt,
          const std::vector<Curve>& curves,
          const std::string& vtitle,
          const Int* vwords = nullptr) {
  std::array<const Real*, 5> y{x, x, x, x, x};  // curves beyond the count are not read
  std::array<Int, 7> sym{};
  std::array<std::vector<Int>, 5> lab;
  std::array<Int, 5> nlab{};
  for (std::size_t k = 0; k < 5; ++k) {
    lab[k] = words_of("");
    sym[k] = pack_word("");
    if (k < curves.size()) {
      y[k] = curves[k].y;
      sym[k] = pack_word(std::string(1, curves[k].symbol));
      lab[k] = curves[k].label;
      nlab[k] = curves[k].nlabel;
    }
  }
  sym[5] = pack_word("*");
  sym[6] = pack_word("M");
  std::vector<Int> vt;
  for (char ch : vtitle) vt.push_back(pack_word(std::string(1, ch)));
  const Int nvt = static_cast<Int>(vt.size());
  if (vwords == nullptr) vwords = vt.data();
  const std::vector<Int> ht = words_of("ITERATION NUMBER");
  const Int nht = 16, ntitle = 0, ncurve = static_cast<Int>(curves.size());
  const std::array<Int, 3> f = plot_flags();
  const Int unit = report_unit();
  const Real RMISS = rmiss();
  rpt::page(kPlotLines, kPlotPage, a.HEADER);
  HRP_PLEXEC(x, y[0], y[1], y[2], y[3], y[4], &npt, &ncurve, &sym[0], &sym[1], &sym[2], &sym[3], &sym[4], &sym[5],
             &sym[6], vwords, &nvt, ht.data(), &nht, lab[0].data(), lab[1].data(), lab[2].data(), lab[3].data(),
             lab[4].data(), &nlab[0], &nlab[1], &nlab[2], &nlab[3], &nlab[4], ht.data(), &ntitle, &f[0], &f[1], &f[2],
             &unit, &RMISS);
}

void plots(const OptWriterArgs& a, const SqpHistory& h, Int K) {
  const Int npt = K + 1;
  RealArea xs(npt), ys(3 * npt);
  if (!xs.taken() || !ys.taken()) return;
  for (Int k = 0; k <= K; ++k) *xs.at(k + 1) = static_cast<Real>(k);
  const auto one = [&](Int base, bool sense, const std::string& title) {
    for (Int k = 0; k <= K; ++k) {
      const Real v = a.RPARAM(base + k);
      *ys.at(k + 1) = sense ? a.shown(v) : v;
    }
    plot(a, xs.at(1), npt, {Curve{ys.at(1)}}, title);
  };
  one(h.H1(), true, "OBJECTIVE FUNCTION");
  one(h.H2(), true, "LAGRANGE FUNCTION");
  for (Int c = 1; c <= h.C; ++c) {
    for (Int k = 0; k <= K; ++k) *ys.at(k + 1) = a.RPARAM(h.constraint(c, k));
    std::string id(12, ' ');
    const Int row = a.LCID >= 3 ? a.N - a.cid_base() + c : 0;
    if (row >= 1 && a.CIDS != nullptr && rpt::table_row_ok(row, a.LCID) &&
        rpt::readable(a.CIDS + (row - 1) * a.LCID, 3))
      id = unpack_words(a.CIDS + (row - 1) * a.LCID, 3);
    plot(a, xs.at(1), npt, {Curve{ys.at(1)}}, "CONSTRAINT " + std::to_string(c) + " " + id);
  }
  for (Int j = 1; j <= h.D; ++j) {
    const Int i = a.N - h.D + j;
    for (Int k = 0; k <= K; ++k) {
      *ys.at(k + 1) = varied_plot_value(a, j, a.XMAX(i), false);
      *ys.at(npt + k + 1) = varied_plot_value(a, j, a.RPARAM(h.value(j, k)), true);
      *ys.at(2 * npt + k + 1) = varied_plot_value(a, j, a.XMIN(i), false);
    }
    // The variable's label: its description, or its name words in pairs,
    // each pair followed by a blank word. The 12 name words give 18 words,
    // not a round 16 (pairs and blanks come in threes); HRP_PACKH drops
    // the blanks again.
    const Int at = a.NVAR - h.D + j;
    const VariedLabel l = varied_label(a, at >= 1 && at <= a.NVAR ? a.ENTRY(at) : 0);
    std::vector<Int> raw;
    if (l.iflag == 0) {
      raw.assign(std::begin(l.desc), std::end(l.desc));
    } else {
      for (Int w = 0; w < 12; w += 2) {
        raw.push_back(l.words[w]);
        raw.push_back(l.words[w + 1]);
        raw.push_back(pack_word(""));
      }
    }
    std::vector<Int> packed(raw.size() + 1, pack_word(""));
    packed[0] = pack_word("V:");
    Int nw = 0;
    const Int nraw = static_cast<Int>(raw.size());
    HRP_PACKH(raw.data(), &nraw, packed.data() + 1, &nw);
    // The vertical title, one character a word, in a pool area of 8 words.
    const std::string vtitle = "VARY " + std::to_string(j);
    rpt::Scratch title_area(8);
    if (!title_area.taken()) continue;
    for (std::size_t k = 0; k < 8; ++k)
      rpt::pool_i(title_area.loc() + static_cast<Int>(k)) =
          pack_word(k < vtitle.size() ? std::string(1, vtitle[k]) : "");
    plot(a, xs.at(1), npt,
         {Curve{ys.at(1), 'U', words_of("U:  UPPER BOUND "), 16}, Curve{ys.at(npt + 1), 'V', packed, 4 * (nw + 1)},
          Curve{ys.at(2 * npt + 1), 'L', words_of("L:  LOWER BOUND "), 16}},
         vtitle.substr(0, 8), rpt::pool_ptr(title_area.loc()));
  }
}

}  // namespace

}  // namespace cvb
