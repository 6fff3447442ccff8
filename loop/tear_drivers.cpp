// Tear-stream methods that the library leaves to the host, done with the
// host math library: bounded Wegstein and Newton with a forward-difference
// Jacobian.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "loop/drivers.h"

namespace cvb::loop {

namespace {

// Wegstein: `wait` passes of direct substitution, then a bounded Wegstein
// step every `accel_every` passes (direct substitution between them).
class WegsteinDriver final : public Driver {
 public:
  explicit WegsteinDriver(const Block& b)
      : Driver(cvb::family_of(b.method)),
        N_(static_cast<std::int64_t>(b.vars.size())),
        wait_(std::max(b.wait, 1)),
        every_(std::max(b.accel_every, 1)),
        qmin_(b.qmin),
        qmax_(b.qmax) {
    XOLD_.assign(b.vars.size(), 0.0);
    FOLD_.assign(b.vars.size(), 0.0);
    for (const auto& v : b.vars) {
      XMIN_.push_back(v.min);
      XMAX_.push_back(v.max);
    }
  }
  void step(std::int64_t IC,
            std::span<double> X,
            std::span<const double> F,
            std::int64_t& IGO,
            std::int64_t& ISTAT) override {
    IGO = 1;
    ISTAT = 0;
    // Acceleration needs a slope: an earlier pass in XOLD and FOLD.
    if (IC <= wait_ || (IC - wait_) % every_ != 0) {
      CVB_DIRECT(X.data(), XOLD_.data(), &N_, F.data(), FOLD_.data());
      for (std::size_t i = 0; i < X.size(); ++i) X[i] = std::clamp(X[i], XMIN_[i], XMAX_[i]);
      return;
    }
    const std::int64_t first = 0, mode = 1;
    std::int64_t nt = N_;
    double qavg = 0.0;
    HMT_BNDWG2(&IC, &first, &nt, X.data(), XOLD_.data(), F.data(), FOLD_.data(), &qavg, &mode, &qmin_, &qmax_,
               XMIN_.data(), XMAX_.data());
    last_q_ = qavg;
  }

 private:
  std::int64_t N_;
  std::int64_t wait_, every_;
  double qmin_, qmax_;
  double last_q_ = 0.0;
  std::vector<double> XOLD_, FOLD_, XMIN_, XMAX_;
};

// Newton: at each base point the Jacobian of F by forward differences (one
// pass per variable), then the Newton step with variables held at their
// bounds, no longer than `max_step` times the variable's size in any
// variable (its size: the larger of its assumed and calculated values, at
// least 1), and halved while it does not reduce the root-mean-square of F.
class NewtonDriver final : public Driver {
 public:
  explicit NewtonDriver(const Block& b)
      : Driver(cvb::family_of(b.method)), n_(b.vars.size()), max_step_(b.max_step > 0.0 ? b.max_step : 1.0) {
    for (const auto& v : b.vars) {
      xmin_.push_back(v.min);
      xmax_.push_back(v.max);
    }
    J_.assign(n_ * n_, 0.0);
    xb_.assign(n_, 0.0);
    fb_.assign(n_, 0.0);
    dx_.assign(n_, 0.0);
    xl_.assign(n_, 0.0);
    xu_.assign(n_, 0.0);
    w1_.assign(n_, 0.0);
    w2_.assign(n_, 0.0);
    rscr_.assign(n_ * n_ + 2 * n_, 0.0);
    iscr_.assign(2 * n_ + 1, 0);
  }

  void step(std::int64_t,
            std::span<double> X,
            std::span<const double> F,
            std::int64_t& IGO,
            std::int64_t& ISTAT) override {
    IGO = 1;
    ISTAT = 0;
    stage_started_ = false;
    for (std::size_t i = 0; i < n_; ++i) {
      if (!std::isfinite(F[i])) {
        IGO = 0;
        ISTAT = cvb::kNewtonNotFinite;
        return;
      }
    }
    if (phase_ == Phase::kTrial) {
      // Accept the trial point unless it raised the error and halving can
      // still help.
      if (rms(F) > rms_b_ && halvings_ < 5) {
        ++halvings_;
        t_ *= 0.5;
        propose(X);
        return;
      }
      phase_ = Phase::kBase;
    }
    if (phase_ == Phase::kBase) {
      std::copy(X.begin(), X.end(), xb_.begin());
      std::copy(F.begin(), F.end(), fb_.begin());
      rms_b_ = rms(F);
      column_ = 0;
      phase_ = Phase::kColumn;
      perturb(X);
      stage_started_ = true;
      return;
    }
    // A difference point: column `column_` of the Jacobian.
    for (std::size_t i = 0; i < n_; ++i) J_[column_ * n_ + i] = (F[i] - fb_[i]) / h_;
    ++column_;
    if (column_ < n_) {
      perturb(X);
      return;
    }
    newton_step();
    ++iterations_;
    t_ = 1.0;
    halvings_ = 0;
    phase_ = Phase::kTrial;
    propose(X);
  }

  std::int64_t iterations() const override { return iterations_; }

  // The Jacobian's columns: their points depend on the base alone.
  std::vector<std::vector<double>> stage_ahead() const override {
    std::vector<std::vector<double>> points;
    if (!stage_started_) return points;
    for (std::size_t j = 0; j < n_; ++j) {
      points.push_back(xb_);
      points.back()[j] = xb_[j] + step_of(j);
    }
    return points;
  }

 private:
  enum class Phase { kBase, kColumn, kTrial };

  static double rms(std::span<const double> f) {
    double s = 0.0;
    for (double v : f) s += v * v;
    return std::sqrt(s / static_cast<double>(std::max<std::size_t>(f.size(), 1)));
  }

  // The difference step of variable j at the base, away from its upper
  // bound.
  double step_of(std::size_t j) const {
    const double h = 1.0E-6 * std::max(std::abs(xb_[j]), 1.0);
    return xb_[j] + h > xmax_[j] ? -h : h;
  }

  // The next difference point: x_b + h e_j.
  void perturb(std::span<double> X) {
    std::copy(xb_.begin(), xb_.end(), X.begin());
    const std::size_t j = column_;
    h_ = step_of(j);
    X[j] = xb_[j] + h_;
  }

  void newton_step() {
    const auto N = static_cast<std::int64_t>(n_);
    std::copy(xmin_.begin(), xmin_.end(), xl_.begin());
    std::copy(xmax_.begin(), xmax_.end(), xu_.begin());
    std::int64_t nfree = 0, iflag = 0;
    const std::int64_t nbnd = 0;
    double* rscr = rscr_.data();
    HMT_NEWTDX(&N, xb_.data(), fb_.data(), dx_.data(), xl_.data(), xu_.data(), w1_.data(), w2_.data(), J_.data(), rscr,
               rscr + n_ * n_, iscr_.data(), &nfree, rscr + n_ * n_ + n_, &nbnd, &iflag);
    // Bound the step: no variable moves by more than max_step of its size.
    double scale = 1.0;
    for (std::size_t i = 0; i < n_; ++i) {
      const double size = std::max({std::abs(xb_[i]), std::abs(xb_[i] + fb_[i]), 1.0});
      const double limit = max_step_ * size;
      if (std::abs(dx_[i]) * scale > limit) scale = limit / std::abs(dx_[i]);
      if (!std::isfinite(dx_[i])) dx_[i] = 0.0;
    }
    for (double& d : dx_) d *= scale;
  }

  void propose(std::span<double> X) {
    for (std::size_t i = 0; i < n_; ++i) X[i] = std::clamp(xb_[i] + t_ * dx_[i], xmin_[i], xmax_[i]);
  }

  std::size_t n_;
  double max_step_;
  std::vector<double> xmin_, xmax_, J_, xb_, fb_, dx_;
  // The Newton step's vectors, sized once: bounds it leaves relative,
  // work, and RSCR (N^2 + 2N) with ISCR.
  std::vector<double> xl_, xu_, w1_, w2_, rscr_;
  std::vector<std::int64_t> iscr_;
  Phase phase_ = Phase::kBase;
  std::size_t column_ = 0;
  double h_ = 0.0;
  double t_ = 1.0;
  double rms_b_ = 0.0;
  int halvings_ = 0;
  std::int64_t iterations_ = 0;  // Newton steps taken
  bool stage_started_ = false;   // the last step began the Jacobian's columns
};

}  // namespace

std::unique_ptr<Driver> make_wegstein_driver(const Block& b) { return std::make_unique<WegsteinDriver>(b); }
std::unique_ptr<Driver> make_newton_driver(const Block& b) { return std::make_unique<NewtonDriver>(b); }

}  // namespace cvb::loop
