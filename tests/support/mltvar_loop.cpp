/*
 * Plays the host for CVB_MLTVAR: MltvarBlock owns the argument vectors and run_mltvar alternates
 * evaluations of F with kernel calls. State carries over between calls in the block's vectors, IGO
 * and ISTAT, so one block serves one run from IC = 1 on. Each call is copied into a MltvarCall,
 * which leaves the run readable after the block is gone.
 */
#include "mltvar_loop.h"

#include <algorithm>
#include <cmath>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "equations/mltvar_layout.h"
#include "frame/info.h"
#include "frame/slots.h"

namespace cvbtest {

namespace {
// A negative count becomes 0 here, while the block's N keeps the given value, so the kernel still
// sees the bad count.
std::size_t count(std::int64_t n) { return static_cast<std::size_t>(n < 0 ? 0 : n); }
template <class T>
std::vector<T> head(const std::vector<T>& v, std::size_t n) {
  return std::vector<T>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
}
}  // namespace

MltvarBlock::MltvarBlock(const MltvarSetup& s) : N(s.n) {
  const double RMISS = HDM_RGLOB[0];
  const std::size_t n = count(N);
  X.assign(n + 1, 0.0);
  F.assign(n + 1, 0.0);
  FOLD.assign(n + 1, 0.0);
  TOL.assign(n + 1, 1.0E-6);
  XMIN.assign(n + 1, -RMISS);
  XMAX.assign(n + 1, RMISS);
  namespace mv = cvb::mltvar;
  RWORK.assign(mv::kKernelWords + n + 1, 0.0);
  RSCR.assign(n * n + 1, 0.0);
  // Slots that the setup does not fill must hold RMISS, the mark for a parameter not given; zero
  // would count as a value.
  RPARAM.assign(mv::rparam_size(static_cast<std::int64_t>(n)) + 1, RMISS);
  IWORK.assign(mv::kStateWords, 0);
  INFO.assign(10, 0);
  cvb::slots_of(INFO)(cvb::info::kDiagnosticLevel) = s.level;
  const auto P = cvb::slots_of(RPARAM);
  for (std::size_t i = 0; i < n; ++i) {
    if (i < s.x0.size()) X[i] = s.x0[i];
    if (i < s.xmin.size()) XMIN[i] = s.xmin[i];
    if (i < s.xmax.size()) XMAX[i] = s.xmax[i];
    if (i < s.weights.size()) P(mv::given_weight(static_cast<std::int64_t>(i) + 1)) = s.weights[i];
  }
  XOLD = X;
  // Applied after the weights, so a pair naming a weight's slot replaces that weight.
  for (auto [slot, value] : s.params) P(slot) = value;
}

void MltvarBlock::call(std::int64_t IC) {
  const std::int64_t NSPEC = 0;
  std::int64_t ISCR[1] = {0}, IPARAM[1] = {0};
  double unused[1] = {0.0};
  CVB_MLTVAR(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), &NSPEC, TOL.data(), &IGO, &ISTAT, INFO.data(), unused,
             &IC, RWORK.data(), unused, IWORK.data(), unused, RSCR.data(), unused, ISCR, unused, RPARAM.data(), unused,
             IPARAM, unused, XMIN.data(), XMAX.data());
}

double MltvarRun::max_abs_f_at(const SystemFn& fn, const std::vector<double>& at) const {
  std::vector<double> fv(at.size());
  fn(at.data(), fv.data());
  double m = 0.0;
  for (double v : fv) m = std::max(m, std::fabs(v));
  return m;
}

MltvarRun run_mltvar(const MltvarSetup& s, const SystemFn& fn) {
  MltvarBlock b(s);
  const std::size_t n = count(b.N);
  MltvarRun run;
  auto evaluate = [&] {
    // With no unknowns the function is not called, yet the pass is still counted.
    if (n >= 1) fn(b.X.data(), b.F.data());
    ++run.passes;
  };
  evaluate();
  for (std::int64_t IC = 1; IC <= s.max_calls; ++IC) {
    MltvarCall c;
    c.ic = IC;
    c.x_in = head(b.X, n);
    c.f_in = head(b.F, n);
    b.call(IC);
    c.x_out = head(b.X, n);
    c.igo = b.IGO;
    c.istat = b.ISTAT;
    // The last element is the spare slot, so the record drops it.
    c.rparam = head(b.RPARAM, b.RPARAM.size() - 1);
    c.iwork = b.IWORK;
    c.rscr = head(b.RSCR, n * n);
    run.calls.push_back(std::move(c));
    if (b.ISTAT != 2) break;  // IGO is the host's: the kernel tells by ISTAT
    // Follows only a status of 2. A run that stops at call k has k passes; one that uses up
    // max_calls has max_calls + 1, with F already evaluated at the final X.
    evaluate();
  }
  run.x = head(b.X, n);
  run.istat = b.ISTAT;
  run.igo = b.IGO;
  return run;
}

}  // namespace cvbtest
