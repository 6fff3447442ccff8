/*
 * Splits a feed into vapour and liquid at fixed temperature and pressure with the Peng-Robinson
 * equation of state. flash() normalises the feed and picks starting K-values; converge_lnk()
 * refines them, each Solver update solving rachford_rice() for the vapour fraction and recomputing
 * ln K from the fugacity coefficients of both phases. When no two-phase answer results, unstable()
 * decides whether the feed would still split and supplies new K-values for another attempt. The
 * work vectors live in one FlashWork shared by these steps, so a callee may overwrite lnphiL or d,
 * and a drum's last two-phase K-values start its next flash.
 */
#include "runner/flash.h"

#include <algorithm>
#include <cmath>

namespace cvbrun {

namespace {

constexpr double kLnKTolerance = 1.0E-11;  // convergence of ln K
constexpr int kMaxSubstitution = 60;       // then Newton on ln K
constexpr int kMaxNewton = 40;
constexpr double kTrivialLnK = 1.0E-4;  // all |ln K| below: trivial solution
// A stable single phase is a liquid when its molar volume is below this
// multiple of its co-volume (a common rule of thumb for cubic equations).
constexpr double kLiquidVolumeRatio = 1.75;

// The Rachford-Rice sum, sum(y - x) at vapour fraction beta. It falls as beta grows between its
// poles, so it has one root there.
double rr_g(std::span<const double> z, std::span<const double> K, double beta) {
  double g = 0.0;
  for (std::size_t i = 0; i < z.size(); ++i) g += z[i] * (K[i] - 1.0) / (1.0 + beta * (K[i] - 1.0));
  return g;
}

// x and y from z, K, beta (normalised).
void phase_compositions(std::span<const double> z, std::span<const double> K, double beta, Split* s) {
  const std::size_t n = z.size();
  s->beta = beta;
  s->x.resize(n);
  s->y.resize(n);
  double sx = 0.0, sy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    s->x[i] = z[i] / (1.0 + beta * (K[i] - 1.0));
    s->y[i] = K[i] * s->x[i];
    sx += s->x[i];
    sy += s->y[i];
  }
  for (std::size_t i = 0; i < n; ++i) {
    s->x[i] /= sx;
    s->y[i] /= sy;
  }
}

// Solves the small dense system J d = r in place (partial pivoting); false
// when singular.
bool solve(std::vector<double>& J, std::vector<double>& r, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t p = k;
    for (std::size_t i = k + 1; i < n; ++i)
      if (std::abs(J[i * n + k]) > std::abs(J[p * n + k])) p = i;
    if (std::abs(J[p * n + k]) < 1.0E-300) return false;
    if (p != k) {
      for (std::size_t j = 0; j < n; ++j) std::swap(J[k * n + j], J[p * n + j]);
      std::swap(r[k], r[p]);
    }
    for (std::size_t i = k + 1; i < n; ++i) {
      const double m = J[i * n + k] / J[k * n + k];
      for (std::size_t j = k; j < n; ++j) J[i * n + j] -= m * J[k * n + j];
      r[i] -= m * r[k];
    }
  }
  for (std::size_t k = n; k-- > 0;) {
    double s = r[k];
    for (std::size_t j = k + 1; j < n; ++j) s -= J[k * n + j] * r[j];
    r[k] = s / J[k * n + k];
  }
  return true;
}

// One substitution step at fixed pressure and feed. It refers to the caller's feed and to the
// vectors in w, so both must outlive it. update() recomputes those vectors before reading them, so
// unstable() can use lnphiL between calls.
class Solver {
 public:
  Solver(const PengRobinson& pr, double P, std::span<const double> z, FlashWork& w)
      : pr_(pr), P_(P), z_(z), K_(w.K), lnphiL_(w.lnphiL), lnphiV_(w.lnphiV) {
    K_.resize(z.size());
    lnphiL_.resize(z.size());
    lnphiV_.resize(z.size());
  }

  // The ln K that the equation of state gives for the split at lnK; false
  // when Rachford-Rice has no root (single phase at these K).
  bool update(std::span<const double> lnK, std::vector<double>& next, Split* s) {
    const std::size_t n = z_.size();
    for (std::size_t i = 0; i < n; ++i) K_[i] = std::exp(lnK[i]);
    double beta = 0.0;
    if (!rachford_rice(z_, K_, &beta)) return false;
    phase_compositions(z_, K_, beta, s);
    pr_.ln_phi(s->x, P_, lnphiL_);
    pr_.ln_phi(s->y, P_, lnphiV_);
    next.resize(n);
    for (std::size_t i = 0; i < n; ++i) next[i] = lnphiL_[i] - lnphiV_[i];
    return true;
  }

 private:
  const PengRobinson& pr_;
  double P_;
  std::span<const double> z_;
  std::vector<double>&K_, &lnphiL_, &lnphiV_;
};

double max_abs(const std::vector<double>& v) {
  double m = 0.0;
  for (double e : v) m = std::max(m, std::abs(e));
  return m;
}

enum class Outcome { kConverged, kTrivial, kSinglePhase, kFailed };

// Successive substitution on ln K, accelerated every fifth step by the
// dominant-eigenvalue extrapolation, then Newton on ln K if it stalls.
Outcome converge_lnk(Solver& solver, FlashWork& w, std::vector<double>& lnK, Split* s, int* iterations) {
  const std::size_t n = lnK.size();
  std::vector<double>&next = w.next, &step = w.step, &prev_step = w.prev_step;
  prev_step.clear();
  for (int it = 0; it < kMaxSubstitution; ++it) {
    ++*iterations;
    if (!solver.update(lnK, next, s)) return Outcome::kSinglePhase;
    step.resize(n);
    for (std::size_t i = 0; i < n; ++i) step[i] = next[i] - lnK[i];
    lnK = next;
    if (max_abs(step) < kLnKTolerance) return Outcome::kConverged;
    if (max_abs(lnK) < kTrivialLnK) return Outcome::kTrivial;
    if (it % 5 == 4 && prev_step.size() == n) {
      double num = 0.0, den = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        num += step[i] * step[i];
        den += prev_step[i] * step[i];
      }
      // If the steps shrink by a steady factor lambda, the steps still to come add up to step *
      // lambda / (1 - lambda). With a last step of 0.5 after 1.0, lambda is 0.25 / 0.5 = 0.5 and
      // the extra move is 0.5, the sum of 0.25 + 0.125 and so on. The limit of 0.95 keeps the
      // factor below 19.
      const double lambda = den != 0.0 ? num / den : 0.0;
      if (lambda > 0.0 && lambda < 0.95) {
        for (std::size_t i = 0; i < n; ++i) lnK[i] += step[i] * lambda / (1.0 - lambda);
      }
    }
    prev_step = step;
  }
  // Newton on r(lnK) = lnK - (ln phiL - ln phiV) with a forward-difference
  // Jacobian, halving the step while the residual grows.
  auto residual = [&](const std::vector<double>& u, std::vector<double>& r) {
    if (!solver.update(u, next, s)) return false;
    r.resize(n);
    for (std::size_t i = 0; i < n; ++i) r[i] = u[i] - next[i];
    return true;
  };
  std::vector<double>&r = w.r, &rt = w.rt, &J = w.J, &trial = w.trial, &d = w.d;
  J.resize(n * n);
  if (!residual(lnK, r)) return Outcome::kSinglePhase;
  for (int it = 0; it < kMaxNewton; ++it) {
    ++*iterations;
    if (max_abs(r) < kLnKTolerance) return Outcome::kConverged;
    for (std::size_t j = 0; j < n; ++j) {
      trial = lnK;
      const double h = 1.0E-7 * std::max(1.0, std::abs(lnK[j]));
      trial[j] += h;
      if (!residual(trial, rt)) return Outcome::kFailed;
      for (std::size_t i = 0; i < n; ++i) J[i * n + j] = (rt[i] - r[i]) / h;
    }
    d = r;
    if (!solve(J, d, n)) return Outcome::kFailed;
    const double norm0 = max_abs(r);
    double t = 1.0;
    // Tries the full step, then 1/2 down to 1/128, until the largest residual drops. If none
    // lowers it, the last trial is taken all the same.
    for (int h = 0; h < 8; ++h, t *= 0.5) {
      trial = lnK;
      for (std::size_t i = 0; i < n; ++i) trial[i] -= t * d[i];
      if (residual(trial, rt) && max_abs(rt) < norm0) break;
    }
    lnK = trial;
    // Brings r and *s to the accepted point; the Jacobian and the trials have overwritten *s, and
    // the caller reads beta, x and y from it.
    if (!residual(lnK, r)) return Outcome::kSinglePhase;
    if (max_abs(lnK) < kTrivialLnK) return Outcome::kTrivial;
  }
  return max_abs(r) < 1.0E-8 ? Outcome::kConverged : Outcome::kFailed;
}

// Tangent-plane stability of z: from a vapour-like and a liquid-like trial
// phase, successive substitution on ln W. Returns true (unstable) with the
// K-values that split z along the trial phase found.
bool unstable(const PengRobinson& pr,
              double P,
              std::span<const double> z,
              std::span<const double> K0,
              FlashWork& work,
              std::vector<double>* Ksplit) {
  const std::size_t n = z.size();
  std::vector<double>&lnphi = work.lnphiL, &d = work.d, &W = work.W, &w = work.w;
  for (auto* v : {&lnphi, &d, &W, &w}) v->resize(n);
  pr.ln_phi(z, P, lnphi);
  // The feed's side of the comparison is kept in d, because lnphi is reused for the trial phase
  // below. The floor keeps the logarithm finite for an absent component.
  for (std::size_t i = 0; i < n; ++i) d[i] = std::log(std::max(z[i], 1.0E-300)) + lnphi[i];
  for (int trial = 0; trial < 2; ++trial) {
    for (std::size_t i = 0; i < n; ++i) W[i] = trial == 0 ? z[i] * K0[i] : z[i] / K0[i];
    double sumW = 0.0;
    for (int it = 0; it < 300; ++it) {
      sumW = 0.0;
      for (double e : W) sumW += e;
      for (std::size_t i = 0; i < n; ++i) w[i] = W[i] / sumW;
      pr.ln_phi(w, P, lnphi);
      double change = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        const double lnW = d[i] - lnphi[i];
        change = std::max(change, std::abs(lnW - std::log(std::max(W[i], 1.0E-300))));
        W[i] = std::exp(lnW);
      }
      if (change < 1.0E-10) break;
    }
    sumW = 0.0;
    for (double e : W) sumW += e;
    double distance = 0.0;
    for (std::size_t i = 0; i < n; ++i) distance += std::abs(W[i] / sumW - z[i]);
    // A sum of W above 1 means the trial phase lies below the feed's tangent plane, so splitting
    // lowers the Gibbs energy. The distance test discards a trial that has run back to z itself,
    // which is no second phase.
    if (sumW > 1.0 + 1.0E-8 && distance > 1.0E-6) {
      Ksplit->resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        // K is vapour over liquid: the feed stands in for the liquid when the trial was
        // vapour-like, and for the vapour otherwise.
        const double wi = std::max(W[i] / sumW, 1.0E-300);
        const double zi = std::max(z[i], 1.0E-300);
        (*Ksplit)[i] = trial == 0 ? wi / zi : zi / wi;
      }
      return true;
    }
  }
  return false;
}

}  // namespace

bool rachford_rice(std::span<const double> z, std::span<const double> K, double* beta) {
  double kmin = HUGE_VAL, kmax = -HUGE_VAL;
  for (std::size_t i = 0; i < z.size(); ++i) {
    // An absent component must not move the bracket. With no component present, kmax stays at
    // -HUGE_VAL and the test below returns false.
    if (z[i] <= 0.0) continue;
    kmin = std::min(kmin, K[i]);
    kmax = std::max(kmax, K[i]);
  }
  if (!(kmax > 1.0) || !(kmin < 1.0)) return false;
  // The poles next to the root, one on each side of 0 to 1, so beta may come out below 0 or above
  // 1. For z = {0.5, 0.5} and K = {3, 0.5} they are -0.5 and 2; from b = 0.5, g = 0.1667 raises lo
  // to 0.5, Newton gives 0.731, and the root is 0.75.
  double lo = 1.0 / (1.0 - kmax), hi = 1.0 / (1.0 - kmin);
  double b = std::clamp(0.5, lo + 1.0E-12 * (hi - lo), hi - 1.0E-12 * (hi - lo));
  for (int it = 0; it < 200; ++it) {
    const double g = rr_g(z, K, b);
    if (g > 0.0)
      lo = b;
    else
      hi = b;
    double dg = 0.0;
    for (std::size_t i = 0; i < z.size(); ++i) {
      const double t = (K[i] - 1.0) / (1.0 + b * (K[i] - 1.0));
      dg -= z[i] * t * t;
    }
    double next = dg < 0.0 ? b - g / dg : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);  // Newton left the bracket: halve
    if (std::abs(next - b) <= 1.0E-15 * std::max(1.0, std::abs(b))) {
      b = next;
      break;
    }
    b = next;
  }
  *beta = b;
  return true;
}

FlashDrum::FlashDrum(const std::vector<Component>& comps, double T_kelvin, double P_bar)
    : pr_(comps, T_kelvin), P_(P_bar) {}

// Needs one feed entry per component; negative flows count as zero. The result is the drum's own
// buffer, overwritten by the next call.
const FlashResult& FlashDrum::flash(std::span<const double> feed) {
  const std::size_t n = pr_.size();
  FlashResult& out = out_;
  FlashWork& w = work_;
  out.state = FlashResult::State::kEmpty;
  out.beta = 0.0;
  out.iterations = 0;
  out.vapour.assign(n, 0.0);
  out.liquid.assign(n, 0.0);
  double F = 0.0;
  for (double f : feed) F += std::max(f, 0.0);
  if (!(F > 0.0)) return out;  // an empty stream stays empty
  std::vector<double>& z = w.z;
  z.resize(n);
  for (std::size_t i = 0; i < n; ++i) z[i] = std::max(feed[i], 0.0) / F;

  std::vector<double>& K = w.Kflash;
  // K_ holds the K-values of this drum's last two-phase flash, a closer start than Wilson's
  // estimate while the feed changes little.
  if (K_.size() == n)
    K = K_;
  else
    K = wilson_k(pr_.components(), pr_.temperature(), P_);
  Solver solver(pr_, P_, z, w);
  Split& s = w.split;
  bool two_phase = false;
  for (int attempt = 0; attempt < 3 && !two_phase; ++attempt) {
    std::vector<double>& lnK = w.lnK;
    lnK.resize(n);
    for (std::size_t i = 0; i < n; ++i) lnK[i] = std::log(K[i]);
    const Outcome o = converge_lnk(solver, w, lnK, &s, &out.iterations);
    for (std::size_t i = 0; i < n; ++i) K[i] = std::exp(lnK[i]);
    // rachford_rice() can return a beta outside 0 to 1, which is not a physical split, so
    // convergence alone is not enough.
    if (o == Outcome::kConverged && s.beta > 0.0 && s.beta < 1.0) {
      two_phase = true;
      break;
    }
    std::vector<double>& K0 = w.K0;
    // K-values near 1 after a trivial solution would make both trial phases near copies of the
    // feed, so the stability test starts from Wilson's instead.
    if (o == Outcome::kTrivial)
      K0 = wilson_k(pr_.components(), pr_.temperature(), P_);
    else
      K0 = K;
    if (!unstable(pr_, P_, z, K0, w, &w.Ksplit)) break;
    K = w.Ksplit;
  }

  if (two_phase) {
    K_ = K;
    out.state = FlashResult::State::kTwoPhase;
    out.beta = s.beta;
    for (std::size_t i = 0; i < n; ++i) {
      // The liquid from its composition, the vapour as the rest: the
      // drum's balance closes to rounding.
      out.liquid[i] = std::min(F * (1.0 - s.beta) * s.x[i], std::max(feed[i], 0.0));
      out.vapour[i] = std::max(feed[i], 0.0) - out.liquid[i];
    }
    return out;
  }
  std::vector<double>& lnphi = w.lnphiL;
  lnphi.resize(n);
  const auto ph = pr_.ln_phi(z, P_, lnphi);
  const bool liquid = pr_.molar_volume(ph, P_) < kLiquidVolumeRatio * ph.b;
  out.state = liquid ? FlashResult::State::kLiquid : FlashResult::State::kVapour;
  out.beta = liquid ? 0.0 : 1.0;
  for (std::size_t i = 0; i < n; ++i) (liquid ? out.liquid : out.vapour)[i] = std::max(feed[i], 0.0);
  return out;
}

}  // namespace cvbrun
