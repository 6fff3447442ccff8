// The reference host's Newton and Broyden operations, functions found by
// name, the results library's tear check and the loop sequence.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cvb/host.h"
#include "cvb/refhost.h"
#include "host/flowsheet/sequence.h"
#include "host_fixture.h"

namespace cvbtest {
namespace {

class BroydenMath : public HostTest {};

std::int64_t word(const char* s) {
  std::int64_t w = 0;
  char c[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  for (int k = 0; k < 4 && s[k] != '\0'; ++k) c[k] = s[k];
  std::memcpy(&w, c, 8);
  return w;
}

TEST_F(BroydenMath, Mb01cdInvertsABlockInPlaceAndASingularOneByItsPseudoInverse) {
  // A 2 x 2 block at row and column 2 of a 3 x 3 matrix (leading dimension 3).
  std::vector<double> a = {9, 9, 9, 9, 4, 2, 9, 7, 6};
  std::int64_t n = 2, ld = 3, iscr[4];
  double rscr[4];
  HMT_MB01CD(&a[4], &n, &ld, iscr, rscr);
  // inverse of [[4, 7], [2, 6]] is [[0.6, -0.7], [-0.2, 0.4]]
  EXPECT_NEAR(a[4], 0.6, 1e-14);
  EXPECT_NEAR(a[5], -0.2, 1e-14);
  EXPECT_NEAR(a[7], -0.7, 1e-14);
  EXPECT_NEAR(a[8], 0.4, 1e-14);
  EXPECT_EQ(a[0], 9);
  EXPECT_EQ(a[6], 9);
  EXPECT_EQ(output(CVBHOST_TRACE), "");
  // [[1, 2], [2, 4]] has rank 1: its pseudo-inverse is A' / 25.
  std::vector<double> s = {1, 2, 2, 4};
  ld = 2;
  HMT_MB01CD(s.data(), &n, &ld, iscr, rscr);
  EXPECT_NEAR(s[0], 1.0 / 25, 1e-14);
  EXPECT_NEAR(s[1], 2.0 / 25, 1e-14);
  EXPECT_NEAR(s[3], 4.0 / 25, 1e-14);
  EXPECT_NE(output(CVBHOST_TRACE).find("HMT_MB01CD: MATRIX SINGULAR; PSEUDO-INVERSE TAKEN"), std::string::npos);
}

TEST_F(BroydenMath, NewtdxHoldsAVariableOnItsBoundAndSolvesTheRest) {
  // J = I, F = (-5, -1): the step (5, 1) pushes variable 1 above its bound,
  // on which it sits.
  std::int64_t n = 2, nfree = 0, nbnd = 0, flag = 0, iscr[4];
  std::vector<double> x = {1.0, 0.0}, f = {-5.0, -1.0}, dx(2), lo = {-1.0, -1.0}, hi = {1.0, 1.0};
  std::vector<double> w1(2), w2(2), j = {1, 0, 0, 1}, r(8);
  HMT_NEWTDX(&n, x.data(), f.data(), dx.data(), lo.data(), hi.data(), w1.data(), w2.data(), j.data(), r.data(), &r[4],
             iscr, &nfree, &r[6], &nbnd, &flag);
  EXPECT_EQ(nfree, 1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(dx[0], 0.0);
  EXPECT_NEAR(dx[1], 1.0, 1e-14);
  EXPECT_EQ(dx[0], hi[0]);  // the room left to the bound it sits on
  EXPECT_EQ(lo[1], -1.0);
  // A singular J gives the minimum-norm least-squares step, finite.
  x = {0.0, 0.0};
  lo = {-1.0, -1.0};
  hi = {1.0, 1.0};
  j = {1, 1, 1, 1};
  f = {-2.0, -2.0};
  HMT_NEWTDX(&n, x.data(), f.data(), dx.data(), lo.data(), hi.data(), w1.data(), w2.data(), j.data(), r.data(), &r[4],
             iscr, &nfree, &r[6], &nbnd, &flag);
  EXPECT_EQ(flag, 1);
  EXPECT_NEAR(dx[0], 1.0, 1e-12);
  EXPECT_NEAR(dx[1], 1.0, 1e-12);
}

// The inverse kept between Broyden iterations: every step solves the
// matrix handed, also one changed behind the routine's back.
TEST_F(BroydenMath, NewtdxStepsAfterBroydenUpdatesSolveTheMatrixHanded) {
  const std::int64_t n = 6;
  const auto un = static_cast<std::size_t>(n);
  std::vector<double> J(un * un), x(un, 0.0), f(un), fb(un), dx(un), lo(un), hi(un), w(un), r(un * un + 2 * un);
  for (std::size_t j = 0; j < un; ++j)
    for (std::size_t i = 0; i < un; ++i) J[j * un + i] = (i == j ? 3.0 : 0.0) + 0.3 / double(1 + i + 2 * j);
  for (std::size_t i = 0; i < un; ++i) fb[i] = 0.5 - 0.1 * double(i);
  std::int64_t nn = n, nfree = 0, nbnd = 0, flag = 0, iscr[16];
  auto step = [&](const std::vector<double>& fx) {
    for (std::size_t i = 0; i < un; ++i) {
      lo[i] = -100.0;
      hi[i] = 100.0;
    }
    HMT_NEWTDX(&nn, x.data(), fx.data(), dx.data(), lo.data(), hi.data(), w.data(), w.data(), J.data(), r.data(),
               &r[un * un], iscr, &nfree, &r[un * un + un], &nbnd, &flag);
    // |F + J DX| at rounding level, whatever path gave DX.
    for (std::size_t i = 0; i < un; ++i) {
      double s = fx[i];
      for (std::size_t j = 0; j < un; ++j) s += J[j * un + i] * dx[j];
      EXPECT_NEAR(s, 0.0, 1.0E-13) << "row " << i;
    }
  };
  step(fb);
  for (int k = 0; k < 5; ++k) {
    for (std::size_t i = 0; i < un; ++i) {
      dx[i] *= 0.5;
      f[i] = fb[i] * 0.6 + 0.01 * double((i + k) % 3);
    }
    HMT_FBROYD(&nn, dx.data(), f.data(), fb.data(), J.data());
    if (k == 3) J[7] += 0.25;  // changed after the update was told
    step(f);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(nfree, n);
  }
}

TEST_F(BroydenMath, BroydenUpdatesMeetTheSecantCondition) {
  std::int64_t n = 2;
  // Direct form: J DX = F - FB after the update, then FB = F.
  std::vector<double> j = {1, 0, 0, 1}, dx = {0.5, 0.25}, f = {2.0, -1.0}, fb = {1.0, 1.0};
  HMT_FBROYD(&n, dx.data(), f.data(), fb.data(), j.data());
  EXPECT_NEAR(j[0] * dx[0] + j[2] * dx[1], 1.0, 1e-14);
  EXPECT_NEAR(j[1] * dx[0] + j[3] * dx[1], -2.0, 1e-14);
  EXPECT_EQ(fb, f);
  // Inverse form: H (F - FOLD) = X - XOLD after the update; DX = -H F.
  std::vector<double> h = {-1, 0, 0, -1}, x = {1.0, 2.0}, xold = {0.0, 0.0}, fold = {0.5, 0.5}, step(2);
  f = {0.2, 0.1};
  const std::int64_t update[1] = {1};
  HMT_BROYDN(&n, x.data(), f.data(), step.data(), xold.data(), fold.data(), h.data(), update);
  const double y0 = 0.2 - 0.5, y1 = 0.1 - 0.5;
  EXPECT_NEAR(h[0] * y0 + h[2] * y1, 1.0, 1e-14);
  EXPECT_NEAR(h[1] * y0 + h[3] * y1, 2.0, 1e-14);
  EXPECT_NEAR(step[0], -(h[0] * 0.2 + h[2] * 0.1), 1e-14);
  EXPECT_EQ(xold, x);
  EXPECT_EQ(fold, f);
  // A NaN function gives a zero step and a note.
  f = {std::nan(""), 0.0};
  HMT_BROYDN(&n, x.data(), f.data(), step.data(), xold.data(), fold.data(), h.data(), update);
  EXPECT_EQ(step, (std::vector<double>{0.0, 0.0}));
  EXPECT_NE(output(CVBHOST_TRACE).find("HMT_BROYDN"), std::string::npos);
}

TEST_F(BroydenMath, NewtqxStepsWithinTheLimitsAndDampsAfterGrowth) {
  std::int64_t n = 1, ist = 0, ist2 = 0, flag = 0, nbnd = 0;
  double xb = 1.0, fb = 1.0, dx = 2.0, alpha = 0.5, beta = 0.8, x = 0.0, f = 0.0, mu = 0.0, t = 0.0, rms = 0.0;
  double c3 = 1e35, c4 = 1e35, c5 = 1.0, w[8] = {};
  HMT_NEWTQX(&n, &ist, &ist2, &xb, &fb, &dx, &alpha, &beta, &x, &f, &c3, &c4, &mu, &t, &rms, w, &c5, &flag, &nbnd);
  EXPECT_DOUBLE_EQ(x, 2.0);
  EXPECT_DOUBLE_EQ(dx, 1.0);  // the step taken
  EXPECT_EQ(ist, 1);
  // The functions grew: the next step is halved.
  fb = 3.0;
  dx = 1.0;
  alpha = 1.0;
  beta = 1.0;
  HMT_NEWTQX(&n, &ist, &ist2, &xb, &fb, &dx, &alpha, &beta, &x, &f, &c3, &c4, &mu, &t, &rms, w, &c5, &flag, &nbnd);
  EXPECT_DOUBLE_EQ(t, 0.5);
  EXPECT_EQ(ist2, 1);
}

TEST_F(BroydenMath, BoundedWegsteinAcceleratesALinearRecycleWithinItsFactorBounds) {
  // g(x) = 0.9 x + 1, fixed point 10; slope 0.9 gives q = -9.
  std::int64_t ic = 3, first = 0, nt = 1, mode = 1;
  double x = 2.0, xold = 1.0, f = 0.9 * 2.0 + 1.0 - 2.0, fold = 0.9 * 1.0 + 1.0 - 1.0, q = 0.0;
  double qmin = -20.0, qmax = 0.0, lo = 0.0, hi = 100.0;
  HMT_BNDWG2(&ic, &first, &nt, &x, &xold, &f, &fold, &q, &mode, &qmin, &qmax, &lo, &hi);
  EXPECT_NEAR(x, 10.0, 1e-12);
  EXPECT_NEAR(q, -9.0, 1e-12);
  EXPECT_EQ(nt, 1);
  EXPECT_EQ(xold, 2.0);
  // Default bounds -5 .. 0 hold q at -5.
  x = 2.0;
  xold = 1.0;
  f = 0.8;
  fold = 0.9;
  qmin = 1e35;
  HMT_BNDWG2(&ic, &first, &nt, &x, &xold, &f, &fold, &q, &mode, &qmin, &qmax, &lo, &hi);
  EXPECT_DOUBLE_EQ(q, -5.0);
}

int g_calls = 0;
void counting(void* const* args) {
  ++g_calls;
  *static_cast<std::int64_t*>(args[29]) = 7;
}

TEST_F(BroydenMath, FunctionsFoundByNameAreCalledThroughTheirHandles) {
  std::int64_t h = 0, r = 0;
  const std::int64_t llib = 8, lfun = 9;
  HDM_FINDFUN("KORVALEN", "KV_ACNVGD", &r, &h, &llib, &lfun);
  EXPECT_NE(h, 0);
  EXPECT_EQ(r, KV_ACNVGD_NARGS);
  const std::int64_t lib[2] = {word("KORV"), word("ALEN")};
  const std::int64_t fun[3] = {word("KV_A"), word("CNVG"), word("D")};
  std::int64_t h2 = 0;
  HDM_GETFNC(lib, fun, &h2);
  EXPECT_EQ(h2, h);
  const std::int64_t none[3] = {word("KV_N"), word("ONE"), word("")};
  HDM_GETFNC(lib, none, &h2);
  EXPECT_EQ(h2, 0);
  HDM_DOCALL(&h2);  // handle 0: nothing happens

  const std::int64_t mine = cvbhost_register_function("MYLIB", "COUNT", 30, counting);
  std::int64_t out = 0, dummy = 0;
  std::vector<void*> a(29, &dummy);
  HDM_DOCALL30(&mine, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14],
               a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22], a[23], a[24], a[25], a[26], a[27], a[28],
               static_cast<void*>(&out));
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(out, 7);
  cvbhost_reset();
  HDM_FINDFUN("MYLIB   ", "COUNT    ", &r, &h, &llib, &lfun);
  EXPECT_EQ(h, 0);  // run-time registrations end with the reset
}

TEST_F(BroydenMath, TearCheckComparesErrorsWithAbsoluteAndRelativeTolerances) {
  struct Row {
    double err, val, tol;
    std::int64_t flag;
  };
  const Row rows[] = {{0.5, 10.0, 1.0, 1},  {1.5, 10.0, 1.0, 0},         {0.5, 10.0, -0.1, 1},
                      {1.5, 10.0, -0.1, 0}, {std::nan(""), 1.0, 1.0, 0}, {0.0, 0.0, 0.0, 1}};
  for (const Row& row : rows) {
    std::int64_t count = 1, flag = -1;
    void* args[KV_ACNVGD_NARGS] = {};
    args[0] = const_cast<double*>(&row.err);
    args[1] = const_cast<double*>(&row.val);
    args[2] = const_cast<double*>(&row.tol);
    args[3] = &count;
    args[4] = &flag;
    KV_ACNVGD(args);
    EXPECT_EQ(flag, row.flag) << row.err << " " << row.tol;
  }
}

TEST_F(BroydenMath, LoopStackComesInnermostFirstAndShortListsDropTheOutermost) {
  cvbhost::set_loop_stack(
      {{3, cvbhost::LoopKind::kTears}, {5, cvbhost::LoopKind::kTearsAndSpecs}, {8, cvbhost::LoopKind::kSpecs}});
  std::int64_t depth = 0, list[4] = {}, nwords = 0;
  const std::int64_t room = 4;
  HVA_GTLSTK(&depth, list, &room, &nwords);
  EXPECT_EQ(depth, 3);
  EXPECT_EQ(nwords, 4);
  EXPECT_EQ(list[0], 8);
  EXPECT_EQ(list[1], HVA_LOOP_SPECS);
  EXPECT_EQ(list[2], 5);
  EXPECT_EQ(list[3], HVA_LOOP_TEARS_AND_SPECS);
}

}  // namespace
}  // namespace cvbtest
