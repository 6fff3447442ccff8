// The SQP loop (cvb::optimize) on the problems that showed its faults of
// issue 29, each with the figure it must reach: difference steps that do
// not depend on the box (Rosenbrock in three boxes, Wood, HS50, HS80), a
// model that fails (NaN) at trial and difference points (HS71, a model
// undefined beyond its optimum), an end that says what it
// is at a tight tolerance (HS14), and passes that count real evaluations.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "cvb/optimize.hpp"
#include "host_fixture.h"

namespace {

using V = std::span<const double>;
using F = std::span<double>;

struct Problem {
  std::string name;
  std::vector<double> x0, lo, hi;
  int neq = 0, nineq = 0;
  double fstar = 0.0;
  std::function<double(V, F)> fun;
  double tol = 1.0E-10;   // objective_tol
  double within = 0.0;    // |f - f*| it must reach (absolute)
  bool converged = true;  // "optimum found"; else an end the reason calls optimal within the tolerances
};

double rosenbrock(V x, F) { return 100.0 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1.0 - x[0], 2); }

Problem rosenbrock_in(double b) {
  return {"Rosenbrock" + std::to_string(static_cast<int>(b)),
          {-1.2, 1.0},
          {-b, -b},
          {b, b},
          0,
          0,
          0.0,
          rosenbrock,
          1.0E-10,
          1.0E-9};
}

double hs71(V x, F c) {
  c[0] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] - 40.0;
  c[1] = x[0] * x[1] * x[2] * x[3] - 25.0;
  return x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2];
}

std::vector<Problem> problems() {
  std::vector<Problem> p{rosenbrock_in(2.5), rosenbrock_in(12.0), rosenbrock_in(100.0)};
  p.push_back({"HS38Wood",
               {-3, -1, -3, -1},
               {-10, -10, -10, -10},
               {10, 10, 10, 10},
               0,
               0,
               0.0,
               [](V x, F) {
                 return 100 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1 - x[0], 2) +
                        90 * std::pow(x[3] - x[2] * x[2], 2) + std::pow(1 - x[2], 2) +
                        10.1 * (std::pow(x[1] - 1, 2) + std::pow(x[3] - 1, 2)) + 19.8 * (x[1] - 1) * (x[3] - 1);
               },
               1.0E-10,
               1.0E-9});
  // At the default objective tolerance, where the test's floor grew with
  // the start objective's decade (1.9e4): Wood was called optimal at 7.87.
  Problem wood = p.back();
  wood.name = "HS38WoodDefaultTol";
  wood.tol = 1.0E-7;
  wood.within = 1.0E-6;
  p.push_back(wood);
  const auto hs50 = [](V x, F c) {
    c[0] = x[0] + 2 * x[1] + 3 * x[2] - 6;
    c[1] = x[1] + 2 * x[2] + 3 * x[3] - 6;
    c[2] = x[2] + 2 * x[3] + 3 * x[4] - 6;
    return std::pow(x[0] - x[1], 2) + std::pow(x[1] - x[2], 2) + std::pow(x[2] - x[3], 4) + std::pow(x[3] - x[4], 4);
  };
  p.push_back({"HS50",
               {35, -31, 11, 5, -5},
               std::vector<double>(5, -100),
               std::vector<double>(5, 100),
               3,
               0,
               0.0,
               hs50,
               1.0E-10,
               1.0E-9});
  // In the bench's box (10 times the start's magnitudes) at the default
  // tolerance: called optimal at 4.6e-5 before.
  p.push_back({"HS50DefaultTol",
               {35, -31, 11, 5, -5},
               {-350, -310, -110, -50, -50},
               {350, 310, 110, 50, 50},
               3,
               0,
               0.0,
               hs50,
               1.0E-7,
               1.0E-6});
  p.push_back({"HS80",
               {-2, 2, 2, -1, -1},
               {-2.3, -2.3, -3.2, -3.2, -3.2},
               {2.3, 2.3, 3.2, 3.2, 3.2},
               3,
               0,
               0.0539498477749,
               [](V x, F c) {
                 c[0] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] + x[4] * x[4] - 10;
                 c[1] = x[1] * x[2] - 5 * x[3] * x[4];
                 c[2] = x[0] * x[0] * x[0] + x[1] * x[1] * x[1] + 1;
                 return std::exp(x[0] * x[1] * x[2] * x[3] * x[4]);
               },
               1.0E-10,
               1.0E-9});
  // At 1e-10 the block's test also asks |multiplier x constraint error|
  // below the objective's 1.4e-10: the step turns uphill first, at a
  // point whose constraints meet their 1e-6 and whose objective is as
  // near the optimum as that tolerance allows (2e-7).
  p.push_back({"HS14",
               {2, 2},
               {-20, -20},
               {20, 20},
               1,
               1,
               9.0 - 2.875 * std::sqrt(7.0),
               [](V x, F c) {
                 c[0] = x[0] - 2 * x[1] + 1;
                 c[1] = -0.25 * x[0] * x[0] - x[1] * x[1] + 1;
                 return std::pow(x[0] - 2, 2) + std::pow(x[1] - 1, 2);
               },
               1.0E-10,
               1.0E-6,
               false});
  p.push_back({"HS71NaNBelow4.7",
               {1, 5, 5, 1},
               {1, 1, 1, 1},
               {5, 5, 5, 5},
               1,
               1,
               17.0140172891551,
               [](V x, F c) {
                 const double f = hs71(x, c);
                 return x[1] < 4.7 ? std::nan("") : f;
               },
               1.0E-7,
               1.0E-6});
  // Undefined beyond x1 = 1, where the optimum is: the forward difference
  // point there fails and is taken on the other side of the base.
  p.push_back({"NaNBeyondTheOptimum",
               {0, 0},
               {-2, -2},
               {3, 3},
               0,
               1,
               0.0,
               [](V x, F c) {
                 c[0] = 1 - x[0];
                 return (1 - x[0]) + (x[1] - 1) * (x[1] - 1) + 0.0 * std::sqrt(1 - x[0]);
               },
               1.0E-7,
               1.0E-7});
  return p;
}

void PrintTo(const Problem& p, std::ostream* os) { *os << p.name; }

class SqpAccuracy : public ::testing::TestWithParam<Problem> {
 protected:
  void SetUp() override { cvbhost_reset(); }
};

TEST_P(SqpAccuracy, ReachesItsFigureAndSaysHowItEnded) {
  const Problem& p = GetParam();
  cvb::OptBlock b;
  b.objective_tol = p.tol;
  b.max_passes = 3000;
  for (std::size_t j = 0; j < p.x0.size(); ++j)
    b.decisions.push_back({"X" + std::to_string(j), p.x0[j], p.lo[j], p.hi[j]});
  for (int k = 0; k < p.neq + p.nineq; ++k) b.constraints.push_back({"C" + std::to_string(k), k < p.neq, 1.0E-6});
  int real = 0;
  const cvb::OptOutcome out = cvb::optimize(b, [&](V x, F c) {
    ++real;
    return p.fun(x, c);
  });
  EXPECT_LE(std::abs(out.objective - p.fstar), p.within) << p.name << ": " << out.message;
  EXPECT_LE(out.max_err_tol, 1.0) << p.name;
  EXPECT_EQ(out.converged, p.converged) << p.name << ": " << out.message;
  if (!p.converged) {
    EXPECT_NE(out.message.find("optimal within the tolerances"), std::string::npos) << p.name << ": " << out.message;
  }
  // Passes are real evaluations: a point asked for twice is served once.
  EXPECT_EQ(out.passes, real) << p.name;
  std::printf("[ passes   ] %s: f %.3e from f* , %d passes\n", p.name.c_str(), std::abs(out.objective - p.fstar),
              out.passes);
}

INSTANTIATE_TEST_SUITE_P(Issue29, SqpAccuracy, ::testing::ValuesIn(problems()), [](const auto& i) {
  std::string s = i.param.name;
  for (char& ch : s) {
    if (ch == '.') ch = '_';
  }
  return s;
});

// The box does not decide the answer: Rosenbrock ends within 1e-8 of its
// minimum in a box of +-2.5 as in one of +-10000 (steps of 1e-6 of the
// range left it at 3e-3 in a box of +-100).
TEST(SqpAccuracy, TheBoxDoesNotDecideTheAnswer) {
  double worst = 0.0;
  for (double box : {2.5, 12.0, 100.0, 1.0E4}) {
    cvbhost_reset();
    cvb::OptBlock b;
    b.objective_tol = 1.0E-10;
    b.decisions = {{"X1", -1.2, -box, box}, {"X2", 1.0, -box, box}};
    const cvb::OptOutcome out = cvb::optimize(b, [](V x, F c) { return rosenbrock(x, c); });
    EXPECT_TRUE(out.converged) << box << ": " << out.message;
    worst = std::max(worst, out.objective);
  }
  EXPECT_LE(worst, 1.0E-8);
}

}  // namespace
