// Peng-Robinson (1976) equation of state for the runner's flash drums:
// standard alpha function, van der Waals one-fluid mixing with all binary
// interaction parameters zero, the lower-Gibbs-energy root for every phase.
#ifndef CVBRUN_THERMO_H
#define CVBRUN_THERMO_H

#include <span>
#include <string>
#include <vector>

namespace cvbrun {

struct Component {
  std::string name;
  double Tc;     // critical temperature, K
  double Pc;     // critical pressure, bar
  double omega;  // acentric factor
};

// The mixture's pure-component parameters at one temperature.
class PengRobinson {
 public:
  PengRobinson(std::vector<Component> comps, double T);

  std::size_t size() const { return comps_.size(); }
  const std::vector<Component>& components() const { return comps_; }
  double temperature() const { return T_; }

  struct Phase {
    double Z = 0.0;     // compressibility factor of the root taken
    double b = 0.0;     // mixture co-volume, m3/mol
    double gdep = 0.0;  // residual Gibbs energy / RT of the root taken
  };

  // ln(fugacity coefficient) of each component of composition x (mole
  // fractions, normalised inside) at pressure P (bar).
  Phase ln_phi(std::span<const double> x, double P, std::span<double> lnphi) const;

  // Molar volume (m3/mol) of the phase.
  double molar_volume(const Phase& ph, double P) const;

 private:
  std::vector<Component> comps_;
  double T_;
  std::vector<double> sqrt_a_;  // sqrt(a_i(T)), bar m6/mol2
  std::vector<double> b_;       // b_i, m3/mol
};

// Wilson's estimate of the K-values at T (K), P (bar).
std::vector<double> wilson_k(const std::vector<Component>& comps, double T, double P);

inline constexpr double kGasConstant = 8.314462618E-5;  // bar m3 / (mol K)

}  // namespace cvbrun

#endif  // CVBRUN_THERMO_H
