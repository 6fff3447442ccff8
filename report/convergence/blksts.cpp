// Block status records of the results summary: the computed status, the
// block status, and for a block that never ran and left no error text of
// its own, an error text data set.
#include <string>

#include "report/common/block_status.h"
#include "report/common/report_host.h"
#include "report/common/summary.h"
#include "report/convergence/cbk.h"

namespace cvb {

namespace {

enum class SumStatus : Int { kOk = 0, kNotConverged = 1, kWarning = 2 };

bool has_error_text(Int block) {
  const Int L = HDM_LOCATI(&block);
  if (L < 1) return false;
  if (HDM_LENTHI(&block) < HDM_BLK_ERRTXT) return false;
  const Int id = rpt::pool_i(L + HDM_BLK_ERRTXT - 1);
  if (id < 1 || id == imiss()) return false;
  return HDM_LENTHI(&id) > 0;
}

void path(const BlkstsArgs& a) {
  sum::text(sum::kPlain, "DSET");
  sum::text(sum::kPlain, "CONVERGENCE");
  sum::method_path(a.method);
  sum::block_path(a.block);
}

}  // namespace

void CVB_BLKSTS(const BlkstsArgs& a) {
  if (!rpt::summary_written()) return;
  const std::string method = rpt::trim_right(rpt::words_text(a.method, 3));
  SumStatus v = SumStatus::kNotConverged;
  using S = BlockStatus;
  if (is(a.status, S::kNotMonotonic) || is(a.status, S::kWarnings) || is(a.status, S::kWarningsOther) ||
      (is(a.status, S::kOutsideBounds) && a.ntear == 0 && method != "COMPLEX" && method != "SQP")) {
    v = SumStatus::kWarning;
  } else if (is(a.status, S::kConverged) && a.slot16 < 2) {
    v = SumStatus::kOk;
  }

  path(a);
  sum::text(sum::kPlain, "COMPSTAT");
  sum::text(sum::kPlain, "@L_1");
  sum::integer(sum::kKeyword, static_cast<Int>(v));
  sum::end();

  path(a);
  sum::text(sum::kPlain, "BLKSTAT");
  sum::text(sum::kPlain, "@BLKSTAT");
  sum::integer(sum::kFirst, static_cast<Int>(v));
  sum::integer(sum::kClose, 0);
  sum::end();

  if (a.status != -imiss() || has_error_text(a.block)) return;
  const Int ida = sum::idset();
  sum::text(sum::kKeyword, "PROPERTIES");
  sum::integer(sum::kFirst, 747);
  sum::text(sum::kClose, "*6");
  sum::end();
  const Int idb = sum::idset();
  sum::text(sum::kKeyword, "NPOINTS");
  sum::text(sum::kFirst, " ");
  sum::text(sum::kJoined, "#");
  sum::integer(sum::kClose, 1);
  sum::end();
  // This list is numbered from slot 4 directly; the current-list slot is
  // left as it was.
  const Int L = rpt::sum_next_list();
  sum::lset(L);
  sum::text(sum::kFirst, " ");
  sum::id_ref(sum::kPlain, ida);
  sum::text(sum::kPlain, "&");
  sum::id_ref(sum::kClose, idb);
  sum::end();
  path(a);
  sum::text(sum::kPlain, "ERRTXT ");
  sum::list_ref(L);
  rpt::sum_next_list() = L + 1;
  sum::text(sum::kFirst, " ");
  sum::text(sum::kChar, "BLOCK NEVER EXECUTED");
  sum::text(sum::kClose, " ");
  sum::end();
}

}  // namespace cvb
