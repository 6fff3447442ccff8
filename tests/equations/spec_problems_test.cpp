// Classic one-variable problems crossed with the three single-spec methods,
// driven through the exports by a host loop.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "spec_loop.h"

namespace {

using cvbtest::SpecMethod;

constexpr int kConverges = -1;  // expected outcome: |F| <= TOL reached

struct Expect {
  int secant, bracketing, halving;  // kConverges or the status the run ends with
  int of(SpecMethod m) const {
    return m == SpecMethod::kSecant ? secant : (m == SpecMethod::kBracketing ? bracketing : halving);
  }
};

struct Problem {
  const char* name;
  std::function<double(double)> f;
  double x0, xmin, xmax, tol;
  Expect expect;
  Expect passes;  // flowsheet passes each method needs at most
};

const double kPi = 3.14159265358979323846;

const std::vector<Problem>& problems() {
  static const std::vector<Problem> p = {
      // Smooth.
      {"Cubic",
       [](double x) { return x * x * x - 2.0 * x - 5.0; },
       1.0,
       0.0,
       4.0,
       1.0E-10,
       {kConverges, kConverges, kConverges},
       {9, 9, 40}},
      {"Exponential",
       [](double x) { return std::exp(x) - 10.0; },
       0.5,
       0.0,
       5.0,
       1.0E-9,
       {kConverges, kConverges, kConverges},
       {9, 9, 36}},
      {"Kepler",
       [](double x) { return x - 0.9 * std::sin(x) - 0.5; },
       0.2,
       0.0,
       kPi,
       1.0E-10,
       {kConverges, kConverges, kConverges},
       {9, 9, 34}},
      // Steep in the middle, flat tails: the first secant steps shoot far.
      // The plain method meets the same error twice in the flat tail.
      {"SteepSigmoid",
       [](double x) { return std::tanh(40.0 * (x - 0.3)); },
       0.9,
       0.0,
       1.0,
       1.0E-8,
       {12, kConverges, kConverges},
       {2, 11, 35}},
      {"FarArctan",
       [](double x) { return std::atan(x - 7.0); },
       -9.0,
       -10.0,
       10.0,
       1.0E-10,
       {kConverges, kConverges, kConverges},
       {10, 10, 41}},
      // Steep and convex: far from the root its error ratios hold steady for
      // a while, as near a multiple root, though the root is simple.
      {"SteepExponential",
       [](double x) { return std::exp(10.0 * x) - 10.0; },
       0.6,
       0.0,
       1.0,
       1.0E-8,
       {kConverges, kConverges, kConverges},
       {13, 12, 34}},
      // Flat near the root.
      {"FifthPower",
       [](double x) { return std::pow(x - 0.4, 5); },
       0.9,
       0.0,
       1.0,
       1.0E-12,
       {kConverges, kConverges, kConverges},
       {10, 17, 10}},
      // Multiple roots: odd (sign change) and even (touching zero).
      {"TripleRoot",
       [](double x) { return std::pow(x - 0.3, 3); },
       0.9,
       -1.0,
       1.0,
       1.0E-10,
       {kConverges, kConverges, kConverges},
       {9, 7, 15}},
      // A multiple root times a smooth factor: no pure power to land on.
      {"TripleRootTimesExp",
       [](double x) { return std::pow(x - 0.3, 3) * std::exp(x); },
       0.9,
       -1.0,
       1.0,
       1.0E-10,
       {kConverges, kConverges, kConverges},
       {13, 17, 15}},
      {"DoubleRootTimesLine",
       [](double x) { return (x - 0.6) * (x - 0.6) * (1.0 + x); },
       0.1,
       0.0,
       1.0,
       1.0E-8,
       {kConverges, kConverges, 13},
       {11, 12, 5}},
      {"DoubleRoot",
       [](double x) { return (x - 0.6) * (x - 0.6); },
       0.1,
       0.0,
       1.0,
       1.0E-8,
       {kConverges, kConverges, 13},
       {9, 11, 5}},
      // Root exactly at a bound.
      {"RootAtUpperBound",
       [](double x) { return x * x - 4.0; },
       1.0,
       0.0,
       2.0,
       1.0E-10,
       {kConverges, kConverges, kConverges},
       {3, 3, 5}},
      // No root in the bounds: monotone, and with an interior extremum.
      {"NoRootMonotone", [](double x) { return std::exp(x) + 1.0; }, 0.5, 0.0, 1.0, 1.0E-8, {4, 13, 13}, {4, 6, 5}},
      {"NoRootExtremum",
       [](double x) { return (x - 0.5) * (x - 0.5) + 0.1; },
       0.1,
       0.0,
       1.0,
       1.0E-8,
       {7, 13, 13},
       {6, 8, 5}},
  };
  return p;
}

cvbtest::SpecSetup setup_for(const Problem& p) {
  cvbtest::SpecSetup s;
  s.x0 = p.x0;
  s.xmin = p.xmin;
  s.xmax = p.xmax;
  s.tol = p.tol;
  s.maxit = 100;
  s.step = 0.05;  // interval halving needs a first step to search from
  return s;
}

struct Case {
  int problem;
  SpecMethod method;
};

class SpecProblemTest : public cvbtest::HostTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SpecProblemTest, EndsAsExpected) {
  const Problem& p = problems()[GetParam().problem];
  const SpecMethod m = GetParam().method;
  const cvbtest::SpecRun r = cvbtest::run_spec(m, p.f, setup_for(p));
  const int want = p.expect.of(m);
  if (want == kConverges) {
    EXPECT_TRUE(r.converged) << "passes " << r.passes << " x " << r.x << " f " << r.f << " istat " << r.istat;
  } else {
    EXPECT_FALSE(r.converged);
    EXPECT_EQ(r.istat, want) << "passes " << r.passes << " x " << r.x;
  }
  // Every point handed back lies within the bounds.
  for (const auto& s : r.steps) {
    EXPECT_GE(s.x_out, p.xmin) << "IC " << s.ic;
    EXPECT_LE(s.x_out, p.xmax) << "IC " << s.ic;
  }
  EXPECT_LE(r.passes, p.passes.of(m));
}

std::vector<Case> all_cases() {
  std::vector<Case> c;
  for (int i = 0; i < static_cast<int>(problems().size()); ++i) {
    for (SpecMethod m : {SpecMethod::kSecant, SpecMethod::kBracketing, SpecMethod::kHalving}) c.push_back({i, m});
  }
  return c;
}

INSTANTIATE_TEST_SUITE_P(Problems,
                         SpecProblemTest,
                         ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           return std::string(problems()[param_info.param.problem].name) + "_" +
                                  cvbtest::method_name(param_info.param.method);
                         });

// The bracketing variant against Brent's method on every problem with a
// sign change in the bounds, same tolerance, passes counted the same way
// (Brent starts from the two bounds). Prints the table of passes.
class SpecPassTable : public cvbtest::HostTest {};

TEST_F(SpecPassTable, BracketingAgainstBrent) {
  std::printf("%-18s %7s %10s %8s %6s\n", "problem", "secant", "bracketing", "halving", "brent");
  int better_or_equal = 0, with_sign_change = 0;
  for (const Problem& p : problems()) {
    int passes[3];
    int k = 0;
    for (SpecMethod m : {SpecMethod::kSecant, SpecMethod::kBracketing, SpecMethod::kHalving}) {
      cvbhost_reset();
      passes[k++] = cvbtest::run_spec(m, p.f, setup_for(p)).passes;
    }
    const int brent = cvbtest::brent_passes(p.f, p.xmin, p.xmax, p.tol);
    std::printf("%-18s %7d %10d %8d %6d\n", p.name, passes[0], passes[1], passes[2], brent);
    if (brent > 0) {
      ++with_sign_change;
      if (passes[1] <= brent) ++better_or_equal;
    }
  }
  // Brent reaches a root on a bound in its first two evaluations, and its
  // bisection beats one-sided secant steps on a fifth-order root; the
  // other problems need no more passes than Brent.
  EXPECT_GE(better_or_equal, with_sign_change - 3);
}

}  // namespace
