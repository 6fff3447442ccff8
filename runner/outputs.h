// What the runner writes for programs: the run's outcome as one JSON
// object and the streams as CSV, every number in the run's unit set with
// its unit, and the text files they go to.
#ifndef CVBRUN_OUTPUTS_H
#define CVBRUN_OUTPUTS_H

#include <string>
#include <vector>

#include "runner/cases.h"

namespace cvbrun {

// A number of the run and its unit ("" for a dimensionless one).
struct JsonValue {
  std::string name;
  double value = 0.0;
  std::string unit;
};

// One row of the history: a pass of an equation block, an iteration of an
// optimization. x in the order and units of the outcome's variables.
struct JsonStep {
  int number = 0;
  int passes = -1;  // optimization: the flowsheet passes so far; below 0: not written
  double max_err_tol = 0.0;
  bool has_objective = false;
  double objective = 0.0;
  std::vector<double> x;
};

// A run's outcome under the result names of every binding: what the
// screen's closing line says, in the same words and counts, and the
// history a plot needs.
struct JsonOutcome {
  std::string case_name, method;
  std::string units;  // the run's unit set: "metric" or "english"
  bool converged = false;
  std::string stop = "bad-argument";  // how the run ended: cvb::to_string(Stop)
  std::string message;                // why
  long long istat = 0;                // the method's status code
  std::string istat_text;             // its meaning; empty: written as null
  int passes = 0;
  int inner_passes = -1;  // passes of a block converged inside every pass; below 0: none
  int iterations = -1;    // -1: the method counts none apart from the passes
  bool has_objective = false;
  JsonValue objective;
  std::vector<JsonValue> variables;
  std::string step = "pass";  // what a history row is: "pass" or "iteration"
  std::vector<JsonStep> history;
};

std::string to_json(const JsonOutcome& j);
// The run's unit set by the host's code (CVBHOST_UNITS_*).
std::string unit_set_name(int set);

// Writes the text to path; the system's reason when it cannot.
std::string write_text(const std::string& path, const std::string& text);
// Every stream as CSV: stream,component,flow,unit in the run's units.
std::string write_streams_csv(const std::string& path, const std::vector<StreamFlow>& rows);

}  // namespace cvbrun

#endif  // CVBRUN_OUTPUTS_H
