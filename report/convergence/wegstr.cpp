// Report section of a block converged by Wegstein's method: the shared
// order of work with the acceleration parameters.
#include "frame/output.h"
#include "report/common/report_host.h"
#include "report/convergence/host_method_layout.h"
#include "report/convergence/writer.h"

namespace cvb {

namespace {

// Gives write_block the line counts and the parameter callback for a Wegstein block. write_block
// passes param_count to the page keep before it calls parameters, so both must test NACCEL the
// same way: two fixed lines, plus one when it is nonzero.
constexpr Format kMaxit{"(5X,'MAXIT= ',I4,' WAIT ',I3,' ITERATIONS BEFORE ','ACCELERATING')"};
constexpr Format kEvery{"(5X,'ACCELERATE EVERY ',I3,' ITERATIONS')"};
constexpr Format kEveryFor{"(5X,'ACCELERATE EVERY ',I3,' ITERATIONS FOR ',I3,' ITERATIONS')"};
constexpr Format kBounds{"(5X,'QMAX = ',G9.2,' QMIN = ',G9.2)"};

void parameters(const WriterArgs& a) {
  namespace wp = wegstein_param;
  const Int MAXIT = a.IPARAM(wp::kMAXIT), WAIT = a.IPARAM(wp::kWAIT), NACCEL = a.IPARAM(wp::kNACCEL),
            NFOR = a.IPARAM(wp::kNFOR);
  report(kMaxit, List{}.add(MAXIT).add(WAIT));
  if (NACCEL != 0) {
    // The run length is shown unless it is exactly 1: NACCEL 5 with NFOR 2 prints EVERY 5 ... FOR
    // 2, and an NFOR of 0 is printed too.
    if (NFOR == 1) {
      report(kEvery, List{}.add(NACCEL));
    } else {
      report(kEveryFor, List{}.add(NACCEL).add(NFOR));
    }
  }
  report(kBounds, List{}.add(a.RPARAM(wp::kQMAX)).add(a.RPARAM(wp::kQMIN)));
}

}  // namespace

void CVB_WEGSTR(const WriterArgs& a) {
  // The divisions are integer ones: 10 tear streams, 5 specs and kind 3 keep 2 * 4 + 1 + 2 + 4 =
  // 15 lines.
  write_block(a, {.frame_count = long_frame_count(a),
                  .param_count = a.IPARAM(wegstein_param::kNACCEL) != 0 ? 3 : 2,
                  .newton_count = *rpt::initv_int(),
                  .parameters = parameters});
}

}  // namespace cvb
