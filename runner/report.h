// The runner's run report: progress lines during convergence and, at the
// end, the block's section by the method's report writer, its results
// summary records and the case's results.
#ifndef CVBRUN_REPORT_H
#define CVBRUN_REPORT_H

#include <cstdint>
#include <functional>
#include <string>

#include "cvb/converge.hpp"
#include "runner/cases.h"

namespace cvbhost {
struct FlowsheetDesc;
}

namespace cvbrun {

struct ReportOptions {
  bool compact = false;  // the compact report style
  bool history = false;  // history tables and plots
  bool summary = false;  // results-summary records
  bool quiet = false;    // the closing lines alone on the screen
};

using UnitsOf = std::function<ReportUnits(std::size_t)>;

// One record of the runner's own on a unit (below 0: the report's).
void report_line(const std::string& text, std::int64_t unit = -1);

// The pieces of an equation block's report, for every report that holds
// one (the run's block, a block converged inside another): its variables,
// tears and specs in the flowsheet description, its closing lines, its
// section by its method's writer.
void describe_equation_block(cvbhost::FlowsheetDesc* d,
                             const Block& b,
                             const UnitsOf& units,
                             bool history,
                             const std::function<std::string(std::size_t)>& spec_description);
void equation_block_lines(const Block& b, const cvb::Outcome& out);
void write_equation_section(const Block& b,
                            const cvb::Outcome& out,
                            const cvb::loop::KernelVectors& kernel,
                            const UnitsOf& units);

class RunReport {
 public:
  RunReport(Case& c, const Block& b, ReportOptions o);
  // One progress line per flowsheet pass on the terminal, the messages of
  // the pass before, and the loop's own trace lines.
  void progress(const cvb::Pass& p);
  // The report sections of the block and of the blocks nested in its
  // passes, and the case's results.
  void finish(const cvb::Outcome& out, const cvb::loop::KernelVectors& kernel);

 private:
  Case& case_;
  Block block_;
  ReportOptions options_;
  bool built_ = false;
  void describe_flowsheet();
  void add_block(cvbhost::FlowsheetDesc* d, const Block& b, const UnitsOf& units, bool main);
  void trace_pass(const cvb::Pass& p);
  // The kernels' messages (gated by the block's level) and the writers'
  // terminal lines so far, on the screen.
  void flush_screen_channels();
  void block_lines(const Block& b, const cvb::Outcome& out);
  void write_block_section(const Block& b,
                           const cvb::Outcome& out,
                           const cvb::loop::KernelVectors& kernel,
                           const UnitsOf& units);
};

}  // namespace cvbrun

#endif  // CVBRUN_REPORT_H
