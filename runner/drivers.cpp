/*
 * Puts two equation kernels, direct substitution and the multivariable solver, behind the Driver
 * interface, where step advances the block's variables from the current X and F. A driver copies
 * bounds and tolerances from the block when it is built and keeps the kernel's previous points and
 * work arrays between steps, so one object belongs to one convergence from its first pass on.
 * make_driver returns null for the other methods, and its caller must be ready for that.
 */
#include "runner/drivers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cvb/cvb.h"
#include "cvb/host.h"

namespace cvbrun {

namespace {

using cvb::Block;
using cvb::Method;

// Positions of the argument list that no equation kernel reads.
struct Unread {
  double r[1] = {0.0};
  std::int64_t i[1] = {0};
};

// The vectors every 26-position kernel takes, sized for the block.
struct KernelVectors {
  explicit KernelVectors(const Block& b) : N(static_cast<std::int64_t>(b.vars.size())) {
    const std::size_t n = b.vars.size();
    XOLD.assign(n, 0.0);
    FOLD.assign(n, 0.0);
    XMIN.resize(n);
    XMAX.resize(n);
    TOL.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      XMIN[i] = b.vars[i].min;
      XMAX[i] = b.vars[i].max;
      TOL[i] = b.vars[i].tol;
      if (b.vars[i].spec) ++NSPEC;
    }
    INFO.assign(20, HDM_IGLOB[7]);
    // These two entries must be written after the fill above, which would otherwise overwrite
    // them.
    INFO[0] = b.diag_level;
    INFO[5] = 0;  // a fresh pass
  }
  std::int64_t N;
  std::int64_t NSPEC = 0;
  std::vector<double> XOLD, FOLD, TOL, XMIN, XMAX;
  std::vector<std::int64_t> INFO;
  Unread unread;
};

class DirectDriver final : public Driver {
 public:
  explicit DirectDriver(const Block& b) : v_(b) {}
  void step(std::int64_t, std::span<double> X, std::span<const double> F, std::int64_t& IGO,
            std::int64_t& ISTAT) override {
    // This kernel takes no status arguments, so the driver sets both itself, to the same values at
    // every step.
    CVB_DIRECT(X.data(), v_.XOLD.data(), &v_.N, F.data(), v_.FOLD.data());
    IGO = 1;
    ISTAT = 0;
  }

 private:
  KernelVectors v_;
};

// The multivariable solver: the host's weights make its convergence test
// the loop's (EPS 1 on |F| / tolerance at the start point).
class MultivarDriver final : public Driver {
 public:
  explicit MultivarDriver(const Block& b) : v_(b) {
    const std::size_t n = b.vars.size();
    const double RMISS = HDM_RGLOB[0];
    RWORK_.assign(6 + n, 0.0);
    // At least one element, so that the pointer handed to the kernel refers to real storage even
    // for a block without variables.
    RSCR_.assign(std::max<std::size_t>(n * n, 1), 0.0);
    IWORK_.assign(HMT_YSOLVE_NSTATE, 0);
    RPARAM_.assign(HMT_YSOLVE_NPARAM + n, RMISS);
    RPARAM_[0] = 1.0;  // EPS on the weighted errors
    RPARAM_[7] = static_cast<double>(b.max_passes);
    for (std::size_t i = 0; i < n; ++i) {
      // A tolerance of 0.01 gives the weight 100, so an error of 0.01 weighs exactly 1, the EPS
      // set above. The weights are computed once and do not follow X later.
      RPARAM_[HMT_YSOLVE_NPARAM + i] = 1.0 / cvb::absolute_tolerance(b.vars[i], b.vars[i].start);
    }
    IPARAM_.assign(4, 0);
  }
  void step(std::int64_t IC, std::span<double> X, std::span<const double> F, std::int64_t& IGO,
            std::int64_t& ISTAT) override {
    Unread& u = v_.unread;
    CVB_MLTVAR(X.data(), v_.XOLD.data(), &v_.N, F.data(), v_.FOLD.data(), &v_.NSPEC, v_.TOL.data(), &IGO, &ISTAT,
               v_.INFO.data(), u.r, &IC, RWORK_.data(), u.r, IWORK_.data(), u.r, RSCR_.data(), u.r, u.i, u.r,
               RPARAM_.data(), u.r, IPARAM_.data(), u.r, v_.XMIN.data(), v_.XMAX.data());
  }
  std::string why_stopped(std::int64_t ISTAT) const override {
    switch (ISTAT) {
      case 0: return "the solver converged by its own test";
      case 11: return "no improvement possible";
      case 14: return "iteration limit of the solver reached";
      case 16: return "a start value outside its bounds";
      case 17: return "zero diagonal element: the Jacobian is singular";
      // Codes without a text here fall back to the base class, which prints the number.
      default: return Driver::why_stopped(ISTAT);
    }
  }

 private:
  KernelVectors v_;
  std::vector<double> RWORK_, RSCR_, RPARAM_;
  std::vector<std::int64_t> IWORK_, IPARAM_;
};

}  // namespace

std::string Driver::why_stopped(std::int64_t ISTAT) const {
  return "the method stopped with ISTAT " + std::to_string(ISTAT);
}

std::unique_ptr<Driver> make_driver(const Block& b) {
  switch (b.method) {
    case Method::kDirect: return std::make_unique<DirectDriver>(b);
    case Method::kMultivar: return std::make_unique<MultivarDriver>(b);
    default: return nullptr;
  }
}

}  // namespace cvbrun
