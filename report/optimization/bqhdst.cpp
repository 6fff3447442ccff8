// The iteration history of a BOBYQA block as a data set of the results
// summary: its identifier sets (points, columns, properties), the list
// that joins them, and the values column by column.
#include <algorithm>

#include "optimize/bobyqa/optbqa_layout.h"
#include "report/common/report_host.h"
#include "report/common/summary.h"
#include "report/optimization/opt_writer.h"

namespace cvb {

void CVB_BQHDST(const OptWriterArgs& a, const OptTable& t, const BobyqaHistory& h, Int NIT) {
  const Int NCOLS = t.ncols();
  const Int M = h.M;
  const Int NDEC = h.n;
  Int L = 0;
  history_sets(a, t, NIT, NCOLS - 1, false, L);
  for (Int k = 1; k <= NIT; ++k) sum::integer(sum::kPlain, k);
  const Int first_var = NCOLS - NDEC + 1;
  for (Int c = 2; c <= NCOLS; ++c) {
    heading_pieces(t, c);
    for (Int k = 1; k <= NIT; ++k) {
      const Int pv = h.values(k);
      Real v = 0.0;
      if (c >= first_var) {
        v = varied_report_value(a, c - first_var + 1, a.RPARAM(h.points(k) + c - first_var), nullptr);
      } else if (c == 2) {
        v = a.shown(a.RPARAM(pv));
      } else if (c == 3) {
        v = a.shown(a.RPARAM(pv + 1));
      } else if (c == 4) {
        v = a.RPARAM(pv + 2);
      } else if (c == 5) {
        v = a.shown(a.RPARAM(pv) + a.RPARAM(pv + 1));
      } else if (c <= M + 5) {
        v = a.RPARAM(h.constraints(k) + c - 6);
      }
      sum::real(sum::kPlain, v);
    }
  }
  sum::text(sum::kPlain, ")");
  sum::end();
}

}  // namespace cvb
