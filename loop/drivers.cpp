#include "loop/drivers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "equations/brynew_layout.h"
#include "equations/mltvar_layout.h"
#include "equations/single_spec_layout.h"
#include "frame/info.h"
#include "frame/slots.h"
#include "frame/values.h"

namespace cvb::loop {

namespace {

namespace info = cvb::info;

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
    INFO.assign(20, imiss());
    const auto info = slots_of(INFO);
    info(info::kDiagnosticLevel) = b.diag_level;
    info(info::kPass) = info::kFreshPass;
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
  void step(std::int64_t,
            std::span<double> X,
            std::span<const double> F,
            std::int64_t& IGO,
            std::int64_t& ISTAT) override {
    CVB_DIRECT(X.data(), v_.XOLD.data(), &v_.N, F.data(), v_.FOLD.data());
    // The bounds hold as in every other method: the next point is the
    // calculated value held inside them.
    for (std::size_t i = 0; i < X.size(); ++i) X[i] = std::clamp(X[i], v_.XMIN[i], v_.XMAX[i]);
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
    const double RMISS = rmiss();
    namespace mv = cvb::mltvar;
    RWORK_.assign(mv::kKernelWords + n, 0.0);
    RSCR_.assign(std::max<std::size_t>(n * n, 1), 0.0);
    IWORK_.assign(mv::kStateWords, 0);
    RPARAM_.assign(mv::rparam_size(v_.N), RMISS);
    const auto RPARAM = slots_of(RPARAM_);
    RPARAM(mv::kEPS) = 1.0;  // on the weighted errors
    RPARAM(mv::kMAXIT) = static_cast<double>(b.max_passes);
    // A relative tolerance is weighed at magnitude 1, its smallest: the
    // solver's test then implies the loop's wherever the root lies (weighed
    // at the start point, a root of smaller magnitude passed the solver's
    // test and failed the loop's).
    for (std::int64_t i = 1; i <= v_.N; ++i) {
      const cvb::Variable& var = b.vars[static_cast<std::size_t>(i - 1)];
      RPARAM(mv::given_weight(i)) = 1.0 / cvb::absolute_tolerance(var, 0.0);
    }
    IPARAM_.assign(4, 0);
    // Every variable is an equation to the solver, a tear variable's
    // F = G(X) - X as much as a spec's error.
    v_.NSPEC = v_.N;
  }
  void step(std::int64_t IC,
            std::span<double> X,
            std::span<const double> F,
            std::int64_t& IGO,
            std::int64_t& ISTAT) override {
    Unread& u = v_.unread;
    CVB_MLTVAR(X.data(), v_.XOLD.data(), &v_.N, F.data(), v_.FOLD.data(), &v_.NSPEC, v_.TOL.data(), &IGO, &ISTAT,
               v_.INFO.data(), u.r, &IC, RWORK_.data(), u.r, IWORK_.data(), u.r, RSCR_.data(), u.r, u.i, u.r,
               RPARAM_.data(), u.r, IPARAM_.data(), u.r, v_.XMIN.data(), v_.XMAX.data());
    // The solver leaves IGO as it was passed and says everything in ISTAT:
    // any status but "evaluate and call again" ends the pass.
    if (ISTAT != CVB_MLTVAR_NEW_POINT) IGO = 0;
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
    const double RMISS = rmiss();
    RWORK_.assign(40, 0.0);
    IWORK_.assign(20, 0);
    RSCR_.assign(4, 0.0);
    ISCR_.assign(4, 0);
    namespace sp = cvb::spec_param;
    RPARAM_.assign(10, RMISS);
    IPARAM_.assign(10, 0);
    const auto RPARAM = slots_of(RPARAM_);
    const auto IPARAM = slots_of(IPARAM_);
    RPARAM(sp::kFirstStep) = b.first_step;
    RPARAM(sp::kXTOL) = 0.0;  // only a point that does not move counts as not moving
    IPARAM(sp::kMAXIT) = b.max_passes;
    IPARAM(sp::kMethod) = b.method == Method::kBracket ? sp::kBracketingMethod : sp::kOldMethod;
    IPARAM(sp::kFlatResponse) = 1;  // not kFlatIsError: a flat response is not an error at once
    v_.TOL[0] = std::abs(v_.TOL[0]);
  }
  void step(std::int64_t IC,
            std::span<double> X,
            std::span<const double> F,
            std::int64_t& IGO,
            std::int64_t& ISTAT) override {
    Unread& u = v_.unread;
    std::int64_t NIWORK = static_cast<std::int64_t>(IWORK_.size());
    auto* x = X.data();
    auto* f = const_cast<double*>(F.data());
    if (method_ == Method::kHalving) {
      CVB_INHALF(x, v_.XOLD.data(), &v_.N, f, v_.FOLD.data(), &v_.NSPEC, v_.TOL.data(), &IGO, &ISTAT, v_.INFO.data(),
                 u.r, &IC, RWORK_.data(), u.r, IWORK_.data(), &NIWORK, RSCR_.data(), u.r, ISCR_.data(), u.r,
                 RPARAM_.data(), u.r, IPARAM_.data(), u.r, v_.XMIN.data(), v_.XMAX.data());
    } else {
      CVB_SECANI(x, v_.XOLD.data(), &v_.N, f, v_.FOLD.data(), &v_.NSPEC, v_.TOL.data(), &IGO, &ISTAT, v_.INFO.data(),
                 u.r, &IC, RWORK_.data(), u.r, IWORK_.data(), &NIWORK, RSCR_.data(), u.r, ISCR_.data(), u.r,
                 RPARAM_.data(), u.r, IPARAM_.data(), u.r, v_.XMIN.data(), v_.XMAX.data());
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
    const double RMISS = rmiss();
    namespace bp = cvb::broyden_param;
    RPARAM_.assign(bp::rparam_size(v_.N) + 16, RMISS);
    const auto RPARAM = slots_of(RPARAM_);
    // For CVB_BRYNEW slot 6 is the smallest root-mean-square scaled step
    // that keeps going; for CVB_BRYSPC it is the perturbation of variable 6
    // and stays not given.
    if (!specs_only_kernel_) RPARAM(bp::kMinStep) = 1.0E-10;
    // Largest step of each spec variable as a fraction of its range (the
    // list has no such slot for tear variables).
    if (!specs_only_kernel_ && b.max_step > 0.0 && b.max_step < 1.0) {
      for (std::int64_t k = 1; k <= v_.NSPEC; ++k) RPARAM(bp::largest_step(v_.NSPEC, k)) = b.max_step;
    }
    IPARAM_.assign(16, 0);
    const auto IPARAM = slots_of(IPARAM_);
    IPARAM(bp::kMAXIT) = b.max_passes;
    IPARAM(bp::kWAIT) = b.wait;  // plain steps first
    RWORK_.assign(n * n + 10 * n + 16, 0.0);
    IWORK_.assign(16, 0);
    RSCR_.assign(n * n + 4 * n + 16, 0.0);
    ISCR_.assign(2 * n + 16, 0);
    P29_.assign(n + 8, 0.0);
  }
  void step(std::int64_t IC,
            std::span<double> X,
            std::span<const double> F,
            std::int64_t& IGO,
            std::int64_t& ISTAT) override {
    Unread& u = v_.unread;
    std::vector<double>& f = f_;  // the kernels scale F in place
    f.assign(F.begin(), F.end());
    if (specs_only_kernel_) {
      std::int64_t* ui = u.i;
      CVB_BRYSPC(X.data(), v_.XOLD.data(), &v_.N, f.data(), v_.FOLD.data(), &v_.NSPEC, v_.TOL.data(), &IGO, &ISTAT,
                 v_.INFO.data(), ui, &IC, RWORK_.data(), ui, IWORK_.data(), ui, RSCR_.data(), ui, ISCR_.data(), ui,
                 RPARAM_.data(), ui, IPARAM_.data(), ui, v_.XMIN.data(), v_.XMAX.data());
      return;
    }
    // The results library compares the tear errors (27) with the tear
    // tolerances (29) at the tear values (28).
    std::vector<double>&p27 = p27_, &p28 = p28_;
    p27.assign(F.begin(), F.end());
    p28.assign(X.begin(), X.end());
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
  std::vector<double> f_, p27_, p28_;  // a step's copies, sized once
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

}  // namespace cvb::loop
