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
#include <cstdio>

#include "runner/cases.h"

namespace cvbrun {

namespace {

constexpr double kFeedA = 100.0;        // kmol/h of A in the feed
constexpr double kConversion = 0.60;    // fraction of A reacted
constexpr double kRecycleA = 0.90;      // fraction of A the separator returns
constexpr double kRecycleB = 0.05;      // fraction of B the separator returns

struct Flows {
  double A = 0.0;
  double B = 0.0;
};

class RecycleCase final : public Case {
 public:
  std::string name() const override { return "recycle"; }
  std::string description() const override {
    return "mixer, reactor (A -> B, 60 %) and separator with a recycle of unreacted A";
  }
  std::vector<Method> methods() const override { return {Method::kDirect}; }

  Block block() const override {
    Block b;
    b.id = "R-LOOP";
    b.vars = {{"R", "A", 0.0, -1.0E-8, 0.0, 1.0E35}, {"R", "B", 0.0, -1.0E-8, 0.0, 1.0E35}};
    b.max_passes = 200;
    return b;
  }

  void evaluate(std::span<const double> X, std::span<double> F) override {
    const Flows r = recycle_from({X[0], X[1]});
    F[0] = r.A - X[0];
    F[1] = r.B - X[1];
  }

  std::vector<std::string> results(std::span<const double> X) override {
    const Flows in{kFeedA + X[0], X[1]};
    const Flows out = react(in);
    const Flows product{out.A - kRecycleA * out.A, out.B - kRecycleB * out.B};
    char line[160];
    std::vector<std::string> v;
    std::snprintf(line, sizeof line, "  recycle R:  A %.6f  B %.6f kmol/h", X[0], X[1]);
    v.emplace_back(line);
    std::snprintf(line, sizeof line, "  product:    A %.6f  B %.6f kmol/h (feed A %.1f)", product.A,
                  product.B, kFeedA);
    v.emplace_back(line);
    return v;
  }

 private:
  static Flows react(Flows in) { return {in.A * (1.0 - kConversion), in.B + in.A * kConversion}; }

  // One pass: mixer, reactor, separator; returns the calculated recycle.
  static Flows recycle_from(Flows assumed) {
    const Flows mixed{kFeedA + assumed.A, assumed.B};
    const Flows out = react(mixed);
    return {kRecycleA * out.A, kRecycleB * out.B};
  }
};

}  // namespace

std::unique_ptr<Case> make_recycle_case() { return std::make_unique<RecycleCase>(); }

}  // namespace cvbrun
