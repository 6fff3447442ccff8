// Flowsheet-free optimization cases: problems 71, 35 and 39 of Hock and
// Schittkowski (1981), for every method that takes their constraints
// (the Complex method takes inequalities only: hs035 alone).
#include <cstdio>

#include "runner/opt_cases.h"

namespace cvbrun {

namespace {

// f returns the objective and writes one value per entry of constraints into c, so the order of
// constraints must match the c indices f uses, as decisions must match x.
struct HsProblem {
  const char* name;
  const char* description;
  std::vector<cvb::Decision> decisions;
  std::vector<cvb::Constraint> constraints;
  double (*f)(std::span<const double> x, std::span<double> c);
};

// Inequalities are held as c >= 0, equalities as c = 0. At the start (1, 5, 5, 1) c[0] is 52 - 40
// = 12, c[1] is 25 - 25 = 0 and the objective is 11 + 5 = 16.
double hs071(std::span<const double> x, std::span<double> c) {
  c[0] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] - 40.0;
  c[1] = x[0] * x[1] * x[2] * x[3] - 25.0;
  return x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2];
}

double hs035(std::span<const double> x, std::span<double> c) {
  c[0] = 3.0 - x[0] - x[1] - 2.0 * x[2];
  return 9.0 - 8.0 * x[0] - 6.0 * x[1] - 4.0 * x[2] + 2.0 * x[0] * x[0] + 2.0 * x[1] * x[1] + x[2] * x[2] +
         2.0 * x[0] * x[1] + 2.0 * x[0] * x[2];
}

// The squares of x[2] and x[3] act as slacks: with both c at zero, x[0]^3 <= x[1] <= x[0]^2, so
// x[0] cannot exceed 1 and the least objective is -1.
double hs039(std::span<const double> x, std::span<double> c) {
  c[0] = x[1] - x[0] * x[0] * x[0] - x[2] * x[2];
  c[1] = x[0] * x[0] - x[1] - x[3] * x[3];
  return -x[0];
}

class HsCase final : public OptCase {
 public:
  explicit HsCase(HsProblem p) : p_(std::move(p)) {}
  std::string name() const override { return p_.name; }
  std::string description() const override { return p_.description; }
  std::vector<std::string> methods() const override {
    std::vector<std::string> v = {"sqp", "sqp-dgopt", "slp", "bobyqa"};
    bool equalities = false;
    // One equality is enough to drop "complex".
    for (const auto& c : p_.constraints) equalities = equalities || c.equality;
    if (!equalities) v.push_back("complex");
    return v;
  }
  void select(const std::string& method) override {
    method_ = method;
    // The count restarts here, so passes() covers only the method selected last.
    passes_ = 0;
  }
  cvb::OptBlock block() const override {
    cvb::OptBlock b;
    b.id = "HS-OPT";
    cvb::opt_method_from_string(method_, &b.method);
    b.decisions = p_.decisions;
    // A copy: the looser tolerances set below for BOBYQA leave p_ unchanged for the other methods.
    b.constraints = p_.constraints;
    if (b.method == cvb::OptMethod::kBobyqa) {
      // A squared penalty meets tight tolerances only after many cycles.
      for (auto& c : b.constraints) c.tol = 1.0E-4;
      b.objective_tol = 1.0E-6;
      b.max_passes = 5000;
    }
    return b;
  }
  double evaluate(std::span<const double> x, std::span<double> f) override {
    ++passes_;
    return p_.f(x, f);
  }
  int passes() const override { return passes_; }
  std::vector<std::string> results(std::span<const double> x) override {
    // f writes its constraints by index, so c needs its full size even though only the objective
    // is printed. Calling p_.f directly keeps this evaluation out of passes_.
    std::vector<double> c(p_.constraints.size());
    const double f = p_.f(x, c);
    char line[200];
    std::string s = "  x:";
    for (double v : x) {
      std::snprintf(line, sizeof line, " %.8f", v);
      s += line;
    }
    std::snprintf(line, sizeof line, "  objective %.10f", f);
    return {s, line};
  }

 private:
  HsProblem p_;
  std::string method_ = "sqp";
  int passes_ = 0;
};

}  // namespace

// Decisions are listed as name, start, lower and upper bound; constraints as name, equality flag
// and tolerance.
std::vector<std::unique_ptr<OptCase>> make_hs_cases() {
  std::vector<std::unique_ptr<OptCase>> v;
  v.push_back(std::make_unique<HsCase>(
      HsProblem{"hs071",
                "Hock-Schittkowski 71: 4 variables, an equality and an inequality (optimization)",
                {{"X1", 1, 1, 5}, {"X2", 5, 1, 5}, {"X3", 5, 1, 5}, {"X4", 1, 1, 5}},
                {{"SUMSQ", true, 1e-6}, {"PRODUCT", false, 1e-6}},
                hs071}));
  // With x >= 0 the constraint already limits X1 and X2 to 3 and X3 to 1.5, so the upper bounds of
  // 10 do not bind at a feasible point.
  v.push_back(
      std::make_unique<HsCase>(HsProblem{"hs035",
                                         "Hock-Schittkowski 35: a quadratic under one linear inequality (optimization)",
                                         {{"X1", 0.5, 0, 10}, {"X2", 0.5, 0, 10}, {"X3", 0.5, 0, 10}},
                                         {{"SUM", false, 1e-6}},
                                         hs035}));
  v.push_back(std::make_unique<HsCase>(
      HsProblem{"hs039",
                "Hock-Schittkowski 39: a linear objective under two nonlinear equalities (optimization)",
                {{"X1", 2, -10, 10}, {"X2", 2, -10, 10}, {"X3", 2, -10, 10}, {"X4", 2, -10, 10}},
                {{"C1", true, 1e-6}, {"C2", true, 1e-6}},
                hs039}));
  return v;
}

std::vector<std::unique_ptr<OptCase>> all_opt_cases() {
  std::vector<std::unique_ptr<OptCase>> v;
  v.push_back(make_williams_otto_case());
  for (auto& c : make_hs_cases()) v.push_back(std::move(c));
  return v;
}

// Builds every case anew and moves the match out of the temporary list; the rest are destroyed on
// return. An unknown name gives nullptr, which the caller must check.
std::unique_ptr<OptCase> find_opt_case(const std::string& name) {
  for (auto& c : all_opt_cases()) {
    if (c->name() == name) return std::move(c);
  }
  return nullptr;
}

}  // namespace cvbrun
