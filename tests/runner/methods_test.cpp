// Every built-in case converges with every method that fits it, to its
// known solution where one is known, as the runner drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "cvb/converge.hpp"
#include "equations/brynew_layout.h"
#include "host_fixture.h"
#include "loop/kernel_vectors.h"
#include "runner/cases.h"
#include "runner/cli.h"

namespace {

// Runs cvbrun's built-in cases through cvb::converge and checks what comes back: convergence to
// known values, agreement between methods, refusal of bad blocks, and an early end where no root
// exists. The parameterized tests take a case and method pair from the list, look the case up
// again by name, put the method in its block and pass its evaluate to the solver as a callback.
// The remaining tests build small blocks by hand, except the last, which calls the command line's
// main. Tests that run the solver through passes reset the host first.
struct CaseMethod {
  std::string name;
  cvb::Method method;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CaseMethod; without it a failure would show the raw bytes of the struct.
void PrintTo(const CaseMethod& p, std::ostream* os) { *os << p.name << " --method " << cvb::to_string(p.method); }

std::vector<CaseMethod> all_pairs() {
  std::vector<CaseMethod> v;
  for (const auto& c : cvbrun::all_cases()) {
    for (cvb::Method m : c->methods()) v.push_back({c->name(), m});
  }
  return v;
}

class CaseMethodTest : public ::testing::TestWithParam<CaseMethod> {
 protected:
  void SetUp() override { cvbhost_reset(); }
};

TEST_P(CaseMethodTest, ConvergesToTheKnownSolution) {
  // The lookup comes before any use of c, and the fatal assertion ends the test on an unknown name
  // instead of dereferencing null.
  auto c = cvbrun::find_case(GetParam().name);
  ASSERT_TRUE(c);
  cvb::Block b = c->block();
  b.method = GetParam().method;
  const cvb::Outcome out = cvb::converge(b, [&](std::span<const double> X, std::span<double> F) { c->evaluate(X, F); });
  ASSERT_TRUE(out.converged) << out.message << " after " << out.passes << " passes";
  EXPECT_LE(out.max_err_tol, 1.0);
  // A case without a known solution gives an empty list here, so the loop checks nothing and
  // convergence alone is tested.
  const auto known = c->known_solution();
  for (std::size_t i = 0; i < known.size(); ++i) {
    // The tolerance is relative above 1 and absolute below it: with a case tolerance of 1e-6, a
    // known value of 200 may be off by 2e-4, one of 0.5 by 1e-6.
    EXPECT_NEAR(out.x[i], known[i], c->solution_tolerance() * std::max(1.0, std::abs(known[i]))) << i;
  }
  RecordProperty("passes", out.passes);
  std::printf("[ passes ] %s %s: %d\n", GetParam().name.c_str(), cvb::to_string(GetParam().method), out.passes);
}

// GoogleTest takes only letters, digits and underscores in a parameter name and needs each name to
// be unique, so hyphens are replaced: two-specs with multivar becomes two_specs_multivar.
std::string pair_name(const ::testing::TestParamInfo<CaseMethod>& info) {
  std::string s = info.param.name + "_" + cvb::to_string(info.param.method);
  for (char& ch : s) {
    if (ch == '-') ch = '_';
  }
  return s;
}

INSTANTIATE_TEST_SUITE_P(Runner, CaseMethodTest, ::testing::ValuesIn(all_pairs()), pair_name);

TEST(CavettMethodsTest, EveryMethodReachesTheSameProducts) {
  cvbhost_reset();
  // One list of printed rows per method; the first, Broyden's, is the reference for the others.
  std::vector<std::vector<std::string>> results;
  for (cvb::Method m : {cvb::Method::kBroyden, cvb::Method::kNewton, cvb::Method::kWegstein}) {
    auto c = cvbrun::find_case("cavett");
    cvb::Block b = c->block();
    b.method = m;
    const auto out = cvb::converge(b, [&](std::span<const double> X, std::span<double> F) { c->evaluate(X, F); });
    ASSERT_TRUE(out.converged) << cvb::to_string(m);
    results.push_back(c->results(out.x));
  }
  // Products agree to 1e-6 relative: rows are name P1 P2 FEED BALANCE.
  for (std::size_t row = 1; row + 1 < results[0].size(); ++row) {
    double a1, a2, b1, b2, f, bal;
    char name[16];
    std::sscanf(results[0][row].c_str(), "%15s %lf %lf %lf %lf", name, &a1, &a2, &f, &bal);
    for (std::size_t k = 1; k < results.size(); ++k) {
      std::sscanf(results[k][row].c_str(), "%15s %lf %lf %lf %lf", name, &b1, &b2, &f, &bal);
      // f is now the feed from the compared method's row. A feed of 1000 allows 1.1e-3; the fixed
      // 1e-4 leaves room for printed rounding when the feed is zero or small.
      EXPECT_NEAR(a1, b1, 1.0E-6 * f + 1.0E-4) << name;
      EXPECT_NEAR(a2, b2, 1.0E-6 * f + 1.0E-4) << name;
    }
  }
}

TEST(ConvergeTest, BadBlocksAreRefusedWithAReason) {
  struct Bad {
    const char* what;
    cvb::Block block;
  };
  cvb::Block spec;
  // The valid base: start 0.5 within 0 to 1, tolerance 1e-6, and true marks a spec variable. Each
  // block below is a copy with a change that makes it unacceptable.
  spec.vars = {{"S", "", 0.5, 1e-6, 0.0, 1.0, true}};
  cvb::Block inverted = spec;
  // The minimum of 2 now lies above the maximum of 1.
  inverted.vars[0].min = 2.0;
  cvb::Block outside = spec;
  outside.vars[0].start = 3.0;
  cvb::Block tear_method = spec;
  tear_method.method = cvb::Method::kWegstein;
  cvb::Block two_for_secant = spec;
  two_for_secant.vars.push_back(spec.vars[0]);
  two_for_secant.method = cvb::Method::kSecant;
  cvb::Block zero_tol = spec;
  zero_tol.vars[0].tol = 0.0;
  const Bad cases[] = {
      {"empty", cvb::Block{}},           {"inverted", inverted}, {"outside", outside}, {"tear method", tear_method},
      {"secant of two", two_for_secant}, {"zero tol", zero_tol}};
  for (const auto& c : cases) {
    // Counts calls of the function; zero shows that the refusal came before the first pass.
    int evaluations = 0;
    const auto out = cvb::converge(c.block, [&](std::span<const double>, std::span<double>) { ++evaluations; });
    EXPECT_FALSE(out.converged) << c.what;
    EXPECT_EQ(evaluations, 0) << c.what;
    EXPECT_FALSE(out.message.empty()) << c.what;
  }
}

// A spec function without a root: every spec method must end the pass
// itself, well before the host's pass limit, and say why (issue 16: the
// multivariable solver's failures and the statuses on which IGO stays 1
// ran the loop to its limit or for ever).
TEST(ConvergeTest, EveryMethodEndsOnASpecWithoutARoot) {
  const cvb::Method methods[] = {cvb::Method::kSecant,       cvb::Method::kBracket,  cvb::Method::kHalving,
                                 cvb::Method::kBroydenSpecs, cvb::Method::kMultivar, cvb::Method::kNewton};
  for (cvb::Method m : methods) {
    cvbhost_reset();
    cvb::Block b;
    b.method = m;
    b.max_passes = 1000;
    b.vars = {{"DS1", "", 1.0, 1e-6, -3.0, 3.0, true}};
    // The function is 3 at the start and never below 2, its value at x = 0, so no point within the
    // bounds meets the tolerance.
    const auto out = cvb::converge(b, [](std::span<const double> x, std::span<double> f) { f[0] = x[0] * x[0] + 2.0; });
    EXPECT_FALSE(out.converged) << cvb::to_string(m);
    EXPECT_LT(out.passes, 300) << cvb::to_string(m) << ": " << out.message;
    EXPECT_NE(out.message, "pass limit reached") << cvb::to_string(m);
  }
}

// The Broyden driver put a block's largest step one slot low and once per
// variable: a tears-only block got it as QMIN, a spec block as the last
// spec's perturbation. Issue 24: each spec variable's own slot, nothing
// for the tear variables, which the list gives none.
TEST(ConvergeTest, BroydenLargestStepGoesToTheSpecVariablesSlots) {
  namespace bp = cvb::broyden_param;
  cvbhost_reset();
  const double RMISS = 1.0E35;
  cvb::Block tears;
  tears.method = cvb::Method::kBroyden;
  tears.max_step = 0.5;
  tears.vars = {{"S1", "A", 1.0, 1e-8, -10, 10, false}, {"S1", "B", 1.0, 1e-8, -10, 10, false}};
  // Both runs fill this same object, so the checks on the tears must stay ahead of the second
  // call.
  cvb::loop::KernelVectors out;
  cvb::loop::converge(
      tears,
      [](std::span<const double> x, std::span<double> f) {
        f[0] = 0.5 * x[1] + 1.0 - x[0];
        f[1] = 0.25 * x[0] - x[1];
      },
      {}, &out);
  ASSERT_GE(out.rparam.size(), static_cast<std::size_t>(bp::kQMIN));
  // The slot numbers count from 1, hence the minus one. The value 1.0E35 must still stand here
  // although max_step is 0.5.
  EXPECT_EQ(out.rparam[bp::kQMIN - 1], RMISS);
  EXPECT_EQ(out.rparam[bp::perturbation(1) - 1], RMISS);

  // The copy keeps Broyden and the largest step of 0.5; only the variables change, from tears to
  // specs.
  cvb::Block specs = tears;
  specs.vars = {{"DS1", "", 1.0, 1e-8, -10, 10, true}, {"DS2", "", 1.0, 1e-8, -10, 10, true}};
  cvb::loop::converge(
      specs,
      [](std::span<const double> x, std::span<double> f) {
        f[0] = x[0] + 0.1 * x[1] - 2.0;
        f[1] = x[1] - 0.1 * x[0] - 1.0;
      },
      {}, &out);
  const std::int64_t NSPEC = 2;
  ASSERT_GE(out.rparam.size(), static_cast<std::size_t>(bp::rparam_size(NSPEC)));
  for (std::int64_t k = 1; k <= NSPEC; ++k) {
    // The place of a largest step depends on the number of specs as well as on k, while a
    // perturbation's depends on k alone.
    EXPECT_EQ(out.rparam[bp::largest_step(NSPEC, k) - 1], 0.5) << k;
    EXPECT_EQ(out.rparam[bp::perturbation(k) - 1], RMISS) << k;
  }
}

TEST(CliTest, BadCaseMethodOrOptionFailsWithAnErrorLine) {
  const std::vector<std::vector<std::string>> bad = {{"no-such-case"},
                                                     {"recycle", "--method", "nonsense"},
                                                     {"recycle", "--method", "secant"},
                                                     {"--bogus"},
                                                     {"recycle", "--method"}};
  for (const auto& args : bad) {
    std::vector<std::string> store = {"cvbrun"};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers are taken only once store is complete, since a later insertion could move the
    // strings and leave them dangling.
    for (auto& s : store) argv.push_back(s.data());
    testing::internal::CaptureStderr();
    const int rc = cvbrun::main(static_cast<int>(argv.size()), argv.data());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(rc, 0) << args[0];
    EXPECT_NE(err.find("cvbrun: "), std::string::npos) << args[0];
    // Exactly one newline means one error line, with no usage text after it.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

}  // namespace
