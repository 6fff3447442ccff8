#include "mltvar_loop.h"

#include <algorithm>
#include <cmath>

#include "cvb/cvb.h"
#include "cvb/host.h"

namespace cvbtest {

double MltvarRun::max_abs_f_at(const SystemFn& fn, const std::vector<double>& at) const {
  std::vector<double> fv(at.size());
  fn(at.data(), fv.data());
  double m = 0.0;
  for (double v : fv) m = std::max(m, std::fabs(v));
  return m;
}

MltvarRun run_mltvar(const MltvarSetup& s, const SystemFn& fn) {
  const double RMISS = HDM_RGLOB[0];
  const std::int64_t n = s.n;
  const auto un = static_cast<std::size_t>(n < 0 ? 0 : n);
  // One spare slot on every vector, so that a count below 1 still has
  // valid addresses.
  std::vector<double> X(un + 1, 0.0), XOLD(un + 1, 0.0), F(un + 1, 0.0), FOLD(un + 1, 0.0);
  std::vector<double> TOL(un + 1, 1.0E-6), XMIN(un + 1, -RMISS), XMAX(un + 1, RMISS);
  std::vector<double> RWORK(6 + un + 1, 0.0), RSCR(un * un + 1, 0.0);
  std::vector<double> RPARAM(HMT_YSOLVE_NPARAM + un + 1, RMISS);
  std::vector<std::int64_t> IWORK(HMT_YSOLVE_NSTATE, 0), ISCR(1, 0), IPARAM(1, 0);
  std::vector<std::int64_t> INFO(10, 0);
  std::vector<double> unused(1, 0.0);
  INFO[0] = s.level;
  for (std::size_t i = 0; i < un; ++i) {
    X[i] = i < s.x0.size() ? s.x0[i] : 0.0;
    XOLD[i] = X[i];
    if (i < s.xmin.size()) XMIN[i] = s.xmin[i];
    if (i < s.xmax.size()) XMAX[i] = s.xmax[i];
    if (i < s.weights.size()) RPARAM[HMT_YSOLVE_NPARAM + i] = s.weights[i];
  }
  for (auto [slot, value] : s.params) RPARAM[static_cast<std::size_t>(slot - 1)] = value;

  MltvarRun run;
  const std::int64_t NSPEC = 0;
  std::int64_t IGO = 1, ISTAT = 0;
  auto evaluate = [&] {
    if (n >= 1) fn(X.data(), F.data());
    ++run.passes;
  };
  evaluate();
  for (std::int64_t IC = 1; IC <= s.max_calls; ++IC) {
    MltvarCall c;
    c.ic = IC;
    c.x_in.assign(X.begin(), X.begin() + static_cast<std::ptrdiff_t>(un));
    c.f_in.assign(F.begin(), F.begin() + static_cast<std::ptrdiff_t>(un));
    CVB_MLTVAR(X.data(), XOLD.data(), &n, F.data(), FOLD.data(), &NSPEC, TOL.data(), &IGO,
               &ISTAT, INFO.data(), unused.data(), &IC, RWORK.data(), unused.data(),
               IWORK.data(), unused.data(), RSCR.data(), unused.data(), ISCR.data(),
               unused.data(), RPARAM.data(), unused.data(), IPARAM.data(), unused.data(),
               XMIN.data(), XMAX.data());
    c.x_out.assign(X.begin(), X.begin() + static_cast<std::ptrdiff_t>(un));
    c.igo = IGO;
    c.istat = ISTAT;
    c.rparam.assign(RPARAM.begin(), RPARAM.end() - 1);
    c.iwork = IWORK;
    c.rscr.assign(RSCR.begin(), RSCR.end() - 1);
    run.calls.push_back(std::move(c));
    if (IGO == 0) break;
    evaluate();
  }
  run.x.assign(X.begin(), X.begin() + static_cast<std::ptrdiff_t>(un));
  run.f.assign(F.begin(), F.begin() + static_cast<std::ptrdiff_t>(un));
  run.istat = ISTAT;
  run.igo = IGO;
  return run;
}

}  // namespace cvbtest
