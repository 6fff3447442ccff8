// The derivative-free optimizers: BOBYQA on the bound-constrained problems
// and, under its penalty layer, on the constrained ones; the Complex method
// on the constrained ones.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/ours/drivers.h"
#include "bench/problems/problems.h"
#include "bench/problems/record.h"
#include "cvb/cvb.h"
#include "frame/info.h"
#include "frame/slots.h"
#include "optimize/bobyqa/optbqa_layout.h"
#include "optimize/complex/optcpx_layout.h"

namespace cvbbench {

namespace {

using I = std::int64_t;

// The host's cap on the passes of one block; the peers get the same.
I max_passes(int n) { return 500 * static_cast<I>(n); }

#if defined(CVB_BENCH_HAVE_OPTBQA)

// A BOBYQA block as a host keeps it. RHOBEG and RHOEND are in the kernel's
// scaled units (every variable mapped onto -1..+1).
struct BobyqaHost {
  I n, m, neq = 0, npt, maxfun;
  std::vector<double> X, XOLD, XMIN, XMAX, F, FOLD, TOL, RWORK = std::vector<double>(4, 0.0), RPARAM;
  std::vector<I> INFO = std::vector<I>(20, 0), IWORK = std::vector<I>(4, 0), IPARAM = std::vector<I>(5, 0);
  I IGO = 0, ISTAT = 2;

  BobyqaHost(I n_, I m_, I npt_, I maxfun_, I max_calls, double rhobeg, double rhoend, double tol)
      : n(n_), m(m_), npt(npt_), maxfun(maxfun_) {
    X.assign(n, 0.0);
    XOLD.assign(n, 0.0);
    XMIN.assign(n, 0.0);
    XMAX.assign(n, 0.0);
    F.assign(std::max<I>(m, 1), 0.0);
    FOLD.assign(std::max<I>(m, 1), 0.0);
    TOL.assign(std::max<I>(m, 1), tol);
    const I used = npt == imiss() ? 2 * n + 1 : npt;
    const I ws = (used + 5) * (used + n) + 3 * n * (n + 5) / 2;
    // The history is indexed by IC over the whole pass; penalty restarts
    // take the pass beyond MAXFUN + 1 calls, so room is kept for the cap.
    const I hist = (std::max(maxfun, max_calls) + 1) * (n + 3 + m);
    RPARAM.assign(static_cast<std::size_t>(6 + ws + hist + 16), 0.0);
    const auto R = cvb::slots_of(RPARAM);
    const auto P = cvb::slots_of(IPARAM);
    R(cvb::kBqaRhobeg) = rhobeg;
    R(cvb::kBqaRhoend) = rhoend;
    R(cvb::kBqaPfac0) = 1.0;
    R(cvb::kBqaPfacFirst) = 10.0;
    R(cvb::kBqaPfacLater) = 10.0;
    R(cvb::kBqaWidth) = rmiss();  // sharp inequality penalty
    P(cvb::kBqaMaxfun) = maxfun;
    P(cvb::kBqaNpt) = npt;
    P(cvb::kBqaScaleByTol) = 1;  // constraints divided by their tolerances
    P(cvb::kBqaPower) = 2;       // squared violations
    const auto info = cvb::slots_of(INFO);
    info(cvb::info::kDiagnosticLevel) = 0;
    info(cvb::info::kTerminalLevel) = 0;
  }

  void call(I IC, double FOBJ) {
    CVB_OPTBQA(X.data(), XOLD.data(), &n, F.data(), FOLD.data(), &n, TOL.data(), &IGO, &ISTAT, INFO.data(), nullptr,
               &IC, RWORK.data(), nullptr, IWORK.data(), nullptr, nullptr, nullptr, nullptr, nullptr, RPARAM.data(),
               nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, &neq, nullptr, nullptr, nullptr,
               nullptr, &m);
  }
};

#endif

}  // namespace

void run_bounds() {
  for (int k = 0; k < cvbb_box_count(); ++k) {
#if defined(CVB_BENCH_HAVE_OPTBQA)
    cvbhost_reset();
    const int n = cvbb_box_size(k);
    std::vector<double> x0(n), lo(n), hi(n);
    int npt = 0;
    double rhobeg = 0.0, rhoend = 0.0;
    cvbb_box_setup(k, x0.data(), lo.data(), hi.data(), &npt, &rhobeg, &rhoend);
    const I cap = max_passes(n);
    BobyqaHost h(n, 0, npt, cap, cap, rhobeg, rhoend, 1.0);
    h.X = x0;
    h.XMIN = lo;
    h.XMAX = hi;
    I passes = 0;
    double f = 0.0;
    // The pass: evaluate at X, call, again while the kernel asks (ISTAT 2).
    for (I ic = 1; ic <= cap; ++ic) {
      f = cvbb_box_eval(k, h.X.data());
      ++passes;
      h.call(ic, f);
      if (h.ISTAT != 2) break;
    }
    // ISTAT 1: finished, and the last evaluation was at the final point.
    record_opt("bounds", cvbb_box_name(k), "optbqa", static_cast<int>(passes), f, 0.0, h.ISTAT == 1);
#else
    record_not_built("bounds", cvbb_box_name(k), "optbqa");
#endif
  }
}

namespace {

double violation(const std::vector<double>& c) {
  double v = 0.0;
  for (double ci : c) v = std::max(v, -ci);
  return v;
}

void run_optcpx(int k) {
#if defined(CVB_BENCH_HAVE_OPTCPX)
  cvbhost_reset();
  I n = cvbb_con_size(k), m = cvbb_con_constraints(k);
  std::vector<double> X(n), XOLD(n, 0.0), XMIN(n), XMAX(n), F(m), FOLD(m, 0.0);
  double fbest = 0.0;
  cvbb_con_setup(k, X.data(), XMIN.data(), XMAX.data(), &fbest);
  const I kmax = 2 * n + 2;
  std::vector<double> RWORK(n + kmax * (n + m + 1) + 2 * m + 1, 0.0), RPARAM(cvb::cpx_rparam_slots(n) + 1, 0.0);
  std::vector<I> IPARAM(cvb::kCpxIparamSlots + 1, 0), IWORK(8, 0), INFO(32, 0);
  const cvb::CpxParams<double, I> P{cvb::slots_of(RPARAM), cvb::slots_of(IPARAM)};
  P.ALPHA() = 1.3;      // reflection
  P.GAMMA() = 0.5;      // moves toward the centroid
  P.BETA() = 0.5;       // pull-back at a bound
  P.RELTOL() = 1.0E-6;  // on the spread of the objective
  P.ABSTOL() = 0.0;
  for (I i = 1; i <= n; ++i) P.SPREAD(i) = 1.0;
  P.MAXIT() = 5000;
  P.NPOINT() = imiss();
  cvb::slots_of(INFO)(cvb::info::kTerminalLevel) = 0;
  const cvb::CpxIwork<I> work{cvb::slots_of(IWORK)};
  I IGO = 1, ISTAT = 0, KFLAG = 1;
  double FOBJ = 0.0, fmin = HUGE_VAL, fmin_viol = 0.0;
  I passes = 0;
  for (I ic = 1; ic <= 5000; ++ic) {
    FOBJ = cvbb_con_eval(k, X.data(), F.data());
    ++passes;
    if (violation(F) <= 0.0 && FOBJ < fmin) fmin = FOBJ;  // the best vertex is the host's answer
    CVB_OPTCPX(X.data(), XOLD.data(), &n, F.data(), FOLD.data(), nullptr, nullptr, &IGO, &ISTAT, INFO.data(), nullptr,
               &ic, RWORK.data(), nullptr, IWORK.data(), nullptr, nullptr, nullptr, nullptr, nullptr, RPARAM.data(),
               nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, nullptr, nullptr, nullptr, nullptr,
               nullptr, &m, &KFLAG);
    const I state = work.state();
    if (ISTAT == 10 || state < 1 || state > 4) break;
  }
  record_opt("constrained", cvbb_con_name(k), "optcpx", static_cast<int>(passes), fmin, fmin_viol, work.state() == -1);
#else
  record_not_built("constrained", cvbb_con_name(k), "optcpx");
#endif
}

void run_optbqa_penalty(int k) {
#if defined(CVB_BENCH_HAVE_OPTBQA)
  cvbhost_reset();
  const int n = cvbb_con_size(k), m = cvbb_con_constraints(k);
  std::vector<double> x0(n), lo(n), hi(n), c(m);
  double fbest = 0.0;
  cvbb_con_setup(k, x0.data(), lo.data(), hi.data(), &fbest);
  const I cap = 5000;
  // Radii in scaled units; constraints held to 1e-6.
  // - RHOEND 1e-6: about the peers' relative x-tolerance of 1e-6.
  // - RHOBEG 0.03, smaller than the 0.1 of a single run: one radius serves
  //   every penalty cycle of the pass, and every cycle after the first
  //   starts at the last run's answer, rebuilds its model at RHOBEG and
  //   works down to RHOEND again, so the coarse levels are paid once per
  //   cycle. A new run also moves a start point that lies within RHOBEG of
  //   a bound (but not on it) to RHOBEG from the bound, which can throw
  //   away the last run's answer under a steep penalty; a small radius
  //   makes that rarer.
  BobyqaHost h(n, m, imiss(), max_passes(n), cap, 0.03, 1.0E-6, 1.0E-6);
  h.X = x0;
  h.XMIN = lo;
  h.XMAX = hi;
  // Raw constraint values in the penalty, p = 2. The violation left at the
  // end of a cycle falls as 1/PFAC, so PFAC must reach about the multiplier
  // over twice the tolerance (1e5..1e7 here); starting at 100 skips cycles
  // whose violations (0.6 and 0.04 on box-1965 at PFAC 1 and 10) are of no
  // use at that tolerance, and the factor of 10 per cycle keeps each run's
  // penalised function well enough scaled for the quadratic model. Values
  // divided by their tolerances (IPARAM(3) = 1) give the same penalty with
  // PFAC 1e12 times smaller.
  cvb::slots_of(h.IPARAM)(cvb::kBqaScaleByTol) = 0;
  cvb::slots_of(h.RPARAM)(cvb::kBqaPfac0) = 100.0;
  I passes = 0;
  double f = 0.0;
  for (I ic = 1; ic <= cap; ++ic) {
    f = cvbb_con_eval(k, h.X.data(), c.data());
    ++passes;
    std::copy(c.begin(), c.end(), h.F.begin());
    h.call(ic, f);
    if (h.ISTAT != 2) break;
  }
  record_opt("constrained", cvbb_con_name(k), "optbqa-penalty", static_cast<int>(passes), f, violation(c),
             h.ISTAT == 1);
#else
  record_not_built("constrained", cvbb_con_name(k), "optbqa-penalty");
#endif
}

}  // namespace

void run_constrained() {
  for (int k = 0; k < cvbb_con_count(); ++k) {
    run_optcpx(k);
    run_optbqa_penalty(k);
  }
}

}  // namespace cvbbench
