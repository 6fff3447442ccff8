// The optimization history of an SQP block as a data set of the results
// summary: its identifier sets, the list that joins them, the row labels
// (the function with the largest error) and the values column by column.
#include "report/common/report_host.h"
#include "report/common/summary.h"
#include "report/optimization/opt_writer.h"
#include "report/optimization/sqp_history.h"

namespace cvb {

void CVB_SQHDST(const OptWriterArgs& a, const OptTable& t, const SqpHistory& h, Int K) {
  const Int NCOLS = t.ncols();
  const Int C = h.C;
  Int L = 0;
  history_sets(a, t, K + 1, NCOLS - 2, true, L);
  for (Int k = 0; k <= K; ++k) {
    sum::integer(sum::kPlain, k);
    sum::words(sum::kChar, rpt::pool_ptr(t.cell(k + 1, 2)), 12);
  }
  for (Int c = 3; c <= NCOLS; ++c) {
    heading_pieces(t, c);
    for (Int k = 0; k <= K; ++k) {
      Real v = 0.0;
      if (c == 3) {
        v = a.RPARAM(h.H4() + k);
      } else if (c == 4) {
        v = a.shown(a.RPARAM(h.H1() + k));
      } else if (c == 5) {
        v = a.RPARAM(h.H3() + k);
      } else if (c == 6) {
        v = a.shown(a.RPARAM(h.H2() + k));
      } else if (c <= 6 + C) {
        v = a.RPARAM(h.constraint(c - 6, k));
      } else {
        const Int j = c - 6 - C;
        v = varied_report_value(a, j, a.RPARAM(h.value(j, k)), nullptr);
      }
      sum::real(sum::kPlain, v);
    }
  }
  sum::text(sum::kPlain, ")");
  sum::end();
}

}  // namespace cvb
