// cvb::converge as a C++ host calls it: the default method on a general
// system, the bounds the methods need and those they must hold.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>

#include "cvb/converge.hpp"
#include "cvb/refhost.h"

namespace {

// x1 = 1, x2^3 = 8, x3^2 = 9 coupled: no recycle, nothing of the form
// G(X) - X, and no bounds given.
void general(std::span<const double> x, std::span<double> f) {
  f[0] = x[0] - 1.0 + 0.1 * (x[1] - 2.0) * (x[2] - 3.0);
  f[1] = x[1] * x[1] * x[1] - 8.0;
  f[2] = x[2] * x[2] - 9.0;
}

TEST(ConvergeDefaults, TheDefaultMethodSolvesAGeneralSystemWithoutBounds) {
  cvbhost_reset();
  cvb::Block b;
  EXPECT_EQ(b.method, cvb::Method::kMultivar);
  b.vars = {{"X1", "", 0.5, 1e-8}, {"X2", "", 1.8, 1e-8}, {"X3", "", 3.5, 1e-8}};
  const cvb::Outcome out = cvb::converge(b, general);
  ASSERT_TRUE(out.converged) << out.passes;
  EXPECT_NEAR(out.x[0], 1.0, 1e-7);
  EXPECT_NEAR(out.x[1], 2.0, 1e-7);
  EXPECT_NEAR(out.x[2], 3.0, 1e-7);
  EXPECT_LE(out.passes, 20);
}

// The design-spec kernels step by fractions of a spec variable's range: a
// spec variable without both bounds is refused before anything is
// evaluated, by name. The multivariable solver takes it.
TEST(ConvergeDefaults, SpecMethodsRefuseASpecVariableWithoutBothBounds) {
  const struct {
    cvb::Method method;
    double min, max;
    const char* missing;
  } rows[] = {
      {cvb::Method::kSecant, -cvb::kNoBound, cvb::kNoBound, "lower and upper"},
      {cvb::Method::kBracket, 0.0, cvb::kNoBound, "upper"},
      {cvb::Method::kHalving, -cvb::kNoBound, 5.0, "lower"},
      {cvb::Method::kBroydenSpecs, -cvb::kNoBound, cvb::kNoBound, "lower and upper"},
      {cvb::Method::kBroyden, 0.0, cvb::kNoBound, "upper"},
  };
  for (const auto& r : rows) {
    cvbhost_reset();
    cvb::Block b;
    b.method = r.method;
    b.vars = {{"DS1", "", 1.0, 1e-8, r.min, r.max, true}};
    EXPECT_EQ(cvb::check(b), std::string("design-spec variable DS1 has no ") + r.missing +
                                 " bound: " + cvb::to_string(r.method) +
                                 " needs both bounds on every design-spec variable (multivar needs none)");
    int evaluations = 0;
    const cvb::Outcome out = cvb::converge(
        b, [&](std::span<const double> x, std::span<double> f) { f[0] = x[0] * x[0] - 2.0, ++evaluations; });
    EXPECT_FALSE(out.converged);
    EXPECT_EQ(evaluations, 0) << cvb::to_string(r.method);
    b.method = cvb::Method::kMultivar;
    EXPECT_EQ(cvb::check(b), "");
    EXPECT_TRUE(
        cvb::converge(b, [](std::span<const double> x, std::span<double> f) { f[0] = x[0] * x[0] - 2.0; }).converged);
  }
}

// Direct substitution steps to X + F = G(X); a G that runs away must still
// be evaluated inside the bounds the block gives.
TEST(ConvergeDefaults, DirectSubstitutionHoldsTheBoundsItIsGiven) {
  cvbhost_reset();
  cvb::Block b;
  b.method = cvb::Method::kDirect;
  b.max_passes = 20;
  b.vars = {{"R", "A", 1.0, -1e-6, -10.0, 10.0}, {"R", "B", -1.0, -1e-6, -10.0, 10.0}};
  double largest = 0.0;
  const cvb::Outcome out = cvb::converge(b, [&](std::span<const double> x, std::span<double> f) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      largest = std::max(largest, std::fabs(x[i]));
      f[i] = 100.0 * x[i] - x[i];  // G(X) = 100 X
    }
  });
  EXPECT_FALSE(out.converged);
  EXPECT_EQ(largest, 10.0);
}

// A run that does not converge ends at the best point it evaluated, not at
// the last (here a secant step far out on a function with no root); the
// last stays in the history, and x_pass tells which it is.
TEST(ConvergeDefaults, ARunThatDoesNotConvergeEndsAtItsBestPoint) {
  cvbhost_reset();
  cvb::Block b;
  b.method = cvb::Method::kDirect;
  b.max_passes = 6;
  b.vars = {{"R", "A", 1.0, 1e-8, -100.0, 100.0}};
  // G(X) = X + F with F smallest at X = 3 and larger on either side: direct
  // substitution walks past it.
  const cvb::Outcome out = cvb::converge(
      b, [](std::span<const double> x, std::span<double> f) { f[0] = 1.0 + (x[0] - 3.0) * (x[0] - 3.0); });
  ASSERT_FALSE(out.converged);
  ASSERT_FALSE(out.history.empty());
  double least = out.history.front().max_err_tol;
  int at = out.history.front().number;
  for (const cvb::Pass& p : out.history) {
    if (p.max_err_tol < least) least = p.max_err_tol, at = p.number;
  }
  EXPECT_NE(at, out.history.back().number) << "the fixture must pass its best point";
  EXPECT_EQ(out.x_pass, at);
  EXPECT_EQ(out.max_err_tol, least);
  EXPECT_EQ(out.x, out.history[static_cast<std::size_t>(at - 1)].x);
  EXPECT_EQ(out.f, out.history[static_cast<std::size_t>(at - 1)].f);
}

}  // namespace
