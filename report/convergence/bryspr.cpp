// Report section of design specs converged by Broyden's method.
#include "equations/bryden_layout.h"
#include "frame/output.h"
#include "report/common/report_host.h"
#include "report/convergence/writer.h"

namespace cvb {

namespace {

constexpr Format kMaxit{"(5X,'MAXIT= ',I4)"};
constexpr Format kHead{"(5X,'VARIABLE     STEP-SIZE(% OF RANGE)')"};
constexpr Format kStep{"(7X,I3,13X,G13.5)"};

void parameters(const WriterArgs& a) {
  report(kMaxit, List{}.add(a.IPARAM(bryspc_param::kMAXIT)));
  report(kHead);
  for (Int i = 1; i <= a.NSPEC; ++i) {
    // The step is stored as a fraction of the range and printed in percent: 0.02 shows as 2.0. A
    // missing step prints as 1.0.
    const Real r = a.RPARAM(bryspc_param::perturbation(i));
    report(kStep, List{}.add(i).add(r >= rmiss() ? 1.0 : 100.0 * r));
  }
}

}  // namespace

void CVB_BRYSPR(const WriterArgs& a) {
  // The parameter count is the lines parameters() writes: MAXIT, the heading and one per spec, so
  // 3 specs give 5.
  write_block(a, {.frame_count = short_frame_count(a),
                  .param_count = a.NSPEC + 2,
                  .newton_count = *rpt::initv_int(),
                  .parameters = parameters});
}

}  // namespace cvb
