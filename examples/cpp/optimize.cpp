// A recycle optimized with cvb::optimize, infeasible path: the recycle
// flow t is a tear variable of the SQP block, converged together with the
// optimum. A mixer takes the fresh feed u and the recycle; a splitter
// returns the fraction s of the mixed flow m = u + t and sends the rest,
// the product p = (1 - s) m, on. Minimise (u - 3)^2 + 0.1 u^2 + (s - 0.5)^2
// with p >= 2.8: at a converged recycle p = u, so the optimum is u = 2.8,
// s = 0.5 (objective 0.824).
#include <cvb/optimize.hpp>

#include <cstdio>
#include <span>

int main() {
  cvb::OptBlock b;
  b.id = "RECYCLE-OPT";
  b.method = cvb::OptMethod::kSqp;
  b.tears = {{"R", "FLOW", 1.0, -1.0E-6, 0.0, cvb::kNoBound}};
  b.decisions = {{"U", 2.0, 0.5, 5.0}, {"S", 0.3, 0.1, 0.9}};
  b.constraints = {{"PRODUCT", false, 1.0E-5}};
  b.initial_tear_passes = 3;
  const cvb::OptOutcome out = cvb::optimize(b, [](std::span<const double> x, std::span<double> f) {
    const double t = x[0], u = x[1], s = x[2];
    const double m = u + t;
    f[0] = s * m - t;            // the recycle: calculated minus assumed
    f[1] = (1.0 - s) * m - 2.8;  // the product's constraint, >= 0
    return (u - 3.0) * (u - 3.0) + 0.1 * u * u + (s - 0.5) * (s - 0.5);
  });
  std::printf("%s after %d passes (%s): objective %.6f at u = %.6f, s = %.6f, recycle %.6f\n",
              out.converged ? "converged" : "not converged", out.passes, out.istat_text.c_str(), out.objective,
              out.x[1], out.x[2], out.x[0]);
  return out.converged ? 0 : 1;
}
