// Sequential quadratic programming (CVB_OPTIPH, KALG 1 to 3), with the
// tear variables converged together with the optimization.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "cvb/words.hpp"
#include "frame/slots.h"
#include "frame/values.h"
#include "loop/opt_drivers.h"
#include "optimize/sqp/optiph_layout.h"

namespace cvb::loop {

namespace {

namespace sqp = cvb::sqp;

std::int64_t kalg_of(OptMethod m) { return m == OptMethod::kSqpDgopt ? 2 : m == OptMethod::kSlp ? 3 : 1; }

class SqpDriver final : public OptDriver {
 public:
  explicit SqpDriver(const OptBlock& b)
      : b_(b),
        KALG(kalg_of(b.method)),
        NTEAR(static_cast<std::int64_t>(b.tears.size())),
        NDEC(static_cast<std::int64_t>(b.decisions.size())),
        N(NTEAR + NDEC),
        NCON(static_cast<std::int64_t>(b.constraints.size())),
        M(NTEAR + NCON),
        NEQ(neq_of(b)),
        NINEQ(NCON - NEQ),
        // The kernel's iteration limit is its history's room (IPARAM 3):
        // the block's own limit where the history would hold more.
        P(std::min(b.history, b.max_iterations)),
        KIW(sqp::least_kiw(N)),
        LRWORK(sqp::rwork_length(N, M, NTEAR, KALG)),
        iter_slot_(sqp::iteration_slot(KALG)) {
    X.resize(N);
    XOLD.assign(N, 0.0);
    F.assign(std::max<std::int64_t>(M, 1), 0.0);
    FOLD.assign(F.size(), 0.0);
    TOL.assign(F.size(), 1.0);
    RWORK.assign(LRWORK, 0.0);
    RSCR.assign(N + M + 1, 0.0);
    XMIN.resize(N);
    XMAX.resize(N);
    for (std::int64_t i = 0; i < NTEAR; ++i) {
      const Variable& v = b.tears[i];
      X[i] = v.start;
      XMIN[i] = v.min > -kNoBound ? v.min : -rmiss();
      XMAX[i] = v.max < kNoBound ? v.max : rmiss();
      TOL[i] = v.tol;
    }
    for (std::int64_t j = 0; j < NDEC; ++j) {
      const Decision& d = b.decisions[j];
      X[NTEAR + j] = d.start;
      XMIN[NTEAR + j] = d.min;
      XMAX[NTEAR + j] = d.max;
    }
    for (std::int64_t c = 0; c < NCON; ++c) TOL[NTEAR + c] = b.constraints[c].tol;
    const sqp::HistoryLayout h = sqp::history_layout(NDEC, P, NCON);
    RPARAM.assign(h.length, rmiss());
    const sqp::IworkLayout il = sqp::iwork_layout(N, NTEAR, KIW, KIW31);
    IWORK.assign(il.length, 0);
    // Tear variables of one stream make one group.
    std::map<std::string, std::int64_t> groups;
    for (std::int64_t i = 0; i < NTEAR; ++i) {
      const auto [it, fresh] = groups.emplace(b.tears[i].stream, static_cast<std::int64_t>(groups.size()) + 1);
      IWORK[il.GROUP - 1 + i] = it->second;
      IWORK[il.KTYP - 1 + i] = 9;  // neither flow nor enthalpy nor pressure: the plain relative step
    }
    IPARAM.assign(sqp::kIparamLength, 0);
    const auto ip = slots_of(IPARAM);
    ip(sqp::kIpOptionCode) = std::clamp(b.initial_tear_passes, 0, 49);
    ip(sqp::kIpHistory) = P;
    ip(sqp::kIpFinalTears) = 50;
    // Tear iterations per line-search point: they converge the tears
    // further but move the point the line search judges; 5 (and 10 initial
    // substitutions) converged Williams-Otto from ten perturbed starts in the
    // fewest passes, where 30 lost two of them. Successive LP keeps 30:
    // with 5 it needed more than 500 iterations there.
    ip(sqp::kIpSearchTears) = NTEAR == 0 ? 0 : KALG == 3 ? 30 : 5;
    ip(sqp::kIpMaxSearch) = 10;
    // Difference steps relative to each decision's value (method 2), not
    // to its bound range: the derivatives' accuracy must not depend on the
    // box.
    ip(sqp::kIpStepMethod) = 2;
    ip(sqp::kIpStepSign) = 2;
    ip(sqp::kIpKalg) = KALG;
    // The successive-LP step counts its own iterations against slot 13 (and
    // the history's room); the others stop by their own tests.
    if (KALG == 3) ip(sqp::kIpLibInt13) = b.max_iterations;
    ip(sqp::kIpLibInt25) = 1;
    const auto rp = slots_of(RPARAM);
    rp(sqp::kRpLibReal) = 1.0;
    rp(sqp::kRpTearBox) = 1.0;
    rp(sqp::kRpObjTol) = b.objective_tol;
    rp(sqp::kRpWegMin) = -5.0;
    rp(sqp::kRpWegMax) = 0.0;
    rp(sqp::kRpPertClass20) = 1.0E-5;
    rp(sqp::kRpPertClass40) = 1.0E-5;
    rp(sqp::kRpPertOther) = 1.0E-5;
    rp(sqp::kRpPertClass13) = 1.0E-5;
    // A value near 0 steps from 1e-3 of its scale (the larger bound
    // magnitude) instead.
    rp(sqp::kRpStepFloor) = 1.0E-3;
    // The forward difference that balances truncation against the error of
    // the values: the square root of that error, relative to the value
    // (1.5e-8 for a smooth model, rounding only).
    const double step = std::sqrt(std::max(b.noise, std::numeric_limits<double>::epsilon()));
    for (std::int64_t j = 1; j <= NDEC; ++j) rp(h.STEP + j - 1) = step;
    INFO.assign(20, 0);
    INFO[0] = b.diag_level;
    IVDESC.assign(LDESC * (N + NCON), 0);
    for (std::int64_t r = 0; r < N + NCON; ++r) {
      const std::string name = r < NTEAR ? b.tears[r].stream + " " + b.tears[r].component
                               : r < N   ? b.decisions[r - NTEAR].name
                                         : b.constraints[r - N].name;
      pack_words(name, &IVDESC[r * LDESC], 4);  // cut or blank-padded to 16 characters
    }
  }

  std::span<double> x() override { return X; }
  std::span<double> f() override { return std::span<double>(F.data(), M); }

  void step(double fobj, OptLoop& loop) override {
    FOBJ = fobj;
    NUNCV = 0;
    for (std::int64_t i = 0; i < NTEAR; ++i) {
      if (!(std::abs(F[i]) <= absolute_tolerance(b_.tears[i], X[i]))) ++NUNCV;
    }
    IGO = 1;
    ++IC;
    CVB_OPTIPH(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), &NDEC, TOL.data(), &IGO, &ISTAT, INFO.data(), nullptr,
               &IC, RWORK.data(), &LRWORK, IWORK.data(), &KIW, RSCR.data(), nullptr, IVDESC.data(), nullptr,
               RPARAM.data(), nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, &NEQ, &NINEQ, &NCON,
               &KIW31, &NUNCV, &M, &KFLAG, &LDESC);
    report_iterations(loop);
  }

  bool goes_on(std::string* reason) override {
    if (ISTAT != CVB_OPTIPH_EVALUATE) {
      *reason = opt_why_stopped(b_.method, ISTAT, "block");
      return false;
    }
    // IGO 0 with ISTAT 2 does not happen; a host that trusts IGO stops on it.
    if (IGO == 0) {
      *reason = "the block gave up";
      return false;
    }
    return true;
  }

  bool optimal() const override { return ISTAT == CVB_OPTIPH_CONVERGED; }

  // Successive LP's Kuhn-Tucker stop judges the block's difference
  // derivatives, and a linear model gains nothing at a vertex of its trust
  // region: its optimum is checked again at the point, by differences of
  // the loop's own.
  bool confirm(OptLoop& loop, std::string* reason) override {
    if (KALG != 3) return true;
    const KktCheck k = kkt_check(loop, b_.objective_tol);
    *reason = "the Kuhn-Tucker test of successive LP passed";
    return confirmed(k, reason);
  }
  std::int64_t istat() const override { return ISTAT; }
  std::int64_t igo() const override { return IGO; }

  void complete(OptOutcome& out, OptReportState* report) override {
    say_when_optimal_within_tolerances(out);
    if (NCON > 0) {
      const sqp::HistoryViews hv = sqp::history_views(slots_of(RPARAM), NDEC, P, NCON);
      for (std::int64_t c = 1; c <= NCON; ++c) out.multipliers.push_back(hv.PRICE(c));
    }
    if (report == nullptr) return;
    report->kernel = {RPARAM, RWORK, IPARAM, IWORK, KIW};
    report->total = out.passes;
    report->lastloop = out.passes;
    report->kept = std::min(IWORK[iter_slot_ - 1], P);
  }

 private:
  // The step found no descent, or its line search no better point (ISTAT
  // 14, 12), at a base whose constraints meet their tolerances and whose
  // objective is optimal there within its tolerance: the block's test,
  // which also asks the constraint errors times their multipliers to be
  // within the objective's, was not met. Not the block's optimum, not a
  // failure either: the reason says which.
  void say_when_optimal_within_tolerances(OptOutcome& out) const {
    if (KALG > 2 || (ISTAT != CVB_OPTIPH_SEARCH_FAILED && ISTAT != CVB_OPTIPH_UPHILL) ||
        out.stop == Stop::kCallbackStopped) {
      return;
    }
    const sqp::RworkLayout l = sqp::rwork_layout(N, M, NTEAR);
    const double FOBJS = RWORK[l.LFOBJ - 1];
    const double acc = std::max(std::abs(FOBJS * b_.objective_tol), b_.objective_tol);
    const double gain = RWORK[l.LRES + HSQ_RES_KT_OBJECTIVE - 1];
    if (out.max_err_tol <= 1.0 && gain <= acc) {
      out.message +=
          "; the point is optimal within the tolerances (every constraint within its tolerance, the objective "
          "within objective_tol) though not by the block's own test";
    }
  }

  // The iterations the kernel counted since the last report.
  void report_iterations(OptLoop& loop) {
    const sqp::HistoryViews hv = sqp::history_views(slots_of(RPARAM), NDEC, P, NCON);
    const std::int64_t k = IWORK[iter_slot_ - 1];
    for (; seen_ < k; ++seen_) {
      const std::int64_t it = seen_ + 1;
      // The iteration's row of the history where it has one; the last
      // point evaluated otherwise.
      const bool kept = it <= P && hv.OBJ(it) < rmiss();
      std::vector<double> x = X;
      if (kept) {
        for (std::int64_t j = 1; j <= NDEC; ++j) x[NTEAR + j - 1] = hv.XHIST(j, it + 1);
      }
      loop.iteration(static_cast<int>(it), kept ? hv.OBJ(it) : FOBJ, x,
                     kept ? hv.ERR(it) : loop.violation(X, std::span<const double>(F.data(), M)));
    }
  }

  const OptBlock& b_;
  const std::int64_t KALG, NTEAR;
  std::int64_t NDEC, N, NCON, M, NEQ, NINEQ;
  const std::int64_t P;
  std::int64_t KIW, KIW31 = 0, LDESC = 10, LRWORK;
  const std::int64_t iter_slot_;
  std::vector<double> X, XOLD, F, FOLD, TOL, RWORK, RSCR, XMIN, XMAX, RPARAM;
  std::vector<std::int64_t> IWORK, IPARAM, INFO, IVDESC;
  double FOBJ = 0.0;
  std::int64_t IGO = 1, ISTAT = 0, IC = 0, KFLAG = 0, NUNCV = 0;
  std::int64_t seen_ = 0;
};

}  // namespace

std::unique_ptr<OptDriver> make_sqp_driver(const OptBlock& b) { return std::make_unique<SqpDriver>(b); }

}  // namespace cvb::loop
