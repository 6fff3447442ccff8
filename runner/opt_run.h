// A run of an optimization case: progress lines per iteration of the
// method, a closing line, the run report with every block's section, the
// results summary, the streams and the outcome as JSON.
#ifndef CVBRUN_OPT_RUN_H
#define CVBRUN_OPT_RUN_H

#include <string>
#include <utility>
#include <vector>

#include "runner/opt_cases.h"
#include "runner/outputs.h"
#include "runner/report.h"

namespace cvbrun {

struct OptRunOptions {
  std::string method;  // empty: the case's first
  int diag = 4;
  int max_passes = 0;  // 0: the case's own
  ReportOptions report;
  std::string streams;  // CSV of every stream ("": none)
  std::string json;     // the outcome for programs ("": none)
  int units = 0;        // the run's unit set (CVBHOST_UNITS_*), named in the JSON
};

// Runs the case (the report, trace and summary channels already open);
// returns the exit code: 0 converged, 1 not, 2 a usage error.
int run_optimization(OptCase& c, const OptRunOptions& o);

}  // namespace cvbrun

#endif  // CVBRUN_OPT_RUN_H
