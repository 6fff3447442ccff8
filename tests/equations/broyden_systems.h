// Classic nonlinear systems (Moré, Garbow and Hillstrom 1981) posed as
// design specs with bounds, a recycle of tear streams, and a recycle with
// a design spec on it, for the Broyden kernels' host-loop tests.
#ifndef CVB_TESTS_EQUATIONS_BROYDEN_SYSTEMS_H
#define CVB_TESTS_EQUATIONS_BROYDEN_SYSTEMS_H

#include <cmath>
#include <vector>

#include "broyden_loop.h"

namespace cvbtest::systems {

inline System rosenbrock() {
  return {"rosenbrock",
          {-1.2, 1.0},
          {-5, -5},
          {5, 5},
          {1e-8, 1e-8},
          [](std::span<const double> x, std::span<double> f) {
            f[0] = 10.0 * (x[1] - x[0] * x[0]);
            f[1] = 1.0 - x[0];
          },
          {1.0, 1.0}};
}

inline System powell_singular() {
  return {"powell_singular",
          {3.0, -1.0, 0.0, 1.0},
          std::vector<double>(4, -5.0),
          std::vector<double>(4, 5.0),
          std::vector<double>(4, 1e-8),
          [](std::span<const double> x, std::span<double> f) {
            f[0] = x[0] + 10.0 * x[1];
            f[1] = std::sqrt(5.0) * (x[2] - x[3]);
            f[2] = (x[1] - 2.0 * x[2]) * (x[1] - 2.0 * x[2]);
            f[3] = std::sqrt(10.0) * (x[0] - x[3]) * (x[0] - x[3]);
          },
          {0.0, 0.0, 0.0, 0.0}};
}

inline System freudenstein_roth() {
  return {"freudenstein_roth",
          {0.5, -2.0},
          {-20, -20},
          {20, 20},
          {1e-8, 1e-8},
          [](std::span<const double> x, std::span<double> f) {
            f[0] = -13.0 + x[0] + ((5.0 - x[1]) * x[1] - 2.0) * x[1];
            f[1] = -29.0 + x[0] + ((x[1] + 1.0) * x[1] - 14.0) * x[1];
          },
          {5.0, 4.0}};
}

inline System broyden_tridiagonal(int n = 10) {
  return {"broyden_tridiagonal",
          std::vector<double>(n, -1.0),
          std::vector<double>(n, -5.0),
          std::vector<double>(n, 5.0),
          std::vector<double>(n, 1e-8),
          [n](std::span<const double> x, std::span<double> f) {
            for (int i = 0; i < n; ++i) {
              const double xm = i > 0 ? x[i - 1] : 0.0;
              const double xp = i + 1 < n ? x[i + 1] : 0.0;
              f[i] = (3.0 - 2.0 * x[i]) * x[i] - xm - 2.0 * xp + 1.0;
            }
          },
          {}};
}

inline System discrete_boundary_value(int n = 10) {
  const double h = 1.0 / (n + 1);
  std::vector<double> x0(n);
  for (int i = 0; i < n; ++i) {
    const double t = (i + 1) * h;
    x0[i] = t * (t - 1.0);
  }
  return {"discrete_boundary_value",
          x0,
          std::vector<double>(n, -1.0),
          std::vector<double>(n, 1.0),
          std::vector<double>(n, 1e-8),
          [n, h](std::span<const double> x, std::span<double> f) {
            for (int i = 0; i < n; ++i) {
              const double t = (i + 1) * h;
              const double xm = i > 0 ? x[i - 1] : 0.0;
              const double xp = i + 1 < n ? x[i + 1] : 0.0;
              f[i] = 2.0 * x[i] - xm - xp + h * h * std::pow(x[i] + t + 1.0, 3) / 2.0;
            }
          },
          {}};
}

inline System trigonometric(int n = 10) {
  return {"trigonometric",
          std::vector<double>(n, 1.0 / n),
          std::vector<double>(n, -1.0),
          std::vector<double>(n, 1.0),
          std::vector<double>(n, 1e-8),
          [n](std::span<const double> x, std::span<double> f) {
            double c = 0.0;
            for (int j = 0; j < n; ++j) c += std::cos(x[j]);
            for (int i = 0; i < n; ++i) f[i] = n - c + (i + 1) * (1.0 - std::cos(x[i])) - std::sin(x[i]);
          },
          {}};
}

inline std::vector<System> design_spec_systems() {
  return {rosenbrock(),          powell_singular(),         freudenstein_roth(),
          broyden_tridiagonal(), discrete_boundary_value(), trigonometric()};
}

// A recycle of three component flows (A, B, C) round a mixer, a reactor
// (A -> B of second order in A, B -> C of first order) and a separator
// that returns most of A and part of B; the purge fraction `purge` is
// taken off the separator's recycle. The tear variables are the recycle
// flows; F is the calculated minus the assumed recycle.
inline void recycle(std::span<const double> r, double purge, std::span<double> calc) {
  const double fa = 10.0, fb = 1.0;  // fresh feed
  const double a = fa + r[0], b = fb + r[1], c = r[2];
  const double total = a + b + c;
  const double ka = 0.8 * a / (total + 5.0);  // conversion of A
  const double a1 = a * (1.0 - ka);
  const double b1 = b + a * ka;
  const double b2 = b1 * 0.85;
  const double c2 = c + b1 * 0.15;
  const double keep = 1.0 - purge;
  calc[0] = keep * 0.95 * a1;
  calc[1] = keep * 0.60 * b2;
  calc[2] = keep * 0.30 * c2;
}

inline System recycle_tears() {
  return {"recycle_tears",
          {0.0, 0.0, 0.0},
          {0.0, 0.0, 0.0},
          {1.0E35, 1.0E35, 1.0E35},
          {-1.0E-8, -1.0E-8, -1.0E-8},
          [](std::span<const double> x, std::span<double> f) {
            double calc[3];
            recycle(x, 0.05, calc);
            for (int i = 0; i < 3; ++i) f[i] = calc[i] - x[i];
          },
          {}};
}

// The same recycle with a design spec: the purge fraction (variable 4, in
// 0.01 .. 0.5) is varied until the recycled A flow is 8.
inline System recycle_with_spec() {
  return {"recycle_with_spec",
          {0.0, 0.0, 0.0, 0.2},
          {0.0, 0.0, 0.0, 0.01},
          {1.0E35, 1.0E35, 1.0E35, 0.5},
          {-1.0E-8, -1.0E-8, -1.0E-8, 1.0E-6},
          [](std::span<const double> x, std::span<double> f) {
            double calc[3];
            recycle(x.subspan(0, 3), x[3], calc);
            for (int i = 0; i < 3; ++i) f[i] = calc[i] - x[i];
            f[3] = calc[0] - 8.0;
          },
          {}};
}

}  // namespace cvbtest::systems

#endif  // CVB_TESTS_EQUATIONS_BROYDEN_SYSTEMS_H
