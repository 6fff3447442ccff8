// Report section of tear streams and design specs converged together by
// Broyden's method.
#include "equations/brynew_layout.h"
#include "frame/output.h"
#include "report/common/report_host.h"
#include "report/convergence/writer.h"

namespace cvb {

namespace {

constexpr Format kMaxitWait{"(5X,'MAXIT = ',I4,' WAIT = ',I3)"};
constexpr Format kMaxit{"(5X,'MAXIT = ',I4)"};

void parameters(const WriterArgs& a) {
  // WAIT is shown just for a block with tear streams; the List must follow the order of the
  // format, MAXIT and then WAIT.
  if (a.ntear_streams() > 0) {
    report(kMaxitWait, List{}.add(a.IPARAM(broyden_param::kMAXIT)).add(a.IPARAM(broyden_param::kWAIT)));
  } else {
    report(kMaxit, List{}.add(a.IPARAM(broyden_param::kMAXIT)));
  }
  spec_step_lines(a);
}

}  // namespace

void CVB_BRYDER(const WriterArgs& a) {
  // The parameter count uses the same tear-stream test as parameters(): 3 specs give 3 + 2 + 1 = 6
  // with tear streams and 5 without.
  write_block(a, {.frame_count = short_frame_count(a),
                  .param_count = a.NSPEC + 2 + (a.ntear_streams() > 0 ? 1 : 0),
                  .newton_count = *rpt::initv_int(),
                  .parameters = parameters});
}

}  // namespace cvb
