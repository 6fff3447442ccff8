// CVB_BRYSPC and CVB_BRYNEW on a restart pass whose work vector holds
// garbage: whatever RWORK holds, a point handed back to go on with is
// finite.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "broyden_fixture.h"
#include "broyden_loop.h"
#include "host_fixture.h"

namespace cvbtest {
namespace {

// A tear variable may go without bounds.
System shifted2(double lo0 = -10.0, double hi0 = 10.0) {
  return {"shifted2",
          {0.5, -0.5},
          {lo0, -10.0},
          {hi0, 10.0},
          {1e-9, 1e-9},
          [](std::span<const double> x, std::span<double> f) {
            f[0] = x[0] - 5.0;
            f[1] = x[1] - 1.0;
          },
          {1.0, 1.0}};
}

// Odd values, raw bit patterns and numbers of any magnitude.
double garbage(std::mt19937_64& g) {
  const double odd[] = {std::nan(""), std::numeric_limits<double>::infinity(), -1e300, 1e300, 1e-300, 0.0, -1.0};
  switch (g() % 3) {
    case 0: return odd[g() % 7];
    case 1: {
      const std::uint64_t bits = g();
      double v;
      std::memcpy(&v, &bits, sizeof v);
      return v;
    }
    default: return std::ldexp(static_cast<double>(g() % 2000) - 1000.0, static_cast<int>(g() % 2000) - 1000);
  }
}

class BroydenRestartGarbageTest : public BroydenStepTest {};

TEST_F(BroydenRestartGarbageTest, RestartPointIsFiniteWhateverTheWorkVectorHolds) {
  struct Case {
    const char* name;
    Kernel kernel;
    std::int64_t nspec;
    System s;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {{"bryspc", Kernel::kBryspc, 2, shifted2()},
                        {"brynew specs", Kernel::kBrynew, 2, shifted2()},
                        {"brynew mixed", Kernel::kBrynew, 1, shifted2()},
                        {"brynew tears", Kernel::kBrynew, 0, shifted2()},
                        {"brynew tears unbounded", Kernel::kBrynew, 0, shifted2(-inf, inf)},
                        {"brynew mixed unbounded", Kernel::kBrynew, 1, shifted2(-inf, inf)},
                        {"brynew tears missing", Kernel::kBrynew, 0, shifted2(-rmiss(), rmiss())},
                        {"brynew mixed missing", Kernel::kBrynew, 1, shifted2(-rmiss(), rmiss())}};
  for (const Case& k : cases) {
    const System& s = k.s;
    std::mt19937_64 g(30);
    int bad = 0, going = 0;
    for (int fill = 0; fill < 500; ++fill) {
      BroydenBlock b(k.kernel, 2, k.nspec);
      for (double& v : b.rwork) v = garbage(g);
      for (double& v : b.rscr) v = garbage(g);
      b.info[5] = 2;
      std::vector<double> x = s.x0;
      for (std::int64_t ic = 1; ic <= 60; ++ic) {
        const Call c = step(b, s, x, ic);
        if (c.igo == 0) break;
        ++going;
        if (!std::isfinite(c.x[0]) || !std::isfinite(c.x[1])) {
          ++bad;
          break;
        }
      }
    }
    EXPECT_EQ(bad, 0) << k.name;
    EXPECT_GT(going, 1000) << k.name;  // the fills reach the steps, not only the checks
  }
}

}  // namespace
}  // namespace cvbtest
