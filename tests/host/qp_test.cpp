// The SQP services' dense QP solver on QPs with known solutions, and the
// damped BFGS update that keeps its Hessian positive definite.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/sqp/qp.h"
#include "host/sqp/sqp_engine.h"

namespace cvbtest {
namespace {

using cvbhost::sqp::QpProblem;
using cvbhost::sqp::QpStatus;

constexpr double kNone = std::numeric_limits<double>::infinity();

struct QpCase {
  std::string name;
  int n;
  std::vector<double> G;  // by columns
  std::vector<double> a;
  int meq;
  std::vector<std::vector<double>> rows;  // each row: n coefficients then the right-hand side
  std::vector<double> xl, xu;             // empty: no bounds
  QpStatus status;
  std::vector<double> x;       // expected solution (when optimal)
  std::vector<double> lambda;  // expected row multipliers (empty: not checked)
  int max_iter = 0;
};

void PrintTo(const QpCase& c, std::ostream* os) { *os << c.name; }

class QpTable : public ::testing::TestWithParam<QpCase> {};

TEST_P(QpTable, SolvesOrReports) {
  const QpCase& c = GetParam();
  const int m = static_cast<int>(c.rows.size());
  std::vector<double> A(std::max(m, 1) * c.n, 0.0), b(std::max(m, 1), 0.0);
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < c.n; ++j) A[i + j * m] = c.rows[i][j];
    b[i] = c.rows[i][c.n];
  }
  QpProblem p;
  p.n = c.n;
  p.G = c.G.data();
  p.ldg = c.n;
  p.a = c.a.data();
  p.m = m;
  p.meq = c.meq;
  p.A = A.data();
  p.lda = std::max(m, 1);
  p.b = b.data();
  p.xl = c.xl.empty() ? nullptr : c.xl.data();
  p.xu = c.xu.empty() ? nullptr : c.xu.data();
  p.max_iter = c.max_iter;
  const auto r = cvbhost::sqp::solve_qp(p);
  ASSERT_EQ(r.status, c.status) << to_string(r.status);
  if (c.status != QpStatus::kOptimal) return;
  for (int j = 0; j < c.n; ++j) EXPECT_NEAR(r.x[j], c.x[j], 1e-10) << "x" << j + 1;
  for (std::size_t i = 0; i < c.lambda.size(); ++i) EXPECT_NEAR(r.lambda[i], c.lambda[i], 1e-10) << "lambda" << i + 1;
  // Stationarity: G x + a = sum lambda_i A_i' + bound multipliers.
  for (int j = 0; j < c.n; ++j) {
    double s = c.a[j] - r.bound_mult[j];
    for (int k = 0; k < c.n; ++k) s += c.G[j + k * c.n] * r.x[k];
    for (int i = 0; i < m; ++i) s -= r.lambda[i] * c.rows[i][j];
    EXPECT_NEAR(s, 0.0, 1e-10) << "stationarity " << j + 1;
  }
  for (int i = c.meq; i < m; ++i) EXPECT_GE(r.lambda[i], -1e-12);
}

const std::vector<double> I2 = {1, 0, 0, 1};
const std::vector<double> I3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};

INSTANTIATE_TEST_SUITE_P(
    Qps,
    QpTable,
    ::testing::Values(
        QpCase{"Unconstrained", 2, {2, 1, 1, 2}, {-3, -3}, 0, {}, {}, {}, QpStatus::kOptimal, {1, 1}, {}},
        QpCase{"BoundsOnly", 2, I2, {-3, 3}, 0, {}, {-1, -1}, {1, 1}, QpStatus::kOptimal, {1, -1}, {}},
        QpCase{"EqualitiesOnly", 2, I2, {0, 0}, 1, {{1, 1, 1}}, {}, {}, QpStatus::kOptimal, {0.5, 0.5}, {0.5}},
        // Nocedal and Wright, example 16.4: three inequalities and two bounds.
        QpCase{"Mixed",
               2,
               {2, 0, 0, 2},
               {-2, -5},
               0,
               {{1, -2, -2}, {-1, -2, -6}, {-1, 2, -2}},
               {0, 0},
               {kNone, kNone},
               QpStatus::kOptimal,
               {1.4, 1.7},
               {0.8, 0, 0}},
        QpCase{"EqualityAndInequality",
               3,
               I3,
               {-1, -1, -1},
               1,
               {{1, 1, 1, 1}, {1, -1, 0, 0.5}},
               {},
               {},
               QpStatus::kOptimal,
               {7.0 / 12, 1.0 / 12, 1.0 / 3},
               {-2.0 / 3, 0.25}},
        // Three constraints active at (1, 1) in the plane: one is redundant.
        QpCase{"DegenerateVertex",
               2,
               I2,
               {-2, -2},
               0,
               {{-1, 0, -1}, {0, -1, -1}, {-1, -1, -2}},
               {},
               {},
               QpStatus::kOptimal,
               {1, 1},
               {}},
        QpCase{"DependentEqualities",
               2,
               I2,
               {0, 0},
               2,
               {{1, 1, 1}, {2, 2, 2}},
               {},
               {},
               QpStatus::kOptimal,
               {0.5, 0.5},
               {}},
        QpCase{"FixedByBounds", 2, I2, {-2, -2}, 0, {}, {0.3, -kNone}, {0.3, kNone}, QpStatus::kOptimal, {0.3, 2}, {}},
        QpCase{"InconsistentEqualities",
               2,
               I2,
               {0, 0},
               2,
               {{1, 1, 1}, {1, 1, 2}},
               {},
               {},
               QpStatus::kInfeasible,
               {},
               {}},
        QpCase{"RowAgainstBounds", 2, I2, {0, 0}, 0, {{1, 1, 3}}, {0, 0}, {1, 1}, QpStatus::kInfeasible, {}, {}},
        QpCase{"InvertedBounds", 1, {1}, {0}, 0, {}, {1}, {0}, QpStatus::kInfeasible, {}, {}},
        QpCase{"Indefinite", 2, {1, 0, 0, -1}, {0, 0}, 0, {}, {}, {}, QpStatus::kNotConvex, {}, {}},
        QpCase{"IterationLimit",
               3,
               I3,
               {-1, -1, -1},
               1,
               {{1, 1, 1, 1}, {1, -1, 0, 0.5}},
               {},
               {},
               QpStatus::kIterationLimit,
               {},
               {},
               1},
        QpCase{"NotFinite", 1, {1}, {std::nan("")}, 0, {}, {}, {}, QpStatus::kBadInput, {}, {}}),
    [](const ::testing::TestParamInfo<QpCase>& i) { return i.param.name; });

// A step along which the gradient does not change (a linear direction)
// would make the plain BFGS update singular; the damped one stays definite.
TEST(DampedBfgs, ZeroCurvatureKeepsTheMatrixPositiveDefinite) {
  std::vector<double> B = {1, 0, 0, 1};
  const double s[2] = {1, 0};
  const double y[2] = {0, 0};
  ASSERT_TRUE(cvbhost::sqp::damped_bfgs(2, B.data(), 2, s, y, false));
  EXPECT_NEAR(B[0], 0.2, 1e-14);  // s'Bs shrinks to the damping floor 0.2
  EXPECT_NEAR(B[3], 1.0, 1e-14);
  EXPECT_GT(B[0] * B[3] - B[1] * B[2], 0.0);
  // A negative curvature step too.
  const double y2[2] = {-3, 0};
  ASSERT_TRUE(cvbhost::sqp::damped_bfgs(2, B.data(), 2, s, y2, false));
  EXPECT_GT(B[0], 0.0);
  EXPECT_GT(B[0] * B[3] - B[1] * B[2], 0.0);
  // A zero step leaves B alone.
  const double z[2] = {0, 0};
  EXPECT_FALSE(cvbhost::sqp::damped_bfgs(2, B.data(), 2, z, y, false));
}

}  // namespace
}  // namespace cvbtest
