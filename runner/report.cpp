#include "runner/report.h"

#include <cstdio>
#include <string>

#include "cvb/host.h"
#include "cvb/refhost.h"

namespace cvbrun {

namespace {

// One record of the runner's own on the report unit.
void report_line(const std::string& text) {
  const std::int64_t unit = static_cast<std::int32_t>(HDM_FILES[13]);
  const std::int64_t len = static_cast<std::int64_t>(text.size());
  const std::int64_t advance = 1;
  HPF_WRITE(&unit, text.c_str(), &len, &advance);
}

}  // namespace

RunReport::RunReport(Case& c, const Block& b, ReportOptions o) : case_(c), block_(b), options_(o) {
  report_line(" CVBRUN RUN REPORT");
  report_line(" CASE " + case_.name() + ": " + case_.description());
  report_line(" METHOD " + std::string(cvb::to_string(block_.method)));
  report_line("");
}

void RunReport::progress(const cvb::Pass& p) {
  const cvb::Variable& w = block_.vars[static_cast<std::size_t>(p.worst)];
  std::printf("  pass %4d  max err/tol %12.4e  at %s %s\n", p.number, p.max_err_tol, w.stream.c_str(),
              w.component.c_str());
}

void RunReport::finish(const cvb::Outcome& out) {
  char line[200];
  std::snprintf(line, sizeof line, " BLOCK %s %s IN %d PASSES, MAX ERR/TOL %.4E", block_.id.c_str(),
                out.converged ? "CONVERGED" : "NOT CONVERGED", out.passes, out.max_err_tol);
  report_line(line);
  if (!out.converged) report_line(" REASON: " + out.reason);
  report_line("");
  for (const auto& r : case_.results(out.x)) report_line(r);
}

}  // namespace cvbrun
