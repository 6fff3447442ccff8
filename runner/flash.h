// Isothermal flash of the runner's drums: successive substitution on ln K
// (accelerated, with a switch to Newton on ln K when it stalls),
// Rachford-Rice by safeguarded Newton, and a tangent-plane stability test
// when the result is trivial or the vapour fraction leaves (0, 1).
#ifndef CVBRUN_FLASH_H
#define CVBRUN_FLASH_H

#include <span>
#include <vector>

#include "runner/thermo.h"

namespace cvbrun {

struct FlashResult {
  enum class State { kTwoPhase, kVapour, kLiquid, kEmpty };
  State state = State::kEmpty;
  double beta = 0.0;           // vapour fraction
  std::vector<double> vapour;  // component flows, the feed's units
  std::vector<double> liquid;
  int iterations = 0;  // substitution + Newton iterations
};

// Two phases from K-values: the vapour fraction and the compositions.
struct Split {
  double beta = 0.0;
  std::vector<double> x, y;
};

// The vectors of one flash, kept by the drum so that a flash after the
// first takes no storage.
struct FlashWork {
  std::vector<double> z, K, Kflash, K0, Ksplit, lnK, lnphiL, lnphiV, next, step, prev_step, r, rt, J, trial, d, W, w;
  Split split;
};

// A drum at fixed temperature and pressure. It keeps its last K-values to
// warm-start the next flash.
class FlashDrum {
 public:
  FlashDrum(const std::vector<Component>& comps, double T_kelvin, double P_bar);
  // The drum's result, valid until its next flash.
  const FlashResult& flash(std::span<const double> feed);
  void forget() { K_.clear(); }

 private:
  PengRobinson pr_;
  double P_;
  std::vector<double> K_;  // last converged K, empty before the first flash
  FlashWork work_;
  FlashResult out_;
};

// Rachford-Rice: the vapour fraction in (1/(1-Kmax), 1/(1-Kmin)) at which
// sum z (K - 1) / (1 + beta (K - 1)) = 0. False when no root exists (all K
// on one side of 1).
bool rachford_rice(std::span<const double> z, std::span<const double> K, double* beta);

}  // namespace cvbrun

#endif  // CVBRUN_FLASH_H
