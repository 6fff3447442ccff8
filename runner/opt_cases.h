// The runner's built-in optimization cases: a plant with a recycle
// optimized by every method, and flowsheet-free published problems.
#ifndef CVBRUN_OPT_CASES_H
#define CVBRUN_OPT_CASES_H

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cvb/optimize.hpp"
#include "runner/cases.h"

namespace cvbrun {

// A case's optimization run by one of its methods. The runner's method
// names say how the case is set up as well as which kernel runs: for the
// plant `sqp` converges the recycle with the optimization (infeasible
// path) and `sqp-feasible` converges it inside every pass.
class OptCase {
 public:
  virtual ~OptCase() = default;
  virtual std::string name() const = 0;
  virtual std::string description() const = 0;
  virtual std::vector<std::string> methods() const = 0;  // the first is the default
  // Sets the case up for a method of methods() (resets its counts).
  virtual void select(const std::string& method) = 0;
  virtual cvb::OptBlock block() const = 0;
  // One evaluation at x as the block wants it; the objective in the
  // block's sense. Counts the flowsheet passes it runs.
  virtual double evaluate(std::span<const double> x, std::span<double> f) = 0;
  // Flowsheet passes so far, those of inner blocks included (a case
  // without a flowsheet counts its evaluations).
  virtual int passes() const = 0;
  // The objective's name and unit in progress lines and the report.
  virtual std::string objective_name() const { return "objective"; }
  virtual std::string objective_unit() const { return ""; }
  // The value of the objective shown to the user (the ROI in percent).
  virtual std::vector<std::string> results(std::span<const double> x) = 0;
  virtual std::vector<StreamFlow> streams(std::span<const double>) { return {}; }
  // Units of block variable i (tears first) in the report, and of the
  // value of constraint k (its error and tolerance alike).
  virtual ReportUnits units(std::size_t) const { return {}; }
  virtual ReportUnits constraint_units(std::size_t) const { return {}; }
  // The blocks converged inside an evaluation, each with its last run.
  virtual std::vector<InnerBlock> inner_blocks() const { return {}; }
  // The values the JSON outcome names beside the block's variables (for
  // the plant: the decisions an inner block sets, FA under Complex), at x,
  // in the case's units.
  struct NamedValue {
    std::string name;
    double value = 0.0;
    ReportUnits units;
  };
  virtual std::vector<NamedValue> extra_values(std::span<const double>) { return {}; }
};

std::vector<std::unique_ptr<OptCase>> all_opt_cases();
std::unique_ptr<OptCase> find_opt_case(const std::string& name);

std::unique_ptr<OptCase> make_williams_otto_case();
std::vector<std::unique_ptr<OptCase>> make_hs_cases();

}  // namespace cvbrun

#endif  // CVBRUN_OPT_CASES_H
