// A block without a diagnostic level (INFO(1) = IMISS) traces as at level
// 4 in every equation kernel, whatever the host's default print level: the
// level the message gate gives it.
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "broyden_loop.h"
#include "cvb/host.h"
#include "host_fixture.h"
#include "mltvar_loop.h"
#include "spec_loop.h"

namespace cvbtest {
namespace {

// Runs the kernel's case with INFO(1) = level; returns the trace output.
using Scenario = std::function<std::string(std::int64_t level)>;

struct LevelCase {
  const char* name;
  Scenario run;
  bool traces_at_4;  // whether level 4 shows anything in this case
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

std::string spec_case(SpecMethod m, const std::function<double(double)>& f, std::int64_t level) {
  SpecSetup s;
  s.diag = level;
  run_spec(m, f, s);
  return output(CVBHOST_TRACE);
}

std::string broyden_case(Kernel k, std::int64_t level) {
  const System s{"linear2",
                 {0.0, 0.0},
                 {-10.0, -10.0},
                 {10.0, 10.0},
                 {1e-9, 1e-9},
                 [](std::span<const double> x, std::span<double> f) {
                   f[0] = 2.0 * x[0] + x[1] - 3.0;
                   f[1] = x[0] - x[1];
                 },
                 {}};
  BroydenBlock b(k, 2, 2);
  b.info[0] = level;
  b.run(s, 10);
  return output(CVBHOST_TRACE);
}

std::string mltvar_case(std::int64_t level) {
  MltvarSetup s;
  s.n = 2;
  s.x0 = {0.5, 0.5};
  s.level = level;
  s.max_calls = 50;
  run_mltvar(s, [](const double* x, double* f) {
    f[0] = x[0] + x[1] - 3.0;
    f[1] = x[0] - x[1] + 1.0;
  });
  return output(CVBHOST_TRACE);
}

std::vector<LevelCase> cases() {
  const auto flat = [](double) { return 1.0; };
  const auto root = [](double x) { return x - 0.3; };
  return {
      {"BracketingSecant", [=](std::int64_t l) { return spec_case(SpecMethod::kBracketing, flat, l); }, true},
      {"IntervalHalving", [=](std::int64_t l) { return spec_case(SpecMethod::kHalving, root, l); }, false},
      {"SpecsOnlyBroyden", [](std::int64_t l) { return broyden_case(Kernel::kBrynew, l); }, false},
      {"BroydenForSpecs", [](std::int64_t l) { return broyden_case(Kernel::kBryspc, l); }, true},
      {"Multivariable", [](std::int64_t l) { return mltvar_case(l); }, true},
  };
}

class DiagnosticLevelNotGiven : public HostTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(DiagnosticLevelNotGiven, TracesAsLevelFour) {
  const LevelCase& c = GetParam();
  cvbhost_reset();
  const std::string at4 = c.run(4);
  EXPECT_EQ(!at4.empty(), c.traces_at_4);
  // The host's default print level is not what a kernel reads for IMISS.
  for (std::int64_t default_level : {0, 9}) {
    cvbhost_reset();
    HDM_IGLOB[48] = default_level;  // slot 49
    EXPECT_EQ(c.run(HDM_IGLOB[7]), at4) << "default print level " << default_level;
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, DiagnosticLevelNotGiven, ::testing::ValuesIn(cases()), [](const auto& p) {
  return std::string(p.param.name);
});

}  // namespace
}  // namespace cvbtest
