// Report section of a block converged by the multivariable solver.
#include "equations/mltvar_layout.h"
#include "frame/output.h"
#include "report/common/report_host.h"
#include "report/convergence/writer.h"

namespace cvb {

namespace {

constexpr Format kMaxit{"(7X,'MAXIT= ',I4)"};
constexpr Format kSteps{"(7X,' SCALE= ',F7.3,' FNU= ',F7.3,' FLA= ',F7.3,' TAU= ',F7.3)"};
constexpr Format kLimits{"(7X,' EPS= ',F7.3,' PHMIN= ',F7.3)"};

void parameters(const WriterArgs& a) {
  report(kMaxit, List{}.add(a.IPARAM(mltvar::kReportMAXIT)));
  // SCALE, FNU, FLA, TAU; then slots 5 and 6 under the labels EPS and
  // PHMIN, as the writer prints them (the kernel keeps EPS in kEPS).
  report(kSteps, List{}.add(a.RPARAM.span(mltvar::kSCALE, 4)));
  report(kLimits, List{}.add(a.RPARAM.span(mltvar::kEntry, 2)));
}

}  // namespace

void CVB_MLTVRR(const WriterArgs& a) {
  write_block(a, {.frame_count = short_frame_count(a),
                  .param_count = 3,
                  .newton_count = *rpt::initv_int(),
                  .parameters = parameters});
}

}  // namespace cvb
