// The last element of a block's plot request list: its histories go to
// the results summary only.
#include "report/common/report_host.h"
#include "report/convergence/history.h"

namespace cvb {

void CVB_HISSUM(const WriterArgs& a, Int request, HistoryAreas& areas) {
  if (!rpt::summary_written()) return;
  Int req = request;
  const Int at = HDM_LOCATI(&req);
  if (at < 1 || HDM_LENTHI(&req) < kReqSpecs) return;
  const Int code = rpt::pool_i(at + kReqCode - 1);
  bool any = false;
  for (const Prime p : {Prime::kVariables, Prime::kErrors, Prime::kRatios, Prime::kMaxRatio, Prime::kVariablesAndErrors,
                        Prime::kErrorVsVariable, Prime::kRatioVsVariable}) {
    any = any || requests(code, p);
  }
  if (!any) return;
  store_histories(a, selected_histories(a, request, areas), areas);
}

}  // namespace cvb
