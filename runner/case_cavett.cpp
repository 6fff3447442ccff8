// `cavett`: the four-flash recycle problem of Cavett (1963) in the form
// that Rosen gives (CACHE News, 2005), computed with the Peng-Robinson
// (1976) equation of state, all binary interaction parameters zero.
//
//   FEED + R1 + R2 -> AD1 -> FL2 (120 F, 270 psia)
//   FL2 vapour -> FL1 (100 F, 800 psia): vapour = product P1, liquid = R1
//   FL2 liquid + R3 -> AD2 -> FL3 (96 F, 49 psia): vapour = R2
//   FL3 liquid -> FL4 (85 F, 13 psia): vapour = R3, liquid = product P2
//
// Tear streams R1, R2, R3 (16 component flows each, lb-mol/h), started at
// zero flow. The FL1 liquid recycle is larger than the feed and the loop is
// close to singular: substitution needs well over a thousand passes.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runner/cases.h"
#include "runner/flash.h"

namespace cvbrun {

namespace {

constexpr std::size_t kN = 16;

// Critical constants: Poling, Prausnitz and O'Connell, The Properties of
// Gases and Liquids, 5th ed., Appendix A (Tc K, Pc bar, acentric factor).
const std::vector<Component>& components() {
  static const std::vector<Component> c = {
      {"N2", 126.20, 33.98, 0.037},  {"CO2", 304.12, 73.74, 0.225}, {"H2S", 373.40, 89.63, 0.090},
      {"C1", 190.56, 45.99, 0.011},  {"C2", 305.32, 48.72, 0.099},  {"C3", 369.83, 42.48, 0.152},
      {"IC4", 407.85, 36.40, 0.186}, {"NC4", 425.12, 37.96, 0.200}, {"IC5", 460.39, 33.81, 0.229},
      {"NC5", 469.70, 33.70, 0.252}, {"NC6", 507.60, 30.25, 0.300}, {"NC7", 540.20, 27.40, 0.350},
      {"NC8", 568.70, 24.90, 0.399}, {"NC9", 594.60, 22.90, 0.445}, {"NC10", 617.70, 21.10, 0.490},
      {"NC11", 639.00, 19.50, 0.535}};
  return c;
}

// Feed, lb-mol/h (Rosen's statement of the problem).
constexpr double kFeed[kN] = {358.2, 4965.6, 339.4,  2995.5, 2395.5, 2291.0, 604.1, 1539.9,
                              790.4, 1129.9, 1764.7, 2606.7, 1844.5, 1669.0, 831.7, 1214.5};

double kelvin(double fahrenheit) { return (fahrenheit - 32.0) * 5.0 / 9.0 + 273.15; }
double bar(double psia) { return psia * 0.0689475729; }

const char* kTears[3] = {"R1", "R2", "R3"};

class CavettCase final : public Case {
 public:
  CavettCase()
      : fl1_(components(), kelvin(100.0), bar(800.0)),
        fl2_(components(), kelvin(120.0), bar(270.0)),
        fl3_(components(), kelvin(96.0), bar(49.0)),
        fl4_(components(), kelvin(85.0), bar(13.0)) {}

  std::string name() const override { return "cavett"; }
  std::string description() const override {
    return "Cavett's four-flash recycle (16 components, 3 tear streams, Peng-Robinson)";
  }
  std::vector<Method> methods() const override {
    return {Method::kBroyden, Method::kDirect, Method::kWegstein, Method::kNewton};
  }

  Block block() const override {
    Block b;
    b.id = "C-LOOP";
    for (const char* s : kTears) {
      for (const auto& c : components()) b.vars.push_back({s, c.name, 0.0, -1.0E-8, 0.0, cvb::kNoBound});
    }
    b.max_passes = 5000;
    // The loop's slowest mode decays by a factor close to 1 per pass, so
    // Wegstein needs q well below the default -5; accelerating every fifth
    // pass lets the slopes settle between steps (1166 passes with the
    // defaults, 526 with these).
    b.qmin = -20.0;
    b.accel_every = 5;
    return b;
  }

  void evaluate(std::span<const double> X, std::span<double> F) override {
    pass(X);
    for (std::size_t i = 0; i < kN; ++i) {
      F[i] = r1_[i] - X[i];
      F[kN + i] = r2_[i] - X[kN + i];
      F[2 * kN + i] = r3_[i] - X[2 * kN + i];
    }
  }

  std::vector<std::string> results(std::span<const double> X) override {
    pass(X);
    std::vector<std::string> v;
    char line[160];
    std::snprintf(line, sizeof line, "  %-5s %14s %14s %14s %12s", "", "P1", "P2", "FEED", "BALANCE");
    v.emplace_back(line);
    const ReportUnits u = lbmol_per_hour();
    for (std::size_t i = 0; i < kN; ++i) {
      std::snprintf(line, sizeof line, "  %-5s %14.4f %14.4f %14.4f %12.3e", components()[i].name.c_str(),
                    shown(u, p1_[i]).value, shown(u, p2_[i]).value, shown(u, kFeed[i]).value,
                    shown(u, kFeed[i] - p1_[i] - p2_[i]).value);
      v.emplace_back(line);
    }
    v.emplace_back("  (" + shown(u, 1.0).label + "; BALANCE = FEED - P1 - P2)");
    return v;
  }

  ReportUnits units(std::size_t) const override { return lbmol_per_hour(); }

  std::vector<StreamFlow> streams(std::span<const double> X) override {
    pass(X);
    std::vector<StreamFlow> v;
    auto add = [&](const char* s, std::span<const double> flows) {
      for (std::size_t i = 0; i < kN; ++i) v.push_back({s, components()[i].name, flows[i], lbmol_per_hour()});
    };
    add("FEED", kFeed);
    add("R1", X.subspan(0, kN));
    add("R2", X.subspan(kN, kN));
    add("R3", X.subspan(2 * kN, kN));
    add("AD1", ad1_);
    add("FL2-V", fl2v_);
    add("FL2-L", fl2l_);
    add("P1", p1_);
    add("R1-CALC", r1_);
    add("AD2", ad2_);
    add("R2-CALC", r2_);
    add("FL3-L", fl3l_);
    add("R3-CALC", r3_);
    add("P2", p2_);
    return v;
  }

 private:
  // One flowsheet pass, unit by unit, at the assumed tear streams X.
  // A pass at the point of the pass before is that pass: the flashes start
  // from their last solution, so running it again would move the products
  // within the flash tolerance, and the screen, the report and the stream
  // table would each show other digits of one converged point.
  void pass(std::span<const double> X) {
    if (X.size() == last_x_.size() && std::equal(X.begin(), X.end(), last_x_.begin())) return;
    last_x_.assign(X.begin(), X.end());
    ad1_.resize(kN);
    ad2_.resize(kN);
    for (std::size_t i = 0; i < kN; ++i) ad1_[i] = kFeed[i] + X[i] + X[kN + i];
    const FlashResult& s2 = fl2_.flash(ad1_);
    const FlashResult& s1 = fl1_.flash(s2.vapour);
    for (std::size_t i = 0; i < kN; ++i) ad2_[i] = s2.liquid[i] + X[2 * kN + i];
    const FlashResult& s3 = fl3_.flash(ad2_);
    const FlashResult& s4 = fl4_.flash(s3.liquid);
    fl2v_ = s2.vapour;
    fl2l_ = s2.liquid;
    fl3l_ = s3.liquid;
    p1_ = s1.vapour;
    r1_ = s1.liquid;
    r2_ = s3.vapour;
    r3_ = s4.vapour;
    p2_ = s4.liquid;
  }

  FlashDrum fl1_, fl2_, fl3_, fl4_;
  std::vector<double> r1_, r2_, r3_, p1_, p2_, ad1_, ad2_, fl2v_, fl2l_, fl3l_;
  std::vector<double> last_x_;
};

}  // namespace

std::unique_ptr<Case> make_cavett_case() { return std::make_unique<CavettCase>(); }

}  // namespace cvbrun
