// A run of an optimization case: progress lines per iteration of the
// method, a closing line, the run report with every block's section, the
// results summary, the streams and the outcome as JSON.
#ifndef CVBRUN_OPT_RUN_H
#define CVBRUN_OPT_RUN_H

#include <string>
#include <utility>
#include <vector>

#include "runner/opt_cases.h"
#include "runner/report.h"

namespace cvbrun {

struct OptRunOptions {
  std::string method;  // empty: the case's first
  int diag = 4;
  int max_passes = 0;  // 0: the case's own
  ReportOptions report;
  std::string streams;  // CSV of every stream ("": none)
  std::string json;     // the outcome for programs ("": none)
};

// Runs the case (the report, trace and summary channels already open);
// returns the exit code: 0 converged, 1 not, 2 a usage error.
int run_optimization(OptCase& c, const OptRunOptions& o);

// A run's outcome as a JSON object: case, method, converged, status (the
// kernel's ISTAT), reason, passes, iterations, objective (null for none)
// and the variables by name.
// The run's outcome under the result names of every binding.
struct JsonOutcome {
  std::string case_name, method;
  bool converged = false;
  std::string stop = "bad-argument";  // cvb::to_string(Stop)
  std::string message;
  long long istat = 0;
  std::string istat_text;  // empty: written as null
  int passes = 0;
  int iterations = -1;  // -1: the method counts none apart from the passes
  bool has_objective = false;
  double objective = 0.0;
  std::vector<std::pair<std::string, double>> variables;
};
std::string to_json(const JsonOutcome& j);
// Writes the text to path; the system's reason when it cannot.
std::string write_text(const std::string& path, const std::string& text);

}  // namespace cvbrun

#endif  // CVBRUN_OPT_RUN_H
