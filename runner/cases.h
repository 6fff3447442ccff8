// The runner's built-in flowsheets.
#ifndef CVBRUN_CASES_H
#define CVBRUN_CASES_H

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cvb/converge.hpp"
#include "loop/kernel_vectors.h"

namespace cvbrun {

using cvb::Block;
using cvb::Method;
using cvb::Variable;

// How a block variable appears in the report: its unit class (cvb/refhost.h)
// and the conversion of the case's units to the host's internal ones.
struct ReportUnits {
  int unit_class = 0;
  double factor = 1.0;
  double offset = 0.0;
  double to_internal(double x) const { return x * factor + offset; }
};

// Molar flows: kmol/h and lb-mol/h to kmol/s; degrees Fahrenheit to K.
inline ReportUnits kmol_per_hour() { return {3, 1.0 / 3600.0, 0.0}; }
inline ReportUnits lbmol_per_hour() { return {3, 0.45359237 / 3600.0, 0.0}; }
inline ReportUnits fahrenheit() { return {1, 5.0 / 9.0, 273.15 - 32.0 * 5.0 / 9.0}; }

// A value in the case's units as the run shows it everywhere (screen,
// stream table, report): in the report's units, with their label. A run
// has one unit set, the host's report set.
struct Shown {
  double value;
  std::string label;  // blank for dimensionless values
};
Shown shown(const ReportUnits& u, double x);
// A difference of two such values (an error, a tolerance) in report units:
// scaled, never shifted by a unit's offset.
Shown shown_difference(const ReportUnits& u, double dx);
// "value LABEL" with printf's %.*f.
std::string shown_text(const ReportUnits& u, double x, int decimals);

// "1 variable", "2 variables": a count and its noun for the screen.
inline std::string counted(std::size_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// One row of the stream table: a component flow of a stream, in the
// case's units.
struct StreamFlow {
  std::string stream;
  std::string component;
  double flow;
  ReportUnits units;
};

// A block converged inside each pass of the case's flowsheet (a nested
// loop): its definition, the units of its variables and its last run.
struct InnerBlock {
  Block block;
  ReportUnits units;
  cvb::Outcome last;  // no passes: never run
  cvb::loop::KernelVectors kernel;  // of the last run
};

// Every method that converges one design spec, the secant method first.
std::vector<Method> one_spec_methods();

// A flowsheet computed unit by unit around its convergence block.
class Case {
 public:
  virtual ~Case() = default;
  virtual std::string name() const = 0;
  virtual std::string description() const = 0;
  virtual std::vector<Method> methods() const = 0;  // the first is the default
  virtual Block block() const = 0;
  // One flowsheet pass at the block's variables X; F as the block wants it.
  virtual void evaluate(std::span<const double> X, std::span<double> F) = 0;
  // Lines describing the converged flowsheet (products, balances).
  virtual std::vector<std::string> results(std::span<const double> X) = 0;
  // Every stream of the flowsheet at the block's variables X, component by
  // component, in the case's own units.
  virtual std::vector<StreamFlow> streams(std::span<const double> X) = 0;
  // Units of block variable i in the report, and the description of the
  // spec a manipulated variable serves.
  virtual ReportUnits units(std::size_t i) const = 0;
  virtual std::string spec_description(std::size_t) const { return ""; }
  // The blocks converged inside a flowsheet pass, each with its last run.
  virtual std::vector<InnerBlock> inner_blocks() const { return {}; }
  // The flowsheet passes the inner blocks ran so far (0: no inner block).
  virtual int inner_passes() const { return 0; }
  // The exact solution where one is known (empty otherwise), and how close
  // a converged block must come to it.
  virtual std::vector<double> known_solution() const { return {}; }
  virtual double solution_tolerance() const { return 0.0; }
};

std::vector<std::unique_ptr<Case>> all_cases();
std::unique_ptr<Case> find_case(const std::string& name);

std::unique_ptr<Case> make_recycle_case();
std::unique_ptr<Case> make_cavett_case();
std::unique_ptr<Case> make_purity_case();
std::unique_ptr<Case> make_two_specs_case();
std::unique_ptr<Case> make_recycle_spec_case();
std::unique_ptr<Case> make_recycle_spec_nested_case();

}  // namespace cvbrun

#endif  // CVBRUN_CASES_H
