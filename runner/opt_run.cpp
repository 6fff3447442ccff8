/*
 * Runs one optimization case from the choice of method to the exit code, and writes its report.
 * run_optimization sets the case up for the method, takes the block from it and gives the
 * optimizer two callbacks: one evaluates the case, the other reports each iteration. The report
 * object has to exist before the optimizer starts, because its constructor writes the report's
 * heading and builds the flowsheet description that the section writers need afterwards. Once the
 * optimizer returns, the kernel's arrays are converted to the units the writer expects and the
 * writer for the method is called. Last come the optional stream and JSON files.
 */
#include "runner/opt_run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "cvb/refhost.h"
#include "host/data/text.h"
#include "host/flowsheet/flowsheet.h"
#include "host/flowsheet/opt_writer_call.h"
#include "loop/kernel_vectors.h"
#include "optimize/bobyqa/optbqa_layout.h"
#include "optimize/sqp/optiph_layout.h"

namespace cvbrun {

namespace {

// Any method that is neither Complex nor BOBYQA goes by SQP, so kSlp and kSqpDgopt do too.
// write_section picks its writer by the same three-way split; keep the two in step.
const char* writer_method(cvb::OptMethod m) {
  return m == cvb::OptMethod::kComplex ? "COMPLEX" : m == cvb::OptMethod::kBobyqa ? "BOBYQA" : "SQP";
}

// Holds the case and the block by reference, so both must outlive it; only the options are copied.
// The order of use is the constructor, progress once per iteration, then finish.
class OptReport {
 public:
  OptReport(OptCase& c, const cvb::OptBlock& b, const std::string& method, const ReportOptions& o)
      : case_(c), block_(b), options_(o) {
    HDM_RPTGLB[0] = options_.compact ? 0 : 1;
    HDM_RPTGLB[11] = options_.summary ? 2 : 0;
    // The header words start out blank, and the block's id goes into the words from index 5 on.
    std::int64_t header[7];
    std::fill(std::begin(header), std::end(header), cvbhost::kBlankWord);
    cvbhost::pack_words(block_.id, &header[5], 2);
    const std::int64_t count = 0, mode = 0;
    HRP_RPTHDR(&count, &mode, nullptr, header);
    report_line(" CVBRUN RUN REPORT");
    report_line(" CASE " + case_.name() + ": " + case_.description());
    report_line(" METHOD " + method);
    report_line("");
    describe();
  }

  // The channels are flushed first, so that text left by the pass appears above the line of its
  // iteration.
  void progress(const cvb::OptIteration& it) {
    flush_screen();
    // Recorded before any test of the diagnostic level or of quiet: the JSON history later looks
    // the counts up by position, so no iteration may be skipped.
    passes_at_.push_back(case_.passes());
    if (block_.diag_level >= 4) {
      char line[200];
      std::snprintf(line, sizeof line, " LOOP %s ITERATION %5d  %s %16.8E  MAX ERR/TOL %12.5E  PASSES %d",
                    block_.id.c_str(), it.iteration, case_.objective_name().c_str(), it.objective, it.max_err_tol,
                    case_.passes());
      report_line(line, static_cast<std::int32_t>(HDM_IGLOB[4]));
    }
    // Quiet silences the screen only; the report's line has been written by now. In the format
    // below, # keeps trailing zeros, so 2.5 prints as 2.5000000.
    if (options_.quiet) return;
    const std::string unit = case_.objective_unit().empty() ? "" : " " + case_.objective_unit();
    std::printf("  iter %4d  %s %#.8g%s  max err/tol %11.4e  passes %6d\n", it.iteration,
                case_.objective_name().c_str(), it.objective, unit.c_str(), it.max_err_tol, case_.passes());
  }

  void finish(const cvb::OptOutcome& out, const cvb::loop::OptReportState& state) {
    flush_screen();
    char line[240];
    // The temporary string with the unit lives until the end of this whole call, so its c_str()
    // stays valid while the line is formatted. A text too long for the buffer is cut, not overrun.
    std::snprintf(line, sizeof line, " BLOCK %s %s IN %d ITERATIONS, %d FLOWSHEET PASSES, %s %#.8G%s",
                  block_.id.c_str(), out.converged ? "CONVERGED" : "NOT CONVERGED", out.iterations, case_.passes(),
                  case_.objective_name().c_str(), out.objective,
                  case_.objective_unit().empty() ? "" : (" " + case_.objective_unit()).c_str());
    report_line(line);
    report_line(" STATUS: " + (out.istat_text.empty() ? "ISTAT " + std::to_string(out.istat) : out.istat_text));
    if (!out.converged) report_line(" REASON: " + out.message);
    report_line("");
    // Without a built description there is nothing for the writer to refer to, so the section is
    // left out and the plain lines around it still appear.
    if (built_) write_section(out, state);
    for (const InnerBlock& inner : case_.inner_blocks()) {
      // A block with no passes has no last convergence to show.
      if (inner.last.passes == 0) continue;
      report_line("");
      report_line(" BLOCK " + inner.block.id + " IS CONVERGED INSIDE EVERY PASS OF BLOCK " + block_.id +
                  "; ITS LAST CONVERGENCE:");
      equation_block_lines(inner.block, inner.last);
      if (built_) {
        // An inner block has one unit for all its variables, so the function ignores the index. It
        // captures the unit by value and does not depend on the loop's variable.
        write_equation_section(inner.block, inner.last, inner.kernel, [u = inner.units](std::size_t) { return u; });
      }
      flush_screen();
    }
    report_line("");
    for (const auto& r : case_.results(out.x)) report_line(r);
  }

 private:
  std::size_t ntear() const { return block_.tears.size(); }
  // One of the case's units of constraint k's value, in the report's.
  double constraint_scale(std::size_t k) const { return shown_difference(case_.constraint_units(k), 1.0).value; }

  // Describes the block to the host library: the torn streams, then the variables with tears
  // before decisions, then the constraints as specs, then the inner blocks. The variables' order
  // is the one that case_.units(i) and the solution vector use, so it must not change on its own.
  void describe() {
    cvbhost::FlowsheetDesc d;
    d.blocks.push_back({"PLANT", ""});
    cvbhost::ConvergenceDesc conv;
    conv.id = block_.id;
    conv.method = writer_method(block_.method);
    conv.kind = 3;
    conv.diagnostic_level = block_.diag_level;
    if (!block_.tears.empty()) {
      cvbhost::Substream sub;
      std::vector<std::string> streams;
      // Tears come one per component, so a stream turns up several times; it is listed once, in
      // the order of first appearance.
      for (const auto& v : block_.tears) {
        if (std::find(streams.begin(), streams.end(), v.stream) == streams.end()) streams.push_back(v.stream);
      }
      for (const std::string& s : streams) {
        cvbhost::Substream ss;
        double tol = 0.0;
        // Gathers the stream's components and picks one tolerance for the whole stream, the first
        // that is not zero: from 0, -1E-6 and -1E-4 it takes -1E-6.
        for (const auto& v : block_.tears) {
          if (v.stream != s) continue;
          ss.components.push_back({v.component.substr(0, 8), 1.0});
          if (tol == 0.0) tol = v.tol;
        }
        d.streams.push_back({s, "", {ss}});
        conv.tears.push_back({s, tol, {}});
      }
    }
    for (std::size_t i = 0; i < ntear(); ++i) {
      const cvb::Variable& v = block_.tears[i];
      cvbhost::VariableDesc vd;
      vd.kind = cvbhost::VarKind::kTearComponent;
      // The name is cut to 16 characters once, and the same cut text goes into the convergence
      // block's list below, so that both lists agree.
      vd.name = (v.stream + " " + v.component).substr(0, 16);
      vd.stream = v.stream;
      vd.substream = "MIXED";
      vd.component = v.component;
      vd.attribute = "MASSFLOW";
      vd.attr = 32;
      vd.unit_class = case_.units(i).unit_class;
      d.variables.push_back(vd);
      conv.variables.push_back(vd.name);
    }
    // Decisions follow the tears in the case's numbering: with 2 tears, decision 0 takes the units
    // of variable 2.
    for (std::size_t j = 0; j < block_.decisions.size(); ++j) {
      cvbhost::VariableDesc vd;
      vd.kind = cvbhost::VarKind::kVaried;
      vd.name = block_.decisions[j].name.substr(0, 16);
      vd.label = vd.name;
      vd.owner = "PLANT";
      vd.unit_class = case_.units(ntear() + j).unit_class;
      d.variables.push_back(vd);
      conv.variables.push_back(vd.name);
    }
    for (const auto& c : block_.constraints) {
      d.specs.push_back({c.name, ""});
      conv.specs.push_back(c.name);
    }
    d.convergence.push_back(conv);
    // Inner blocks have to join the description before it is built, since finish writes their
    // sections from the same build.
    for (const InnerBlock& inner : case_.inner_blocks()) {
      describe_equation_block(
          &d, inner.block, [u = inner.units](std::size_t) { return u; }, options_.history,
          [](std::size_t) { return std::string(); });
    }
    // A description that cannot be built costs only the block sections. built_ stays false, the
    // report says why, and the optimization goes on.
    try {
      cvbhost::build(d);
      built_ = true;
    } catch (const std::exception& e) {
      report_line(std::string(" (no block section: ") + e.what() + ")");
    }
  }

  // Fills the writer's run description from the outcome and the kernel's final arrays, then calls
  // the writer. Variables are passed in internal units, constraint values in the report's units,
  // because the writer converts the former and prints the latter as given.
  void write_section(const cvb::OptOutcome& out, const cvb::loop::OptReportState& state) {
    // RMISS marks an entry without a value. The tests v < RMISS below leave such entries alone, as
    // scaling one would turn the mark into an ordinary number.
    const double RMISS = HDM_RGLOB[0];
    cvbhost::OptRunDesc r;
    r.status = state.status;
    r.total = state.total;
    r.lastloop = state.lastloop;
    r.report_level = block_.diag_level;
    r.minimised = !block_.maximize;  // maximised: the kernel minimised the negated objective
    // The function vector holds the tear errors first and the constraint values after them; m is
    // its length.
    r.m = static_cast<std::int64_t>(ntear() + block_.constraints.size());
    r.iparam = state.kernel.iparam;
    r.rparam = state.kernel.rparam;
    r.rwork = state.kernel.rwork;
    r.iwork = state.kernel.iwork;
    r.kiw = state.kernel.kiw;
    if (block_.method == cvb::OptMethod::kSqp || block_.method == cvb::OptMethod::kSqpDgopt ||
        block_.method == cvb::OptMethod::kSlp) {
      r.history_table = true;
      r.kept = state.kept;
      // The kernel keeps the decisions' history in the case's units; the
      // writer shows internal values in the report's units. The history's
      // room is the kernel's (IPARAM 3).
      const std::int64_t P = r.iparam[cvb::sqp::kIpHistory - 1];
      const std::int64_t D = static_cast<std::int64_t>(block_.decisions.size());
      const std::int64_t C = static_cast<std::int64_t>(block_.constraints.size());
      const cvb::sqp::HistoryViews h = cvb::sqp::history_views(cvb::slots_of(r.rparam), D, P, C);
      // The views count from 1 and the case's units from 0, hence the -1. The history has P + 1
      // columns, from k = 0 to P, stored at k + 1.
      for (std::int64_t j = 1; j <= D; ++j) {
        const ReportUnits u = case_.units(ntear() + static_cast<std::size_t>(j) - 1);
        for (std::int64_t k = 0; k <= P; ++k) {
          double& v = h.XHIST(j, k + 1);
          if (v < RMISS) v = u.to_internal(v);
        }
      }
      // The constraints' history and shadow prices in the report's units,
      // as their final values are (the writer prints them as given).
      for (std::int64_t c = 1; c <= C; ++c) {
        const double scale = constraint_scale(static_cast<std::size_t>(c) - 1);
        for (std::int64_t k = 0; k <= P; ++k) {
          double& v = h.CHIST(c, k + 1);
          if (v < RMISS) v *= scale;
        }
        // A price is objective per unit of constraint, so it is divided where the value is
        // multiplied. With a scale of 2, a value of 3 becomes 6 and a price of 10 becomes 5; their
        // product stays 30. A zero scale leaves the price as it is.
        if (h.PRICE(c) < RMISS && scale != 0.0) h.PRICE(c) /= scale;
      }
      r.iparam[0] = block_.max_passes;        // what the writer prints as the pass limit
      if (options_.history) r.iparam[8] = 1;  // IPARAM(9): the history's plots as well
    } else if (block_.method == cvb::OptMethod::kBobyqa) {
      // The calls' points in internal units, their constraint values in the
      // report's, as the SQP history is shown.
      const std::int64_t D = static_cast<std::int64_t>(block_.decisions.size());
      const std::int64_t C = static_cast<std::int64_t>(block_.constraints.size());
      // If IPARAM(2) holds the integer in HDM_IGLOB[7], the number of points is taken as 2D + 1,
      // which is 7 for 3 decisions. The layout computed next depends on it, so a different count
      // would shift the positions.
      const std::int64_t NPT = r.iparam[1] == HDM_IGLOB[7] ? 2 * D + 1 : r.iparam[1];
      const cvb::BobyqaHistory h = cvb::bobyqa_history(D, NPT, r.iparam[0], C);
      // Turns a position counted from 1 into a pointer, or null when it falls outside the array,
      // so that the loops below skip what is not there.
      const auto slot = [&](std::int64_t at) -> double* {
        return at >= 1 && at <= static_cast<std::int64_t>(r.rparam.size()) ? &r.rparam[static_cast<std::size_t>(at - 1)]
                                                                           : nullptr;
      };
      // Stops at the number of calls or at the room of the history, whichever is smaller, so only
      // kept points are converted.
      for (std::int64_t k = 1; k <= std::min<std::int64_t>(r.lastloop, h.room()); ++k) {
        for (std::int64_t j = 1; j <= D; ++j) {
          if (double* v = slot(h.points(k) + j - 1); v != nullptr && *v < RMISS)
            *v = case_.units(ntear() + static_cast<std::size_t>(j) - 1).to_internal(*v);
        }
        for (std::int64_t c = 1; c <= C; ++c) {
          if (double* v = slot(h.constraints(k) + c - 1); v != nullptr && *v < RMISS)
            *v *= constraint_scale(static_cast<std::size_t>(c) - 1);
        }
      }
    }
    const std::size_t nt = ntear(), nd = block_.decisions.size(), nc = block_.constraints.size();
    // One length serves both the arrays by variable (tears and decisions) and those by function
    // (tears and constraints), so the longer one counts. With 2 tears, 1 decision and 4
    // constraints it is max(3, 6) + 1 = 7; the extra entry keeps the arrays from being empty.
    const std::size_t nf = std::max<std::size_t>(nt + nd, nt + nc) + 1;
    r.x.assign(nf, 0.0);
    r.newx.assign(nf, 0.0);
    r.err.assign(nf, 0.0);
    // Entries not filled below keep these defaults: no tolerance, and bounds at plus and minus
    // RMISS, which stand for unbounded.
    r.tol.assign(nf, RMISS);
    r.xmin.assign(nf, -RMISS);
    r.xmax.assign(nf, RMISS);
    r.flags.assign(nf, "");
    for (std::size_t i = 0; i < nt + nd; ++i) {
      const ReportUnits u = case_.units(i);
      r.x[i] = u.to_internal(out.x[i]);
      // For a decision the new value is the present one; the tears' entries are replaced in the
      // next loop.
      r.newx[i] = r.x[i];
      if (i < nt) {
        const cvb::Variable& v = block_.tears[i];
        // A tear without a bound must get the writer's own mark, not a converted kNoBound.
        // Decision bounds are converted as they are.
        r.xmin[i] = v.min > -cvb::kNoBound ? u.to_internal(v.min) : -RMISS;
        r.xmax[i] = v.max < cvb::kNoBound ? u.to_internal(v.max) : RMISS;
      } else {
        r.xmin[i] = u.to_internal(block_.decisions[i - nt].min);
        r.xmax[i] = u.to_internal(block_.decisions[i - nt].max);
      }
    }
    // An error and a tolerance are differences, so they take the unit's factor alone, while flows
    // go through to_internal. The new value is x + f: a flow of 100 with an error of 0.5 gives
    // 100.5. The test for the mark is negated so that a NaN error is marked as well.
    for (std::size_t i = 0; i < nt; ++i) {
      const ReportUnits u = case_.units(i);
      r.err[i] = u.factor * out.f[i];
      r.tol[i] = u.factor * cvb::absolute_tolerance(block_.tears[i], out.x[i]);
      r.newx[i] = u.to_internal(out.x[i] + out.f[i]);
      // "*" marks a tear variable outside its tolerance, as in an equation
      // block's section.
      if (!(std::abs(r.err[i]) <= r.tol[i])) r.flags[i] = "*";
    }
    for (std::size_t k = 0; k < nc; ++k) {
      const cvb::Constraint& c = block_.constraints[k];
      // The flag is judged on the unscaled value against the unscaled tolerance, and positive
      // means satisfied. With a tolerance of 0.01, 0.005 is ACT; for an inequality 0.3 is INAC and
      // -0.3 is VIOL; for an equality both are VIOL. A NaN fails both tests and ends as VIOL.
      const double v = out.f[nt + k];
      // In the report's units: the writer prints the value as given.
      r.err[nt + k] = v * constraint_scale(k);
      r.tol[nt + k] = c.tol * constraint_scale(k);
      // Active within its tolerance, inactive inside, violated otherwise.
      r.flags[nt + k] = std::abs(v) <= c.tol ? "ACT" : (!c.equality && v > 0.0) ? "INAC" : "VIOL";
    }
    // The writer gets the value the kernel minimised: a maximised objective of 12.5 is passed as
    // -12.5, with r.minimised false to tell it so.
    r.obj = block_.maximize ? -out.objective : out.objective;
    const decltype(&CVB_IPHR) writer = block_.method == cvb::OptMethod::kComplex  ? CVB_CMPLXR
                                       : block_.method == cvb::OptMethod::kBobyqa ? CVB_BOBYQAR
                                                                                  : CVB_IPHR;
    cvbhost::OptWriterCall call = cvbhost::opt_writer_call(block_.id, r);
    call.ires[17] = block_.diag_level;  // the terminal level: varied and flagged variables echoed from 5
    call.call(writer);
    flush_screen();
  }

  // Prints what the channels have gathered and empties them. Messages appear unless quiet is set,
  // the other two channels only from diagnostic level 5. Clearing happens even when nothing is
  // printed; otherwise old text would come out again at the next flush.
  void flush_screen() {
    for (int channel : {CVBHOST_MESSAGES, CVBHOST_TERMINAL, CVBHOST_STDOUT}) {
      if (!options_.quiet && (channel == CVBHOST_MESSAGES || block_.diag_level >= 5)) {
        std::fputs(cvbhost_output(channel), stdout);
      }
      cvbhost_clear_output(channel);
    }
  }

  OptCase& case_;
  const cvb::OptBlock& block_;
  ReportOptions options_;
  // Set only after the host library has accepted the description; guards each call that writes a
  // section.
  bool built_ = false;
  std::vector<int> passes_at_;

 public:
  // The flowsheet passes at each iteration, as its progress line says.
  const std::vector<int>& passes_at() const { return passes_at_; }
};

}  // namespace

int run_optimization(OptCase& c, const OptRunOptions& o) {
  const std::vector<std::string> methods = c.methods();
  const std::string method = o.method.empty() ? methods.front() : o.method;
  // Checked before select, which accepts only the names that methods() lists. An empty option has
  // already become the first of them.
  if (std::find(methods.begin(), methods.end(), method) == methods.end()) {
    std::fprintf(stderr, "cvbrun: method %s does not fit case %s (try --help)\n", method.c_str(), c.name().c_str());
    return 2;
  }
  // select comes before block(), since the method decides how the block is set up, and it also
  // resets the pass counts.
  c.select(method);
  // A local block that takes the run's overrides. The report keeps a reference to it, so it is
  // declared first and destroyed last.
  cvb::OptBlock b = c.block();
  b.diag_level = o.diag;
  if (o.max_passes > 0) b.max_passes = o.max_passes;
  if (!o.report.quiet) {
    std::printf("case %s: block %s, %s, %s, %s, method %s\n", c.name().c_str(), b.id.c_str(),
                counted(b.decisions.size(), "decision variable").c_str(),
                counted(b.tears.size(), "tear variable").c_str(), counted(b.constraints.size(), "constraint").c_str(),
                method.c_str());
  }
  OptReport report(c, b, method, o.report);
  cvb::OptOutcome out;
  cvb::loop::OptReportState state;
  // Only an invalid argument is treated as a usage error here; other exceptions pass on to the
  // caller.
  try {
    out = cvb::loop::optimize(
        b, [&](std::span<const double> x, std::span<double> f) { return c.evaluate(x, f); },
        [&](const cvb::OptIteration& it) { report.progress(it); }, &state);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "cvbrun: %s\n", e.what());
    return 2;
  }
  report.finish(out, state);
  const std::string unit = c.objective_unit().empty() ? "" : " " + c.objective_unit();
  // The closing line is printed even in quiet runs, and gives the reason and the largest error
  // ratio when the run did not converge.
  if (out.converged) {
    std::printf("block %s CONVERGED in %d iterations, %d flowsheet passes, %s %#.8g%s\n", b.id.c_str(), out.iterations,
                c.passes(), c.objective_name().c_str(), out.objective, unit.c_str());
  } else {
    std::printf("block %s NOT CONVERGED after %d iterations, %d flowsheet passes (%s), %s %#.8g%s, max err/tol %.4e\n",
                b.id.c_str(), out.iterations, c.passes(), out.message.c_str(), c.objective_name().c_str(),
                out.objective, unit.c_str(), out.max_err_tol);
  }
  if (!o.report.quiet) {
    for (const auto& line : c.results(out.x)) std::printf("%s\n", line.c_str());
  }
  // A file that cannot be written ends the run with 2 even if the block converged, and the JSON is
  // then not attempted.
  if (!o.streams.empty()) {
    if (std::string why = write_streams_csv(o.streams, c.streams(out.x)); !why.empty()) {
      std::fprintf(stderr, "cvbrun: %s\n", why.c_str());
      return 2;
    }
  }
  if (!o.json.empty()) {
    JsonOutcome j;
    j.case_name = c.name();
    j.method = method;
    j.units = unit_set_name(o.units);
    j.converged = out.converged;
    j.stop = cvb::to_string(out.stop);
    j.message = out.message;
    j.istat = out.istat;
    j.istat_text = out.istat_text;
    j.passes = c.passes();
    j.iterations = out.iterations;
    j.has_objective = true;
    j.objective = {c.objective_name(), out.objective, c.objective_unit()};
    const std::size_t nt = b.tears.size();
    // Here i is the index in the block's variables, tears first, because it selects the units;
    // decisions therefore pass nt + k below.
    const auto named = [&](std::string name, std::size_t i, double x) {
      const Shown s = shown(c.units(i), x);
      return JsonValue{std::move(name), s.value, s.label};
    };
    for (std::size_t i = 0; i < nt; ++i) {
      j.variables.push_back(named(b.tears[i].stream + " " + b.tears[i].component, i, out.x[i]));
    }
    for (std::size_t k = 0; k < b.decisions.size(); ++k) {
      j.variables.push_back(named(b.decisions[k].name, nt + k, out.x[nt + k]));
    }
    // These values are not block variables, so they bring their own units. They come after the
    // block's variables and have no place in the history's x.
    for (const auto& extra : c.extra_values(out.x)) {
      const Shown s = shown(extra.units, extra.value);
      j.variables.push_back({extra.name, s.value, s.label});
    }
    j.step = "iteration";
    for (std::size_t k = 0; k < out.history.size(); ++k) {
      const cvb::OptIteration& it = out.history[k];
      // The count recorded by the k-th progress call belongs to the k-th history entry. Should the
      // history be longer than the record, the optimizer's own count is used.
      const int passes = k < report.passes_at().size() ? report.passes_at()[k] : it.passes;
      JsonStep step{.number = it.iteration,
                    .passes = passes,
                    .max_err_tol = it.max_err_tol,
                    .has_objective = true,
                    .objective = it.objective,
                    .x = {}};
      for (std::size_t i = 0; i < it.x.size(); ++i) step.x.push_back(shown(c.units(i), it.x[i]).value);
      j.history.push_back(std::move(step));
    }
    if (std::string why = write_text(o.json, to_json(j)); !why.empty()) {
      std::fprintf(stderr, "cvbrun: %s\n", why.c_str());
      return 2;
    }
  }
  return out.converged ? 0 : 1;
}

}  // namespace cvbrun
