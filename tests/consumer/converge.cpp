// A C++ program that converges its own equations with cvb::converge,
// built against an installed prefix with `pkg-config cvbloop` alone.
#include <cvb/converge.hpp>

#include <cmath>
#include <cstdio>

int main() {
  cvb::Block b;
  b.method = cvb::Method::kMultivar;
  b.vars = {{"X1", "", 0.5, 1e-8, -5, 5, true}, {"X2", "", 0.5, 1e-8, -5, 5, true}};
  const cvb::Outcome out = cvb::converge(b, [](std::span<const double> x, std::span<double> f) {
    f[0] = x[0] * x[0] + x[1] * x[1] - 2;
    f[1] = x[0] - x[1];
  });
  const bool ok = out.converged && std::abs(out.x[0] - 1.0) < 1e-6 && std::abs(out.x[1] - 1.0) < 1e-6;
  std::printf("converge: %s in %d passes\n", ok ? "ok" : "FAILED", out.passes);
  return ok ? 0 : 1;
}
