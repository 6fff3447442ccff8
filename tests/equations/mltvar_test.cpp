// The multivariable kernel as a host drives it: the difference start and
// Newton step on a linear system, the parameter block and weights, the
// Broyden update, bounds, bad input and every error result with its trace
// line, and the progress traces.
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "cvb/host.h"
#include "equations/mltvar.h"
#include "host_fixture.h"
#include "mltvar_loop.h"

namespace {

using cvbtest::MltvarBlock;
using cvbtest::MltvarSetup;
using cvbtest::SystemFn;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class MltvarTest : public cvbtest::HostTest {};

// F = A x - b with A = [4 1 0; 1 3 1; 0 1 2], solution (1, 2, 3).
void linear3(const double* x, double* f) {
  f[0] = 4 * x[0] + x[1] - 6;
  f[1] = x[0] + 3 * x[1] + x[2] - 10;
  f[2] = x[1] + 2 * x[2] - 8;
}

void rosenbrock(const double* x, double* f) {
  f[0] = 10.0 * (x[1] - x[0] * x[0]);
  f[1] = 1.0 - x[0];
}

std::vector<std::string> trace_lines() { return cvbtest::lines(CVBHOST_TRACE); }

// The outcome lines: three empty records, then the text (the channel drops
// trailing blanks).
std::vector<std::string> outcome(const std::string& text) { return {"", "", "", text}; }

std::vector<std::string> tail(const std::vector<std::string>& v, std::size_t n) {
  return v.size() < n ? v : std::vector<std::string>(v.end() - static_cast<std::ptrdiff_t>(n), v.end());
}

TEST_F(MltvarTest, LinearSystemTakesDifferencesThenOneExactStep) {
  MltvarSetup s;
  s.n = 3;
  s.x0 = {0.5, 2.5, 2.5};  // the Newton step is within FLA
  const auto run = cvbtest::run_mltvar(s, linear3);
  ASSERT_EQ(run.istat, 0);
  EXPECT_EQ(run.igo, 1);  // left as the host set it
  // The start, one difference point per unknown, the Newton step.
  EXPECT_EQ(run.passes, 5);
  ASSERT_EQ(run.calls.size(), 5u);
  for (int j = 0; j < 3; ++j) {
    const auto& c = run.calls[static_cast<std::size_t>(j)];
    EXPECT_EQ(c.istat, 2);
    EXPECT_EQ(c.igo, 1);
    for (int i = 0; i < 3; ++i) {
      // Forward step of SCALE = 1E-7 scale units, the scale max(|x|, 1).
      const double h = i == j ? 1.0E-7 * std::max(std::fabs(s.x0[i]), 1.0) : 0.0;
      EXPECT_NEAR(c.x_out[i], s.x0[i] + h, 1.0E-15) << j << " " << i;
    }
  }
  const std::vector<double> solution{1.0, 2.0, 3.0};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(run.calls[3].x_out[i], solution[i], 1.0E-7);
  // The inverse of A, kept in RSCR by columns.
  const double det = 4 * (3 * 2 - 1) - 1 * (1 * 2 - 0);
  const std::vector<double> inverse{5 / det,  -2 / det, 1 / det,  -2 / det, 8 / det,
                                    -4 / det, 1 / det,  -4 / det, 11 / det};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(run.calls[3].rscr[k], inverse[k], 1.0E-6) << k;
  EXPECT_EQ(run.x, run.calls[4].x_in);
  // Default level: only the outcome is traced.
  EXPECT_EQ(trace_lines(), outcome("WE THINK WE'RE FINISHED"));
}

TEST_F(MltvarTest, CopiesOnEntryAndKeepsTheHostVectors) {
  MltvarSetup s;
  s.n = 2;
  s.x0 = {-1.2, 1.0};
  MltvarBlock b(s);
  for (std::int64_t IC = 1; IC <= 6; ++IC) {
    rosenbrock(b.X.data(), b.F.data());
    const auto x_in = b.X, f_in = b.F;
    b.call(IC);
    ASSERT_EQ(b.ISTAT, 2);
    EXPECT_EQ(b.XOLD[0], x_in[0]);
    EXPECT_EQ(b.XOLD[1], x_in[1]);
    EXPECT_EQ(b.FOLD[0], f_in[0]);
    EXPECT_EQ(b.FOLD[1], f_in[1]);
    EXPECT_EQ(b.F[0], f_in[0]);  // F is not touched
    // The weights the solver uses: 1.0 when the host gives none.
    EXPECT_EQ(b.RWORK[6], 1.0);
    EXPECT_EQ(b.RWORK[7], 1.0);
  }
}

TEST_F(MltvarTest, ParameterBlockReadsRmissAsZeroAndShowsTheValuesInForce) {
  MltvarSetup s;
  s.n = 2;
  s.x0 = {-1.2, 1.0};
  s.params = {{7, 1.0E-9}, {3, 0.0}};  // EPS given, FLA 0: the default
  MltvarBlock b(s);
  rosenbrock(b.X.data(), b.F.data());
  b.call(1);
  EXPECT_EQ(b.RPARAM[0], 1.0E-7);             // SCALE
  EXPECT_EQ(b.RPARAM[1], 0.5);                // FNU
  EXPECT_EQ(b.RPARAM[2], 100.0);              // FLA
  EXPECT_EQ(b.RPARAM[3], 1.0E-4);             // TAU
  EXPECT_EQ(b.RPARAM[4], 0.0);                // set by the kernel on the first call
  EXPECT_EQ(b.RPARAM[5], 1.0E-3);             // PHMIN
  EXPECT_EQ(b.RPARAM[6], 1.0E-9);             // EPS as given
  EXPECT_EQ(b.RPARAM[7], 100.0);              // MAXIT
  EXPECT_EQ(b.RPARAM[14], 0.0);               // radius: RMISS read as 0, none yet
  EXPECT_EQ(b.RPARAM[15], b.RPARAM[13]);      // the norm where differences began
  EXPECT_EQ(b.RPARAM[16], cvbtest::rmiss());  // weights are not in the block

  // Later calls: one more than RWORK(1), whatever the host keeps there.
  b.RWORK[0] = 2.0;
  rosenbrock(b.X.data(), b.F.data());
  b.call(2);
  EXPECT_EQ(b.ISTAT, 2);
  EXPECT_EQ(b.RPARAM[4], 3.0);
}

TEST_F(MltvarTest, MissingAndZeroParametersRunTheSame) {
  MltvarSetup missing;
  missing.n = 2;
  missing.x0 = {-1.2, 1.0};
  MltvarSetup zero = missing;
  for (int k = 1; k <= 16; ++k) zero.params.emplace_back(k, 0.0);
  const auto a = cvbtest::run_mltvar(missing, rosenbrock);
  cvbhost_reset();
  const auto b = cvbtest::run_mltvar(zero, rosenbrock);
  EXPECT_EQ(a.istat, 0);
  EXPECT_EQ(a.passes, b.passes);
  EXPECT_EQ(a.x, b.x);
}

TEST_F(MltvarTest, WeightsSetTheConvergenceTest) {
  MltvarSetup s;
  s.n = 2;
  s.x0 = {-1.2, 1.0};
  s.weights = {1.0E3, cvbtest::rmiss()};
  MltvarBlock probe(s);
  probe.call(1);  // F = 0 there: converged at once, weights set
  EXPECT_EQ(probe.RWORK[6], 1.0E3);
  EXPECT_EQ(probe.RWORK[7], 1.0);

  const auto run = cvbtest::run_mltvar(s, rosenbrock);
  ASSERT_EQ(run.istat, 0);
  std::vector<double> f(2);
  rosenbrock(run.x.data(), f.data());
  EXPECT_LE(1.0E3 * std::fabs(f[0]), 1.0E-6);
  EXPECT_LE(std::fabs(f[1]), 1.0E-6);

  // Weights that are not positive count as not given.
  for (double w : {0.0, -2.0, kNaN}) {
    MltvarSetup bad = s;
    bad.weights = {w, w};
    MltvarBlock b(bad);
    b.call(1);
    EXPECT_EQ(b.RWORK[6], 1.0) << w;
  }
}

// H after an accepted step satisfies the secant condition of the pair
// (dX, dF) against the previous base point: H dF = dX.
TEST_F(MltvarTest, BroydenUpdateMeetsTheSecantCondition) {
  MltvarSetup s;
  s.n = 2;
  s.x0 = {-1.2, 1.0};
  const auto run = cvbtest::run_mltvar(s, rosenbrock);
  ASSERT_EQ(run.istat, 0);
  std::vector<double> xb = run.calls[0].x_in, fb = run.calls[0].f_in;
  double iterations = 0.0, jacobians = 1.0;
  int checked = 0;
  for (const auto& c : run.calls) {
    const double itr = c.rparam[10], der = c.rparam[12];
    if (itr > iterations && der == jacobians && c.istat == 2) {
      const double df0 = c.f_in[0] - fb[0], df1 = c.f_in[1] - fb[1];
      const double dx0 = c.x_in[0] - xb[0], dx1 = c.x_in[1] - xb[1];
      const double scale = std::fabs(dx0) + std::fabs(dx1);
      EXPECT_NEAR(c.rscr[0] * df0 + c.rscr[2] * df1, dx0, 1.0E-9 * scale) << c.ic;
      EXPECT_NEAR(c.rscr[1] * df0 + c.rscr[3] * df1, dx1, 1.0E-9 * scale) << c.ic;
      ++checked;
    }
    if (itr > iterations) {
      xb = c.x_in;
      fb = c.f_in;
    }
    iterations = itr;
    jacobians = der;
  }
  EXPECT_GE(checked, 5);
}

TEST_F(MltvarTest, PointsStayWithinTheBounds) {
  // The root (5) lies beyond XMAX = 3: the steps stop at the bound.
  MltvarSetup s;
  s.n = 1;
  s.x0 = {3.0};  // at the bound: the difference goes the other way
  s.xmin = {-10.0};
  s.xmax = {3.0};
  const auto run = cvbtest::run_mltvar(s, [](const double* x, double* f) { f[0] = x[0] - 5.0; });
  EXPECT_EQ(run.istat, 11);
  for (const auto& c : run.calls) {
    EXPECT_GE(c.x_out[0], -10.0);
    EXPECT_LE(c.x_out[0], 3.0);
  }
  EXPECT_LT(run.calls[0].x_out[0], 3.0);
  EXPECT_EQ(run.x[0], 3.0);
}

// F is not finite beyond x = 5: the difference point there is taken from
// the other side, trial points there are damped.
TEST_F(MltvarTest, NonFiniteFunctionValuesAreStepsBack) {
  const SystemFn fn = [](const double* x, double* f) { f[0] = x[0] > 5.0 ? kNaN : x[0] * x[0] * x[0] - 8.0; };
  MltvarSetup s;
  s.n = 1;
  s.x0 = {5.0 - 1.0E-9};
  s.params = {{3, 100.0}};  // FLA: let the Newton step reach the bad region
  const auto run = cvbtest::run_mltvar(s, fn);
  ASSERT_EQ(run.istat, 0);
  EXPECT_NEAR(run.x[0], 2.0, 1.0E-6);
  EXPECT_GT(run.calls[0].x_out[0], s.x0[0]);
  EXPECT_LT(run.calls[1].x_out[0], s.x0[0]);
  bool stepped_into_nan = false;
  for (const auto& c : run.calls) {
    ASSERT_TRUE(std::isfinite(c.x_out[0]));
    stepped_into_nan = stepped_into_nan || std::isnan(c.f_in[0]);
  }
  EXPECT_TRUE(stepped_into_nan);
}

struct ErrorCase {
  std::string name;
  MltvarSetup setup;
  SystemFn fn;
  std::int64_t istat;
  std::string line;  // the outcome line; empty: none
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

std::vector<ErrorCase> error_cases() {
  const SystemFn square_plus_one = [](const double* x, double* f) { f[0] = x[0] * x[0] + 1.0; };
  const SystemFn nan_fn = [](const double*, double* f) {
    f[0] = kNaN;
    f[1] = 1.0;
  };
  const SystemFn dependent = [](const double* x, double* f) {
    f[0] = x[0] + x[1] - 1.0;
    f[1] = 2.0 * x[0] + 2.0 * x[1] - 3.0;
  };
  const SystemFn linear2 = [](const double* x, double* f) {
    f[0] = x[0] - 1.0;
    f[1] = x[1] - 2.0;
  };
  auto setup = [](std::int64_t n, std::vector<double> x0) {
    MltvarSetup s;
    s.n = n;
    s.x0 = std::move(x0);
    return s;
  };
  std::vector<ErrorCase> cases;
  cases.push_back({"NoRoot", setup(1, {1.0}), square_plus_one, 11, " NO IMPROVEMENT POSSIBLE"});
  cases.push_back({"NaNAtStart", setup(2, {1.0, 1.0}), nan_fn, 11, " NO IMPROVEMENT POSSIBLE"});
  cases.push_back({"CountZero", setup(0, {}), linear2, 13, " TOTAL NUMBER OF VARIABLES TO BE VARIED IS ZERO"});
  cases.push_back({"CountNegative", setup(-3, {}), linear2, 13, " TOTAL NUMBER OF VARIABLES TO BE VARIED IS ZERO"});
  auto fixed = setup(2, {1.0, 2.0});
  fixed.xmin = fixed.xmax = {0.5, 2.0};
  fixed.x0 = {0.5, 2.0};
  cases.push_back({"AllFixed", fixed, linear2, 13, " TOTAL NUMBER OF VARIABLES TO BE VARIED IS ZERO"});
  auto limit = setup(2, {-1.2, 1.0});
  limit.params = {{8, 2.0}};
  cases.push_back({"IterationLimit", limit, rosenbrock, 14, ""});
  auto outside = setup(2, {4.0, 0.0});
  outside.xmax = {3.0, 3.0};
  cases.push_back({"StartAboveXmax", outside, linear2, 16, " X(I) IS NOT WITHIN XMIN(I) TO XMAX(I)"});
  auto inverted = setup(2, {1.0, 1.0});
  inverted.xmin = {2.0, 0.0};
  inverted.xmax = {0.0, 3.0};
  cases.push_back({"InvertedBounds", inverted, linear2, 16, " X(I) IS NOT WITHIN XMIN(I) TO XMAX(I)"});
  cases.push_back({"NaNStart", setup(2, {kNaN, 1.0}), linear2, 16, " X(I) IS NOT WITHIN XMIN(I) TO XMAX(I)"});
  cases.push_back({"SingularJacobian", setup(2, {0.0, 0.0}), dependent, 17, " ZERO DIAGONAL ELEMENT"});
  auto one_fixed = setup(2, {0.0, 0.0});
  one_fixed.xmin = {-1.0, 0.0};
  one_fixed.xmax = {1.0, 0.0};
  cases.push_back({"OneUnknownFixed", one_fixed, linear2, 17, " ZERO DIAGONAL ELEMENT"});
  return cases;
}

class MltvarErrors : public cvbtest::HostTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(MltvarErrors, StopWithTheirCodeAndLine) {
  const ErrorCase& c = GetParam();
  const auto run = cvbtest::run_mltvar(c.setup, c.fn);
  EXPECT_EQ(run.istat, c.istat);
  EXPECT_EQ(run.igo, 1);  // left as the host set it
  for (const auto& call : run.calls) {
    for (double v : call.x_out) {
      if (c.name != "NaNStart") {
        EXPECT_TRUE(std::isfinite(v));
      }
    }
  }
  if (c.line.empty()) {
    EXPECT_TRUE(trace_lines().empty());
  } else {
    EXPECT_EQ(trace_lines(), outcome(c.line));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MltvarErrors, ::testing::ValuesIn(error_cases()), [](const auto& p) {
  return p.param.name;
});

TEST_F(MltvarTest, CountBelowOneWritesNoVector) {
  MltvarSetup s;
  s.n = 0;
  MltvarBlock b(s);
  b.X[0] = 7.0;
  b.XOLD[0] = 8.0;
  b.FOLD[0] = 9.0;
  b.call(1);
  EXPECT_EQ(b.ISTAT, 13);
  EXPECT_EQ(b.X[0], 7.0);
  EXPECT_EQ(b.XOLD[0], 8.0);
  EXPECT_EQ(b.FOLD[0], 9.0);
  EXPECT_EQ(b.RWORK[6], 0.0);  // the spare slot: no weight written
}

TEST_F(MltvarTest, InvalidEntriesAreRefused) {
  const std::string line = " IC NOT A VALID NUMBER ON ENTRY";
  MltvarSetup s;
  s.n = 2;
  s.x0 = {-1.2, 1.0};
  {  // A pass that does not begin with IC = 1.
    MltvarBlock b(s);
    rosenbrock(b.X.data(), b.F.data());
    b.call(2);
    EXPECT_EQ(b.ISTAT, 15);
    EXPECT_EQ(b.IGO, 1);
    EXPECT_EQ(b.X[0], -1.2);
  }
  {  // A call after the pass has ended.
    MltvarBlock b(s);
    b.call(1);  // F = 0: converged
    ASSERT_EQ(b.ISTAT, 0);
    b.call(2);
    EXPECT_EQ(b.ISTAT, 15);
  }
  {  // State words spoilt between calls.
    MltvarBlock b(s);
    rosenbrock(b.X.data(), b.F.data());
    b.call(1);
    ASSERT_EQ(b.ISTAT, 2);
    b.IWORK[2] = 9;
    rosenbrock(b.X.data(), b.F.data());
    b.call(2);
    EXPECT_EQ(b.ISTAT, 15);
  }
  const auto lines = trace_lines();
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(tail(lines, 4), outcome(line));
}

TEST_F(MltvarTest, ProgressTraceByLevel) {
  const SystemFn linear2 = [](const double* x, double* f) {
    f[0] = 2 * x[0] + x[1] - 3;
    f[1] = x[0] - x[1];
  };
  const std::vector<std::string> heading{" ERROR       GAMMA      XITR       XFCT       XDER   FLA"};
  struct Level {
    std::int64_t level;
    std::size_t lines_per_call;
  };
  for (const Level& l : {Level{5, 0}, Level{6, 2}, Level{8, 8}}) {
    cvbhost_reset();
    MltvarSetup s;
    s.n = 2;
    s.x0 = {0.0, 0.0};
    s.level = l.level;
    const auto run = cvbtest::run_mltvar(s, linear2);
    ASSERT_EQ(run.istat, 0);
    const auto lines = trace_lines();
    ASSERT_EQ(lines.size(), 4 * l.lines_per_call + 4) << l.level;
    EXPECT_EQ(tail(lines, 4), outcome("WE THINK WE'RE FINISHED"));
    if (l.lines_per_call == 0) continue;
    // After the first difference point: the start's error 3, one
    // function evaluation, one difference Jacobian begun, FLA 100.
    EXPECT_EQ(lines[0], heading[0]);
    EXPECT_EQ(lines[1], "   3.00000      0.00000      0.00000      1.00000      1.00000      100.000");
    if (l.level < 8) continue;
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[5], "********* CURRENT J INV MATRIX *********");
    // The last call: the inverse of [2 1; 1 -1], row by row.
    const std::size_t last = 3 * l.lines_per_call;
    EXPECT_EQ(lines[last + 6], "  0.333333     0.333333");
    EXPECT_EQ(lines[last + 7], "  0.333333    -0.666667");
  }
}

}  // namespace

namespace {

// IGO belongs to the host: the kernel tells its outcome by ISTAT alone, so
// a finished solver is not read as a kernel that gave up.
TEST_F(MltvarTest, IgoIsLeftAsTheHostSetIt) {
  MltvarSetup s;
  s.n = 2;
  s.x0 = {-1.2, 1.0};
  for (std::int64_t igo : {0, 1, 5}) {
    MltvarBlock b(s);
    b.IGO = igo;
    rosenbrock(b.X.data(), b.F.data());
    b.call(1);
    EXPECT_EQ(b.ISTAT, 2);
    EXPECT_EQ(b.IGO, igo);
    MltvarBlock e(s);
    e.IGO = igo;
    rosenbrock(e.X.data(), e.F.data());
    e.call(2);  // a pass that does not begin with IC = 1: an error outcome
    EXPECT_EQ(e.ISTAT, 15);
    EXPECT_EQ(e.IGO, igo);
  }
}

// ISTAT = 10 - c for every result code c of the solver, those outside
// -1..-7 (a foreign solver) included; no code overflows.
TEST(MltvarStatus, TenMinusTheResultCode) {
  const std::pair<std::int64_t, std::int64_t> rows[] = {
      {-1, 11},
      {-4, 14},
      {-7, 17},
      {-8, 18},
      {-12, 22},
      {3, 7},
      {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}};
  for (auto [code, istat] : rows) EXPECT_EQ(cvb::mltvar::error_status(code), istat) << code;
}

}  // namespace
