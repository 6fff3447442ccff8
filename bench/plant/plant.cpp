// The Williams-Otto plant of the runner as a shared library for the
// benchmark drivers: our optimization runs by the runner's own methods,
// and for a peer the feasible-path evaluation (the recycle converged
// inside by the same inner Broyden block the runner uses) with its passes
// counted.
#include <cstring>
#include <memory>
#include <vector>

#include "cvb/host.h"
#include "cvb/optimize.hpp"
#include "cvb/refhost.h"
#include "runner/opt_cases.h"

namespace {

std::unique_ptr<cvbrun::OptCase> g_case;

}  // namespace

extern "C" {

// Sets the plant up for a runner method ("sqp", "sqp-feasible", ...);
// counts restart from 0. Returns the decision count.
int cvbb_wo_select(const char* method) {
  cvbhost_reset();
  g_case = cvbrun::find_opt_case("williams-otto");
  g_case->select(method);
  return static_cast<int>(g_case->block().decisions.size());
}

// The block's decision j: start and bounds.
void cvbb_wo_decision(int j, double* start, double* lo, double* hi) {
  const cvb::OptBlock b = g_case->block();
  *start = b.decisions[static_cast<std::size_t>(j)].start;
  *lo = b.decisions[static_cast<std::size_t>(j)].min;
  *hi = b.decisions[static_cast<std::size_t>(j)].max;
}

// One feasible-path evaluation at the decisions x (method "sqp-feasible"):
// the ROI in percent; fp the production less 4763 lb/h.
double cvbb_wo_eval(const double* x, int n, double* fp) {
  double f[1] = {0.0};
  const double roi = g_case->evaluate(std::span<const double>(x, static_cast<std::size_t>(n)), f);
  *fp = f[0];
  return roi;
}

int cvbb_wo_passes() { return g_case->passes(); }

// Our run by the selected method: the ROI reached, whether it converged,
// and the flowsheet passes (returned).
int cvbb_wo_optimize(double* roi, int* converged) {
  const cvb::OptBlock b = g_case->block();
  const cvb::OptOutcome out =
      cvb::optimize(b, [](std::span<const double> x, std::span<double> f) { return g_case->evaluate(x, f); });
  *roi = out.objective;
  *converged = out.converged ? 1 : 0;
  return g_case->passes();
}

}  // extern "C"
