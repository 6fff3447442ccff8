// The entry of the BOBYQA optimizer: checks NPT and the ranges, partitions
// the workspace, moves the start point away from its bounds where it is
// closer than RHOBEG, and runs one step of the iteration. When the start
// point is unmoved, the value the host has just computed there serves as
// the first interpolation value at once.
#include <algorithm>

#include "frame/output.h"
#include "frame/saved.h"
#include "optimize/bobyqa/routines.h"

namespace cvb {

namespace {

constexpr Format kNptRange{
    "(6X,'RETURN FROM BOBYQA BECAUSE NPT IS NOT IN',' THE REQUIRED INTERVAL.'/6X,'SET NPT TO VALUE BETWEEN ',I4,"
    "' AND ',I4,'.')"};
constexpr Format kRangeSmall{
    "(6X,'RETURN FROM BOBYQA BECAUSE ONE OF THE',' DIFFERENCES XU(I)-XL(I)'/6X,' IS LESS THAN 2*RHOBEG.')"};
const MessageDef kMsgNptRange{kBobyqaLabel, 2, 1, kNptRange};
const MessageDef kMsgRangeSmall{kBobyqaLabel, 3, 2, kRangeSmall};
constexpr Format kRhobegNotPositive{"(6X,'RETURN FROM BOBYQA BECAUSE RHOBEG IS NOT POSITIVE.')"};
const MessageDef kMsgRhobeg{kBobyqaLabel, 2, 8, kRhobegNotPositive};
constexpr Format kRhoendNotPositive{"(6X,'RETURN FROM BOBYQA BECAUSE RHOEND IS NOT POSITIVE.')"};
const MessageDef kMsgRhoend{kBobyqaLabel, 2, 12, kRhoendNotPositive};

struct BobyqaSaved {
  Int NDIM = 0;  // re-derived every call: NPT + n
};
BobyqaSaved g_saved{};
[[maybe_unused]] const bool g_registered = register_saved(g_saved);

}  // namespace

namespace for_testing::bobyqa {
void reset_saved_for_testing() { g_saved = BobyqaSaved{}; }
}  // namespace for_testing::bobyqa

void CVB_BOBYQA(const BobyqaArgs& a) {
  cvb_bobyqa1_block& s = bobyqa1();
  const Int n = a.n;
  const Int NPT = a.NPT;
  s.NF = a.IWORK(kBqaCount) - 1;
  s.FCUR = a.FPEN;
  const bool start = a.IWORK(kBqaResume) <= 0;

  // Checked on every call, not only at the start of a run: the partition
  // below is only sound for an NPT in this interval.
  if (NPT < n + 2 || NPT > (n + 1) * (n + 2) / 2) {
    a.ISTAT = as_int(BobyqaStatus::kRejected);
    issue(kMsgNptRange, a.INFO, List{n + 2, (n + 1) * (n + 2) / 2});
    return;
  }
  g_saved.NDIM = NPT + n;
  const BobyqaWorkspace w = bobyqa_workspace(a.W, n, NPT);

  bool unmoved = true;
  if (start) {
    const Real RHOBEG = a.RHOBEG;
    // A radius that is not positive gives no initial set (its steps would
    // divide by zero).
    if (!(RHOBEG > 0.0)) {
      a.ISTAT = as_int(BobyqaStatus::kRejected);
      issue(kMsgRhobeg, a.INFO);
      return;
    }
    // Nor does a final radius that is not positive: RHO would never reach
    // it, and the run would ask for the same point until MAXFUN is spent.
    if (!(a.RHOEND > 0.0)) {
      a.ISTAT = as_int(BobyqaStatus::kRejected);
      issue(kMsgRhoend, a.INFO);
      return;
    }
    for (Int j = 1; j <= n; ++j) {
      const Real range = a.XU(j) - a.XL(j);
      // Written as a negated >= so that a NaN range is refused as well.
      if (!(range >= 2.0 * RHOBEG)) {
        a.ISTAT = as_int(BobyqaStatus::kRejected);
        issue(kMsgRangeSmall, a.INFO);
        return;
      }
      const Real before = a.X(j);
      w.SL(j) = a.XL(j) - a.X(j);
      w.SU(j) = a.XU(j) - a.X(j);
      if (w.SL(j) >= -RHOBEG) {
        if (w.SL(j) >= 0.0) {
          a.X(j) = a.XL(j);
          w.SL(j) = 0.0;
          w.SU(j) = range;
        } else {
          a.X(j) = a.XL(j) + RHOBEG;
          w.SL(j) = -RHOBEG;
          w.SU(j) = std::max(a.XU(j) - a.X(j), RHOBEG);
        }
      } else if (w.SU(j) <= RHOBEG) {
        if (w.SU(j) <= 0.0) {
          a.X(j) = a.XU(j);
          w.SL(j) = -range;
          w.SU(j) = 0.0;
        } else {
          a.X(j) = a.XU(j) - RHOBEG;
          w.SL(j) = std::min(a.XL(j) - a.X(j), -RHOBEG);
          w.SU(j) = RHOBEG;
        }
      }
      // An adjustment that lands on the value already there moves nothing.
      if (a.X(j) != before) unmoved = false;
    }
  }

  const BobyqbArgs b{.n = n,
                     .NPT = NPT,
                     .X = a.X,
                     .XL = a.XL,
                     .XU = a.XU,
                     .RHOBEG = a.RHOBEG,
                     .RHOEND = a.RHOEND,
                     .levels = a.levels,
                     .MAXFUN = a.MAXFUN,
                     .w = w,
                     .IWORK = a.IWORK,
                     .ISTAT = a.ISTAT,
                     .FPEN = a.FPEN,
                     .INFO = a.INFO};
  CVB_BOBYQB(b);

  // The first call of a run has just asked for the value at the start
  // point, which the host evaluated already: hand it over at once.
  if (start && unmoved && a.ISTAT == as_int(BobyqaStatus::kEvaluate) && a.IWORK(kBqaCount) == 1) {
    a.IWORK(kBqaCount) = 2;
    s.NF = 1;
    CVB_BOBYQB(b);
  }
  a.IWORK(kBqaCount) += 1;
}

}  // namespace cvb
