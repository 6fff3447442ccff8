// `williams-otto`: the plant of runner/williams_otto.h, its return on
// investment maximised over the feeds FA and FB, the reactor temperature
// T and volume V and the purge fraction eta at the production FP = 4763
// lb/h (the ROI is homogeneous of degree 0 in the flows and V: the
// production fixes the scale). The recycle R is the tear stream (six
// component flows); how it is converged depends on the method:
//
//   sqp, sqp-dgopt, slp  the tears are equality constraints of the SQP
//                        block, converged with the optimization
//                        (infeasible path): one flowsheet pass a point
//   sqp-feasible         the same SQP over the five decisions, the
//                        recycle converged by an inner Broyden block at
//                        every point (feasible path)
//   bobyqa               the recycle converged inside; FP = 4763 the
//                        penalty layer's equality
//   complex              the recycle converged inside together with a
//                        design spec that varies FA for FP = 4763 (the
//                        Complex method takes inequalities only): four
//                        decisions remain
//
// eta's lower bound is 0.01: without a purge the recycle is unbounded.
#include <cmath>
#include <cstdio>

#include "runner/opt_cases.h"
#include "runner/williams_otto.h"

namespace cvbrun {

namespace {

using namespace wo;

inline ReportUnits lb_per_hour() { return {4, 0.45359237 / 3600.0, 0.0}; }
inline ReportUnits rankine() { return {1, 5.0 / 9.0, 0.0}; }
inline ReportUnits plain() { return {9, 1.0, 0.0}; }

constexpr double kFpTol = 0.01;             // lb/h
constexpr double kTearTol = -1.0E-6;        // relative, infeasible path
constexpr double kInnerTearTol = -1.0E-10;  // relative, converged inside: derivatives by differences need it tight

struct DecisionSpec {
  const char* name;
  double start, min, max;
  ReportUnits units;
};

const DecisionSpec kDecisions[5] = {{"FA", 6500.0, 1000.0, 30000.0, lb_per_hour()},
                                    {"FB", 14700.0, 1000.0, 60000.0, lb_per_hour()},
                                    {"T", 655.0, 580.0, 680.0, rankine()},
                                    {"V", 60.0, 30.0, 100.0, plain()},
                                    {"ETA", 0.1, 0.01, 0.99, plain()}};

// The Complex method starts from a point where FA can make FP = 4763 (at
// the common start's FB of 14700 lb/h no FA can).
constexpr double kComplexStartFB = 30000.0, kComplexStartFA = 11000.0;

class WilliamsOttoCase final : public OptCase {
 public:
  std::string name() const override { return "williams-otto"; }
  std::string description() const override {
    return "Williams-Otto plant: ROI maximised over feeds, reactor and purge at FP = 4763 lb/h (optimization)";
  }
  std::vector<std::string> methods() const override {
    return {"sqp", "sqp-dgopt", "slp", "sqp-feasible", "bobyqa", "complex"};
  }
  void select(const std::string& method) override {
    method_ = method;
    passes_ = 0;
    recycle_ = start_recycle();
    fa_ = complex() ? kComplexStartFA : kDecisions[0].start;
    inner_last_ = {};
    inner_kernel_ = {};
  }
  bool infeasible_path() const { return method_ == "sqp" || method_ == "sqp-dgopt" || method_ == "slp"; }
  bool complex() const { return method_ == "complex"; }

  cvb::OptBlock block() const override {
    cvb::OptBlock b;
    b.id = "WO-OPT";
    b.maximize = true;
    cvb::OptMethod m = cvb::OptMethod::kSqp;
    if (method_ == "sqp-dgopt") m = cvb::OptMethod::kSqpDgopt;
    if (method_ == "slp") m = cvb::OptMethod::kSlp;
    if (method_ == "bobyqa") m = cvb::OptMethod::kBobyqa;
    if (complex()) m = cvb::OptMethod::kComplex;
    b.method = m;
    if (infeasible_path()) {
      const Flows r = start_recycle();
      for (int i = 0; i < kComponents; ++i) {
        cvb::Variable v{"R", kComponentNames[i], r[i], kTearTol, 0.0, cvb::kNoBound, false};
        b.tears.push_back(v);
      }
    }
    for (int j = complex() ? 1 : 0; j < 5; ++j) {
      const DecisionSpec& d = kDecisions[j];
      b.decisions.push_back({d.name, d.start, d.min, d.max});
    }
    if (complex()) {
      // The inner block holds FP where it converges: the Complex method
      // keeps its vertices where it does (1 less its largest error over
      // tolerance, not below 0 when converged).
      b.constraints = {{"FP-HELD", false, 1.0E-6}};
      b.decisions[0].start = kComplexStartFB;
    } else {
      b.constraints = {{"FP", true, kFpTol}};
    }
    b.objective_tol = 1.0E-7;
    // Feasible path: every value carries the error of the recycle
    // converged inside, and the difference steps must stand above it.
    if (!infeasible_path()) b.noise = std::abs(kInnerTearTol);
    b.max_passes = 20000;
    b.max_iterations = 500;
    // Successive LP closes in linearly and needs some 380 iterations here:
    // the SQP block's history has room for every iteration the limit
    // allows (the kernel's limit is that room).
    b.history = b.max_iterations;
    if (m == cvb::OptMethod::kBobyqa) {
      // The ROI does not change along the ray that scales every flow and V
      // (FP's multiplier is 0): the penalty only fixes the scale, and a
      // weight near the ROI's own curvature keeps the scaled problem
      // well conditioned.
      b.constraints[0].tol = 0.5;
      b.penalty = 1.0E-5;
      b.objective_tol = 1.0E-6;
      b.max_passes = 3000;
    }
    if (complex()) {
      b.objective_tol = 1.0E-8;
      // Far from the start most of the box cannot make FP = 4763 at all.
      b.spread = 0.2;
    }
    return b;
  }

  Decisions decisions_of(std::span<const double> x) const {
    const std::size_t t = infeasible_path() ? kComponents : 0;
    Decisions d;
    if (complex()) {
      d.FA = fa_;
      d.FB = x[0];
      d.T = x[1];
      d.V = x[2];
      d.eta = x[3];
    } else {
      d.FA = x[t];
      d.FB = x[t + 1];
      d.T = x[t + 2];
      d.V = x[t + 3];
      d.eta = x[t + 4];
    }
    return d;
  }

  double evaluate(std::span<const double> x, std::span<double> f) override {
    if (infeasible_path()) {
      Flows r;
      for (int i = 0; i < kComponents; ++i) r[i] = x[i];
      last_ = run_units(decisions_of(x), r);
      ++passes_;
      for (int i = 0; i < kComponents; ++i) f[i] = last_.R[i] - r[i];
      f[kComponents] = last_.FP - kProduction;
      recycle_ = r;
      return last_.roi;
    }
    converge_inside(x);
    if (complex()) {
      f[0] = 1.0 - std::min(inner_last_.max_err_tol, 1.0E6);
    } else {
      f[0] = last_.FP - kProduction;
    }
    // A point whose recycle does not converge is no candidate.
    if (!inner_last_.converged) return -1.0E3;
    return last_.roi;
  }

  int passes() const override { return passes_; }
  std::string objective_name() const override { return "ROI"; }
  std::string objective_unit() const override { return "%"; }

  // The recycle (and FA under Complex) converged inside at decisions x,
  // from where the last point left it.
  void converge_inside(std::span<const double> x) {
    const Decisions d0 = decisions_of(x);
    if (complex()) {
      // FP is largest at some FA and falls beyond it: every point starts
      // from the same low feed ratio, so that the spec finds the root
      // below that peak (the economic one) and a point's value does not
      // depend on the points before it.
      const double scale = d0.FB / kComplexStartFB;
      fa_ = kComplexStartFA * scale;
      recycle_ = start_recycle();
      for (double& r : recycle_) r *= scale;
    }
    cvb::Block inner = inner_block();
    const cvb::Outcome out = cvb::loop::converge(
        inner,
        [&](std::span<const double> X, std::span<double> F) {
          Decisions d = d0;
          Flows r;
          for (int i = 0; i < kComponents; ++i) r[i] = X[i];
          if (complex()) d.FA = X[kComponents];
          last_ = run_units(d, r);
          ++passes_;
          for (int i = 0; i < kComponents; ++i) F[i] = last_.R[i] - r[i];
          if (complex()) F[kComponents] = last_.FP - kProduction;
        },
        {}, &inner_kernel_);
    inner_last_ = out;
    // The next point starts from this one's converged recycle; a recycle
    // that did not converge is no start.
    if (out.converged) {
      for (int i = 0; i < kComponents; ++i) recycle_[i] = out.x[i];
      if (complex()) fa_ = out.x[kComponents];
    }
  }

  cvb::Block inner_block() const {
    cvb::Block b;
    b.id = complex() ? "WO-RECYC-FP" : "WO-RECYCLE";
    b.method = cvb::Method::kBroyden;
    b.max_passes = 200;
    b.history_size = b.max_passes;  // its last convergence is reported whole
    // Small steps of FA keep the spec on the near side of FP's peak.
    if (complex()) b.max_step = 0.05;
    for (int i = 0; i < kComponents; ++i) {
      b.vars.push_back({"R", kComponentNames[i], recycle_[i], kInnerTearTol, 0.0, cvb::kNoBound, false});
    }
    if (complex()) b.vars.push_back({"FP-SPEC", "FA", fa_, kFpTol, kDecisions[0].min, kDecisions[0].max, true});
    return b;
  }

  std::vector<InnerBlock> inner_blocks() const override {
    if (infeasible_path() || method_.empty()) return {};
    return {{inner_block(), lb_per_hour(), inner_last_, inner_kernel_}};
  }

  // The full state at x: recycle and decisions.
  std::pair<Decisions, Flows> state(std::span<const double> x) const {
    Decisions d = decisions_of(x);
    Flows r = recycle_;
    if (infeasible_path()) {
      for (int i = 0; i < kComponents; ++i) r[i] = x[i];
    }
    return {d, r};
  }

  std::vector<std::string> results(std::span<const double> x) override {
    const auto [d, r] = state(x);
    const Pass p = run_units(d, r);
    std::vector<std::string> v;
    char line[240];
    std::snprintf(line, sizeof line, "  ROI %.5f %%  FP %s  purge %s", p.roi,
                  shown_text(lb_per_hour(), p.FP, 3).c_str(), shown_text(lb_per_hour(), p.Fpurge, 3).c_str());
    v.emplace_back(line);
    std::snprintf(line, sizeof line, "  FA %s  FB %s  T %s  V %.4f ft3  eta %.6f",
                  shown_text(lb_per_hour(), d.FA, 2).c_str(), shown_text(lb_per_hour(), d.FB, 2).c_str(),
                  shown_text(rankine(), d.T, 4).c_str(), d.V, d.eta);
    v.emplace_back(line);
    std::string rec = "  recycle R:";
    for (int i = 0; i < kComponents; ++i) {
      // A flow of -4e-22 (G at the optimum) would print as "-0.000".
      const double flow = shown(lb_per_hour(), r[i]).value;
      std::snprintf(line, sizeof line, " %s %.3f", kComponentNames[i], std::fabs(flow) < 5.0E-4 ? 0.0 : flow);
      rec += line;
    }
    v.push_back(rec + " " + shown(lb_per_hour(), 1.0).label);
    return v;
  }

  std::vector<StreamFlow> streams(std::span<const double> x) override {
    const auto [d, r] = state(x);
    const Pass p = run_units(d, r);
    std::vector<StreamFlow> v;
    v.push_back({"FEED-A", "A", d.FA, lb_per_hour()});
    v.push_back({"FEED-B", "B", d.FB, lb_per_hour()});
    for (int i = 0; i < kComponents; ++i) v.push_back({"EFFLUENT", kComponentNames[i], p.E[i], lb_per_hour()});
    v.push_back({"HEAVIES", "G", p.FG, lb_per_hour()});
    v.push_back({"PRODUCT", "P", p.FP, lb_per_hour()});
    const double bottoms[kComponents] = {p.E[kA], p.E[kB], p.E[kC], p.E[kE], 0.1 * p.E[kE], 0.0};
    for (int i = 0; i < kComponents; ++i) v.push_back({"PURGE", kComponentNames[i], d.eta * bottoms[i], lb_per_hour()});
    for (int i = 0; i < kComponents; ++i) v.push_back({"R", kComponentNames[i], p.R[i], lb_per_hour()});
    return v;
  }

  ReportUnits units(std::size_t i) const override {
    if (infeasible_path()) {
      if (i < kComponents) return lb_per_hour();
      i -= kComponents;
    }
    return kDecisions[complex() ? i + 1 : i].units;
  }
  // FP - 4763 lb/h; the Complex method's held FP is 1 less a ratio.
  ReportUnits constraint_units(std::size_t) const override { return complex() ? plain() : lb_per_hour(); }

  std::vector<NamedValue> extra_values(std::span<const double> x) override {
    std::vector<NamedValue> v;
    const auto [d, r] = state(x);
    if (complex()) v.push_back({"FA", d.FA, lb_per_hour()});
    if (!infeasible_path()) {
      for (int i = 0; i < kComponents; ++i) v.push_back({std::string("R ") + kComponentNames[i], r[i], lb_per_hour()});
    }
    return v;
  }

 private:
  std::string method_;
  int passes_ = 0;
  Flows recycle_ = start_recycle();
  double fa_ = kDecisions[0].start;
  Pass last_;
  cvb::Outcome inner_last_;
  cvb::loop::KernelVectors inner_kernel_;
};

}  // namespace

std::unique_ptr<OptCase> make_williams_otto_case() { return std::make_unique<WilliamsOttoCase>(); }

}  // namespace cvbrun
