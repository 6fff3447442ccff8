// The SQP step services HSQ_VF02AA, HSQ_DGOPT1 and HSQ_PSLP1 driven by a
// small reverse-communication loop with exact derivatives: published optima
// of Hock-Schittkowski problems, the MODE sequence of a run, every failure
// MODE from a crafted case, and bad input.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cvb/host.h"
#include "host_fixture.h"

namespace cvbtest {
namespace {

constexpr double kNone = 1.0E20;  // an absent bound (beyond the 1.0E10 threshold)
// Goes to HSQ_VF02AA in IB, and the counter test expects the same value back in kw[4] when no
// warning was raised.
constexpr std::int64_t kImiss = 2147483647;

// min f(x) s.t. c_i(x) = 0 (i < meq), c_i(x) >= 0, lb <= x <= ub.
struct Problem {
  // Becomes part of a gtest parameter name, so it must hold letters, digits or underscores only
  // and must be unique among the problems of cases().
  std::string name;
  // The equalities come first: rows 0 to meq - 1 are equalities and rows meq to m - 1 are
  // inequalities, so meq may not exceed m.
  int n, m, meq;
  std::vector<double> x0, lb, ub;
  double fstar;
  // Both callbacks write through plain pointers into storage sized by the caller. Row i, column j
  // of A lives at a[i + j * ld].
  std::function<void(const double*, double&, double*)> fc;         // f, c
  std::function<void(const double*, double*, double*, int)> grad;  // g, A (by columns, ld)
};

enum class Routine { kVf02aa, kDgopt1, kPslp1 };
// Also feeds the generated test names, so the strings must stay valid there and differ from each
// other.
const char* name(Routine r) { return r == Routine::kVf02aa ? "VF02AA" : r == Routine::kDgopt1 ? "DGOPT1" : "PSLP1"; }

// The defaults describe an ordinary run that should converge. A crafted case changes one or two
// members and leaves the rest, so a new member needs a default that does not disturb the existing
// cases.
struct Settings {
  std::int64_t maxit = 200, maxls = 10, maxqp = 0;
  double acc = 1.0E-10, feastol = 1.0E-8;
  // Hooks for crafted cases: change what the host hands over.
  std::function<void(std::vector<double>& g, std::vector<double>& a, const double* x)> spoil_grad;
  // Runs after the host has computed the box. The vectors hold bounds on the step from the current
  // base point, not on the variables, so a hook writes step values.
  std::function<void(std::vector<double>& xl, std::vector<double>& xu)> spoil_box;
  // Shortens both the vector and the length handed over, so the two still agree for HSQ_VF02AA and
  // HSQ_DGOPT1.
  std::int64_t lw_cut = 0;  // words taken off the state length
  // MODE of the first call. 0 starts a run; a negative value pretends that one is already under
  // way.
  std::int64_t first_mode = 0;
  bool garbage_state = false;  // the state vectors hold NaN before the first call
  std::int64_t scope = 1;      // HSQ_PSLP1: 2 keeps the radii of the last run
  std::int64_t n1_delta = 0;
  std::int64_t ia_cut = 0;  // taken off the leading dimension handed over
  std::int64_t iprint = 0;  // diagnostic level (traces from 8 on the trace unit)
  double radius0 = -1.0;    // HSQ_PSLP1: first radius (-1 the default)
  // Sees every return: the MODE, X, the direction D and the results RES.
  std::function<void(std::int64_t mode,
                     const std::vector<double>& x,
                     const std::vector<double>& d,
                     const std::vector<double>& res)>
      on_return;
};

struct Outcome {
  std::int64_t mode = 0;
  std::vector<double> x, lam;
  double f = 0;
  std::vector<double> c;
  // MODE after each call, in order. The last entry is the final one, so the size is also the
  // number of calls.
  std::vector<std::int64_t> modes;
  // Starts at 1 because drive() evaluates the start point before the first call; evaluations - 1
  // is therefore the number of trial points.
  int evaluations = 1;  // f and c (the start point included)
  int gradients = 1;    // g and A
  std::int64_t iter = 0;
  std::vector<std::int64_t> kw;
  std::vector<double> res;
};

// The host side: evaluates where it is asked, derives step bounds from the
// variable bounds at every base point, calls until MODE is positive.
Outcome drive(const Problem& p, Routine r, const Settings& s = {}) {
  // m1 is the row dimension of A. It is kept at 1 or more so that A and c have storage and a valid
  // leading dimension when there are no constraints, as in parabola().
  const std::int64_t n = p.n, m = p.m, meq = p.meq, m1 = std::max<std::int64_t>(m, 1);
  std::vector<double> x = p.x0, g(n + 1, 0.0), c(m1, 0.0), A(m1 * n, 0.0), xl(n + 1 + m, 0.0), xu(n + 1 + m, 0.0),
                      d(n + 1, 0.0), h((n + 1) * (n + 1), 0.0), w1(n + 2 + m, 0.0), res(15, 0.0),
                      eps(n + 1 + m, 1.0E-6), lam(m + 1, 0.0), wa(7 * n + 1 + 4 * m, 0.0), w2(3 * n + 6 * m, 0.0);
  // Starts H as the unit matrix in its leading n by n part. The leading dimension is n + 1, so for
  // n = 1 the array holds four numbers, h[0] becomes 1 and the last row and column stay zero.
  for (std::int64_t j = 0; j < n; ++j) h[j + j * (n + 1)] = 1.0;
  std::vector<std::int64_t> kw(9, 0);
  std::vector<double> w(3 * n + 3 * m + 25 - s.lw_cut, 0.0);
  double f = 0.0;
  auto eval = [&] { p.fc(x.data(), f, c.data()); };
  // The spoiling hook comes after the exact derivatives, so it can alter single entries and leave
  // the others right.
  auto derive = [&] {
    p.grad(x.data(), g.data(), A.data(), static_cast<int>(m1));
    if (s.spoil_grad) s.spoil_grad(g, A, x.data());
  };
  // Turns variable bounds into step bounds around the present x. For HS71 the second variable
  // starts at 5 within 1 to 5, which gives a step between -4 and 0. Absent bounds are passed on
  // unshifted so that they stay beyond the threshold. It must run only at base points: at a trial
  // point the box would be measured from the wrong origin.
  auto box = [&] {
    for (std::int64_t j = 0; j < n; ++j) {
      xl[j] = p.lb[j] <= -kNone ? -kNone : p.lb[j] - x[j];
      xu[j] = p.ub[j] >= kNone ? kNone : p.ub[j] - x[j];
    }
    if (s.spoil_box) s.spoil_box(xl, xu);
  };
  // The first call already needs f, c, the derivatives and the box at the start point, so all
  // three run before the loop.
  eval();
  derive();
  box();
  Outcome out;
  std::int64_t mode = s.first_mode, iter = 0, lsflag = 0;
  // Both state vectors are filled, since the routines do not all take w2. A normal start must not
  // depend on their contents.
  if (s.garbage_state) {
    std::fill(w.begin(), w.end(), std::nan(""));
    std::fill(w2.begin(), w2.end(), std::nan(""));
  }
  // N1 is n + 1 unless a case falsifies it through n1_delta; the arrays keep their true sizes
  // either way.
  const std::int64_t liw = 0, n1 = n + 1 + s.n1_delta, nm1 = n + 1 + m, iprint = s.iprint;
  const std::int64_t lw = 3 * n + 3 * m + 25 - s.lw_cut;
  const std::int64_t lw1 = static_cast<std::int64_t>(wa.size()), lw2 = static_cast<std::int64_t>(w2.size());
  const std::int64_t one = 1, ldh = n + 1, unit = HDM_IGLOB[4], scope = s.scope, maxtear = 0, ntear = 0;
  const std::int64_t nineq = m - meq;
  // Only the dimension told to HSQ_PSLP1 shrinks. A itself is still laid out with m1 rows.
  const std::int64_t ia = m1 - s.ia_cut;
  double rb[16] = {0};
  // The cap stops a run that never returns a positive MODE. Such a run leaves MODE zero or
  // negative, which the tests' expected values then reject.
  for (int calls = 0; calls < 2000; ++calls) {
    switch (r) {
      case Routine::kVf02aa: {
        // The three routines take the same limits at different positions of IB and RBL, so a new
        // setting has to be placed separately in each branch.
        const std::int64_t ib[7] = {unit, kImiss, s.maxls, s.maxit, s.maxqp, 0, 1};
        const double rbl[2] = {1.0E10, s.feastol};
        std::int64_t iw = 0;
        HSQ_VF02AA(&n, &m, &meq, x.data(), &f, g.data(), c.data(), A.data(), &m1, &s.acc, &iprint, &mode, w1.data(),
                   w.data(), &lw, xl.data(), xu.data(), &n1, &nm1, d.data(), h.data(), &iw, &liw, eps.data(), &iter, ib,
                   rbl, kw.data(), res.data());
        break;
      }
      case Routine::kDgopt1: {
        const std::int64_t ib[6] = {unit, s.maxit, s.maxls, 1, 0, 1};
        const double rbl[3] = {1.0E10, s.feastol, 0.6};
        HSQ_DGOPT1(&n, &n1, &m, &meq, &m1, &f, g.data(), c.data(), &m1, A.data(), &s.acc, &iprint, &one, &ldh, h.data(),
                   &one, xl.data(), xu.data(), &iter, &mode, &lsflag, x.data(), d.data(), w1.data() + n + 1, w1.data(),
                   ib, rbl, kw.data(), res.data(), &lw1, wa.data(), &lw, w.data(), rb);
        break;
      }
      case Routine::kPslp1: {
        std::int64_t ib[10];
        // Entries left at -1 ask for the routine's default; only those the tests depend on are set
        // afterwards.
        std::fill(ib, ib + 10, -1);
        ib[1] = s.maxls;
        // The limit is five times maxit here, so the iteration limit case with maxit = 1 allows 5
        // and the default of 200 allows 1000.
        ib[5] = s.maxit * 5;
        double rbl[15];
        std::fill(rbl, rbl + 15, -1.0);
        rbl[6] = 1.0E-8;  // Kuhn-Tucker error and predicted reduction, relative
        rbl[7] = 1.0E-9;  // smallest radius, relative
        rbl[8] = s.feastol;
        rbl[0] = s.radius0;
        // This routine is told a shorter state length than w really has. For HS35, with n = 3 and
        // m = 1, it is 6 + 2 + 25 = 33 while w holds 37, and lw_cut = 1 makes it 32.
        const std::int64_t lws = 2 * n + 2 * m + 25 - s.lw_cut;
        HSQ_PSLP1(&mode, &n, &m, &iprint, &unit, x.data(), xl.data(), xu.data(), &f, c.data(), g.data(), A.data(), &ia,
                  ib, rbl, kw.data(), res.data(), w.data(), &lws, w2.data(), &lw2, d.data(), lam.data(), &ntear, &nineq,
                  &iter, &scope, &maxtear);
        break;
      }
    }
    // Recorded before the exit test, so the final MODE is in the list too, and the hook sees X
    // before the host evaluates there.
    out.modes.push_back(mode);
    if (s.on_return) s.on_return(mode, x, d, res);
    if (mode > 0) break;
    // At -10 the point is a new base: f and c already belong to it, so only the derivatives and
    // the step box are renewed. Other values that are not positive ask for f and c at a trial
    // point. The exception is HSQ_DGOPT1 with LSFLAG 1, which hands out the accepted point again;
    // evaluating there would count the same point twice.
    if (mode == -10) {
      derive();
      box();
      ++out.gradients;
    } else if (!(r == Routine::kDgopt1 && lsflag == 1)) {
      eval();
      ++out.evaluations;
    }
  }
  out.mode = mode;
  out.x.assign(x.begin(), x.begin() + n);
  out.f = f;
  out.c.assign(c.begin(), c.begin() + m);
  // HSQ_PSLP1 returns the constraint multipliers from the start of lam. The other two leave them
  // in w1 behind its first n + 1 entries; the HSQ_DGOPT1 call passes w1 in two pieces so that one
  // slice serves both.
  out.lam = r == Routine::kPslp1 ? std::vector<double>(lam.begin(), lam.begin() + m)
                                 : std::vector<double>(w1.begin() + n + 1, w1.begin() + n + 1 + m);
  out.iter = iter;
  out.kw = kw;
  out.res = res;
  return out;
}

// --- Hock and Schittkowski (1981) test problems ---

Problem hs71() {
  // At the start f = 1 * 1 * 11 + 5 = 16, below the optimum, because the equality is violated
  // there: 1 + 25 + 25 + 1 - 40 = 12. The product row is exactly zero, so it starts active.
  return {"HS71",
          4,
          2,
          1,
          {1, 5, 5, 1},
          {1, 1, 1, 1},
          {5, 5, 5, 5},
          17.0140173,
          [](const double* x, double& f, double* c) {
            f = x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2];
            c[0] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] - 40.0;
            c[1] = x[0] * x[1] * x[2] * x[3] - 25.0;
          },
          [](const double* x, double* g, double* a, int ld) {
            g[0] = x[3] * (2 * x[0] + x[1] + x[2]);
            g[1] = x[0] * x[3];
            g[2] = x[0] * x[3] + 1;
            g[3] = x[0] * (x[0] + x[1] + x[2]);
            for (int j = 0; j < 4; ++j) a[0 + j * ld] = 2 * x[j];
            a[1 + 0 * ld] = x[1] * x[2] * x[3];
            a[1 + 1 * ld] = x[0] * x[2] * x[3];
            a[1 + 2 * ld] = x[0] * x[1] * x[3];
            a[1 + 3 * ld] = x[0] * x[1] * x[2];
          }};
}

Problem hs35() {
  // The minimum lies at (4/3, 7/9, 4/9), where the constraint is active: 3 - 4/3 - 7/9 - 8/9 = 0.
  // Other tests depend on the start value 0.5 of the first variable, which kNanGradient and the
  // not-finite start case compare exactly, so changing x0 here would disarm them.
  return {"HS35",
          3,
          1,
          0,
          {0.5, 0.5, 0.5},
          {0, 0, 0},
          {kNone, kNone, kNone},
          1.0 / 9.0,
          [](const double* x, double& f, double* c) {
            f = 9 - 8 * x[0] - 6 * x[1] - 4 * x[2] + 2 * x[0] * x[0] + 2 * x[1] * x[1] + x[2] * x[2] + 2 * x[0] * x[1] +
                2 * x[0] * x[2];
            c[0] = 3 - x[0] - x[1] - 2 * x[2];
          },
          [](const double* x, double* g, double* a, int ld) {
            g[0] = -8 + 4 * x[0] + 2 * x[1] + 2 * x[2];
            g[1] = -6 + 4 * x[1] + 2 * x[0];
            g[2] = -4 + 2 * x[2] + 2 * x[0];
            a[0] = -1;
            a[ld] = -1;
            a[2 * ld] = -2;
          }};
}

Problem hs39() {
  // The start violates both equalities, with c = (-10, -2). At the optimum (1, 1, 0, 0) the
  // entries -2 x[2] and -2 x[3] vanish, and the two rows stay independent through the first two
  // columns alone.
  return {"HS39",
          4,
          2,
          2,
          {2, 2, 2, 2},
          {-kNone, -kNone, -kNone, -kNone},
          {kNone, kNone, kNone, kNone},
          -1.0,
          [](const double* x, double& f, double* c) {
            f = -x[0];
            c[0] = x[1] - x[0] * x[0] * x[0] - x[2] * x[2];
            c[1] = x[0] * x[0] - x[1] - x[3] * x[3];
          },
          [](const double* x, double* g, double* a, int ld) {
            g[0] = -1;
            g[1] = g[2] = g[3] = 0;
            a[0] = -3 * x[0] * x[0];
            a[ld] = 1;
            a[2 * ld] = -2 * x[2];
            a[3 * ld] = 0;
            a[1] = 2 * x[0];
            a[1 + ld] = -1;
            a[1 + 2 * ld] = 0;
            a[1 + 3 * ld] = -2 * x[3];
          }};
}

Problem hs76() {
  // The start is strictly feasible, with c = (2.5, 1.5, 1) and f = -1.25. The objective is
  // quadratic and the rows are linear, so their linearisation is exact.
  return {"HS76",
          4,
          3,
          0,
          {0.5, 0.5, 0.5, 0.5},
          {0, 0, 0, 0},
          {kNone, kNone, kNone, kNone},
          -4.681818181818182,
          [](const double* x, double& f, double* c) {
            f = x[0] * x[0] + 0.5 * x[1] * x[1] + x[2] * x[2] + 0.5 * x[3] * x[3] - x[0] * x[2] + x[2] * x[3] - x[0] -
                3 * x[1] + x[2] - x[3];
            c[0] = 5 - x[0] - 2 * x[1] - x[2] - x[3];
            c[1] = 4 - 3 * x[0] - x[1] - 2 * x[2] + x[3];
            c[2] = x[1] + 4 * x[2] - 1.5;
          },
          [](const double* x, double* g, double* a, int ld) {
            g[0] = 2 * x[0] - x[2] - 1;
            g[1] = x[1] - 3;
            g[2] = 2 * x[2] - x[0] + x[3] + 1;
            g[3] = x[3] + x[2] - 1;
            // The table is written by rows for reading; the loop below stores it by columns with
            // the caller's leading dimension.
            const double r[3][4] = {{-1, -2, -1, -1}, {-3, -1, -2, 1}, {0, 1, 4, 0}};
            for (int i = 0; i < 3; ++i)
              for (int j = 0; j < 4; ++j) a[i + j * ld] = r[i][j];
          }};
}

// Rosen and Suzuki (1965), HS43.
Problem rosen_suzuki() {
  // The optimum is (0, 1, 2, -1), where f = 1 + 8 + 1 - 5 - 42 - 7 = -44 and c = (0, 1, 0). The
  // second row is inactive there, so this problem exercises the zero multiplier check.
  return {"RosenSuzuki",
          4,
          3,
          0,
          {0, 0, 0, 0},
          {-kNone, -kNone, -kNone, -kNone},
          {kNone, kNone, kNone, kNone},
          -44.0,
          [](const double* x, double& f, double* c) {
            f = x[0] * x[0] + x[1] * x[1] + 2 * x[2] * x[2] + x[3] * x[3] - 5 * x[0] - 5 * x[1] - 21 * x[2] + 7 * x[3];
            c[0] = 8 - x[0] * x[0] - x[1] * x[1] - x[2] * x[2] - x[3] * x[3] - x[0] + x[1] - x[2] + x[3];
            c[1] = 10 - x[0] * x[0] - 2 * x[1] * x[1] - x[2] * x[2] - 2 * x[3] * x[3] + x[0] + x[3];
            c[2] = 5 - 2 * x[0] * x[0] - x[1] * x[1] - x[2] * x[2] - 2 * x[0] + x[1] + x[3];
          },
          [](const double* x, double* g, double* a, int ld) {
            g[0] = 2 * x[0] - 5;
            g[1] = 2 * x[1] - 5;
            g[2] = 4 * x[2] - 21;
            g[3] = 2 * x[3] + 7;
            // Unlike the table of HS76 this one depends on x, so it has to be rebuilt at every
            // call.
            const double r[3][4] = {{-2 * x[0] - 1, -2 * x[1] + 1, -2 * x[2] - 1, -2 * x[3] + 1},
                                    {-2 * x[0] + 1, -4 * x[1], -2 * x[2], -4 * x[3] + 1},
                                    {-4 * x[0] - 2, -2 * x[1] + 1, -2 * x[2], 1}};
            for (int i = 0; i < 3; ++i)
              for (int j = 0; j < 4; ++j) a[i + j * ld] = r[i][j];
          }};
}

// HS71 with x1 held at 1 by zero-width bounds (it lies on its bound at the optimum).
Problem hs71_fixed() {
  Problem p = hs71();
  p.name = "HS71Fixed";
  // The lower bound is already 1, so at x1 = 1 both step bounds come out as 1 - 1 = 0.
  p.ub[0] = 1.0;
  return p;
}

// N = 1, M = 0: (x - 1)^2 / 2 from 0.
Problem parabola() {
  // With no constraints the callbacks leave c and A alone. H starts as 1, which is the true second
  // derivative, so the first full step from 0 lands on the minimum at 1.
  return {"Parabola",
          1,
          0,
          0,
          {0},
          {-kNone},
          {kNone},
          0.0,
          [](const double* x, double& f, double*) { f = 0.5 * (x[0] - 1) * (x[0] - 1); },
          [](const double* x, double* g, double*, int) { g[0] = x[0] - 1; }};
}

// The largest |c| over the equalities and the largest shortfall below zero over the inequalities.
// Starting from 0 means satisfied inequalities add nothing, and the result is 0 when there are no
// constraints.
double max_violation(const Problem& p, const Outcome& r) {
  double v = 0.0;
  for (int i = 0; i < p.m; ++i) v = std::max(v, i < p.meq ? std::fabs(r.c[i]) : -r.c[i]);
  return v;
}

struct Case {
  Problem p;
  Routine r;
};
// gtest finds this overload through the argument's namespace and uses it in failure messages;
// without it the parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.p.name << "/" << name(c.r); }

class SqpProblems : public ::testing::TestWithParam<Case> {};

TEST_P(SqpProblems, ReachesThePublishedOptimum) {
  const Case& k = GetParam();
  const Outcome run = drive(k.p, k.r);
  // The checks below make sense only at a converged point, so a wrong MODE ends the test here.
  ASSERT_EQ(run.mode, 1) << "after " << run.modes.size() << " calls";
  // Relative for large optima and absolute for small ones: about 1.7e-5 for HS71, but 1e-6 for
  // HS35, whose optimum is 1/9.
  EXPECT_NEAR(run.f, k.p.fstar, 1e-6 * std::max(1.0, std::fabs(k.p.fstar)));
  EXPECT_LE(max_violation(k.p, run), 1e-6);
  for (int j = 0; j < k.p.n; ++j) {
    // Bounds are held far tighter than constraints, since the step box keeps X inside them up to
    // rounding.
    EXPECT_GE(run.x[j], k.p.lb[j] - 1e-12);
    EXPECT_LE(run.x[j], k.p.ub[j] + 1e-12);
  }
  // Multipliers: not negative for the inequalities, zero where inactive.
  for (int i = k.p.meq; i < k.p.m; ++i) {
    EXPECT_GE(run.lam[i], -1e-6) << "lambda " << i + 1;
    // The 1e-4 margin lies well above the feasibility tolerance, so an active row with a small
    // residual is not mistaken for an inactive one.
    if (run.c[i] > 1e-4) {
      EXPECT_NEAR(run.lam[i], 0.0, 1e-6) << "lambda " << i + 1;
    }
  }
  RecordProperty("evaluations", run.evaluations);
  RecordProperty("gradients", run.gradients);
}

std::vector<Case> cases() {
  std::vector<Case> v;
  // Pairs each routine with each problem: three times seven gives 21 tests. A problem added here
  // runs on all three routines.
  for (Routine r : {Routine::kVf02aa, Routine::kDgopt1, Routine::kPslp1})
    for (const Problem& p : {hs71(), hs35(), hs39(), hs76(), rosen_suzuki(), hs71_fixed(), parabola()})
      v.push_back({p, r});
  return v;
}

INSTANTIATE_TEST_SUITE_P(HockSchittkowski,
                         SqpProblems,
                         ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           // Gives names such as HS71_VF02AA, which can be used in a test filter.
                           return i.param.p.name + "_" + name(i.param.r);
                         });

TEST(SqpModes, SequenceOfOneRun) {
  // (x - 1)^2 / 2 from 0: the full step reaches the minimum, the next subproblem proves it.
  EXPECT_EQ(drive(parabola(), Routine::kVf02aa).modes, (std::vector<std::int64_t>{-20, -10, 1}));
  // The accepted point goes out again with the flag set before derivatives are asked for.
  EXPECT_EQ(drive(parabola(), Routine::kDgopt1).modes, (std::vector<std::int64_t>{-20, -20, -10, 1}));
  // No tears: trial points need no tear iterations.
  EXPECT_EQ(drive(parabola(), Routine::kPslp1).modes, (std::vector<std::int64_t>{-30, -10, 1}));
}

// A trust region that closes at a feasible point far from the optimum is
// the step control's failure, never convergence: the point is handed back.
TEST(SqpModes, PslpRadiusClosedAwayFromTheOptimumIsNotConvergence) {
  Settings s;
  s.radius0 = 1.0E-12;  // below the radius floor from the start
  const Problem p = hs35();
  const Outcome run = drive(p, Routine::kPslp1, s);
  // The start radius 1.0E-12 is already under the floor of 1.0E-9 set in drive(). MODE 3 is
  // required and not 1, since f is 2.25 at this start against an optimum of 1/9.
  EXPECT_EQ(run.mode, 3);
  // Compared exactly: the start point must come back bit for bit, not merely close.
  EXPECT_EQ(run.x, p.x0);
  EXPECT_GT(run.res[0], 1.0E-8);  // the Kuhn-Tucker error says why
}

TEST(SqpModes, CountersAndResultsOfARun) {
  const Outcome run = drive(hs71(), Routine::kVf02aa);
  ASSERT_EQ(run.mode, 1);
  EXPECT_EQ(run.kw[0], run.iter);
  // The host counts the start point as well, which the routine never asked for, hence the one
  // less.
  EXPECT_EQ(run.kw[1], run.evaluations - 1);  // every trial point counted
  EXPECT_EQ(run.kw[4], kImiss);               // no "optimal but infeasible" warning
  // The HSQ_RES constants count from HSQ_RES_FIRST, while the vector counts from 0.
  auto slot = [&](int k) { return run.res[static_cast<std::size_t>(k - HSQ_RES_FIRST)]; };
  EXPECT_LE(slot(HSQ_RES_KT_ERROR), 1e-10);
  EXPECT_LE(slot(HSQ_RES_ERROR_VF02AA), 1e-8);
  EXPECT_NEAR(slot(HSQ_RES_QUALITY_VF02AA), 1.0, 1e-9);  // consistent linearisation
  // Every -10 follows a trial point.
  for (std::size_t k = 0; k < run.modes.size(); ++k)
    if (run.modes[k] == -10) {
      // An assertion and not an expectation, because k - 1 would wrap round for k = 0 and index
      // outside the vector.
      ASSERT_GT(k, 0u);
      EXPECT_EQ(run.modes[k - 1], -20);
    }
}

// The two step slots the SQP driver prints (cvb/host.h names them): the
// step of the trial just returned, X = base + step D, and at a new base
// point the step the completed line search accepted, that of its last trial.
// The problem backtracks, so that the two differ at some trial.
TEST(SqpModes, StepSlotsHoldTheTrialStepAndTheAcceptedStep) {
  for (const Problem& p : {rosen_suzuki()}) {
    for (const Routine r : {Routine::kVf02aa, Routine::kDgopt1}) {
      std::vector<double> base = p.x0;
      // NaN equals nothing, so a base point reported before any trial would fail the comparison
      // below. Starting accepted at 1 keeps a first full step from counting as a difference.
      double trial = std::nan(""), accepted = 1.0;
      int differ = 0, searches = 0;
      Settings s;
      s.on_return = [&](std::int64_t mode, const std::vector<double>& x, const std::vector<double>& d,
                        const std::vector<double>& res) {
        auto slot = [&](int k) { return res[static_cast<std::size_t>(k - HSQ_RES_FIRST)]; };
        if (mode == HSQ_MODE_TRIAL || mode == HSQ_MODE_TRIAL_NO_TEARS) {
          trial = slot(HSQ_RES_TRIAL_STEP);
          if (trial != accepted) ++differ;
          // Rebuilds the trial point from the last base. This works only because base changes at a
          // new base point and not at trials.
          for (std::size_t j = 0; j < base.size(); ++j)
            EXPECT_NEAR(x[j], base[j] + trial * d[j], 1e-12 * (1.0 + std::abs(x[j]))) << p.name << " " << name(r);
        } else if (mode == HSQ_MODE_BASE) {
          // Read before base moves on. The step reported for the finished search must equal that
          // of the last trial exactly, since it is the same number and not a recomputed one.
          accepted = slot(HSQ_RES_SEARCH_STEP);
          EXPECT_EQ(accepted, trial) << p.name << " " << name(r);
          base.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(base.size()));
          ++searches;
        }
      };
      ASSERT_EQ(drive(p, r, s).mode, HSQ_MODE_CONVERGED) << p.name << " " << name(r);
      // These two guard the test itself: without several searches and at least one trial whose
      // step differs from the last accepted one, mixed-up slots could pass unnoticed.
      EXPECT_GT(searches, 2) << p.name << " " << name(r);
      EXPECT_GT(differ, 0) << p.name << " " << name(r);
    }
  }
}

// --- failures ---

Problem inconsistent() {
  // x - 1 = 0 and -x - 1 >= 0 have no common point, nor do their linearisations.
  return {"Inconsistent",
          1,
          2,
          1,
          {0},
          {-kNone},
          {kNone},
          0.0,
          [](const double* x, double& f, double* c) {
            f = x[0] * x[0];
            c[0] = x[0] - 1;
            c[1] = -x[0] - 1;
          },
          [](const double* x, double* g, double* a, int) {
            g[0] = 2 * x[0];
            a[0] = 1;
            a[1] = -1;
          }};
}

Problem linear_up() {
  // Unbounded below, so no run can converge here. The cases using it need only that f rises with
  // x.
  return {"Linear",
          1,
          0,
          0,
          {0},
          {-kNone},
          {kNone},
          0.0,
          [](const double* x, double& f, double*) { f = x[0]; },
          [](const double*, double* g, double*, int) { g[0] = 1; }};
}

Problem positive_row() {
  // c = x >= 0 holds at x = 1; the box -3 <= d <= -2 leaves it.
  return {"PositiveRow",
          1,
          1,
          0,
          {1},
          {-kNone},
          {kNone},
          0.0,
          [](const double* x, double& f, double* c) {
            f = x[0] * x[0];
            c[0] = x[0];
          },
          [](const double* x, double* g, double* a, int) {
            g[0] = 2 * x[0];
            a[0] = 1;
          }};
}

struct Failure {
  std::string name;
  Routine r;
  // A function and not a Problem, so the test builds its own copy when it runs.
  std::function<Problem()> p;
  Settings s;
  std::int64_t mode;
};
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class SqpFailures : public ::testing::TestWithParam<Failure> {};

TEST_P(SqpFailures, EndsWithTheModeAndTheLastGoodPoint) {
  const Failure& k = GetParam();
  const Problem p = k.p();
  const Outcome run = drive(p, k.r, k.s);
  EXPECT_EQ(run.mode, k.mode);
  for (double v : run.x) EXPECT_TRUE(std::isfinite(v));
  EXPECT_TRUE(std::isfinite(run.f));
  // The excluded modes are the iteration limit and the two refusals for workspace and sizes. For
  // the others f is evaluated afresh at the returned X and must match the returned F, which
  // catches a routine that hands back the point of one trial with the value of another.
  if (k.mode >= 3 && k.mode != 7 && k.mode != 8) {
    // X, F and C are a point the host evaluated, with its values.
    double f = 0;
    std::vector<double> c(std::max(p.m, 1));
    p.fc(run.x.data(), f, c.data());
    EXPECT_DOUBLE_EQ(run.f, f);
  }
}

// Lets a changed Settings be written as one expression inside the braces of a Failure.
Settings with(std::function<void(Settings&)> fn) {
  Settings s;
  fn(s);
  return s;
}

// On linear_up the gradient becomes -1 while f still grows with x. The search therefore walks
// towards larger x, each trial is worse than the base, and the limit of three trials ends it with
// MODE 3.
const auto kWrongGradient = [](std::vector<double>& g, std::vector<double>&, const double*) {
  g[0] = -g[0];  // points uphill
};
const auto kNanGradient = [](std::vector<double>& g, std::vector<double>&, const double* x) {
  // The exact comparison is sound because 0.5 is representable and the HS35 start is never altered
  // before the first call. The NaN thus appears only once a step has moved x[0], so a good point
  // exists to be handed back.
  if (x[0] != 0.5) g[0] = std::nan("");  // good at the start only
};

std::vector<Failure> failures() {
  std::vector<Failure> v;
  for (Routine r : {Routine::kVf02aa, Routine::kDgopt1, Routine::kPslp1}) {
    const std::string n = name(r);
    v.push_back({n + "_IterationLimit", r, hs71, with([](Settings& s) { s.maxit = 1; }), 2});
    v.push_back({n + "_LineSearch", r, linear_up, with([](Settings& s) {
                   s.spoil_grad = kWrongGradient;
                   s.maxls = 3;
                 }),
                 3});
    // Only the second variable is spoiled: its lower step bound of 1 lies above its upper one of
    // 0. The hook already acts on the box of the first call.
    v.push_back({n + "_InvertedBox", r, hs35, with([](Settings& s) {
                   s.spoil_box = [](auto& xl, auto& xu) {
                     xl[1] = 1;
                     xu[1] = 0;
                   };
                 }),
                 5});
    // One word short is the tightest test of the length check: for HS35 the first two routines get
    // 36 where 37 are laid out.
    v.push_back({n + "_Workspace", r, hs35, with([](Settings& s) { s.lw_cut = 1; }), 7});
    v.push_back({n + "_BadGradient", r, hs35, with([](Settings& s) { s.spoil_grad = kNanGradient; }), 11});
    v.push_back({n + "_ArtificialBound", r, inconsistent, Settings{}, 6});
  }
  for (Routine r : {Routine::kVf02aa, Routine::kDgopt1}) {
    const std::string n = name(r);
    // The box forces a step of at least 0.5, so f must rise from 0 to at least 0.5. The gradient
    // is right, which separates this case from the line search failure above.
    v.push_back({n + "_Uphill", r, linear_up, with([](Settings& s) {
                   s.spoil_box = [](auto& xl, auto& xu) {
                     xl[0] = 0.5;
                     xu[0] = 1;
                   };
                 }),
                 4});
    // HS35 has n = 3, so N1 arrives as 5 where n + 1 is 4.
    v.push_back({n + "_Sizes", r, hs35, with([](Settings& s) { s.n1_delta = 1; }), 8});
    // From x = 1 the linearised row needs 1 + d >= 0, that is d >= -1, but the box allows only -3
    // to -2. The row and the box exclude each other although the point itself is feasible.
    v.push_back({n + "_QpInfeasible", r, positive_row, with([](Settings& s) {
                   s.spoil_box = [](auto& xl, auto& xu) {
                     xl[0] = -3;
                     xu[0] = -2;
                   };
                 }),
                 10});
  }
  // HS35 has one constraint, so the leading dimension arrives as 0, too small for its single row.
  v.push_back({"PSLP1_Sizes", Routine::kPslp1, hs35, with([](Settings& s) { s.ia_cut = 1; }), 8});
  // Values the LP solver would abort on (issue 30): refused with MODE 11.
  v.push_back({"PSLP1_ValuesBeyondTheLpRange", Routine::kPslp1, hs35, with([](Settings& s) {
                 // The numbers remain finite doubles: the first gradient entry at the start, -4,
                 // becomes -4e300. A test for NaN and infinity alone would let them pass.
                 s.spoil_grad = [](std::vector<double>& g, std::vector<double>& a, const double*) {
                   for (double& e : g) e *= 1e300;
                   for (double& e : a) e *= 1e300;
                 };
               }),
               11});
  v.push_back({"VF02AA_QpNotConverged", Routine::kVf02aa, hs71, with([](Settings& s) { s.maxqp = 1; }), 9});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Crafted,
                         SqpFailures,
                         ::testing::ValuesIn(failures()),
                         [](const ::testing::TestParamInfo<Failure>& i) { return i.param.name; });

class SqpTrace : public HostTest {};

TEST_F(SqpTrace, FromLevelEightOneLinePerSubproblemAndTrialThenTheFinalMode) {
  for (Routine r : {Routine::kVf02aa, Routine::kPslp1}) {
    // The quiet run below expects an empty trace, so what the previous routine wrote must be gone
    // first.
    cvbhost_reset();
    Settings quiet;
    // The highest level that must stay silent, one below the threshold.
    quiet.iprint = 7;
    drive(hs35(), r, quiet);
    EXPECT_EQ(output(CVBHOST_TRACE), "") << name(r);
    Settings s;
    s.iprint = 8;
    const Outcome run = drive(hs35(), r, s);
    const std::vector<std::string> got = lines(CVBHOST_TRACE);
    ASSERT_FALSE(got.empty()) << name(r);
    const std::string who = r == Routine::kVf02aa ? " HSQ_VF02AA" : " HSQ_PSLP1";
    int subproblems = 0, trials = 0;
    for (const std::string& l : got) {
      // rfind with position 0 matches only at the start of the line, so this is a prefix test. The
      // leading blank belongs to the prefix.
      EXPECT_EQ(l.rfind(who, 0), 0u) << l;
      subproblems += l.find(" ITER ") != std::string::npos;
      trials += l.find("MERIT") != std::string::npos;
    }
    // Each trial point gives one merit line, and the start point gives none.
    EXPECT_EQ(trials, run.evaluations - 1) << name(r);
    // Every base point, the start included, needs a subproblem. More are allowed, so this is a
    // lower bound and not an equality.
    EXPECT_GE(subproblems, run.gradients) << name(r);
    EXPECT_EQ(got.back(), who + " MODE   1");
  }
}

TEST(SqpBadInput, ModeOutOfSequenceOnAStateNeverStartedChangesNothing) {
  for (Routine r : {Routine::kVf02aa, Routine::kDgopt1, Routine::kPslp1}) {
    Settings s;
    // Asks to continue a trial although nothing was started, and the NaN state gives the routine
    // no valid record of an earlier call to find.
    s.first_mode = -20;
    s.garbage_state = true;
    const Outcome run = drive(hs35(), r, s);
    EXPECT_EQ(run.mode, 11) << name(r);
    EXPECT_EQ(run.x, hs35().x0) << name(r);
    // One entry means that the very first call refused, before any trial point was asked for.
    EXPECT_EQ(run.modes.size(), 1u) << name(r);
  }
}

// N = INT64_MAX: N + 1 wrapped and matched a wrapped N1, and the layouts
// overflowed (issue 30). Sizes beyond what the layouts hold are MODE 8;
// nothing is read.
TEST(SqpBadInput, SizesPastTheLayoutsGiveModeEight) {
  // The two sizes fail differently. For the largest value N + 1 wraps to the most negative number,
  // and N1 below is made to match it. For 2^40 nothing wraps and N1 is consistent, so only a limit
  // on the size itself can refuse it.
  for (const std::int64_t big : {std::numeric_limits<std::int64_t>::max(), std::int64_t{1} << 40}) {
    const std::int64_t n = big, m = 0, meq = 0, m1 = 1, iprint = 0, liw = 0, lw = 1 << 20, one = 1;
    std::int64_t lsflag = 0;
    std::int64_t n1 = static_cast<std::int64_t>(static_cast<std::uint64_t>(big) + 1u), nm1 = n1, ldh = n1, mode = 0,
                 iter = 0, iw = 0;
    // One block of 64 numbers stands in for all the real arrays, which is enough only because the
    // call must return before touching them.
    std::vector<double> v(64, 0.0);
    std::vector<std::int64_t> ib(10, 0), kw(9, 0);
    double f = 0.0, acc = 1e-8;
    HSQ_VF02AA(&n, &m, &meq, v.data(), &f, v.data(), v.data(), v.data(), &m1, &acc, &iprint, &mode, v.data(), v.data(),
               &lw, v.data(), v.data(), &n1, &nm1, v.data(), v.data(), &iw, &liw, v.data(), &iter, ib.data(), v.data(),
               kw.data(), v.data());
    EXPECT_EQ(mode, 8) << big;
    // The first call left 8 here, which would otherwise satisfy the second check by itself.
    mode = 0;
    HSQ_DGOPT1(&n, &n1, &m, &meq, &m1, &f, v.data(), v.data(), &m1, v.data(), &acc, &iprint, &one, &ldh, v.data(), &one,
               v.data(), v.data(), &iter, &mode, &lsflag, v.data(), v.data(), v.data(), v.data(), ib.data(), v.data(),
               kw.data(), v.data(), &lw, v.data(), &lw, v.data(), v.data());
    EXPECT_EQ(mode, 8) << big;
  }
}

TEST(SqpBadInput, KeptRadiiThatAreNotNumbersAreNotKept) {
  Settings s;
  // Scope 2 asks for the radii of the last run to be kept, but the state holds only NaN. The run
  // must fall back and still converge to the HS71 optimum.
  s.garbage_state = true;
  s.scope = 2;
  const Outcome run = drive(hs71(), Routine::kPslp1, s);
  EXPECT_EQ(run.mode, 1);
  EXPECT_NEAR(run.f, 17.0140173, 1e-5);
}

TEST(SqpBadInput, NotFiniteStartGivesModeElevenAndTrialNanIsASkippedStep) {
  Problem p = hs35();
  // Copied before p.fc is replaced. A lambda calling p.fc would call itself without end.
  auto fc = p.fc;
  p.fc = [fc](const double* x, double& f, double* c) {
    fc(x, f, c);
    // Exact match with the HS35 start, so the very first objective is NaN and there is no good
    // point to fall back on.
    if (x[0] == 0.5) f = std::nan("");
  };
  for (Routine r : {Routine::kVf02aa, Routine::kDgopt1, Routine::kPslp1}) {
    const Outcome run = drive(p, r);
    EXPECT_EQ(run.mode, 11) << name(r);
    for (double v : run.x) EXPECT_TRUE(std::isfinite(v));
  }
  // A trial point whose objective is not finite is cut back, never taken.
  Problem q = hs35();
  q.fc = [fc](const double* x, double& f, double* c) {
    fc(x, f, c);
    // The wall stands at 2, beyond the optimal 4/3 of the first variable, so it can disturb trial
    // steps without moving the solution. The same optimum is therefore required.
    if (x[0] > 2.0) f = std::numeric_limits<double>::infinity();
  };
  q.x0 = {0.5, 0.5, 0.5};
  for (Routine r : {Routine::kVf02aa, Routine::kDgopt1, Routine::kPslp1}) {
    const Outcome run = drive(q, r);
    EXPECT_EQ(run.mode, 1) << name(r);
    EXPECT_NEAR(run.f, 1.0 / 9.0, 1e-6) << name(r);
  }
}

}  // namespace
}  // namespace cvbtest
