// Report section of a block that converges tear streams by Broyden's
// method.
#include "equations/brynew_layout.h"
#include "frame/output.h"
#include "report/common/report_host.h"
#include "report/convergence/writer.h"

namespace cvb {

namespace {

constexpr Format kMaxit{"(5X,'MAXIT= ',I4,' WAIT ',I3,' ITERATIONS BEFORE ACCELERATING')"};

void parameters(const WriterArgs& a) {
  report(kMaxit, List{}.add(a.IPARAM(broyden_param::kMAXIT)).add(a.IPARAM(broyden_param::kWAIT)));
}

}  // namespace

void CVB_BRYSTR(const WriterArgs& a) {
  write_block(a, {.frame_count = long_frame_count(a),
                  .param_count = 1,
                  .newton_count = *rpt::initv_int(),
                  .parameters = parameters});
}

}  // namespace cvb
