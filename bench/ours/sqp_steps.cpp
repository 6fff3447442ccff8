// The host's SQP step services on the smooth nonlinear programs, driven as
// the SQP block drives them: derivatives by forward differences (one pass a
// variable at every base point), one pass per trial point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/ours/drivers.h"
#include "bench/problems/problems.h"
#include "bench/problems/record.h"
#include "cvb/host.h"

namespace cvbbench {

namespace {

using I = std::int64_t;

// Drives three HSQ_ step services through one loop in which the service asks and the host
// evaluates. eval fills f and c at x, and derive differences against those values, so an eval at x
// has to come first. After each call mode decides whether the run stops, takes derivatives or
// evaluates a trial point; the pass count, last objective and violation then go to record_opt.
enum class Lib { kVf02aa, kDgopt1, kPslp1 };

void run_step_service(int k, Lib lib, const char* label) {
  const I n = cvbb_nlp_size(k), m = cvbb_nlp_constraints(k), meq = cvbb_nlp_equalities(k);
  // At least 1, so that c and the leading dimension of A stay nonzero when a problem has no
  // constraints.
  const I m1 = std::max<I>(m, 1);
  std::vector<double> x(n + 1), lo(n), hi(n), c(m1), g(n + 1), A(m1 * n), xl(n + 1 + m), xu(n + 1 + m), d(n + 1),
      h((n + 1) * (n + 1), 0.0), w1(n + 2 + m), res(15), eps(n + 1 + m, 1.0E-6), lam(m + 1), wa(7 * n + 1 + 4 * m),
      w2(3 * n + 6 * m), w(3 * n + 3 * m + 25), ch(m1);
  std::vector<I> kw(9, 0);
  double fbest = 0.0, f = 0.0;
  cvbb_nlp_setup(k, x.data(), lo.data(), hi.data(), &fbest);
  for (I j = 0; j < n; ++j) h[j + j * (n + 1)] = 1.0;
  int passes = 0;
  const int cap = 500 * static_cast<int>(n);
  auto eval = [&] {
    f = cvbb_nlp_eval(k, x.data(), c.data());
    ++passes;
  };
  auto derive = [&] {
    std::vector<double> xp(x.begin(), x.begin() + n);
    for (I j = 0; j < n; ++j) {
      // Relative above 1 and absolute below it: x = 5 gives 5e-7, and x = 0 still gives 1e-7
      // rather than a zero divisor.
      const double step = 1.0E-7 * std::max(1.0, std::fabs(x[j]));
      xp[j] = x[j] + step;
      const double fh = cvbb_nlp_eval(k, xp.data(), ch.data());
      ++passes;
      g[j] = (fh - f) / step;
      // Column-major with m1 rows. The shifted constraints go to ch because c must keep its base
      // values for the remaining variables.
      for (I i = 0; i < m; ++i) A[i + j * m1] = (ch[i] - c[i]) / step;
      xp[j] = x[j];
    }
    for (I j = 0; j < n; ++j) {
      // The limits are relative to x: hs71 starts x[0] at 1 within 1..5, which gives 0..4.
      xl[j] = lo[j] - x[j];
      xu[j] = hi[j] - x[j];
    }
  };
  eval();
  derive();
  I mode = 0, iter = 0, lsflag = 0, iw = 0;
  const I liw = 0, n1 = n + 1, nm1 = n + 1 + m, iprint = 0, one = 1, ldh = n + 1, unit = 6, scope = 1, maxtear = 0,
          ntear = 0, nineq = m - meq;
  // lw1 is the length of wa, not of w1.
  const I lw = static_cast<I>(w.size()), lw1 = static_cast<I>(wa.size()), lw2 = static_cast<I>(w2.size());
  const double acc = 1.0E-8;
  // Tested only before a call, while derive adds n passes at once, so a run can end up to n - 1
  // passes over the cap.
  while (passes < cap) {
    switch (lib) {
      case Lib::kVf02aa: {
        const I ib[7] = {6, 2147483647, 10, 200, 0, 0, 1};
        const double rb[2] = {1.0E10, 1.0E-6};
        HSQ_VF02AA(&n, &m, &meq, x.data(), &f, g.data(), c.data(), A.data(), &m1, &acc, &iprint, &mode, w1.data(),
                   w.data(), &lw, xl.data(), xu.data(), &n1, &nm1, d.data(), h.data(), &iw, &liw, eps.data(), &iter, ib,
                   rb, kw.data(), res.data());
        break;
      }
      case Lib::kDgopt1: {
        const I ib[6] = {6, 200, 10, 1, 0, 1};
        const double rb[3] = {1.0E10, 1.0E-6, 0.6};
        double rblock[16] = {0};
        HSQ_DGOPT1(&n, &n1, &m, &meq, &m1, &f, g.data(), c.data(), &m1, A.data(), &acc, &iprint, &one, &ldh, h.data(),
                   &one, xl.data(), xu.data(), &iter, &mode, &lsflag, x.data(), d.data(), w1.data() + n + 1, w1.data(),
                   ib, rb, kw.data(), res.data(), &lw1, wa.data(), &lw, w.data(), rblock);
        break;
      }
      case Lib::kPslp1: {
        I ib[10];
        std::fill(ib, ib + 10, -1);
        ib[5] = 1000;
        double rb[15];
        std::fill(rb, rb + 15, -1.0);
        rb[6] = 1.0E-9;
        rb[8] = 1.0E-6;
        HSQ_PSLP1(&mode, &n, &m, &iprint, &unit, x.data(), xl.data(), xu.data(), &f, c.data(), g.data(), A.data(), &m1,
                  ib, rb, kw.data(), res.data(), w.data(), &lw, w2.data(), &lw2, d.data(), lam.data(), &ntear, &nineq,
                  &iter, &scope, &maxtear);
        break;
      }
    }
    if (mode > 0) break;
    if (mode == -10) {
      derive();
    } else if (!(lib == Lib::kDgopt1 && lsflag == 1)) {
      // With lsflag 1, kDgopt1 is called again without a new pass.
      eval();
    }
  }
  double viol = 0.0;
  // The first meq constraints must be zero, the rest nonnegative: meq = 1 with c = {-0.002, 0.5}
  // gives 0.002.
  for (I i = 0; i < m; ++i) viol = std::max(viol, i < meq ? std::fabs(c[i]) : -c[i]);
  // Only mode 1 counts as converged; other positive modes and the cap do not.
  record_opt("nlp", cvbb_nlp_name(k), label, passes, f, viol, mode == 1);
}

}  // namespace

void run_nlp() {
  for (int k = 0; k < cvbb_nlp_count(); ++k) {
    run_step_service(k, Lib::kVf02aa, "hsq-vf02aa");
    run_step_service(k, Lib::kDgopt1, "hsq-dgopt1");
    run_step_service(k, Lib::kPslp1, "hsq-pslp1");
  }
}

}  // namespace cvbbench
