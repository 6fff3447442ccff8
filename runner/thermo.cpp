/*
 * Computes fugacity coefficients and molar volumes from a cubic equation of state, plus a rough
 * K-value estimate. The constructor reduces each component to two numbers at one fixed
 * temperature, so a new temperature needs a new object. ln_phi mixes them by composition, solves
 * the cubic in Z and picks one root, which molar_volume then takes. wilson_k stands apart and uses
 * only the component constants.
 */
#include "runner/thermo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace cvbrun {

namespace {

constexpr double kOmegaA = 0.45724;
constexpr double kOmegaB = 0.07780;
const double kSqrt2 = std::sqrt(2.0);

// Real roots of z^3 + c2 z^2 + c1 z + c0 = 0 above `floor`, polished by
// Newton's method, in ascending order (no storage taken: ln_phi runs on
// every flash iteration).
struct Roots {
  std::array<double, 3> z{};
  std::size_t n = 0;
  const double* begin() const { return z.data(); }
  const double* end() const { return z.data() + n; }
  bool empty() const { return n == 0; }
  double front() const { return z[0]; }
};

Roots cubic_roots(double c2, double c1, double c0, double floor) {
  const double q = (3.0 * c1 - c2 * c2) / 9.0;
  const double r = (9.0 * c2 * c1 - 27.0 * c0 - 2.0 * c2 * c2 * c2) / 54.0;
  const double disc = q * q * q + r * r;
  Roots z;
  if (disc > 0.0) {
    const double s = std::cbrt(r + std::sqrt(disc));
    const double t = std::cbrt(r - std::sqrt(disc));
    z.z[z.n++] = s + t - c2 / 3.0;
  } else {
    // Here disc <= 0 makes q <= 0, so the square roots are real; the clamp absorbs rounding past
    // 1. For roots 1, 2 and 3 (c2 = -6, c1 = 11, c0 = -6) theta is pi/2 and the loop yields 3, 1,
    // 2, hence the sort below.
    const double theta = std::acos(std::clamp(r / std::sqrt(-q * q * q), -1.0, 1.0));
    const double m = 2.0 * std::sqrt(-q);
    for (int k = 0; k < 3; ++k) z.z[z.n++] = m * std::cos((theta + 2.0 * M_PI * k) / 3.0) - c2 / 3.0;
  }
  Roots out;
  for (double root : z) {
    for (int it = 0; it < 3; ++it) {
      const double f = ((root + c2) * root + c1) * root + c0;
      const double d = (3.0 * root + 2.0 * c2) * root + c1;
      if (d == 0.0) break;
      root -= f / d;
    }
    // ln_phi passes B as the floor, because log(Z - B) is defined only above it.
    if (root > floor) out.z[out.n++] = root;
  }
  for (std::size_t i = 1; i < out.n; ++i)  // at most three: by insertion
    for (std::size_t k = i; k > 0 && out.z[k] < out.z[k - 1]; --k) std::swap(out.z[k], out.z[k - 1]);
  return out;
}

}  // namespace

PengRobinson::PengRobinson(std::vector<Component> comps, double T) : comps_(std::move(comps)), T_(T) {
  for (const auto& c : comps_) {
    const double kappa = 0.37464 + 1.54226 * c.omega - 0.26992 * c.omega * c.omega;
    const double s = 1.0 + kappa * (1.0 - std::sqrt(T / c.Tc));
    const double a = kOmegaA * kGasConstant * kGasConstant * c.Tc * c.Tc / c.Pc * s * s;
    // With no interaction parameters the mixture's a is the square of the sum of x_i sqrt(a_i), so
    // ln_phi needs one loop, not a double one.
    sqrt_a_.push_back(std::sqrt(a));
    b_.push_back(kOmegaB * kGasConstant * c.Tc / c.Pc);
  }
}

PengRobinson::Phase PengRobinson::ln_phi(std::span<const double> x, double P, std::span<double> lnphi) const {
  const std::size_t n = comps_.size();
  double total = 0.0;
  for (std::size_t i = 0; i < n; ++i) total += x[i];
  if (!(total > 0.0)) total = 1.0;
  double S = 0.0, b = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    S += x[i] / total * sqrt_a_[i];
    b += x[i] / total * b_[i];
  }
  const double RT = kGasConstant * T_;
  const double a = S * S;
  const double A = a * P / (RT * RT);
  const double B = b * P / RT;
  const auto roots = cubic_roots(-(1.0 - B), A - 3.0 * B * B - 2.0 * B, -(A * B - B * B - B * B * B), B);
  const double c = A / (2.0 * kSqrt2 * B);
  auto gdep = [&](double Z) {
    return Z - 1.0 - std::log(Z - B) - c * std::log((Z + (1.0 + kSqrt2) * B) / (Z + (1.0 - kSqrt2) * B));
  };
  // Take the root of lower residual Gibbs energy (the stable one).
  double Z = roots.empty() ? std::max(1.0, B * 1.01) : roots.front();
  double g = gdep(Z);
  // The middle of three roots is a local maximum of gdep, so an outer one wins; on a tie the
  // smaller Z stays.
  for (double root : roots) {
    const double gr = gdep(root);
    if (gr < g) {
      g = gr;
      Z = root;
    }
  }
  const double L = std::log((Z + (1.0 + kSqrt2) * B) / (Z + (1.0 - kSqrt2) * B));
  for (std::size_t i = 0; i < n; ++i) {
    const double bi = b_[i] / b;
    // Weighted by the normalised mole fractions, these terms sum to gdep(Z), a useful check after
    // a change.
    lnphi[i] = bi * (Z - 1.0) - std::log(Z - B) - c * (2.0 * sqrt_a_[i] / S - bi) * L;
  }
  return {Z, b, g};
}

double PengRobinson::molar_volume(const Phase& ph, double P) const { return ph.Z * kGasConstant * T_ / P; }

std::vector<double> wilson_k(const std::vector<Component>& comps, double T, double P) {
  std::vector<double> K;
  // At T = Tc the exponent is zero and K is Pc / P: 40 bar over 20 bar gives 2.
  for (const auto& c : comps) K.push_back(c.Pc / P * std::exp(5.373 * (1.0 + c.omega) * (1.0 - c.Tc / T)));
  return K;
}

}  // namespace cvbrun
