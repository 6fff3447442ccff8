// BOBYQA under its penalty layer (CVB_OPTBQA): decisions with both
// bounds, constraints by a growing penalty.
#include <algorithm>
#include <cmath>
#include <string>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "frame/values.h"
#include "loop/opt_drivers.h"
#include "optimize/bobyqa/optbqa_layout.h"

namespace cvb::loop {

namespace {

class BobyqaDriver final : public OptDriver {
 public:
  explicit BobyqaDriver(const OptBlock& b)
      : b_(b),
        n(static_cast<std::int64_t>(b.decisions.size())),
        M(static_cast<std::int64_t>(b.constraints.size())),
        NEQ(neq_of(b)),
        NPT(2 * n + 1),
        MAXFUN(b.max_passes) {
    X.resize(n);
    XOLD.assign(n, 0.0);
    XMIN.resize(n);
    XMAX.resize(n);
    F.assign(std::max<std::int64_t>(M, 1), 0.0);
    FOLD.assign(F.size(), 0.0);
    TOL.assign(F.size(), 1.0);
    RWORK.assign(4, 0.0);
    for (std::int64_t j = 0; j < n; ++j) {
      X[j] = b.decisions[j].start;
      XMIN[j] = b.decisions[j].min;
      XMAX[j] = b.decisions[j].max;
    }
    for (std::int64_t c = 0; c < M; ++c) TOL[c] = b.constraints[c].tol;
    RPARAM.assign(bobyqa_rparam_slots(n, NPT, MAXFUN, M) + 1, 0.0);
    RPARAM[0] = rmiss();          // RHOBEG: the kernel's default
    RPARAM[1] = b.objective_tol;  // RHOEND
    // The penalty on the constraints in their own units: divided by tight
    // tolerances and squared it would swamp the objective from the start.
    RPARAM[2] = b.penalty;  // initial penalty prefactor
    RPARAM[3] = 10.0;       // its first increase
    RPARAM[4] = 10.0;       // and the later ones
    RPARAM[5] = rmiss();    // sharp inequality penalty
    IPARAM = {MAXFUN, NPT, 0, 2, 0};
    IWORK.assign(4, 0);
    INFO.assign(20, 0);
    INFO[0] = b.diag_level;
    INFO[17] = 0;
  }

  std::span<double> x() override { return X; }
  std::span<double> f() override { return std::span<double>(F.data(), M); }

  void step(double fobj, OptLoop& loop) override {
    FOBJ = fobj;
    ++IC;
    CVB_OPTBQA(X.data(), XOLD.data(), &n, F.data(), FOLD.data(), &n, TOL.data(), &IGO, &ISTAT, INFO.data(), nullptr,
               &IC, RWORK.data(), nullptr, IWORK.data(), nullptr, nullptr, nullptr, nullptr, nullptr, RPARAM.data(),
               nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, &NEQ, nullptr, nullptr, nullptr,
               nullptr, &M);
    // BOBYQA's iterations are its calls, one point each, as its report
    // counts them: a progress row per call.
    const OptLoop::Point& last = loop.last();
    loop.iteration(static_cast<int>(IC), last.fobj, last.x,
                   loop.violation(last.x, std::span<const double>(last.f.data(), M)));
  }

  bool goes_on(std::string* reason) override {
    if (ISTAT == CVB_OPTBQA_EVALUATE) return true;
    *reason = opt_why_stopped(b_.method, ISTAT, "method");
    return false;
  }

  bool optimal() const override { return ISTAT == CVB_OPTBQA_FINISHED; }

  // The run ends with ISTAT 1 however its last trust-region run ended (the
  // radius closed, the kernel's pass limit, a step that failed to reduce
  // the model), and with the best point within every tolerance once the
  // penalty cycles are spent: an optimum only where the final radius was
  // reached and the Kuhn-Tucker conditions hold at the point.
  bool confirm(OptLoop& loop, std::string* reason) override {
    const double RHOEND = RPARAM[1], RHO = CVB_BOBYQA1.RHO;
    const std::int64_t cycles = IWORK[3];
    if (!(RHO <= RHOEND * (1.0 + 1e-12))) {
      *reason = "the trust region stopped at radius " + format_g(RHO) + ", short of its final radius " +
                format_g(RHOEND) + " (scaled to the bounds): no optimum claimed";
      return false;
    }
    // A violated constraint is the outcome's to report.
    const OptLoop::Point& at = loop.last();
    if (loop.violation(at.x, std::span<const double>(at.f.data(), M)) > 1.0) return true;
    const KktCheck k = kkt_check(loop, RHOEND);
    *reason = "the trust region closed at its final radius " + format_g(RHOEND) + " (scaled to the bounds)" +
              (cycles > 1 ? " in penalty cycle " + std::to_string(cycles) : std::string());
    return confirmed(k, reason);
  }

  std::int64_t istat() const override { return ISTAT; }
  std::int64_t igo() const override { return IGO; }

  void complete(OptOutcome& out, OptReportState* report) override {
    if (report == nullptr) return;
    report->kernel = {RPARAM, RWORK, IPARAM, IWORK, 0};
    report->total = out.iterations;  // its calls, as the closing line counts them
    report->lastloop = IWORK[1];     // the calls of the last penalty cycle
  }

 private:
  const OptBlock& b_;
  std::int64_t n, M, NEQ;
  const std::int64_t NPT, MAXFUN;
  std::vector<double> X, XOLD, XMIN, XMAX, F, FOLD, TOL, RWORK, RPARAM;
  std::vector<std::int64_t> IPARAM, IWORK, INFO;
  double FOBJ = 0.0;
  std::int64_t IGO = 1, ISTAT = CVB_OPTBQA_EVALUATE, IC = 0;
};

}  // namespace

std::unique_ptr<OptDriver> make_bobyqa_driver(const OptBlock& b) { return std::make_unique<BobyqaDriver>(b); }

}  // namespace cvb::loop
