// Report section of an optimization block solved by BOBYQA (Powell 2009)
// under the penalty layer: names, the optimizer's four parameters, status
// and final values, and the table of the calls of the last pass that the
// kernel kept in RPARAM, with its data set and the results-library call.
#include <algorithm>
#include <cstring>
#include <limits>

#include "cvb/cvb.h"
#include "frame/output.h"
#include "optimize/bobyqa/optbqa_layout.h"
#include "report/common/report_host.h"
#include "report/convergence/history.h"
#include "report/optimization/opt_writer.h"

namespace cvb {

namespace {

constexpr Format kMaxfun{"(5X,'MAXIMUM NO. OF ITERATIONS = ',I4)"};
constexpr Format kNpt{"(5X,'NO. OF INTERPOLATION CONDITIONS = ',I4)"};
constexpr Format kRhobeg{"(5X,'INITIAL TRUST REGION RADIUS = ',G13.5)"};
constexpr Format kRhoend{"(5X,'FINAL TRUST REGION RADIUS = ',G13.5)"};
constexpr Int kWorkspaceSlot = 7;  // written into CVB_BOBYQA1 word 29

}  // namespace

namespace {
// Above this (n + 1)(n + 2)/2 does not fit in an integer; the kernel has
// refused such a problem long before.
constexpr Int kMaxBobyqaVariables = 1000000000;
}  // namespace

void CVB_BOBYQAR(const OptWriterArgs& a) {
  if (!opt_counts_agree(a)) return;
  opt_names(a, a.NCON);

  const Int NDEC = a.NDEC;
  const Int NPT = a.IPARAM(kBqaNpt) == imiss() ? 2 * NDEC + 1 : a.IPARAM(kBqaNpt);
  const Int MAXFUN = a.IPARAM(kBqaMaxfun);
  // Two lines kept together, though four follow: the count the host is
  // documented to receive, so a page break may split the four.
  rpt::keep(2, a.HEADER);
  report(kMaxfun, List{}.add(MAXFUN));
  report(kNpt, List{}.add(NPT));
  report(kRhobeg, List{}.add(a.RWORK(kBqaRadius)));
  report(kRhoend, List{}.add(a.RPARAM(kBqaRhoend)));

  const Int NIT_all = a.lastloop();
  opt_final_values(a, NIT_all, *rpt::initv_int());
  opt_status_records(a);

  if (NIT_all < 1) return;
  // The kernel keeps calls 1 to MAXFUN + 1 of a pass; rows beyond that room
  // were never stored and are not read.
  const Int room = MAXFUN < 0 ? 0 : MAXFUN == std::numeric_limits<Int>::max() ? MAXFUN : MAXFUN + 1;
  const Int NIT = std::min(NIT_all, room);
  const Int M = std::max<Int>(a.M, 0);
  // The kernel keeps a history only for a problem it accepted: at least
  // one variable, NPT within n + 2 .. (n + 1)(n + 2)/2 and a length that
  // fits in an integer. Any other NPT, NDEC or MAXFUN would place the rows
  // where the kernel never wrote.
  Int slots = 0;
  if (NIT < 1 || NDEC < 1 || NDEC > kMaxBobyqaVariables || NPT < NDEC + 2 || NPT > (NDEC + 1) * (NDEC + 2) / 2 ||
      !bobyqa_rparam_slots_fit(NDEC, NPT, MAXFUN, M, slots))
    return;
  CVB_BOBYQA1.LWSPAC = kWorkspaceSlot;
  const BobyqaHistory h = bobyqa_history(NDEC, NPT, MAXFUN, M);
  const Int NCOLS = M > 0 ? NDEC + M + 5 : NDEC + 2;
  const Int first_var = NCOLS - NDEC + 1;
  // The cell area has room for NIT + 1 rows; only the NIT filled rows are
  // printed.
  OptTable t(NIT + 1, NCOLS, NIT + 1, NIT);
  if (!t.taken()) return;

  // Cells, row by row.
  const auto shown = [&](Real v) { return a.shown(v); };
  for (Int k = 1; k <= NIT; ++k) {
    t.set_number(k, 1, k);
    const Int pv = h.values(k);
    t.set_real(k, 2, shown(a.RPARAM(pv)));
    if (M > 0) {
      t.set_real(k, 3, shown(a.RPARAM(pv + 1)));
      t.set_real(k, 4, a.RPARAM(pv + 2));
      t.set_real(k, 5, shown(a.RPARAM(pv)) + shown(a.RPARAM(pv + 1)));
      for (Int j = 1; j <= M; ++j) t.set_real(k, 5 + j, a.RPARAM(h.constraints(k) + j - 1));
    }
    for (Int j = 1; j <= NDEC; ++j)
      varied_report_value(a, j, a.RPARAM(h.points(k) + j - 1), rpt::pool_ptr(t.cell(k, first_var + j - 1)));
  }

  // Headings.
  t.set_piece(1, 1, "ITER-");
  t.set_piece(1, 2, "ATION");
  t.set_piece(1, 3, "NO.");
  t.set_piece(2, 1, "OBJECT-");
  t.set_piece(2, 2, "IVE");
  t.set_piece(2, 3, "FUNCTION");
  if (M > 0) {
    t.set_piece(3, 1, "CONSTR-");
    t.set_piece(3, 2, "AINT");
    t.set_piece(3, 3, "PENALTY");
    t.set_piece(4, 1, "PENALTY");
    t.set_piece(4, 2, "PRE-");
    t.set_piece(4, 3, "FACTOR");
    t.set_piece(5, 1, "LAGRANG-");
    t.set_piece(5, 2, "IAN");
    t.set_piece(5, 3, "FUNCTION");
    for (Int j = 1; j <= M; ++j) tolerance_pieces(a, t, 5 + j, j);
  }
  varied_pieces(a, t, first_var, NDEC);

  if (rpt::summary_written()) CVB_BQHDST(a, t, h, NIT);
  if (rpt::results_library_called()) opt_results_library(a, 3, 1);
  t.print(a.HEADER);
  CVB_DEFHIS(a.BLOCK, a.HEADER, a.table(kVTAB1), a.table(kLVTAB1));
}

}  // namespace cvb
