// The multivariable kernel driven by a host loop on classic nonlinear
// systems (Moré, Garbow and Hillstrom, ACM TOMS 7, 1981): each must
// converge to max |F| <= EPS from its standard start point (one system
// from a second start, told below). The passes
// (flowsheet evaluations) are printed for the record.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "cvb/host.h"
#include "host_fixture.h"
#include "mltvar_loop.h"

namespace {

using cvbtest::MltvarSetup;
using cvbtest::SystemFn;

struct System {
  std::string name;
  std::int64_t n;
  std::vector<double> x0;
  SystemFn fn;
};

void PrintTo(const System& s, std::ostream* os) { *os << s.name; }

System rosenbrock() {
  return {"Rosenbrock", 2, {-1.2, 1.0}, [](const double* x, double* f) {
            f[0] = 10.0 * (x[1] - x[0] * x[0]);
            f[1] = 1.0 - x[0];
          }};
}

System powell_singular() {
  return {"PowellSingular", 4, {3.0, -1.0, 0.0, 1.0}, [](const double* x, double* f) {
            f[0] = x[0] + 10.0 * x[1];
            f[1] = std::sqrt(5.0) * (x[2] - x[3]);
            f[2] = (x[1] - 2.0 * x[2]) * (x[1] - 2.0 * x[2]);
            f[3] = std::sqrt(10.0) * (x[0] - x[3]) * (x[0] - x[3]);
          }};
}

System freudenstein_roth() {
  return {"FreudensteinRoth", 2, {0.5, -2.0}, [](const double* x, double* f) {
            f[0] = -13.0 + x[0] + ((5.0 - x[1]) * x[1] - 2.0) * x[1];
            f[1] = -29.0 + x[0] + ((x[1] + 1.0) * x[1] - 14.0) * x[1];
          }};
}

System powell_badly_scaled() {
  return {"PowellBadlyScaled", 2, {0.0, 1.0}, [](const double* x, double* f) {
            f[0] = 1.0E4 * x[0] * x[1] - 1.0;
            f[1] = std::exp(-x[0]) + std::exp(-x[1]) - 1.0001;
          }};
}

System helical_valley() {
  return {"HelicalValley", 3, {-1.0, 0.0, 0.0}, [](const double* x, double* f) {
            double theta = std::atan(x[1] / x[0]) / (2.0 * std::numbers::pi);
            if (x[0] < 0.0) theta += 0.5;
            if (x[0] == 0.0) theta = x[1] >= 0.0 ? 0.25 : -0.25;
            f[0] = 10.0 * (x[2] - 10.0 * theta);
            f[1] = 10.0 * (std::hypot(x[0], x[1]) - 1.0);
            f[2] = x[2];
          }};
}

System trigonometric(int n) {
  return {"Trigonometric" + std::to_string(n), n, std::vector<double>(n, 1.0 / n), [n](const double* x, double* f) {
            double sum_cos = 0.0;
            for (int j = 0; j < n; ++j) sum_cos += std::cos(x[j]);
            for (int i = 0; i < n; ++i) {
              f[i] = n - sum_cos + (i + 1) * (1.0 - std::cos(x[i])) - std::sin(x[i]);
            }
          }};
}

System broyden_tridiagonal(int n) {
  return {"BroydenTridiagonal" + std::to_string(n), n, std::vector<double>(n, -1.0), [n](const double* x, double* f) {
            for (int i = 0; i < n; ++i) {
              const double left = i > 0 ? x[i - 1] : 0.0;
              const double right = i < n - 1 ? x[i + 1] : 0.0;
              f[i] = (3.0 - 2.0 * x[i]) * x[i] - left - 2.0 * right + 1.0;
            }
          }};
}

System broyden_banded(int n) {
  return {"BroydenBanded" + std::to_string(n), n, std::vector<double>(n, -1.0), [n](const double* x, double* f) {
            for (int i = 0; i < n; ++i) {
              double s = 0.0;
              for (int j = std::max(0, i - 5); j <= std::min(n - 1, i + 1); ++j) {
                if (j != i) s += x[j] * (1.0 + x[j]);
              }
              f[i] = x[i] * (2.0 + 5.0 * x[i] * x[i]) + 1.0 - s;
            }
          }};
}

System discrete_boundary_value(int n) {
  const double h = 1.0 / (n + 1);
  std::vector<double> x0(n);
  for (int i = 0; i < n; ++i) {
    const double t = (i + 1) * h;
    x0[i] = t * (t - 1.0);
  }
  return {"DiscreteBoundaryValue" + std::to_string(n), n, x0, [n, h](const double* x, double* f) {
            for (int i = 0; i < n; ++i) {
              const double t = (i + 1) * h;
              const double left = i > 0 ? x[i - 1] : 0.0;
              const double right = i < n - 1 ? x[i + 1] : 0.0;
              const double c = x[i] + t + 1.0;
              f[i] = 2.0 * x[i] - left - right + h * h * c * c * c / 2.0;
            }
          }};
}

std::vector<System> systems() {
  System fr_near = freudenstein_roth();
  fr_near.name = "FreudensteinRothFrom10x5";
  fr_near.x0 = {10.0, 5.0};
  return {rosenbrock(),          powell_singular(),          fr_near,
          powell_badly_scaled(), helical_valley(),           trigonometric(5),
          trigonometric(10),     broyden_tridiagonal(5),     broyden_tridiagonal(10),
          broyden_banded(10),    discrete_boundary_value(5), discrete_boundary_value(10)};
}

class MltvarSystems : public cvbtest::HostTest, public ::testing::WithParamInterface<System> {};

TEST_P(MltvarSystems, Converges) {
  const System& sys = GetParam();
  MltvarSetup s;
  s.n = sys.n;
  s.x0 = sys.x0;
  const auto run = cvbtest::run_mltvar(s, sys.fn);
  ASSERT_EQ(run.istat, 0) << "ISTAT " << run.istat << " after " << run.passes << " passes";
  EXPECT_EQ(run.igo, 1);  // left as the host set it
  // Converged means: the point handed back meets the tolerance in force.
  const double eps = run.calls.back().rparam[6];  // slot 7: EPS
  EXPECT_EQ(eps, 1.0E-6);
  EXPECT_LE(run.max_abs_f_at(sys.fn, run.x), eps);
  for (const auto& c : run.calls) {
    for (double v : c.x_out) ASSERT_TRUE(std::isfinite(v)) << "call " << c.ic;
  }
  std::printf("[ passes ] %-24s n=%2lld passes=%4d iterations=%3.0f jacobians=%2.0f\n", sys.name.c_str(),
              static_cast<long long>(sys.n), run.passes, run.calls.back().rparam[10], run.calls.back().rparam[12]);
}

INSTANTIATE_TEST_SUITE_P(Classic, MltvarSystems, ::testing::ValuesIn(systems()), [](const auto& p) {
  return p.param.name;
});

// From its standard start the system leads every descent method into the
// valley x2 = -0.897 where the merit function has a local minimum and the
// Jacobian is nearly singular: the solver must say so and hand back the
// best point, not a wild one.
class MltvarValley : public cvbtest::HostTest {};

TEST_F(MltvarValley, FreudensteinRothFromTheStandardStartStopsThere) {
  const System sys = freudenstein_roth();
  MltvarSetup s;
  s.n = sys.n;
  s.x0 = sys.x0;
  const auto run = cvbtest::run_mltvar(s, sys.fn);
  EXPECT_EQ(run.istat, 11);
  EXPECT_EQ(run.igo, 1);  // left as the host set it
  ASSERT_EQ(run.x.size(), 2u);
  EXPECT_NEAR(run.x[1], -0.897, 2.0E-3);
  // The point handed back is the base point: evaluated, and beaten by no
  // evaluated point by more than the sufficient-decrease margin.
  double best = 1.0E300;
  bool evaluated = false;
  for (const auto& c : run.calls) {
    best = std::min(best, std::hypot(c.f_in[0], c.f_in[1]));
    evaluated = evaluated || c.x_in == run.x;
  }
  EXPECT_TRUE(evaluated);
  std::vector<double> f(2);
  sys.fn(run.x.data(), f.data());
  EXPECT_LE(std::hypot(f[0], f[1]), best * (1.0 + 1.0E-3));
}

}  // namespace
