// `recycle`: a mixer, a reactor of fixed conversion and a separator that
// returns most of the unreacted feed. Components A -> B; the tear stream is
// the recycle R (flows of A and B, kmol/h), started at zero flow.
//
//   FEED --> MIX --> REACT (A -> B, conversion 60 %) --> SEP --> PRODUCT
//             ^                                           |
//             +------------------ R ----------------------+
//
// The separator returns 90 % of the A and 5 % of the B it receives. The
// constants are illustrative, chosen so that direct substitution converges
// linearly (rate 0.36 on A) in a couple of dozen passes. The exact solution
// is R = (56.25, 4.934210526...) kmol/h: on A, R = 0.9 * 0.4 * (100 + R).
//
// `recycle-spec` adds a design spec: the separator's recovery of A (the
// fraction returned) is adjusted until the product carries 5 kmol/h of A;
// the tears and the spec are converged together. The exact answer is a
// recovery of 35/38: on A the product is 40 (1 - s) / (1 - 0.4 s).
// `recycle-spec-nested` converges the same spec in an outer block and the
// recycle in an inner block, converged at every pass of the outer one.
#include <cstdio>

#include "runner/cases.h"

namespace cvbrun {

namespace {

constexpr double kFeedA = 100.0;      // kmol/h of A in the feed
constexpr double kConversion = 0.60;  // fraction of A reacted
constexpr double kRecycleA = 0.90;    // fraction of A the separator returns
constexpr double kRecycleB = 0.05;    // fraction of B the separator returns
constexpr double kProductA = 5.0;     // kmol/h of A in the product (the spec)
// The spec's description, its flow in the run's units.
std::string spec_text() {
  return "RECOVERY OF A VARIED FOR " + shown_text(kmol_per_hour(), 5.0, 2) + " OF A IN THE PRODUCT";
}

struct Flows {
  double A = 0.0;
  double B = 0.0;
};

Flows react(Flows in) { return {in.A * (1.0 - kConversion), in.B + in.A * kConversion}; }

// One pass: mixer, reactor, separator; returns the calculated recycle.
Flows recycle_from(Flows assumed, double recovery) {
  const Flows mixed{kFeedA + assumed.A, assumed.B};
  const Flows out = react(mixed);
  return {recovery * out.A, kRecycleB * out.B};
}

Flows product_of(Flows assumed, double recovery) {
  const Flows out = react({kFeedA + assumed.A, assumed.B});
  return {(1.0 - recovery) * out.A, (1.0 - kRecycleB) * out.B};
}

std::vector<std::string> describe(Flows recycle, double recovery) {
  const Flows product = product_of(recycle, recovery);
  char line[160];
  std::vector<std::string> v;
  // In the run's units, as the stream table and the report show them.
  auto flow = [](double kmol_h) { return shown(kmol_per_hour(), kmol_h).value; };
  const std::string unit = shown(kmol_per_hour(), 1.0).label;
  std::snprintf(line, sizeof line, "  recycle R:  A %.6f  B %.6f %s", flow(recycle.A), flow(recycle.B), unit.c_str());
  v.emplace_back(line);
  std::snprintf(line, sizeof line, "  product:    A %.6f  B %.6f %s (feed A %.1f %s)", flow(product.A), flow(product.B),
                unit.c_str(), flow(kFeedA), unit.c_str());
  v.emplace_back(line);
  return v;
}

// The streams of one pass at the assumed recycle and recovery.
std::vector<StreamFlow> stream_table(Flows recycle, double recovery) {
  const Flows mixed{kFeedA + recycle.A, recycle.B};
  const Flows out = react(mixed);
  const Flows product = product_of(recycle, recovery);
  const Flows calculated = recycle_from(recycle, recovery);
  std::vector<StreamFlow> v;
  auto add = [&](const char* s, Flows f) {
    v.push_back({s, "A", f.A, kmol_per_hour()});
    v.push_back({s, "B", f.B, kmol_per_hour()});
  };
  add("FEED", {kFeedA, 0.0});
  add("R", recycle);
  add("MIX-OUT", mixed);
  add("REAC-OUT", out);
  add("R-CALC", calculated);
  add("PRODUCT", product);
  return v;
}

class RecycleCase final : public Case {
 public:
  std::string name() const override { return "recycle"; }
  std::string description() const override {
    return "mixer, reactor (A -> B, 60 %) and separator with a recycle of unreacted A";
  }
  std::vector<Method> methods() const override {
    return {Method::kDirect, Method::kWegstein, Method::kBroyden, Method::kNewton};
  }

  Block block() const override {
    Block b;
    b.id = "R-LOOP";
    b.vars = {{"R", "A", 0.0, -1.0E-8, 0.0, cvb::kNoBound}, {"R", "B", 0.0, -1.0E-8, 0.0, cvb::kNoBound}};
    b.max_passes = 200;
    return b;
  }

  void evaluate(std::span<const double> X, std::span<double> F) override {
    const Flows r = recycle_from({X[0], X[1]}, kRecycleA);
    F[0] = r.A - X[0];
    F[1] = r.B - X[1];
  }

  std::vector<std::string> results(std::span<const double> X) override { return describe({X[0], X[1]}, kRecycleA); }
  std::vector<StreamFlow> streams(std::span<const double> X) override { return stream_table({X[0], X[1]}, kRecycleA); }
  ReportUnits units(std::size_t) const override { return kmol_per_hour(); }
  std::vector<double> known_solution() const override { return {56.25, kRecycleB * 93.75 / (1.0 - kRecycleB)}; }
  double solution_tolerance() const override { return 1.0E-5; }
};

class RecycleSpecCase final : public Case {
 public:
  std::string name() const override { return "recycle-spec"; }
  std::string description() const override {
    return "the recycle with the separator's recovery adjusted for 5 kmol/h of A in the product";
  }
  std::vector<Method> methods() const override { return {Method::kBroyden}; }
  Block block() const override {
    Block b;
    b.id = "RS-LOOP";
    b.vars = {{"R", "A", 0.0, -1.0E-8, 0.0, cvb::kNoBound},
              {"R", "B", 0.0, -1.0E-8, 0.0, cvb::kNoBound},
              {"PROD-A", "RECOVERY", 0.9, 1.0E-3, 0.5, 0.99, true}};
    b.max_passes = 200;
    return b;
  }
  void evaluate(std::span<const double> X, std::span<double> F) override {
    const Flows r = recycle_from({X[0], X[1]}, X[2]);
    F[0] = r.A - X[0];
    F[1] = r.B - X[1];
    F[2] = product_of({X[0], X[1]}, X[2]).A - kProductA;
  }
  std::vector<std::string> results(std::span<const double> X) override {
    auto v = describe({X[0], X[1]}, X[2]);
    char line[120];
    std::snprintf(line, sizeof line, "  recovery of A: %.8f (exact 35/38 = %.8f)", X[2], 35.0 / 38.0);
    v.emplace_back(line);
    return v;
  }
  std::vector<StreamFlow> streams(std::span<const double> X) override { return stream_table({X[0], X[1]}, X[2]); }
  ReportUnits units(std::size_t i) const override { return i < 2 ? kmol_per_hour() : ReportUnits{9, 1.0, 0.0}; }
  std::string spec_description(std::size_t) const override { return spec_text(); }
  std::vector<double> known_solution() const override {
    // Recovery 35/38: R(A) = s 0.4 100 / (1 - 0.4 s), R(B) = 0.05 (60 + 0.6 R(A)) / 0.95.
    const double s = 35.0 / 38.0, rA = s * 40.0 / (1.0 - 0.4 * s);
    return {rA, kRecycleB * kConversion * (kFeedA + rA) / (1.0 - kRecycleB), s};
  }
  double solution_tolerance() const override { return 1.0E-4; }
};

// The outer block adjusts the recovery; each of its passes converges the
// recycle in an inner block of its own.
class RecycleSpecNestedCase final : public Case {
 public:
  std::string name() const override { return "recycle-spec-nested"; }
  std::string description() const override {
    return "recycle-spec with an inner tear block converged at every pass of an outer spec block";
  }
  std::vector<Method> methods() const override { return one_spec_methods(); }
  Block block() const override {
    Block b;
    b.id = "SPEC";
    b.vars = {{"PROD-A", "RECOVERY", 0.9, 1.0E-3, 0.5, 0.99, true}};
    b.max_passes = 100;
    return b;
  }
  void evaluate(std::span<const double> X, std::span<double> F) override {
    const Flows r = converge_recycle(X[0]);
    F[0] = product_of(r, X[0]).A - kProductA;
  }
  std::vector<std::string> results(std::span<const double> X) override {
    auto v = describe(converge_recycle(X[0]), X[0]);
    char line[160];
    std::snprintf(line, sizeof line, "  recovery of A: %.8f (exact %.8f); inner passes in all: %d", X[0], 35.0 / 38.0,
                  inner_passes_);
    v.emplace_back(line);
    return v;
  }
  int inner_passes() const override { return inner_passes_; }
  std::vector<StreamFlow> streams(std::span<const double> X) override {
    return stream_table(converge_recycle(X[0]), X[0]);
  }
  ReportUnits units(std::size_t) const override { return {9, 1.0, 0.0}; }
  std::string spec_description(std::size_t) const override { return spec_text(); }
  std::vector<double> known_solution() const override { return {35.0 / 38.0}; }
  // The spec tolerance of 1e-3 kmol/h allows the recovery about 2e-5.
  double solution_tolerance() const override { return 5.0E-5; }
  std::vector<InnerBlock> inner_blocks() const override {
    return {{inner_block(), kmol_per_hour(), inner_last_, inner_kernel_}};
  }

 private:
  Block inner_block() const {
    Block inner;
    inner.id = "R-LOOP";
    inner.vars = {{"R", "A", last_.A, -1.0E-10, 0.0, cvb::kNoBound}, {"R", "B", last_.B, -1.0E-10, 0.0, cvb::kNoBound}};
    inner.method = Method::kDirect;
    inner.max_passes = 500;
    inner.history_size = inner.max_passes;  // its last convergence is reported whole
    return inner;
  }
  // The results, the stream table and the report ask again for the last
  // point evaluated: hand back its recycle rather than converging (and
  // counting) it once more.
  Flows converge_recycle(double recovery) {
    if (have_last_ && recovery == last_recovery_) return last_;
    const Block inner = inner_block();
    const cvb::Outcome out = cvb::loop::converge(
        inner,
        [&](std::span<const double> X, std::span<double> F) {
          const Flows r = recycle_from({X[0], X[1]}, recovery);
          F[0] = r.A - X[0];
          F[1] = r.B - X[1];
        },
        {}, &inner_kernel_);
    inner_passes_ += out.passes;
    inner_last_ = out;
    last_ = {out.x[0], out.x[1]};  // the next outer pass starts from here
    last_recovery_ = recovery;
    have_last_ = true;
    return last_;
  }
  Flows last_;
  double last_recovery_ = 0.0;
  bool have_last_ = false;
  int inner_passes_ = 0;
  cvb::Outcome inner_last_;
  cvb::loop::KernelVectors inner_kernel_;
};

}  // namespace

std::unique_ptr<Case> make_recycle_case() { return std::make_unique<RecycleCase>(); }
std::unique_ptr<Case> make_recycle_spec_case() { return std::make_unique<RecycleSpecCase>(); }
std::unique_ptr<Case> make_recycle_spec_nested_case() { return std::make_unique<RecycleSpecNestedCase>(); }

}  // namespace cvbrun
