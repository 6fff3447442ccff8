// The parameter headers against the kernels' parameter tables: the slot
// every reader (kernels, report writers, runner, loops, benchmarks, tests)
// takes from them.
#include <gtest/gtest.h>

#include "equations/bryden_layout.h"
#include "equations/brynew_layout.h"
#include "equations/mltvar_layout.h"
#include "equations/single_spec_layout.h"

namespace {

using namespace cvb;

// Single-spec kernels.
static_assert(spec_param::kFirstStep == 1 && spec_param::kMaxStep == 2 && spec_param::kMinWidth == 2);
static_assert(spec_param::kXTOL == 3);
static_assert(spec_param::kMAXIT == 1 && spec_param::kFailedBracket == 2 && spec_param::kLastValue == 3);
// kMethod is a slot, but kBracketingMethod is the value stored in it: the secant test writes 2 to
// IPARAM[3], which is slot 4, to select the bracketing variant.
static_assert(spec_param::kMethod == 4 && spec_param::kBracketingMethod == 2 && spec_param::kFlatResponse == 5);
// Slots count from 1, so the last slot equals the size: kFlatF at 20 fills the end of kRworkSlots.
// Moving it up without raising the size would put it outside the work array.
static_assert(ModsecWork::kFlatX == 19 && ModsecWork::kFlatF == 20 && ModsecWork::kRworkSlots == 20);
static_assert(ModsecWork::kRegulaFalsiFlag == 5 && ModsecWork::kFlatErrorFlag == 7);
static_assert(ModsecWork::kRestartCount == 8 && ModsecWork::kDeferredStatus == 9 && ModsecWork::kIworkSlots == 9);
static_assert(SecantWork::kPhaseWord == 15 && SecantWork::kMinSlots == 15);

// CVB_BRYNEW's list (specs only and CVB_BRYDEN).
static_assert(broyden_param::kMAXIT == 1 && broyden_param::kWAIT == 2);
static_assert(broyden_param::kMinDirect == 8 && broyden_param::kAccel == 10);
static_assert(broyden_param::kStepControl1 == 3 && broyden_param::kStepControl3 == 5);
static_assert(broyden_param::kMinStep == 6 && broyden_param::kXTOL == 6 && broyden_param::kBetaStart == 8);
static_assert(broyden_param::kTearTol == 11 && broyden_param::kTearRatio == 12);
static_assert(broyden_param::kQMAX == 13 && broyden_param::kQMIN == 14);
// With three specs the perturbations fill 15 to 17, straight after kQMIN at 14, and the largest
// steps fill 18 to 20, so rparam_size(3) must be 20. Checking both ends of each run catches an
// overlap or a gap.
static_assert(broyden_param::perturbation(1) == 15 && broyden_param::perturbation(3) == 17);
static_assert(broyden_param::largest_step(3, 1) == 18 && broyden_param::largest_step(3, 3) == 20);
static_assert(broyden_param::rparam_size(3) == 20);
static_assert(brynew_layout::kIteration == 7 && brynew_layout::kFreeCount == 8 && brynew_layout::kJacobianState == 11);

// CVB_BRYSPC.
static_assert(bryspc_param::perturbation(1) == 1 && bryspc_param::perturbation(4) == 4);
static_assert(bryden_layout::kUpdateFlag == 1 && bryden_layout::kNdir == 6);

// CVB_MLTVAR.
static_assert(mltvar::kSCALE == 1 && mltvar::kFNU == 2 && mltvar::kFLA == 3 && mltvar::kTAU == 4);
static_assert(mltvar::kEntry == 5 && mltvar::kPHMIN == 6 && mltvar::kEPS == 7 && mltvar::kMAXIT == 8);
static_assert(mltvar::kERROR == 9 && mltvar::kXITR == 11 && mltvar::kXDER == 13 && mltvar::kDELTA == 15);
// For two variables the size of 18 leaves given_weight slots 17 and 18, one for each.
static_assert(mltvar::given_weight(1) == 17 && mltvar::weight(1) == 7 && mltvar::rparam_size(2) == 18);

// The views land on the same slots as the numbers.
TEST(ParameterLayout, ViewsAndNumbersAgree) {
  double rwork[40] = {};
  std::int64_t iwork[20] = {};
  const ModsecWork w{Slots<double>(rwork, 40), Slots<std::int64_t>(iwork, 20)};
  w.flat_x() = 1.0;
  // The two integers differ, 13 and 4, so that accessors landing on the same slot by mistake would
  // show up below.
  w.deferred() = 13;
  w.search_start() = 4;
  // The constants are 1-based and the arrays 0-based, hence the minus 1: slot 19 is rwork[18].
  EXPECT_EQ(rwork[ModsecWork::kFlatX - 1], 1.0);
  EXPECT_EQ(iwork[ModsecWork::kDeferredStatus - 1], 13);
  EXPECT_EQ(w.doublings(), 4);  // slot 6: one slot, one meaning per phase
  EXPECT_EQ(w.latest_end(), 4);
}

}  // namespace
