// The one rule of a first step or perturbation given as a fraction of the
// range, in each kernel that reads one: not given, 0 or NaN takes 1 %
// silently; beyond half the range takes 1 % with the kernel's message.
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "broyden_fixture.h"
#include "broyden_loop.h"
#include "cvb/host.h"
#include "host_fixture.h"
#include "spec_loop.h"

namespace cvbtest {
namespace {

enum class Reader { kModsec, kBrynew, kBryspc };

struct FractionCase {
  const char* name;
  Reader reader;
  double h;      // the fraction given; the sentinels below stand for RMISS and its double
  double x_out;  // the first point returned
  bool message;
};
void PrintTo(const FractionCase& c, std::ostream* os) { *os << c.name; }

constexpr double kNotGiven = -100.0;
constexpr double kAboveRmiss = -200.0;

double given(double h) {
  if (h == kNotGiven) return rmiss();
  if (h == kAboveRmiss) return 2.0 * rmiss();
  return h;
}

class StepFractionRule : public BroydenStepTest, public ::testing::WithParamInterface<FractionCase> {};

TEST_P(StepFractionRule, DefaultsAndTheMessage) {
  const FractionCase& c = GetParam();
  double x = 0.0;
  if (c.reader == Reader::kModsec) {
    SpecCall b;  // 0 .. 1 from 0.5
    b.X = 0.5;
    b.F = 1.0;
    b.RPARAM[0] = given(c.h);
    b.call(SpecMethod::kBracketing);
    x = b.X;
  } else {
    // Two specs on -10 .. 10 from 0: 1 % of the range moves variable 1 by 0.2.
    const System s{"linear2",
                   {0.0, 0.0},
                   {-10.0, -10.0},
                   {10.0, 10.0},
                   {1e-9, 1e-9},
                   [](std::span<const double> v, std::span<double> f) {
                     f[0] = 2.0 * v[0] + v[1] - 3.0;
                     f[1] = v[0] - v[1];
                   },
                   {}};
    const bool brynew = c.reader == Reader::kBrynew;
    BroydenBlock b(brynew ? Kernel::kBrynew : Kernel::kBryspc, 2, 2);
    b.info[0] = 4;                           // the messages' level
    b.rparam[brynew ? 14 : 0] = given(c.h);  // RPARAM(15) or RPARAM(1): variable 1
    std::vector<double> v = s.x0;
    x = step(b, s, v, 1).x[0];
  }
  EXPECT_NEAR(x, c.x_out, 1e-15);
  EXPECT_EQ(!lines(CVBHOST_MESSAGES).empty(), c.message);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(Readers,
                         StepFractionRule,
                         ::testing::Values(FractionCase{"ModsecNotGiven", Reader::kModsec, kNotGiven, 0.51, false},
                                           FractionCase{"ModsecZero", Reader::kModsec, 0.0, 0.51, false},
                                           FractionCase{"ModsecNaN", Reader::kModsec, kNaN, 0.51, false},
                                           FractionCase{"ModsecAboveRmiss", Reader::kModsec, kAboveRmiss, 0.51, false},
                                           FractionCase{"ModsecHalf", Reader::kModsec, 0.5, 1.0, false},
                                           FractionCase{"ModsecTooLarge", Reader::kModsec, 0.6, 0.51, true},
                                           FractionCase{"BrynewNotGiven", Reader::kBrynew, kNotGiven, 0.2, false},
                                           FractionCase{"BrynewZero", Reader::kBrynew, 0.0, 0.2, false},
                                           FractionCase{"BrynewNaN", Reader::kBrynew, kNaN, 0.2, false},
                                           FractionCase{"BrynewHalf", Reader::kBrynew, 0.5, 0.2, true},
                                           FractionCase{"BrynewGiven", Reader::kBrynew, 0.1, 2.0, false},
                                           FractionCase{"BryspcNotGiven", Reader::kBryspc, kNotGiven, 0.2, false},
                                           FractionCase{"BryspcZero", Reader::kBryspc, 0.0, 0.2, false},
                                           FractionCase{"BryspcNaN", Reader::kBryspc, kNaN, 0.2, false},
                                           FractionCase{"BryspcAboveRmiss", Reader::kBryspc, kAboveRmiss, 0.2, false},
                                           FractionCase{"BryspcTooLarge", Reader::kBryspc, 0.6, 0.2, true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace cvbtest
