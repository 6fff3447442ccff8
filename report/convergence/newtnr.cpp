// Report section of a block converged by Newton's method.
#include "frame/output.h"
#include "report/common/report_host.h"
#include "report/convergence/host_method_layout.h"
#include "report/convergence/writer.h"

namespace cvb {

namespace {

constexpr Format kLimits{"(5X,'MAXIMUM NO. ITERATIONS = ',I4/5X,'MAXIMUM NO. OF FLOWSHEET PASSES =',I7)"};
constexpr Format kWait{"(5X,'WAIT = ',I2)"};

void parameters(const WriterArgs& a) {
  namespace np = newton_param;
  report(kLimits, List{}.add(a.IPARAM(np::kMaxIterations)).add(a.IPARAM(np::kMaxPasses)));
  if (a.ntear_streams() > 0) report(kWait, List{}.add(a.IPARAM(np::kWAIT)));
  spec_step_lines(a);
}

}  // namespace

void CVB_NEWTNR(const WriterArgs& a) {
  // The frame keeps 2 lines for the kinds 3 and 4, not only for 3.
  const Int kind = a.kind();
  const Int frame = a.ntear_streams() / 5 + a.NSPEC / 5 + (kind == 3 || kind == 4 ? 2 : 1);
  write_block(a, {.frame_count = frame,
                  .param_count = a.NSPEC + 2 + (a.ntear_streams() > 0 ? 1 : 0),
                  .newton_count = a.INEWT(7),
                  .parameters = parameters});
}

}  // namespace cvb
