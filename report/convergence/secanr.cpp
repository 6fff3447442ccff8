// Report section of a design spec converged by the secant method, with or
// without bracketing.
#include <array>

#include "equations/single_spec_layout.h"
#include "frame/output.h"
#include "report/common/report_host.h"
#include "report/convergence/writer.h"

namespace cvb {

namespace {

constexpr Format kSteps{
    "(5X,'MAXIT= ',I4,' STEP-SIZE= ',G13.5,'% OF RANGE'/16X,' MAX-STEP=  ',G13.3,'% OF RANGE'/16X,"
    "' XTOL=      ',1P,G13.6)"};
constexpr Format kOld{"(5X,'THE ',A4,'ALGORITHM WAS USED.')"};
constexpr Format kNew{"(5X,'THE ',A4,'ALGORITHM WAS USED WITH BRACKETING=',2A4)"};
constexpr Format kLast{"(5X,'THE LAST VALUE OF THE MANIPULATED VARIABLE WAS ',7A4)"};

namespace sp = spec_param;

// The flat-response slot printed as the bracketing option; the last-value
// slot: where the variable was left. The texts are printed as given
// ("ITSINITAL" included).
constexpr std::array<const char*, 3> kBracketing{"NO", "YES", "CHKBNDS"};
constexpr std::array<const char*, 4> kLastValue{"SET TO ITS LOCAL EXTREMUM.", "RESET TO ITSINITAL VALUE.",
                                                "SET TO ITS LOWER BOUND.", "SET TO ITS UPPER BOUND."};
constexpr Int kLeftAsIs = 4;
constexpr Int kConverged = 1;

// The last-value line follows the algorithm line.
bool last_value_line(const WriterArgs& a) {
  const Int IALG = a.IPARAM(sp::kMethod), ILAST = a.IPARAM(sp::kLastValue);
  // A code outside the table has no text to show: no line.
  return IALG != sp::kOldMethod && a.status() != kConverged && ILAST != kLeftAsIs && ILAST >= 0 &&
         ILAST < static_cast<Int>(kLastValue.size());
}

void parameters(const WriterArgs& a) {
  const Real RMISS = rmiss();
  const Int MAXIT = a.IPARAM(sp::kMAXIT);
  const Real first = a.RPARAM(sp::kFirstStep), largest = a.RPARAM(sp::kMaxStep);
  const Real step = first >= RMISS ? 1.0 : 100.0 * first;
  const Real maxstep = largest >= RMISS ? 100.0 : 100.0 * largest;
  report(kSteps, List{}.add(MAXIT).add(step).add(maxstep).add(a.RPARAM(sp::kXTOL)));
  if (a.IPARAM(sp::kMethod) == sp::kOldMethod) {
    report(kOld, List{}.add(pack_word("OLD ")));
    return;
  }
  std::array<Int, 2> b{pack_word(""), pack_word("")};
  const Int IBRACK = a.IPARAM(sp::kFlatResponse);
  if (IBRACK >= 0 && IBRACK < static_cast<Int>(kBracketing.size())) {
    pack_words(kBracketing[static_cast<std::size_t>(IBRACK)], b.data(), 2);
  }
  report(kNew, List{}.add(pack_word("NEW ")).add(b[0]).add(b[1]));
  if (last_value_line(a)) {
    std::array<Int, 7> w{};
    pack_words(kLastValue[static_cast<std::size_t>(a.IPARAM(sp::kLastValue))], w.data(), 7);
    report(kLast, List{}.add(std::span<const Int>(w)));
  }
}

}  // namespace

void CVB_SECANR(const WriterArgs& a) {
  write_block(a, {.frame_count = short_frame_count(a),
                  .param_count = last_value_line(a) ? 5 : 4,
                  .newton_count = *rpt::initv_int(),
                  .parameters = parameters});
}

}  // namespace cvb
