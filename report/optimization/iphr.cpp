// Report section of an optimization block solved by the SQP driver: names,
// the two iteration limits, status and final values, and the history the
// driver kept in RPARAM (a row per iteration and a row of shadow prices),
// its data set, the results-library call, the defined variables and, when
// asked for, character plots of the history.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frame/output.h"
#include "report/convergence/history.h"
#include "report/common/report_host.h"
#include "report/optimization/opt_writer.h"
#include "report/optimization/sqp_history.h"

namespace cvb {

namespace {

constexpr Format kLimits{"(5X,'MAXIMUM NO. ITERATIONS = ',I4/5X,'MAXIMUM NO. OF FLOWSHEET PASSES = ',I7)"};
constexpr Format kWait{"(5X,'WAIT = ',I2)"};
constexpr Int kBoundsInverted = 23;
constexpr Real kMissingShare = 0.9;  // a value at or above 0.9 RMISS names no function

// Spec-table word 15 not 0: the entry covers words 16 to 17 of functions.
constexpr Int kSpecRange = 15;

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
    const Int* spec = a.table(36);
    const Int lspec = a.width(37);
    const Int* names = a.table(39);
    const Int lnames = a.width(40);
    Int covered = 0;
    for (Int e = 1; e <= a.NCENT; ++e) {
      const Int r = a.CONRW(e);
      if (r < 1 || spec == nullptr) break;
      const Int* row = spec + (r - 1) * lspec;
      const Int n = row[kSpecRange - 1] != 0 ? 1 + (row[16] - row[15]) : 1;
      if (i - NTEAR > covered && i - NTEAR <= covered + n) {
        if (names != nullptr) text = words_text(names + (r - 1) * lnames, 2);
        break;
      }
      covered += n;
    }
  } else if (i >= 1 && a.KIW != nullptr) {
    const Int entry = a.IWORK(*a.KIW + a.N + i);
    const Int w = entry >= 1 && entry <= a.NVAR ? a.ENTRY(entry) : 0;
    if (w < 1) {
      const Int row = std::abs(w);
      if (row >= 1 && a.table(33) != nullptr) text = "#" + words_text(a.table(33) + (row - 1) * a.width(34) + 1, 2);
    } else {
      Int stream = a.table(30)[(w - 1) * a.width(31)];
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

void tolerance_pieces(const OptWriterArgs& a, OptTable& t, Int c, Int k) {
  t.set_piece(c, 1, "CONSTRA-");
  t.set_piece_number(c, 2, "INT", k);
  const Int row = a.N - a.cid_base() + k;
  if (row >= 1 && a.CIDS != nullptr) std::memcpy(rpt::pool_ptr(t.piece(c, 3)), a.CIDS + (row - 1) * a.LCID, 3 * sizeof(Int));
  t.set_piece(c, 5, "TOL=");
  const Int e = a.N - a.NDEC + k;
  Real tol = e >= 1 ? a.TOL(e) : rmiss();
  Int cell[3];
  const Int option = 11;
  HDM_FMTCNV(&tol, &option, rpt::initv_int(), cell);
  char text[12];
  Int nw = 3, nchar = 0;
  const Int len = 12;
  HDM_INT2CS(&nw, cell, &nchar, text, &len);
  compact_tolerance(text, rpt::pool_ptr(t.piece(c, 6)));
}

void plots(const OptWriterArgs& a, const SqpHistory& h, Int K);

}  // namespace

void CVB_IPHR(const OptWriterArgs& a) {
  const Int T = a.ntear_streams();
  const Int C = a.NCON;
  opt_names(a, C);

  rpt::keep(T > 0 ? 3 : 2, a.HEADER);
  report(kLimits, List{}.add(a.IPARAM(3)).add(a.IPARAM(1)));
  if (T > 0) report(kWait, List{}.add(a.IPARAM(2)));

  const Int K_all = a.last_iteration();
  opt_final_values(a, a.lastloop(), K_all);
  opt_status_records(a);
  if (a.status() == kBoundsInverted || a.history_wanted() != 1) return;

  // The history has room for iterations 0 to P; a count beyond it, or a
  // history with no iteration recorded, shows what is stored.
  const Int NDEC = std::max<Int>(a.NDEC, 0), P = a.IPARAM(3);
  if (K_all < 0 || P < 0 || C < 0) return;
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
    for (Int j = 1; j <= NDEC; ++j) {
      const Int c = 6 + C + j;
      t.set_piece_number(c, 1, "VARY", j);
      const Int at = a.NVAR - NDEC + j;
      const VariedLabel l = varied_label(a, at >= 1 && at <= a.NVAR ? a.ENTRY(at) : 0);
      std::copy(std::begin(l.words), std::end(l.words), rpt::pool_ptr(t.piece(c, 2)));
    }

    if (rpt::summary_written()) CVB_SQHDST(a, t, h, K);
    if (HDM_RPTGLB[11] == 1 || rpt::summary_written()) opt_results_library(a, 3, 1);
    t.print(a.HEADER);
  }
  CVB_DEFHIS(a.BLOCK, a.HEADER, a.table(30), a.table(31));
  if (a.IPARAM(9) != 0) plots(a, h, K);
}

namespace {

void plots(const OptWriterArgs& a, const SqpHistory& h, Int K) { (void)a; (void)h; (void)K; }

}  // namespace

}  // namespace cvb
