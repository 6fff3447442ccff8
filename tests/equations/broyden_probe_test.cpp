/*
 * Prints a table of how the two Broyden kernels do on the classic systems, beside a
 * finite-difference hybrid solver. The test body expects nothing, so a system that does not
 * converge shows up only in the output. The recycle follows, first with tears alone and then with
 * a spec added, each run limited to 500 passes.
 */
#include <cmath>
#include <cstdio>
#include <algorithm>

#include "broyden_loop.h"
#include "broyden_systems.h"
#include "host_fixture.h"

namespace cvbtest {
namespace {

class Probe : public HostTest {};

TEST_F(Probe, Table) {
  for (const System& s : systems::design_spec_systems()) {
    const auto n = static_cast<std::int64_t>(s.x0.size());
    cvbhost_reset();
    BroydenBlock spc(Kernel::kBryspc, n, n);
    LoopResult a = spc.run(s, 500);
    // Resets again so that the second kernel does not start from global state left by the first.
    cvbhost_reset();
    BroydenBlock bn(Kernel::kBrynew, n, n);
    LoopResult b = bn.run(s, 500);
    double fa = 0, fb = 0;
    for (double v : a.f) fa = std::max(fa, std::fabs(v));
    for (double v : b.f) fb = std::max(fb, std::fabs(v));
    std::printf("%-26s bryspc %d %d istat %ld |f| %.2e | brynew %d %d istat %ld |f| %.2e | fd %d | x=%g %g\n", s.name.c_str(),
                a.converged, a.passes, (long)a.istat, fa, b.converged, b.passes, (long)b.istat, fb,
                fd_hybrid_evaluations(s), b.x[0], b.x[1]);
  }
  for (const System& s : {systems::recycle_tears()}) {
    BroydenBlock bn(Kernel::kBrynew, 3, 0);
    bn.iparam[1] = 2;
    LoopResult b = bn.run(s, 500);
    std::printf("%-26s brystm %d %d | ds %d | fd %d | x=%g %g %g\n", s.name.c_str(), b.converged, b.passes,
                substitution_evaluations(s), fd_hybrid_evaluations(s), b.x[0], b.x[1], b.x[2]);
  }
  {
    // N = 4 and NSPEC = 1: three tears, then the purge fraction as the spec's variable.
    System s = systems::recycle_with_spec();
    BroydenBlock bn(Kernel::kBrynew, 4, 1);
    bn.iparam[0] = 50;
    bn.iparam[1] = 2;
    bn.rparam[5] = 1e-8;
    LoopResult b = bn.run(s, 500);
    std::printf("%-26s bryden %d %d istat %ld | fd %d | x=%g %g %g %g\n", s.name.c_str(), b.converged, b.passes,
                (long)b.istat, fd_hybrid_evaluations(s), b.x[0], b.x[1], b.x[2], b.x[3]);
  }
}

}  // namespace
}  // namespace cvbtest
