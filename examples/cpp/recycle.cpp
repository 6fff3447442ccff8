// A recycle loop converged with cvb::converge, from C++: feed 100 kmol/h
// of A to a mixer, a reactor that turns 60 % of A into B, and a separator
// that returns 90 % of A and 10 % of B. The recycle stream R is torn; F is
// the value the flowsheet calculates for R minus the value assumed.
// Build: c++ -std=c++20 recycle.cpp $(pkg-config --cflags --libs cvbloop)
#include <cvb/converge.hpp>

#include <cmath>
#include <cstdio>
#include <span>

int main() {
  cvb::Block b;
  b.id = "R-LOOP";
  b.method = cvb::Method::kBroyden;
  // stream, component, start, tolerance (negative: relative), bounds
  b.vars = {{"R", "A", 0.0, -1e-8, 0.0, 1e4}, {"R", "B", 0.0, -1e-8, 0.0, 1e4}};
  const cvb::Outcome out = cvb::converge(
      b,
      [](std::span<const double> x, std::span<double> f) {
        const double a_in = 100.0 + x[0], b_in = x[1];  // mixer
        const double a_out = 0.4 * a_in;                // reactor
        const double b_out = b_in + 0.6 * a_in;
        f[0] = 0.9 * a_out - x[0];  // separator
        f[1] = 0.1 * b_out - x[1];
      },
      [](const cvb::Pass& p) { std::printf("pass %2d  max err/tol %.3e\n", p.number, p.max_err_tol); });
  if (!out.converged) {
    std::printf("recycle: not converged: %s\n", out.message.c_str());
    return 1;
  }
  std::printf("recycle: R = %.6f A, %.6f B kmol/h in %d passes\n", out.x[0], out.x[1], out.passes);
  // The loop closes where R(A) = 0.36 (100 + R(A)).
  return std::abs(out.x[0] - 56.25) < 1e-4 ? 0 : 1;
}
