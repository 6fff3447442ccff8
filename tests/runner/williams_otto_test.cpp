// The Williams-Otto plant by every method of the runner: the ROI against
// the SQP optimum, that optimum against the first-order conditions the
// test computes on the converged flowsheet, the production and the tears
// within tolerance at the end, and the passes of infeasible against
// feasible path from the same start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cvb/optimize.hpp"
#include "host_fixture.h"
#include "runner/opt_cases.h"
#include "runner/williams_otto.h"

namespace {

namespace wo = cvbrun::wo;

struct WoRun {
  cvb::OptOutcome out;
  cvb::OptBlock block;
  int passes = 0;  // flowsheet passes, inner ones included
  bool inner_converged = true;
  std::vector<cvbrun::OptCase::NamedValue> extra;
};

WoRun run_method(const std::string& method) {
  cvbhost_reset();
  auto c = cvbrun::find_opt_case("williams-otto");
  c->select(method);
  WoRun r;
  r.block = c->block();
  r.out = cvb::optimize(r.block, [&](std::span<const double> x, std::span<double> f) { return c->evaluate(x, f); });
  r.passes = c->passes();
  for (const auto& inner : c->inner_blocks()) r.inner_converged = r.inner_converged && inner.last.converged;
  r.extra = c->extra_values(r.out.x);
  std::printf("[ passes   ] williams-otto %s: %d flowsheet passes, %d evaluations, %d iterations, ROI %.6f %%\n",
              method.c_str(), r.passes, r.out.passes, r.out.iterations, r.out.objective);
  return r;
}

const WoRun& sqp_optimum() {
  static const WoRun r = run_method("sqp");
  return r;
}

// The recycle converged by direct substitution at decisions d, from R.
wo::Flows converged_recycle(const wo::Decisions& d, wo::Flows R) {
  for (int k = 0; k < 20000; ++k) {
    const wo::Pass p = wo::run_units(d, R);
    double change = 0.0;
    for (int i = 0; i < wo::kComponents; ++i) change = std::max(change, std::abs(p.R[i] - R[i]) / std::max(1.0, R[i]));
    R = p.R;
    if (change < 1e-14) break;
  }
  return R;
}

wo::Decisions decisions_of(const cvb::OptOutcome& out, std::size_t first) {
  return {out.x[first], out.x[first + 1], out.x[first + 2], out.x[first + 3], out.x[first + 4]};
}

TEST(WilliamsOtto, SqpReachesThePublishedOptimumWithTearsAndProductionWithinTolerance) {
  const WoRun& r = sqp_optimum();
  ASSERT_TRUE(r.out.converged) << r.out.message;
  EXPECT_NEAR(r.out.objective, 121.10877, 0.001);
  // Tears, then FP - 4763, each within its tolerance.
  for (int i = 0; i < wo::kComponents; ++i) {
    EXPECT_LE(std::abs(r.out.f[i]), cvb::absolute_tolerance(r.block.tears[i], r.out.x[i])) << "tear " << i;
  }
  EXPECT_LE(std::abs(r.out.f[wo::kComponents]), r.block.constraints[0].tol);
  EXPECT_EQ(r.out.multipliers.size(), 1u);
}

// The first-order conditions on the plant itself: with the recycle
// converged at every point (central differences of the converged
// flowsheet), the gradient of the ROI is a multiple of the gradient of FP
// in every decision that is not at a bound. The ROI is homogeneous of
// degree 0 in the flows and V, so that multiple (FP's multiplier) is 0.
// The first-order conditions of the converged plant at decisions d: the
// gradients (central differences, the recycle converged at every point,
// per unit of each decision's range) of the ROI and of FP, FP's multiplier
// mu by least squares and the largest component of grad ROI - mu grad FP.
struct Kkt {
  double mu = 0.0, residual = 0.0;
  bool interior = true;  // no decision within a step of its bounds
};

Kkt kkt_at(const wo::Decisions& d, const wo::Flows& R0) {
  auto at = [&](const wo::Decisions& e) { return wo::run_units(e, converged_recycle(e, R0)); };
  const double lo[5] = {1000, 1000, 580, 30, 0.01}, hi[5] = {30000, 60000, 680, 100, 0.99};
  double groi[5], gfp[5];
  Kkt k;
  for (int j = 0; j < 5; ++j) {
    wo::Decisions plus = d, minus = d;
    double* up[5] = {&plus.FA, &plus.FB, &plus.T, &plus.V, &plus.eta};
    double* down[5] = {&minus.FA, &minus.FB, &minus.T, &minus.V, &minus.eta};
    const double h = 1e-5 * (hi[j] - lo[j]);
    *up[j] += h;
    *down[j] -= h;
    k.interior = k.interior && *down[j] > lo[j] && *up[j] < hi[j];
    const wo::Pass p = at(plus), m = at(minus);
    groi[j] = (p.roi - m.roi) / (2.0 * h) * (hi[j] - lo[j]);
    gfp[j] = (p.FP - m.FP) / (2.0 * h) * (hi[j] - lo[j]);
  }
  double num = 0.0, den = 0.0;
  for (int j = 0; j < 5; ++j) {
    num += groi[j] * gfp[j];
    den += gfp[j] * gfp[j];
  }
  k.mu = num / den;
  for (int j = 0; j < 5; ++j) k.residual = std::max(k.residual, std::abs(groi[j] - k.mu * gfp[j]));
  return k;
}

// The SQP optimum against the conditions computed on the plant itself.
// The ROI is homogeneous of degree 0 in the flows and V, so FP's
// multiplier is 0 at the optimum.
TEST(WilliamsOtto, SqpOptimumSatisfiesTheKktConditionsOfTheConvergedPlant) {
  const WoRun& r = sqp_optimum();
  ASSERT_TRUE(r.out.converged) << r.out.message;
  wo::Flows R0;
  for (int i = 0; i < wo::kComponents; ++i) R0[i] = r.out.x[i];
  const Kkt opt = kkt_at(decisions_of(r.out, wo::kComponents), R0);
  const Kkt start = kkt_at({6500, 14700, 655, 60, 0.1}, wo::start_recycle());
  std::printf("      KKT: at the optimum mu %.3e %%/(lb/h), residual %.3e %% per range; at the start residual %.3e\n",
              opt.mu, opt.residual, start.residual);
  EXPECT_TRUE(opt.interior);
  EXPECT_LT(opt.residual, 0.05);                   // of an ROI of 121 %, over a whole range
  EXPECT_LT(opt.residual, 1e-4 * start.residual);  // against where the run began
  EXPECT_LT(std::abs(opt.mu), 1e-5);
  // The block's own multiplier says the same.
  EXPECT_LT(std::abs(r.out.multipliers[0]), 1e-4);
  // The recycle the block converged with the optimization is the plant's.
  const wo::Flows R = converged_recycle(decisions_of(r.out, wo::kComponents), R0);
  for (int i = 0; i < wo::kComponents; ++i) EXPECT_NEAR(R[i], R0[i], 1e-5 * std::max(1.0, R0[i])) << i;
}

struct MethodRow {
  const char* method;
  bool reaches_optimum;
  double roi_within = 0.0;  // short of the optimum: ROI points from SQP's it still comes within
};

class WilliamsOttoMethods : public ::testing::TestWithParam<MethodRow> {};

TEST_P(WilliamsOttoMethods, EndFeasibleAndWithinFiveHundredthsOfAPercentOfTheSqpRoi) {
  const double best = sqp_optimum().out.objective;
  const WoRun r = run_method(GetParam().method);
  const std::string m = GetParam().method;
  EXPECT_LE(r.passes, 50000) << m;
  EXPECT_TRUE(r.inner_converged) << m;
  // The production and the tears at the end, whatever the method.
  const std::size_t ntear = r.block.tears.size();
  for (std::size_t i = 0; i < ntear; ++i) {
    EXPECT_LE(std::abs(r.out.f[i]), cvb::absolute_tolerance(r.block.tears[i], r.out.x[i])) << m << " tear " << i;
  }
  if (m == "complex") {
    EXPECT_GE(r.out.f[0], 0.0) << m;  // the inner block held FP
  } else {
    EXPECT_LE(std::abs(r.out.f[ntear]), r.block.constraints[0].tol) << m;
  }
  if (GetParam().reaches_optimum) {
    EXPECT_TRUE(r.out.converged) << m << ": " << r.out.message;
    EXPECT_NEAR(r.out.objective, best, 0.05) << m;
  } else {
    // Short of the optimum: the block must not call it converged.
    EXPECT_FALSE(r.out.converged) << m << ": ROI " << r.out.objective;
    EXPECT_NEAR(r.out.objective, best, GetParam().roi_within) << m;
  }
}

// Successive LP takes no curvature: at this optimum five decisions meet
// one equality and no bound, and it closes in only linearly (see
// docs/methods.md), so it needs some 380 iterations: the case keeps a
// history of 1000 (at 200 it ended a fifth of a point of ROI short, and
// said so).
INSTANTIATE_TEST_SUITE_P(Methods,
                         WilliamsOttoMethods,
                         ::testing::Values(MethodRow{"sqp-dgopt", true},
                                           MethodRow{"slp", true},
                                           MethodRow{"sqp-feasible", true},
                                           MethodRow{"bobyqa", true},
                                           MethodRow{"complex", true}),
                         [](const auto& i) {
                           std::string s = i.param.method;
                           for (char& ch : s) {
                             if (ch == '-') ch = '_';
                           }
                           return s;
                         });

TEST(WilliamsOtto, InfeasiblePathNeedsAThirdOfTheFeasiblePathsPassesFromTheSameStart) {
  const WoRun& infeasible = sqp_optimum();
  const WoRun feasible = run_method("sqp-feasible");
  // The same start: the decisions of both blocks.
  ASSERT_EQ(feasible.block.decisions.size(), infeasible.block.decisions.size());
  for (std::size_t j = 0; j < feasible.block.decisions.size(); ++j) {
    EXPECT_EQ(feasible.block.decisions[j].start, infeasible.block.decisions[j].start);
  }
  std::printf("      infeasible path %d passes, feasible path %d passes (ratio %.2f)\n", infeasible.passes,
              feasible.passes, static_cast<double>(feasible.passes) / infeasible.passes);
  EXPECT_LE(3 * infeasible.passes, feasible.passes);
  EXPECT_NEAR(infeasible.out.objective, feasible.out.objective, 0.001);
}

// Ten starts within +-10 % of the case's decisions (a fixed table, so
// that runs repeat): infeasible path converges from every one, in at most
// a third of the feasible path's passes over the ten (issue 29; the inner
// tear passes per line-search point and the initial substitutions were
// chosen on these starts).
TEST(WilliamsOtto, TenPerturbedStartsConvergeInAThirdOfTheFeasiblePathsPasses) {
  int infeasible = 0, feasible = 0;
  for (int s = 1; s <= 10; ++s) {
    for (const char* method : {"sqp", "sqp-feasible"}) {
      cvbhost_reset();
      auto c = cvbrun::find_opt_case("williams-otto");
      c->select(method);
      cvb::OptBlock b = c->block();
      for (std::size_t j = 0; j < b.decisions.size(); ++j) {
        cvb::Decision& d = b.decisions[j];
        const double factor = 1.0 + 0.1 * (static_cast<double>((7 * s + 3 * static_cast<int>(j)) % 11) / 5.0 - 1.0);
        d.start = std::clamp(d.start * factor, d.min, d.max);
      }
      const cvb::OptOutcome out =
          cvb::optimize(b, [&](std::span<const double> x, std::span<double> f) { return c->evaluate(x, f); });
      EXPECT_TRUE(out.converged) << method << " start " << s << ": " << out.message;
      EXPECT_NEAR(out.objective, 121.10877, 0.001) << method << " start " << s;
      (std::string(method) == "sqp" ? infeasible : feasible) += c->passes();
    }
  }
  std::printf("      ten starts: infeasible path %d passes, feasible path %d (ratio %.2f)\n", infeasible, feasible,
              static_cast<double>(infeasible) / feasible);
  EXPECT_LE(3 * infeasible, feasible);
}

}  // namespace
