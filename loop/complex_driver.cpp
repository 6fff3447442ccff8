// Box's Complex method (CVB_OPTCPX): decisions and inequalities only.
#include <algorithm>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "frame/info.h"
#include "frame/slots.h"
#include "frame/values.h"
#include "loop/opt_drivers.h"
#include "loop/status_text.h"
#include "optimize/complex/optcpx_layout.h"

namespace cvb::loop {

namespace {

// Holds every vector CVB_OPTCPX works on between calls, so one step() is one kernel call on the
// same X, F and work storage that the caller reaches through x() and f(). After a step, goes_on()
// reads the state word kept in IWORK together with IGO to decide whether the loop continues, and
// complete() hands over the iteration count and the kernel's vectors.
class ComplexDriver final : public OptDriver {
 public:
  explicit ComplexDriver(const OptBlock& b)
      : b_(b), N(static_cast<std::int64_t>(b.decisions.size())), M(static_cast<std::int64_t>(b.constraints.size())) {
    X.resize(N);
    XOLD.assign(N, 0.0);
    // One element even without constraints, so F.data() points at real storage; f() still shows M
    // values, so with M = 0 the caller gets an empty span.
    F.assign(std::max<std::int64_t>(M, 1), 0.0);
    FOLD.assign(F.size(), 0.0);
    XMIN.resize(N);
    XMAX.resize(N);
    for (std::int64_t j = 0; j < N; ++j) {
      X[j] = b.decisions[j].start;
      XMIN[j] = b.decisions[j].min;
      XMAX[j] = b.decisions[j].max;
    }
    RWORK.assign(cpx_rwork_slots(N, M) + 1, 0.0);
    RPARAM.assign(cpx_rparam_slots(N) + 1, 0.0);
    IPARAM.assign(kCpxIparamSlots + 1, 0);
    IWORK.assign(kCpxIworkSlots + 2, 0);
    INFO.assign(32, 0);
    const CpxParams<double, std::int64_t> p{slots_of(RPARAM), slots_of(IPARAM)};
    p.ALPHA() = 1.3;
    p.GAMMA() = 0.5;
    p.BETA() = 0.5;
    p.RELTOL() = b.objective_tol;
    p.ABSTOL() = 0.0;
    for (std::int64_t i = 1; i <= N; ++i) p.SPREAD(i) = b.spread;
    p.MAXIT() = b.max_iterations;
    p.NPOINT() = imiss();
    p.IPRINT() = 0;
    // The kInfo positions count from 1, the vector from 0.
    INFO[kInfoLevel - 1] = b.diag_level;
    INFO[kInfoTerminalLevel - 1] = 0;
  }

  std::span<double> x() override { return X; }
  std::span<double> f() override { return std::span<double>(F.data(), M); }

  void step(double fobj, OptLoop& loop) override {
    FOBJ = fobj;
    ++IC;
    CVB_OPTCPX(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), nullptr, nullptr, &IGO, &ISTAT, INFO.data(), nullptr,
               &IC, RWORK.data(), nullptr, IWORK.data(), nullptr, nullptr, nullptr, nullptr, nullptr, RPARAM.data(),
               nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, nullptr, nullptr, nullptr, nullptr,
               nullptr, &M, &KFLAG);
    // ITER can stay the same over several calls, so progress is reported only when it rises:
    // readings 0, 0, 1, 1, 2 give two reports, at the third and fifth calls.
    if (CVB_OPCPX1.ITER > seen_) {
      seen_ = CVB_OPCPX1.ITER;
      loop.iteration(static_cast<int>(seen_), CVB_OPCPX1.FMIN, X, 0.0);
    }
  }

  bool goes_on(std::string* reason) override {
    const std::int64_t state = iwork().state();
    // Both conditions must hold: state 3 with IGO 0 stops the loop and takes its reason from ISTAT
    // in the last branch.
    if (state >= 1 && state <= 4 && IGO != 0) return true;
    if (state == -1) {
      *reason = opt_status_text(b_.method, CVB_OPTCPX_CONVERGED);
    } else if (state == -2) {
      // Stored in the member, so istat() gives the iteration limit only once goes_on() has run.
      ISTAT = kComplexIterationLimit;
      *reason = opt_status_text(b_.method, ISTAT);
    } else if (state == 10) {
      *reason = "no feasible point found in restoring a vertex";
    } else {
      *reason = opt_why_stopped(b_.method, ISTAT, "method");
    }
    return false;
  }

  bool optimal() const override { return iwork().state() == -1; }
  std::int64_t istat() const override { return ISTAT; }
  std::int64_t igo() const override { return IGO; }

  void complete(OptOutcome& out, OptReportState* report) override {
    // Set before the null test, so a caller without a report still gets the count.
    out.iterations = static_cast<int>(CVB_OPCPX1.ITER);
    if (report == nullptr) return;
    report->kernel = {RPARAM, RWORK, IPARAM, IWORK, 0};
    report->total = out.iterations;
    report->lastloop = out.iterations;
  }

 private:
  CpxIwork<const std::int64_t> iwork() const { return CpxIwork<const std::int64_t>{slots_of(IWORK)}; }

  const OptBlock& b_;
  std::int64_t N, M;
  std::vector<double> X, XOLD, F, FOLD, XMIN, XMAX, RWORK, RPARAM;
  std::vector<std::int64_t> IPARAM, IWORK, INFO;
  double FOBJ = 0.0;
  std::int64_t IGO = 1, ISTAT = 0, IC = 0, KFLAG = 1;
  std::int64_t seen_ = 0;
};

}  // namespace

// The driver keeps a reference to b and reads its method in goes_on(), so b must outlive the
// driver.
std::unique_ptr<OptDriver> make_complex_driver(const OptBlock& b) { return std::make_unique<ComplexDriver>(b); }

}  // namespace cvb::loop
