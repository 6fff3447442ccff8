// Report section of a design spec converged by interval halving.
#include "equations/single_spec_layout.h"
#include "frame/output.h"
#include "report/common/report_host.h"
#include "report/convergence/writer.h"

namespace cvb {

namespace {

// Prints the iteration limit and, if one was given, the first step of the search, then leaves the
// rest of the section to write_block, which calls parameters at its place in the shared order.
constexpr Format kMaxitStep{"(5X,'MAXIT= ',I4,' STEP-SIZE= ',G13.5,'% OF RANGE')"};
constexpr Format kMaxit{"(5X,'MAXIT= ',I4)"};

void parameters(const WriterArgs& a) {
  const Real STEP = a.RPARAM(spec_param::kFirstStep);
  const Int MAXIT = a.IPARAM(spec_param::kMAXIT);
  // A missing step holds the missing-value mark and is left out. A given step is a fraction, so
  // 0.05 prints as 5 percent.
  if (STEP < rmiss()) {
    report(kMaxitStep, List{}.add(MAXIT).add(100.0 * STEP));
  } else {
    report(kMaxit, List{}.add(MAXIT));
  }
}

}  // namespace

void CVB_INHALR(const WriterArgs& a) {
  write_block(a, {.frame_count = short_frame_count(a),
                  .param_count = 2,
                  .newton_count = *rpt::initv_int(),
                  .parameters = parameters});
}

}  // namespace cvb
