// Report section of a block converged by the multivariable solver.
#include "frame/output.h"
#include "report/common/report_host.h"
#include "report/convergence/writer.h"

namespace cvb {

namespace {

constexpr Format kMaxit{"(7X,'MAXIT= ',I4)"};
constexpr Format kSteps{"(7X,' SCALE= ',F7.3,' FNU= ',F7.3,' FLA= ',F7.3,' TAU= ',F7.3)"};
constexpr Format kLimits{"(7X,' EPS= ',F7.3,' PHMIN= ',F7.3)"};

void parameters(const WriterArgs& a) {
  report(kMaxit, List{}.add(a.IPARAM(1)));
  report(kSteps, List{}.add(a.RPARAM.span(1, 4)));
  report(kLimits, List{}.add(a.RPARAM.span(5, 2)));
}

}  // namespace

void CVB_MLTVRR(const WriterArgs& a) {
  write_block(a, {.frame_count = short_frame_count(a),
                  .param_count = 3,
                  .newton_count = *rpt::initv_int(),
                  .parameters = parameters});
}

}  // namespace cvb
