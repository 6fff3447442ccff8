#include "loop/drivers.h"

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
  explicit DirectDriver(const Block& b) : Driver(cvb::family_of(b.method)), v_(b) {}
  void step(std::int64_t, std::span<double> X, std::span<const double> F, std::int64_t& IGO,
            std::int64_t& ISTAT) override {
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
  explicit MultivarDriver(const Block& b) : Driver(cvb::family_of(b.method)), v_(b) {
    const std::size_t n = b.vars.size();
    const double RMISS = HDM_RGLOB[0];
    RWORK_.assign(6 + n, 0.0);
    RSCR_.assign(std::max<std::size_t>(n * n, 1), 0.0);
    IWORK_.assign(HMT_YSOLVE_NSTATE, 0);
    RPARAM_.assign(HMT_YSOLVE_NPARAM + n, RMISS);
    RPARAM_[6] = 1.0;  // EPS on the weighted errors
    RPARAM_[7] = static_cast<double>(b.max_passes);
    for (std::size_t i = 0; i < n; ++i) {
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
 std::vector<double> rparam() const override { return RPARAM_; }
  std::vector<std::int64_t> iparam() const override { return IPARAM_; }

 private:
  KernelVectors v_;
  std::vector<double> RWORK_, RSCR_, RPARAM_;
  std::vector<std::int64_t> IWORK_, IPARAM_;
};

// One design spec: CVB_SECANI (plain or bracketing by IPARAM(4)) or
// CVB_INHALF. The host stops on the statuses that end the search even
// where IGO stays 1 (no sign change, a flat function, the limit).
class SingleSpecDriver final : public Driver {
 public:
  explicit SingleSpecDriver(const Block& b) : Driver(cvb::family_of(b.method)), v_(b), method_(b.method) {
    const double RMISS = HDM_RGLOB[0];
    RWORK_.assign(40, 0.0);
    IWORK_.assign(20, 0);
    RSCR_.assign(4, 0.0);
    ISCR_.assign(4, 0);
    RPARAM_.assign(10, RMISS);
    IPARAM_.assign(10, 0);
    RPARAM_[0] = b.first_step;
    RPARAM_[2] = 0.0;           // XTOL: only a point that does not move counts as not moving
    IPARAM_[0] = b.max_passes;  // MAXIT
    IPARAM_[3] = b.method == Method::kBracket ? 2 : 1;
    IPARAM_[4] = 1;  // a flat response is not an error at once
    v_.TOL[0] = std::abs(v_.TOL[0]);
  }
  void step(std::int64_t IC, std::span<double> X, std::span<const double> F, std::int64_t& IGO,
            std::int64_t& ISTAT) override {
    Unread& u = v_.unread;
    std::int64_t NIWORK = static_cast<std::int64_t>(IWORK_.size());
    auto* x = X.data();
    auto* f = const_cast<double*>(F.data());
    if (method_ == Method::kHalving) {
      CVB_INHALF(x, v_.XOLD.data(), &v_.N, f, v_.FOLD.data(), &v_.NSPEC, v_.TOL.data(), &IGO, &ISTAT,
                 v_.INFO.data(), u.r, &IC, RWORK_.data(), u.r, IWORK_.data(), &NIWORK, RSCR_.data(), u.r,
                 ISCR_.data(), u.r, RPARAM_.data(), u.r, IPARAM_.data(), u.r, v_.XMIN.data(), v_.XMAX.data());
    } else {
      CVB_SECANI(x, v_.XOLD.data(), &v_.N, f, v_.FOLD.data(), &v_.NSPEC, v_.TOL.data(), &IGO, &ISTAT,
                 v_.INFO.data(), u.r, &IC, RWORK_.data(), u.r, IWORK_.data(), &NIWORK, RSCR_.data(), u.r,
                 ISCR_.data(), u.r, RPARAM_.data(), u.r, IPARAM_.data(), u.r, v_.XMIN.data(), v_.XMAX.data());
    }
    if (ends(ISTAT)) IGO = 0;
  }
 std::vector<double> rparam() const override { return RPARAM_; }
  std::vector<std::int64_t> iparam() const override { return IPARAM_; }

 private:
  KernelVectors v_;
  Method method_;
  std::vector<double> RWORK_, RSCR_, RPARAM_;
  std::vector<std::int64_t> IWORK_, ISCR_, IPARAM_;
};

// Broyden: CVB_BRYNEW (tears, tears with specs, specs alone) or CVB_BRYSPC
// (specs alone).
class BroydenDriver final : public Driver {
 public:
  explicit BroydenDriver(const Block& b)
      : Driver(cvb::family_of(b.method)), v_(b), specs_only_kernel_(b.method == Method::kBroydenSpecs) {
    const std::size_t n = b.vars.size();
    const double RMISS = HDM_RGLOB[0];
    RPARAM_.assign(14 + 2 * n + 16, RMISS);
    // For CVB_BRYNEW slot 6 is the smallest root-mean-square scaled step
    // that keeps going; for CVB_BRYSPC it is the perturbation of variable 6
    // and stays not given.
    if (!specs_only_kernel_) RPARAM_[5] = 1.0E-10;
    // Largest step of each variable as a fraction of its range.
    if (!specs_only_kernel_ && b.max_step > 0.0 && b.max_step < 1.0) {
      for (std::size_t j = 0; j < n; ++j) RPARAM_[14 + v_.NSPEC + j - 1] = b.max_step;
    }
    IPARAM_.assign(16, 0);
    IPARAM_[0] = b.max_passes;  // MAXIT
    IPARAM_[1] = b.wait;        // WAIT: plain steps first
    RWORK_.assign(n * n + 10 * n + 16, 0.0);
    IWORK_.assign(16, 0);
    RSCR_.assign(n * n + 4 * n + 16, 0.0);
    ISCR_.assign(2 * n + 16, 0);
    P29_.assign(n + 8, 0.0);
  }
  void step(std::int64_t IC, std::span<double> X, std::span<const double> F, std::int64_t& IGO,
            std::int64_t& ISTAT) override {
    Unread& u = v_.unread;
    std::vector<double> f(F.begin(), F.end());  // the kernels scale F in place
    if (specs_only_kernel_) {
      std::int64_t* ui = u.i;
      CVB_BRYSPC(X.data(), v_.XOLD.data(), &v_.N, f.data(), v_.FOLD.data(), &v_.NSPEC, v_.TOL.data(), &IGO,
                 &ISTAT, v_.INFO.data(), ui, &IC, RWORK_.data(), ui, IWORK_.data(), ui, RSCR_.data(), ui,
                 ISCR_.data(), ui, RPARAM_.data(), ui, IPARAM_.data(), ui, v_.XMIN.data(), v_.XMAX.data());
      return;
    }
    // The results library compares the tear errors (27) with the tear
    // tolerances (29) at the tear values (28).
    std::vector<double> p27(F.begin(), F.end()), p28(X.begin(), X.end());
    std::int64_t P30 = 0, P31[2] = {}, P32[2] = {}, P33[2] = {}, P34[2] = {};
    std::int64_t* ui = u.i;
    CVB_BRYNEW(X.data(), v_.XOLD.data(), &v_.N, f.data(), v_.FOLD.data(), &v_.NSPEC, v_.TOL.data(), &IGO, &ISTAT,
               v_.INFO.data(), ui, &IC, RWORK_.data(), ui, IWORK_.data(), ui, RSCR_.data(), ui, ISCR_.data(), ui,
               RPARAM_.data(), ui, IPARAM_.data(), ui, v_.XMIN.data(), v_.XMAX.data(), p27.data(), p28.data(),
               P29_.data(), &P30, P31, P32, P33, P34);
    // Below the minimum step the point comes back unchanged (the table
    // ends there).
    if (ends(ISTAT)) IGO = 0;
  }
 std::vector<double> rparam() const override { return RPARAM_; }
  std::vector<std::int64_t> iparam() const override { return IPARAM_; }

 private:
  KernelVectors v_;
  bool specs_only_kernel_;
  std::vector<double> RWORK_, RSCR_, RPARAM_, P29_;
  std::vector<std::int64_t> IWORK_, ISCR_, IPARAM_;
};

}  // namespace

std::string Driver::why_stopped(std::int64_t ISTAT) const {
  if (const cvb::StatusRow* r = cvb::status_row(family_, ISTAT)) return r->text;
  return "the method stopped with ISTAT " + std::to_string(ISTAT);
}

bool Driver::ends(std::int64_t ISTAT) const {
  const cvb::StatusRow* r = cvb::status_row(family_, ISTAT);
  return r != nullptr && r->ends;
}

std::unique_ptr<Driver> make_driver(const Block& b) {
  switch (b.method) {
    case Method::kDirect: return std::make_unique<DirectDriver>(b);
    case Method::kMultivar: return std::make_unique<MultivarDriver>(b);
    case Method::kSecant:
    case Method::kBracket:
    case Method::kHalving: return std::make_unique<SingleSpecDriver>(b);
    case Method::kBroyden:
    case Method::kBroydenSpecs: return std::make_unique<BroydenDriver>(b);
    case Method::kWegstein: return make_wegstein_driver(b);
    case Method::kNewton: return make_newton_driver(b);
  }
  return nullptr;
}

}  // namespace cvbrun
