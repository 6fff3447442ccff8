// Design-spec cases on a flash drum with the runner's Peng-Robinson flash.
//
// `purity`: a propane / n-butane / n-pentane feed (100 lb-mol/h each) is
// flashed at 100 psia; the drum temperature is adjusted until the vapour
// product holds 50 mol % propane. The bounds 120-160 F lie inside the
// two-phase region of this feed at this pressure (bubble point near 115 F,
// dew point near 165 F, from the same equation of state), where the purity
// falls smoothly from about 66 % to 38 %.
//
// `two-specs`: the same drum followed by a splitter that sends a fraction
// of the vapour to product; the temperature and the split fraction are
// adjusted together until the vapour product holds 50 mol % propane and
// its flow is 60 lb-mol/h.
#include <cmath>
#include <cstdio>

#include "runner/cases.h"
#include "runner/flash.h"

namespace cvbrun {

namespace {

const std::vector<Component>& components() {
  // Poling, Prausnitz and O'Connell, 5th ed., Appendix A.
  static const std::vector<Component> c = {
      {"C3", 369.83, 42.48, 0.152}, {"NC4", 425.12, 37.96, 0.200}, {"NC5", 469.70, 33.70, 0.252}};
  return c;
}

constexpr double kFeed[3] = {100.0, 100.0, 100.0};  // lb-mol/h
constexpr double kPressurePsia = 100.0;
constexpr double kTargetPurity = 0.50;  // mole fraction of propane in the vapour product
constexpr double kTargetFlow = 60.0;    // lb-mol/h of vapour product

double kelvin(double fahrenheit) { return (fahrenheit - 32.0) * 5.0 / 9.0 + 273.15; }

struct Drum {
  double vapour_flow = 0.0;
  double propane_fraction = 0.0;
  std::vector<double> vapour, liquid;
};

Drum flash_at(double T_fahrenheit) {
  FlashDrum d(components(), kelvin(T_fahrenheit), kPressurePsia * 0.0689475729);
  const FlashResult& r = d.flash(kFeed);
  Drum out;
  out.vapour = r.vapour;
  out.liquid = r.liquid;
  for (double v : r.vapour) out.vapour_flow += v;
  out.propane_fraction = out.vapour_flow > 0.0 ? r.vapour[0] / out.vapour_flow : 0.0;
  return out;
}

// The streams around the drum, and the vapour split when `split` >= 0.
std::vector<StreamFlow> drum_streams(const Drum& d, double split) {
  std::vector<StreamFlow> v;
  for (std::size_t i = 0; i < components().size(); ++i) {
    const std::string& c = components()[i].name;
    v.push_back({"FEED", c, kFeed[i], lbmol_per_hour()});
    v.push_back({"VAPOUR", c, d.vapour[i], lbmol_per_hour()});
    v.push_back({"LIQUID", c, d.liquid[i], lbmol_per_hour()});
    if (split >= 0.0) {
      v.push_back({"PRODUCT", c, split * d.vapour[i], lbmol_per_hour()});
      v.push_back({"PURGE", c, d.vapour[i] - split * d.vapour[i], lbmol_per_hour()});
    }
  }
  return v;
}

// Temperature in F to K; the split fraction is dimensionless.

class PurityCase final : public Case {
 public:
  std::string name() const override { return "purity"; }
  std::string description() const override {
    return "flash temperature adjusted until the vapour holds 50 mol % propane (one design spec)";
  }
  std::vector<Method> methods() const override { return one_spec_methods(); }
  Block block() const override {
    Block b;
    b.id = "P-SPEC";
    b.vars = {{"PURITY", "T", 125.0, 1.0E-5, 120.0, 160.0, true}};
    b.max_passes = 100;
    return b;
  }
  void evaluate(std::span<const double> X, std::span<double> F) override {
    F[0] = flash_at(X[0]).propane_fraction - kTargetPurity;
  }
  std::vector<std::string> results(std::span<const double> X) override {
    const Drum d = flash_at(X[0]);
    char line[160];
    std::snprintf(line, sizeof line, "  drum at %s: vapour %s, %.6f mol %% propane",
                  shown_text(fahrenheit(), X[0], 6).c_str(), shown_text(lbmol_per_hour(), d.vapour_flow, 4).c_str(),
                  100.0 * d.propane_fraction);
    return {line};
  }
  std::vector<StreamFlow> streams(std::span<const double> X) override { return drum_streams(flash_at(X[0]), -1.0); }
  ReportUnits units(std::size_t) const override { return fahrenheit(); }
  std::string spec_description(std::size_t) const override {
    return "DRUM TEMPERATURE VARIED FOR 50 MOL % PROPANE IN THE VAPOUR";
  }
};

class TwoSpecsCase final : public Case {
 public:
  std::string name() const override { return "two-specs"; }
  std::string description() const override {
    return "flash temperature and vapour split adjusted for product purity and flow (two design specs)";
  }
  std::vector<Method> methods() const override { return {Method::kBroydenSpecs, Method::kMultivar, Method::kBroyden}; }
  Block block() const override {
    Block b;
    b.id = "TWO-SPEC";
    b.vars = {{"PURITY", "T", 125.0, 1.0E-5, 120.0, 160.0, true}, {"FLOW", "SPLIT", 0.9, 1.0E-3, 0.05, 1.0, true}};
    b.max_passes = 100;
    return b;
  }
  void evaluate(std::span<const double> X, std::span<double> F) override {
    const Drum d = flash_at(X[0]);
    F[0] = d.propane_fraction - kTargetPurity;
    F[1] = X[1] * d.vapour_flow - kTargetFlow;
  }
  std::vector<std::string> results(std::span<const double> X) override {
    const Drum d = flash_at(X[0]);
    char line[200];
    std::snprintf(line, sizeof line, "  drum at %s, split %.6f: product %s, %.6f mol %% propane",
                  shown_text(fahrenheit(), X[0], 6).c_str(), X[1],
                  shown_text(lbmol_per_hour(), X[1] * d.vapour_flow, 4).c_str(), 100.0 * d.propane_fraction);
    return {line};
  }
  std::vector<StreamFlow> streams(std::span<const double> X) override { return drum_streams(flash_at(X[0]), X[1]); }
  ReportUnits units(std::size_t i) const override { return i == 0 ? fahrenheit() : ReportUnits{9, 1.0, 0.0}; }
  std::string spec_description(std::size_t i) const override {
    return i == 0 ? "DRUM TEMPERATURE VARIED FOR 50 MOL % PROPANE IN THE VAPOUR"
                  : "VAPOUR SPLIT VARIED FOR " + shown_text(lbmol_per_hour(), kTargetFlow, 2) + " OF PRODUCT";
  }
};

}  // namespace

std::unique_ptr<Case> make_purity_case() { return std::make_unique<PurityCase>(); }
std::unique_ptr<Case> make_two_specs_case() { return std::make_unique<TwoSpecsCase>(); }

}  // namespace cvbrun
