// The Complex-method kernel driven through CVB_OPTCPX as a host drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cpx_loop.h"
#include "cvb/cvb.h"
#include "host_fixture.h"
#include "optimize/complex/optcpx_layout.h"

namespace {

using cvbtest::CpxLoop;
using cvbtest::CpxParams;
using cvbtest::CpxProblem;
using cvbtest::HostTest;

bool has_line(int channel, const std::string& text) {
  const std::string out = cvbtest::output(channel);
  return out.find(text) != std::string::npos;
}

// One variable in 0..10, objective `f`, no constraints.
CpxProblem line_problem(double x0, double (*f)(double)) {
  CpxProblem p;
  p.x0 = {x0};
  p.xmin = {0.0};
  p.xmax = {10.0};
  p.M = 0;
  p.eval = [f](const double* x, std::int64_t, double& fobj, double*) { fobj = f(x[0]); };
  return p;
}

// Calls until the kernel first returns `state`; false if it never does.
bool run_until_state(CpxLoop& loop, std::int64_t state, int max_calls = 1000) {
  loop.evaluate();
  loop.call();
  for (int k = 0; k < max_calls && loop.state() != state && loop.asks_point(); ++k) {
    loop.evaluate();
    loop.call();
  }
  return loop.state() == state;
}

class ComplexTest : public HostTest {};

// ---------------------------------------------------------------- vertices

struct VertexCountCase {
  std::int64_t N;
  std::int64_t npoint;  // below 0: not given
  std::int64_t K;
};

TEST_F(ComplexTest, NumberOfVerticesFollowsTheRequestWithinNPlus2To2N) {
  const VertexCountCase cases[] = {
      {3, -1, 5}, {3, 4, 5}, {3, 5, 5}, {3, 6, 6}, {3, 9, 6}, {2, 1, 4},  // below N + 2: the default
      {1, 3, 2},  // N + 2 exceeds 2N: a request of N + 2 gets 2N
  };
  for (const auto& c : cases) {
    cvbhost_reset();
    CpxProblem p;
    p.x0.assign(c.N, 1.0);
    p.xmin.assign(c.N, 0.0);
    p.xmax.assign(c.N, 10.0);
    p.eval = [](const double* x, std::int64_t, double& fobj, double*) { fobj = x[0]; };
    CpxParams q;
    q.npoint = c.npoint;
    CpxLoop loop(p, q);
    ASSERT_TRUE(run_until_state(loop, 3)) << "N=" << c.N << " NPOINT=" << c.npoint;
    // Without constraints every initial vertex but the first is one request.
    const auto built = std::count(loop.returned_states.begin(), loop.returned_states.end(), 2);
    EXPECT_EQ(built + 1, c.K) << "N=" << c.N << " NPOINT=" << c.npoint;
  }
}

TEST_F(ComplexTest, InitialVerticesDrawTheFixedSequenceAtEveryStart) {
  // Bounds 0..128 and spread 1 show the random numbers times 128.
  CpxProblem p;
  p.x0 = {1.0, 1.0, 1.0};
  p.xmin = {0.0, 0.0, 0.0};
  p.xmax = {128.0, 128.0, 128.0};
  p.eval = [](const double* x, std::int64_t, double& fobj, double*) { fobj = x[0] + x[1] + x[2]; };
  CpxLoop loop(p, CpxParams{});
  std::vector<std::vector<double>> drawn;
  loop.evaluate();
  loop.call();
  while (loop.state() == 2) {
    drawn.push_back(loop.X);
    loop.evaluate();
    loop.call();
  }
  const std::vector<std::vector<double>> expected = {{51, 103, 75}, {31, 35, 23}, {59, 79, 19}, {71, 43, 127}};
  EXPECT_EQ(drawn, expected);

  // A spread below 1 goes that fraction of the way from the first vertex.
  cvbhost_reset();
  p.x0 = {1.0, 3.0, 128.0};
  CpxParams half;
  half.spread = 0.5;
  CpxLoop second(p, half);
  second.evaluate();
  second.call();
  ASSERT_EQ(second.state(), 2);
  EXPECT_EQ(second.X, (std::vector<double>{26.0, 53.0, 101.5}));
}

// ---------------------------------------------------------------- layout

TEST(ComplexLayout, AreasStartWhereTheLayoutTableSays) {
  // centroid 1; vertex v at N + (v-1)N + 1; constraint values from
  // NK + N + 1; objectives from NK + N + 1 + KM; then M lower and M upper.
  struct Row {
    cvb::Int N, M, K;
    cvb::CpxLayout expected;
  };
  const Row rows[] = {
      {3, 2, 5, {1, 4, 19, 29, 34, 36, 37}},
      {2, 0, 4, {1, 3, 11, 11, 15, 15, 14}},
      {1, 3, 2, {1, 2, 4, 10, 12, 15, 17}},
  };
  for (const auto& r : rows) {
    const cvb::CpxLayout l = cvb::cpx_layout(r.N, r.M, r.K);
    const auto& e = r.expected;
    EXPECT_EQ(l.centroid, e.centroid) << r.N << r.M << r.K;
    EXPECT_EQ(l.vertices, e.vertices) << r.N << r.M << r.K;
    EXPECT_EQ(l.constraints, e.constraints) << r.N << r.M << r.K;
    EXPECT_EQ(l.objectives, e.objectives) << r.N << r.M << r.K;
    EXPECT_EQ(l.lower, e.lower) << r.N << r.M << r.K;
    EXPECT_EQ(l.upper, e.upper) << r.N << r.M << r.K;
    EXPECT_EQ(l.length, e.length) << r.N << r.M << r.K;
    // The views: vertex v, constraint i of vertex v.
    std::vector<double> rw(static_cast<std::size_t>(l.length));
    for (std::size_t k = 0; k < rw.size(); ++k) rw[k] = static_cast<double>(k + 1);
    const cvb::CpxWork w = cvb::cpx_work(cvb::Slots<double>(rw.data(), l.length), r.N, r.M, r.K);
    EXPECT_EQ(w.V(r.N, r.K), static_cast<double>(r.N + (r.K - 1) * r.N + r.N));
    if (r.M > 0) {
      EXPECT_EQ(w.G(r.M, r.K), static_cast<double>(e.constraints + (r.K - 1) * r.M + r.M - 1));
      EXPECT_EQ(w.GHIGH(r.M), static_cast<double>(e.length));
    }
    EXPECT_EQ(w.FV(r.K), static_cast<double>(e.objectives + r.K - 1));
  }
}

TEST(ComplexLayout, ParameterViewsNameTheSlotsHostsFill) {
  // RPARAM 1..5 alpha, gamma, beta, tolerances; 8 + i spreads. IPARAM 1..3.
  // IWORK 2 state, 6 stop request. RWORK sized for the most vertices (2N).
  std::vector<double> rp(static_cast<std::size_t>(cvb::cpx_rparam_slots(3)));
  std::vector<cvb::Int> ip(static_cast<std::size_t>(cvb::kCpxIparamSlots));
  std::vector<cvb::Int> iw(static_cast<std::size_t>(cvb::kCpxIworkSlots));
  const cvb::CpxParams<> p{cvb::Slots<double>(rp.data(), static_cast<cvb::Int>(rp.size())),
                           cvb::Slots<cvb::Int>(ip.data(), static_cast<cvb::Int>(ip.size()))};
  p.ALPHA() = 1.0, p.GAMMA() = 2.0, p.BETA() = 3.0, p.RELTOL() = 4.0, p.ABSTOL() = 5.0;
  p.SPREAD(1) = 9.0, p.SPREAD(3) = 11.0;
  p.MAXIT() = 1, p.NPOINT() = 2, p.IPRINT() = 3;
  EXPECT_EQ(rp, (std::vector<double>{1, 2, 3, 4, 5, 0, 0, 0, 9, 0, 11}));
  EXPECT_EQ(ip, (std::vector<cvb::Int>{1, 2, 3}));
  const cvb::CpxIwork<> w{cvb::Slots<cvb::Int>(iw.data(), static_cast<cvb::Int>(iw.size()))};
  w.state() = 2, w.stop_request() = 6;
  EXPECT_EQ(iw, (std::vector<cvb::Int>{0, 2, 0, 0, 0, 6}));
  EXPECT_EQ(cvb::cpx_rwork_slots(3, 2), cvb::cpx_layout(3, 2, 6).length);
  EXPECT_EQ(cvb::cpx_rwork_slots(1, 0), cvb::cpx_layout(1, 0, 3).length);
}

TEST_F(ComplexTest, KernelKeepsTheComplexWhereTheLayoutSays) {
  // N = 2, M = 1, K = 4: centroid 1-2, vertices 3-10, constraint values
  // 11-14, objective values 15-18, lower limit 19, upper limit 20.
  CpxProblem p;
  p.x0 = {1.0, 2.0};
  p.xmin = {0.0, 0.0};
  p.xmax = {8.0, 8.0};
  p.M = 1;
  p.eval = [](const double* x, std::int64_t, double& fobj, double* f) {
    fobj = x[0] * x[1];
    f[0] = 100.0 - x[0];
  };
  CpxLoop loop(p, CpxParams{});
  loop.RWORK.assign(loop.RWORK.size(), -7.0);
  ASSERT_TRUE(run_until_state(loop, 3));
  const auto& R = loop.RWORK;
  auto slot = [&](int k) { return R[static_cast<std::size_t>(k - 1)]; };
  EXPECT_EQ(slot(3), 1.0);  // vertex 1 is the start point
  EXPECT_EQ(slot(4), 2.0);
  EXPECT_EQ(slot(11), 99.0);  // its constraint value
  EXPECT_EQ(slot(15), 2.0);   // its objective
  for (int v = 1; v <= 4; ++v) {
    const double x1 = slot(2 * v + 1), x2 = slot(2 * v + 2);
    EXPECT_EQ(slot(10 + v), 100.0 - x1) << v;
    EXPECT_EQ(slot(14 + v), x1 * x2) << v;
  }
  EXPECT_EQ(slot(19), 0.0);
  EXPECT_EQ(slot(20), cvbtest::rmiss());
  EXPECT_EQ(slot(21), -7.0);  // nothing beyond the last area
  // The centroid holds the mean of the three vertices other than the worst.
  const std::int64_t w = CVB_OPCPX1.IWORST;
  double c1 = 0.0;
  for (int v = 1; v <= 4; ++v) {
    if (v != w) c1 += slot(2 * v + 1);
  }
  EXPECT_DOUBLE_EQ(slot(1), c1 / 3.0);
}

// ---------------------------------------------------------------- reflection

struct ReflectCase {
  const char* name;
  double x0;
  double sense;  // objective sense * x: -1 reflects the lowest x
  double alpha;
  double expected;
};

TEST_F(ComplexTest, ReflectedCoordinateIsPulledBackInsideItsBounds) {
  // Vertices x0, 10*51/128 = 3.984375 and 10*103/128 = 8.046875; beta 0.5.
  const ReflectCase cases[] = {
      // worst 3.984375, centroid 8.5234375, reflection 14.42: halfway to XMAX
      {"beyond upper", 9.0, -1.0, 1.3, 10.0 - (10.0 - 8.5234375) * 0.5},
      // reflection exactly 10.0 counts as leaving the bounds
      {"at upper", 5.9375, -1.0, 1.0, 10.0 - (10.0 - 6.9921875) * 0.5},
      // reflection 9.0625 stays
      {"inside", 5.0, -1.0, 1.0, 9.0625},
      // worst 8.046875, centroid 2.4921875, reflection -4.73: halfway to XMIN
      {"beyond lower", 1.0, 1.0, 1.3, 2.4921875 * 0.5},
  };
  for (const auto& c : cases) {
    cvbhost_reset();
    CpxProblem p = line_problem(c.x0, nullptr);
    const double sense = c.sense;
    p.eval = [sense](const double* x, std::int64_t, double& fobj, double*) { fobj = sense * x[0]; };
    CpxParams q;
    q.alpha = c.alpha;
    CpxLoop loop(p, q);
    ASSERT_TRUE(run_until_state(loop, 3)) << c.name;
    EXPECT_EQ(loop.X[0], c.expected) << c.name;
  }
}

TEST_F(ComplexTest, AmongEqualHighestValuesTheLowestIndexIsReflected) {
  struct TieCase {
    const char* name;
    double x0;
    double (*f)(double);
    std::int64_t worst;
  };
  // Vertices x0, 3.984375, 8.046875.
  const TieCase cases[] = {
      {"vertices 1 and 3", 9.0, [](double x) { return x > 5.0 ? 1.0 : 0.0; }, 1},
      {"vertices 2 and 3", 6.0, [](double x) { return (x < 5.0 || x > 7.0) ? 1.0 : 0.0; }, 2},
  };
  for (const auto& c : cases) {
    cvbhost_reset();
    CpxLoop loop(line_problem(c.x0, c.f), CpxParams{});
    ASSERT_TRUE(run_until_state(loop, 3)) << c.name;
    EXPECT_EQ(CVB_OPCPX1.IWORST, c.worst) << c.name;
    EXPECT_EQ(CVB_OPCPX1.FDEV, 1.0) << c.name;
    EXPECT_EQ(CVB_OPCPX1.FMIN, 0.0) << c.name;
    EXPECT_EQ(CVB_OPCPX1.ITER, 1) << c.name;
  }
}

TEST_F(ComplexTest, ObjectivesOfAnySizeRankTheVertices) {
  // Issue 16: the searches for the worst and the best vertex start from the
  // first vertex, not from -1.0E10 and 1.0E10, so values beyond those are
  // ranked like any others. Vertices x0 = 1, 3.984375, 8.046875.
  struct SizeCase {
    const char* name;
    double (*f)(double);
    std::int64_t worst;
    double fmin;
  };
  const SizeCase cases[] = {
      {"all below -1e10, falling", [](double x) { return -1.0E11 - x; }, 1, -1.0E11 - 8.046875},
      {"all below -1e10, rising", [](double x) { return -1.0E11 + x; }, 3, -1.0E11 + 1.0},
      {"all above 1e10", [](double x) { return 1.0E11 + x; }, 3, 1.0E11 + 1.0},
      {"within 1e10", [](double x) { return 100.0 - x; }, 1, 100.0 - 8.046875},
  };
  CpxParams q;
  q.reltol = 0.0;  // a spread of 7 would count as converged beside 1e11
  for (const auto& c : cases) {
    cvbhost_reset();
    CpxLoop loop(line_problem(1.0, c.f), q);
    ASSERT_TRUE(run_until_state(loop, 3)) << c.name;
    EXPECT_EQ(CVB_OPCPX1.IWORST, c.worst) << c.name;
    EXPECT_EQ(CVB_OPCPX1.FMIN, c.fmin) << c.name;
    EXPECT_EQ(CVB_OPCPX1.FDEV, 8.046875 - 1.0) << c.name;
  }
}

TEST_F(ComplexTest, ObjectiveBeyond1e10ConvergesToItsOptimum) {
  // Issue 16: f = 1e11 + sum (x - 3)^2 used to reach the optimum and run to
  // the iteration limit, its spread measured from 1.0E10.
  CpxProblem p;
  p.x0 = {1.0, 8.0};
  p.xmin = {0.0, 0.0};
  p.xmax = {10.0, 10.0};
  p.eval = [](const double* x, std::int64_t, double& fobj, double*) {
    fobj = 1.0E11 + (x[0] - 3.0) * (x[0] - 3.0) + (x[1] - 3.0) * (x[1] - 3.0);
  };
  CpxParams q;
  q.reltol = 0.0;
  q.abstol = 1.0E-3;
  q.maxit = 2000;
  CpxLoop loop(p, q);
  loop.run();
  ASSERT_EQ(loop.state(), -1);
  EXPECT_EQ(loop.ISTAT, 1);
  EXPECT_LE(CVB_OPCPX1.ITER, q.maxit);
  EXPECT_NEAR(loop.X[0], 3.0, 0.05);
  EXPECT_NEAR(loop.X[1], 3.0, 0.05);
}

// ---------------------------------------------------------------- convergence

TEST_F(ComplexTest, NaNObjectivesNeverCountAsConvergedAndAreReflectedFirst) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Every vertex NaN: the spread is NaN, not a converged -2E10.
  {
    CpxParams q;
    q.maxit = 3;
    CpxLoop loop(line_problem(1.0, [](double) { return std::numeric_limits<double>::quiet_NaN(); }), q);
    loop.run();
    EXPECT_EQ(loop.state(), -2);  // the iteration limit, not convergence
    EXPECT_NE(loop.ISTAT, 1);
  }
  // One NaN vertex among finite ones is the one reflected.
  cvbhost_reset();
  CpxProblem p = line_problem(1.0, nullptr);
  const std::vector<double> values = {5.0, nan, 1.0};
  std::size_t next = 0;
  p.eval = [values, next](const double*, std::int64_t, double& fobj, double*) mutable {
    fobj = values[std::min(next++, values.size() - 1)];
  };
  CpxLoop loop(p, CpxParams{});
  loop.run(3);
  ASSERT_EQ(loop.evaluations, 3);
  EXPECT_EQ(loop.state(), 3);
  EXPECT_EQ(CVB_OPCPX1.IWORST, 2);
}

TEST_F(ComplexTest, ConvergesWhenTheSpreadIsWithinTheTolerances) {
  struct ConvCase {
    const char* name;
    std::vector<double> values;  // objective of vertex 1, 2, 3
    double reltol;
    double abstol;
    bool converged;
  };
  const double r17 = std::ldexp(1.0, -17);  // 128 * r17 = 2^-10
  const double e10 = std::ldexp(1.0, -10);
  const ConvCase cases[] = {
      {"relative, at the limit", {128.0, 128.0 + e10, 128.0}, r17, 0.0, true},
      {"relative, above", {128.0, 128.0 + 2 * e10, 128.0}, r17, 0.0, false},
      {"magnitude of a negative FMIN", {-128.0, -128.0 + e10, -128.0}, r17, 0.0, true},
      {"absolute, at the limit", {0.0, 0.25, 0.125}, 0.0, 0.25, true},
      {"absolute, above", {0.0, 0.375, 0.125}, 0.0, 0.25, false},
      {"both add up", {10.0, 12.0, 11.0}, 0.1, 1.0, true},
      {"FDEV 0.001 under FMIN 100", {100.0, 100.0009999999999, 100.0005}, 1.0E-5, 0.0, true},
  };
  for (const auto& c : cases) {
    cvbhost_reset();
    CpxProblem p = line_problem(1.0, nullptr);
    auto values = c.values;
    std::size_t next = 0;
    p.eval = [values, next](const double*, std::int64_t, double& fobj, double*) mutable {
      fobj = values[std::min(next++, values.size() - 1)];
    };
    CpxParams q;
    q.reltol = c.reltol;
    q.abstol = c.abstol;
    CpxLoop loop(p, q);
    loop.run(3);  // start point and the two other vertices
    ASSERT_EQ(loop.evaluations, 3) << c.name;
    if (c.converged) {
      EXPECT_EQ(loop.state(), -1) << c.name;
      EXPECT_EQ(loop.ISTAT, 1) << c.name;
      EXPECT_EQ(loop.KFLAG, 0) << c.name;
    } else {
      EXPECT_EQ(loop.state(), 3) << c.name;
      EXPECT_EQ(loop.ISTAT, 0) << c.name;
      EXPECT_EQ(loop.KFLAG, 1) << c.name;
    }
  }
}

TEST_F(ComplexTest, IterationLimitStopsWithoutAStatusAndTheNextCallRestarts) {
  CpxParams q;
  q.maxit = 2;
  q.reltol = 0.0;
  q.level = 2;
  CpxLoop loop(line_problem(9.0, [](double x) { return x; }), q);
  loop.run();
  EXPECT_EQ(loop.state(), -2);
  EXPECT_EQ(loop.ISTAT, 0);
  EXPECT_EQ(loop.IGO, 1);
  EXPECT_EQ(CVB_OPCPX1.ITER, 3);
  EXPECT_TRUE(has_line(CVBHOST_TRACE, "PROCEDURE HAS NOT CONVERGED IN"));
  EXPECT_TRUE(has_line(CVBHOST_TRACE, "THE CURRENT TRIAL SOLUTION AND SIMPLEX IS AS FOLLOWS:"));
  EXPECT_TRUE(has_line(CVBHOST_TERMINAL, "PROCEDURE HAS NOT CONVERGED IN"));  // print level 4
  const auto x = loop.X;
  loop.call();
  EXPECT_EQ(loop.state(), 1);  // the base point is asked for again
  EXPECT_EQ(loop.X, x);
}

TEST_F(ComplexTest, ComplexTableIsTracedEveryPrintInterval) {
  struct TableCase {
    std::int64_t level;
    std::int64_t every;
    std::size_t tables;  // iteration 0, every interval, and the one at the limit
  };
  const TableCase cases[] = {{8, 2, 4}, {8, 0, 1}, {7, 2, 1}};
  for (const auto& c : cases) {
    cvbhost_reset();
    CpxParams q;
    q.level = c.level;
    q.print_every = c.every;
    q.maxit = 5;
    q.reltol = 0.0;
    CpxLoop loop(line_problem(9.0, [](double x) { return (x - 3.0) * (x - 3.0); }), q);
    loop.run();
    ASSERT_EQ(loop.state(), -2);
    const auto trace = cvbtest::lines(CVBHOST_TRACE);
    const auto tables = std::count_if(trace.begin(), trace.end(), [](const std::string& s) {
      return s.find("VARIABLES IN SIMPLEX") != std::string::npos;
    });
    EXPECT_EQ(static_cast<std::size_t>(tables), c.tables) << "level " << c.level << " every " << c.every;
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "          ITERATION   0"), c.every >= 1 && c.level >= 8 ? 1 : 0);
  }
}

// ---------------------------------------------------------------- start, stop

TEST_F(ComplexTest, InfeasibleStartPointIsRefusedPerViolatedConstraint) {
  struct StartCase {
    const char* name;
    std::vector<double> f;
    std::int64_t level;  // diagnostic level: the gate wants level-2 messages from 2 on
    bool refused;
    std::int64_t messages;
  };
  const StartCase cases[] = {
      {"exactly 0 is satisfied", {0.0}, 4, false, 0},
      {"just below 0", {-1.0E-12}, 4, true, 1},
      {"two of three", {-1.0, 2.0, -3.0}, 2, true, 2},
      {"message not wanted", {-1.0}, 1, true, 0},
  };
  for (const auto& c : cases) {
    cvbhost_reset();
    CpxProblem p = line_problem(1.0, nullptr);
    p.M = static_cast<std::int64_t>(c.f.size());
    const auto fv = c.f;
    p.eval = [fv](const double*, std::int64_t, double& fobj, double* f) {
      fobj = 1.0;
      std::copy(fv.begin(), fv.end(), f);
    };
    CpxParams q;
    q.level = c.level;
    CpxLoop loop(p, q);
    loop.IWORK[5] = 1;  // a stale stop request is cleared on the first call
    loop.XOLD = {-5.0};
    loop.evaluate();
    loop.call();
    const auto headers = cvbtest::lines(CVBHOST_MESSAGES);
    const auto issued = std::count_if(headers.begin(), headers.end(), [](const std::string& s) {
      return s.find("SEVERE ERROR IN OPTCPX (MESSAGE 1, LEVEL 2)") != std::string::npos;
    });
    EXPECT_EQ(issued, c.messages) << c.name;
    EXPECT_EQ(loop.IWORK[5], 0) << c.name;
    if (c.refused) {
      EXPECT_EQ(loop.ISTAT, 10) << c.name;
      EXPECT_EQ(loop.state(), 0) << c.name;
      EXPECT_EQ(loop.XOLD[0], -5.0) << c.name;  // the method was not entered
    } else {
      EXPECT_EQ(loop.ISTAT, 0) << c.name;
      EXPECT_EQ(loop.state(), 2) << c.name;
      EXPECT_EQ(loop.XOLD[0], 1.0) << c.name;
    }
  }
}

TEST_F(ComplexTest, StopRequestOfTheHostEndsTheBlock) {
  CpxLoop loop(line_problem(1.0, [](double x) { return x; }), CpxParams{});
  loop.evaluate();
  loop.call();
  ASSERT_EQ(loop.state(), 2);
  const auto x = loop.X;
  loop.IWORK[5] = 1;
  loop.evaluate();
  loop.call();
  EXPECT_EQ(loop.IGO, 1);
  EXPECT_EQ(loop.ISTAT, 4);
  EXPECT_EQ(loop.X, x);
  // No point is asked for, so a host that drives while IWORK(2) is 1 to 4
  // stops (issue 17: the state word stayed at 2 and such a host never did).
  EXPECT_EQ(loop.state(), -4);
  EXPECT_FALSE(loop.asks_point());
}

TEST_F(ComplexTest, ProblemSizeWithoutLayoutIsRefusedWithAMessage) {
  // No layout of the work vector exists for these sizes (N = 0 with five
  // vertices requested would give none): the kernel refuses them on every
  // call, leaves the state word, the work vector and the points alone.
  struct SizeCase {
    const char* name;
    std::int64_t N, M, IC;
    const char* line;
  };
  const SizeCase cases[] = {
      {"no variables", 0, 0, 0, "      PROBLEM SIZE NOT VALID.  N = \"           0\", M = \"           0\""},
      {"negative N, later call", -3, 1, 5, "      PROBLEM SIZE NOT VALID.  N = \"          -3\", M = \"           1\""},
      {"negative M", 1, -1, 0, "      PROBLEM SIZE NOT VALID.  N = \"           1\", M = \"          -1\""},
  };
  for (const auto& c : cases) {
    cvbhost_reset();
    CpxParams q;
    q.npoint = 5;
    q.level = 2;
    CpxLoop loop(line_problem(1.0, nullptr), q);
    loop.N = c.N;
    loop.M = c.M;
    loop.IC = c.IC;
    loop.IWORK[1] = 7;
    loop.ISTAT = 3;
    loop.XOLD = {-5.0};
    loop.RWORK.assign(loop.RWORK.size(), -1.0);
    loop.call();
    EXPECT_EQ(loop.ISTAT, 10) << c.name;
    EXPECT_EQ(loop.IGO, 1) << c.name;
    EXPECT_EQ(loop.state(), 7) << c.name;
    EXPECT_EQ(loop.KFLAG, 1) << c.name;
    EXPECT_EQ(loop.XOLD[0], -5.0) << c.name;
    EXPECT_TRUE(std::all_of(loop.RWORK.begin(), loop.RWORK.end(), [](double r) { return r == -1.0; })) << c.name;
    EXPECT_EQ(cvbtest::lines(CVBHOST_MESSAGES),
              (std::vector<std::string>{" ** SEVERE ERROR IN OPTCPX (MESSAGE 2, LEVEL 2)", c.line,
                                        "      THE METHOD NEEDS N OF AT LEAST 1 AND M OF AT LEAST 0."}))
        << c.name;
  }
}

// ---------------------------------------------------------------- restoration

TEST_F(ComplexTest, RestorationMovesTowardTheCentroidUntilFeasible) {
  // x <= 2: the first draw 3.984375 is halved toward the start point 1.
  CpxProblem p = line_problem(1.0, nullptr);
  p.M = 1;
  p.eval = [](const double* x, std::int64_t, double& fobj, double* f) {
    fobj = x[0];
    f[0] = 2.0 - x[0];
  };
  CpxLoop loop(p, CpxParams{});
  loop.evaluate();
  loop.call();
  std::vector<double> asked{loop.X[0]};
  for (int k = 0; k < 3; ++k) {
    loop.evaluate();
    loop.call();
    asked.push_back(loop.X[0]);
  }
  // The third point is feasible and becomes vertex 2; vertex 3 is drawn.
  EXPECT_EQ(asked, (std::vector<double>{3.984375, 2.4921875, 1.74609375, 1.0 + (8.046875 - 1.0)}));
  EXPECT_EQ(loop.returned_states, (std::vector<std::int64_t>{2, 2, 2, 2}));
  EXPECT_EQ(loop.RWORK[2], 1.74609375);  // vertex 2
  EXPECT_EQ(CVB_OPCPX1.IVERT, 3);        // vertex 2 is stored, vertex 3 is out
  EXPECT_EQ(CVB_OPCPX1.NMOVE, 1);
}

struct FailureCase {
  const char* name;
  std::int64_t violated;  // the request whose points violate the constraint
  const char* message;
};

TEST_F(ComplexTest, RestorationFailureEndsTheCallAndTheNextCallRestarts) {
  const FailureCase cases[] = {
      {"initial vertex", 2, "** ERROR ENCOUNTERED IN OPTIM. TYPE 1"},
      {"reflected point", 3, "** ERROR ENCOUNTERED IN OPTIM. TYPE 2"},
      {"contracted point", 4, "** ERROR ENCOUNTERED IN OPTIM. TYPE 3"},
  };
  for (const auto& c : cases) {
    cvbhost_reset();
    CpxProblem p = line_problem(1.0, nullptr);
    p.M = 1;
    const std::int64_t bad = c.violated;
    p.eval = [bad](const double* x, std::int64_t request, double& fobj, double* f) {
      // Reflected points are made worse than every vertex, so that each
      // reflection is followed by a contraction.
      fobj = request == 3 ? 1000.0 : x[0];
      f[0] = request == bad ? -1.0 : 1.0;
    };
    CpxLoop loop(p, CpxParams{});
    loop.run();
    EXPECT_EQ(loop.state(), 10) << c.name;
    EXPECT_EQ(loop.ISTAT, 0) << c.name;
    EXPECT_TRUE(has_line(CVBHOST_TRACE, c.message)) << c.name;
    EXPECT_FALSE(has_line(CVBHOST_TERMINAL, c.message)) << c.name;  // print level 4
    // The point is sent out, then moved and sent out 49 times; the 50th
    // move ends it.
    const auto& st = loop.returned_states;
    EXPECT_EQ(std::count(st.begin(), st.end(), bad), 50) << c.name;

    // The next call starts again: the base point, then the same draws.
    const double at_failure = loop.X[0];
    loop.call();
    EXPECT_EQ(loop.state(), 1) << c.name;
    EXPECT_EQ(loop.X[0], at_failure) << c.name;
    loop.evaluate();
    loop.call();
    EXPECT_EQ(loop.state(), 2) << c.name;
    EXPECT_DOUBLE_EQ(loop.X[0], 3.984375) << c.name;
  }
}

TEST_F(ComplexTest, BasePointViolatingAConstraintOnRestartIsReported) {
  CpxProblem p = line_problem(1.0, nullptr);
  p.M = 1;
  p.eval = [](const double* x, std::int64_t request, double& fobj, double* f) {
    fobj = x[0];
    f[0] = (request == 1 || request == 2) ? -1.0 : 1.0;
  };
  CpxParams q;
  q.terminal = 5;
  CpxLoop loop(p, q);
  loop.run();
  ASSERT_EQ(loop.state(), 10);
  loop.call();
  ASSERT_EQ(loop.state(), 1);
  loop.evaluate();
  loop.call();
  EXPECT_EQ(loop.state(), 10);
  EXPECT_TRUE(has_line(CVBHOST_TRACE, "** BASE SET OF VARIABLES VIOLATES SOME CONSTRAINT"));
  EXPECT_TRUE(has_line(CVBHOST_TERMINAL, "** BASE SET OF VARIABLES VIOLATES SOME CONSTRAINT"));
  EXPECT_TRUE(has_line(CVBHOST_TERMINAL, "** ERROR ENCOUNTERED IN OPTIM. TYPE 1"));  // level 5
}

// ---------------------------------------------------------------- Box 1965

// Box's constrained problem (cvbtest::box_problem): f = 1 at (3, sqrt 3).
using cvbtest::box_problem;

TEST_F(ComplexTest, BoxsConstrainedProblemConvergesToItsOptimum) {
  CpxParams q;
  q.alpha = 1.3;
  q.gamma = 0.5;
  q.beta = 0.5;
  q.reltol = 1.0E-10;
  q.abstol = 1.0E-12;
  q.maxit = 500;
  CpxLoop loop(box_problem(), q);
  const auto calls = loop.run();
  ASSERT_EQ(loop.state(), -1);
  EXPECT_EQ(loop.ISTAT, 1);
  EXPECT_EQ(loop.KFLAG, 0);
  EXPECT_NEAR(loop.FOBJ, -1.0, 1.0E-5);
  EXPECT_NEAR(loop.X[0], 3.0, 1.0E-3);
  EXPECT_NEAR(loop.X[1], std::sqrt(3.0), 1.0E-3);
  for (double g : loop.F) EXPECT_GE(g, 0.0);
  std::printf("Box 1965 problem: %lld passes (%lld calls), %lld iterations, f = %.10f at (%.8f, %.8f)\n",
              static_cast<long long>(loop.evaluations), static_cast<long long>(calls),
              static_cast<long long>(CVB_OPCPX1.ITER), -loop.FOBJ, loop.X[0], loop.X[1]);
}

// ---------------------------------------------------------------- output routing

TEST_F(ComplexTest, ConvergenceLinesGoWhereTheLevelsSay) {
  struct RouteCase {
    std::int64_t level;
    std::int64_t terminal;  // below 0: not given, the host default 4 applies
    bool trace;
    bool on_terminal;
    bool table_on_terminal;
  };
  const RouteCase cases[] = {
      {4, -1, true, true, false},
      {3, 3, false, false, false},
      {0, 5, false, true, true},
  };
  for (const auto& c : cases) {
    cvbhost_reset();
    CpxParams q;
    q.level = c.level;
    q.terminal = c.terminal;
    q.abstol = 100.0;  // converges at the first iteration
    CpxLoop loop(line_problem(1.0, [](double x) { return x; }), q);
    loop.run();
    ASSERT_EQ(loop.state(), -1);
    const std::string at = "level " + std::to_string(c.level) + " terminal " + std::to_string(c.terminal);
    EXPECT_EQ(has_line(CVBHOST_TRACE, "PROCEDURE HAS CONVERGED IN"), c.trace) << at;
    EXPECT_EQ(has_line(CVBHOST_TRACE, "THE SOLUTION IS AS FOLLOWS:"), c.trace) << at;
    EXPECT_EQ(has_line(CVBHOST_TERMINAL, "PROCEDURE HAS CONVERGED IN"), c.on_terminal) << at;
    EXPECT_FALSE(has_line(CVBHOST_TERMINAL, "THE SOLUTION IS AS FOLLOWS:")) << at;
    EXPECT_EQ(has_line(CVBHOST_TERMINAL, "INDEPENDENT VARIABLES:"), c.table_on_terminal) << at;
  }
}

TEST_F(ComplexTest, DiagnosticLevelImissTracesAsTheDefaultLevel) {
  // Issue 16: INFO(1) = IMISS means the host's default print level (4), as
  // in every other routine, not a level above every threshold.
  auto traced = [](std::int64_t level) {
    cvbhost_reset();
    CpxParams q;
    q.level = level;
    q.print_every = 1;
    CpxLoop loop(line_problem(1.0, [](double x) { return (x - 4.0) * (x - 4.0); }), q);
    loop.run();
    return cvbtest::output(CVBHOST_TRACE);
  };
  const std::string at4 = traced(4);
  EXPECT_NE(at4, "");
  EXPECT_NE(traced(8), at4);
  EXPECT_EQ(traced(cvbtest::imiss()), at4);
}

}  // namespace
