// The Broyden kernels on classic systems with a host loop: design specs
// through CVB_BRYSPC and CVB_BRYNEW (NSPEC = N), a recycle of tear streams
// (NSPEC = 0) and the recycle with a design spec (0 < NSPEC < N). Prints
// the passes next to those of a finite-difference hybrid Newton method.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "broyden_loop.h"
#include "broyden_systems.h"
#include "equations/bryden_layout.h"
#include "equations/brynew_layout.h"
#include "host_fixture.h"

namespace cvbtest {
namespace {

// Within 300 passes. On the trigonometric system CVB_BRYSPC converges or
// stops by the rounding of the BLAS kernel OpenBLAS picks for the machine
// (OPENBLAS_CORETYPE Haswell: stops, SkylakeX: 189 passes): only what
// holds for both is asserted there.
enum class Expect { kConverges, kFails, kRoundingDecides };

struct Case {
  System system;
  Kernel kernel;
  std::int64_t nspec;
  Expect expect;
};

std::string case_name(const Case& c) {
  std::string k = c.kernel == Kernel::kBryspc ? "bryspc"
                                              : (c.nspec == 0                                               ? "brystm"
                                                 : c.nspec == static_cast<std::int64_t>(c.system.x0.size()) ? "brynew"
                                                                                                            : "bryden");
  return c.system.name + "_" + k;
}

BroydenBlock configured(const Case& c) {
  const auto n = static_cast<std::int64_t>(c.system.x0.size());
  BroydenBlock b(c.kernel, n, c.nspec);
  b.iparam[0] = 50;  // MAXIT
  b.iparam[1] = 2;   // WAIT
  // XTOL, or the minimum step; for CVB_BRYSPC slot 6 is the perturbation
  // of variable 6 and is left "not given".
  if (c.kernel == Kernel::kBrynew) b.rparam[5] = c.nspec > 0 && c.nspec < n ? 1e-9 : 1e-10;
  return b;
}

std::vector<Case> cases() {
  std::vector<Case> v;
  for (const System& s : systems::design_spec_systems()) {
    const auto n = static_cast<std::int64_t>(s.x0.size());
    const bool hard = s.name == "freudenstein_roth" || s.name == "trigonometric";
    const bool bryspc_fails = hard || s.name == "powell_singular" || s.name == "broyden_tridiagonal";
    v.push_back({s, Kernel::kBryspc, n,
                 s.name == "trigonometric" ? Expect::kRoundingDecides
                 : bryspc_fails            ? Expect::kFails
                                           : Expect::kConverges});
    v.push_back({s, Kernel::kBrynew, n, hard ? Expect::kFails : Expect::kConverges});
  }
  v.push_back({systems::recycle_tears(), Kernel::kBrynew, 0, Expect::kConverges});
  v.push_back({systems::recycle_with_spec(), Kernel::kBrynew, 1, Expect::kConverges});
  return v;
}

class BroydenSystems : public HostTest, public ::testing::WithParamInterface<Case> {};

TEST_P(BroydenSystems, ConvergesWhereExpectedAndNeverReturnsANonFinitePoint) {
  const Case& c = GetParam();
  BroydenBlock b = configured(c);
  const LoopResult r = b.run(c.system, 300);
  for (const Call& call : r.calls)
    for (double v : call.x) ASSERT_TRUE(std::isfinite(v)) << "call " << call.ic;
  if (c.expect != Expect::kRoundingDecides) {
    EXPECT_EQ(r.converged, c.expect == Expect::kConverges) << r.passes << " passes, ISTAT " << r.istat;
  }
  if (r.converged && c.system.solution.empty()) {
    // The residual of the point it converged at, within the tolerances.
    std::vector<double> f(r.x.size());
    c.system.eval(r.x, f);
    for (std::size_t i = 0; i < f.size(); ++i) {
      const double tol = c.system.tol[i];
      EXPECT_LE(std::fabs(f[i]), tol > 0 ? tol : -tol * std::fabs(r.x[i])) << i;
    }
  }
  if (r.converged && !c.system.solution.empty()) {
    for (std::size_t i = 0; i < r.x.size(); ++i) EXPECT_NEAR(r.x[i], c.system.solution[i], 1e-3) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Classic, BroydenSystems, ::testing::ValuesIn(cases()), [](const auto& p) {
  return case_name(p.param);
});

// On Powell's singular system the perturbation size decides, not the
// singular Jacobian at the root: with 1.0E-5 of the range both specs-only
// kernels converge in a few dozen passes; with the default 1 % CVB_BRYSPC
// does not converge (above).
class BroydenPerturbation : public HostTest {};

TEST_F(BroydenPerturbation, PowellSingularConvergesWhenSmallInBothKernels) {
  for (Kernel k : {Kernel::kBryspc, Kernel::kBrynew}) {
    cvbhost_reset();
    const System s = systems::powell_singular();
    const Case c{s, k, 4, Expect::kConverges};
    BroydenBlock b = configured(c);
    for (std::int64_t j = 1; j <= 4; ++j) {
      // RPARAM(j) of CVB_BRYSPC, RPARAM(14 + j) of CVB_BRYNEW.
      const std::int64_t slot =
          k == Kernel::kBryspc ? cvb::bryspc_param::perturbation(j) : cvb::broyden_param::perturbation(j);
      cvb::Slots<double>(b.rparam.data())(slot) = 1e-5;
    }
    const LoopResult r = b.run(s, 300);
    EXPECT_TRUE(r.converged) << case_name(c) << ": " << r.passes << " passes, ISTAT " << r.istat;
    EXPECT_LE(r.passes, 40) << case_name(c);
    std::printf("[ passes ] %-24s perturbation 1e-5: %d passes\n", case_name(c).c_str(), r.passes);
  }
}

// The table of passes (run with --gtest_also_run_disabled_tests).
TEST(BroydenSystemsTable, DISABLED_PassesAgainstFiniteDifferenceHybridNewton) {
  std::printf("%-34s %4s %6s %6s %6s %10s\n", "system_kernel", "N", "passes", "ISTAT", "fd-hyb", "substitute");
  for (const Case& c : cases()) {
    cvbhost_reset();
    BroydenBlock b = configured(c);
    const LoopResult r = b.run(c.system, 300);
    const bool tears = c.nspec == 0;
    std::printf("%-34s %4zu %5d%s %6ld %6d %10s\n", case_name(c).c_str(), c.system.x0.size(), r.passes,
                r.converged ? " " : "*", static_cast<long>(r.istat), fd_hybrid_evaluations(c.system),
                tears ? std::to_string(substitution_evaluations(c.system)).c_str() : "-");
  }
  std::printf("* not converged within 300 passes (or stopped); fd-hyb 0: not converged\n");
}

}  // namespace
}  // namespace cvbtest
