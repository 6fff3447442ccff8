// Report section of a block converged by direct substitution.
#include "frame/output.h"
#include "report/common/report_host.h"
#include "report/convergence/host_method_layout.h"
#include "report/convergence/writer.h"

namespace cvb {

namespace {

constexpr Format kMaxit{"(7X,'MAXIT= ',I4)"};

void parameters(const WriterArgs& a) { report(kMaxit, List{}.add(a.IPARAM(direct_param::kMAXIT))); }

}  // namespace

void CVB_DIRECR(const WriterArgs& a) {
  // The Newton count of this method is the missing integer.
  write_block(
      a, {.frame_count = long_frame_count(a), .param_count = 1, .newton_count = imiss(), .parameters = parameters});
}

}  // namespace cvb
