#include "runner/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "cvb/refhost.h"
#include "equations/mltvar_layout.h"
#include "frame/slots.h"
#include "host/data/text.h"
#include "host/flowsheet/flowsheet.h"
#include "host/flowsheet/history_record.h"
#include "report/convergence/host_method_layout.h"

namespace cvbrun {

namespace {

using cvb::Method;

}  // namespace

void report_line(const std::string& text, std::int64_t unit) {
  if (unit < 0) unit = static_cast<std::int32_t>(HDM_FILES[13]);
  const std::int64_t len = static_cast<std::int64_t>(text.size());
  const std::int64_t advance = 1;
  HPF_WRITE(&unit, text.c_str(), &len, &advance);
}

namespace {

// The level from which the loop traces each pass, and from which it adds
// every variable's X, F and tolerance: as the kernels' own thresholds.
constexpr int kTracePasses = 4;
constexpr int kTraceVariables = 6;
// From this level the library's pass lines and the writers' terminal
// lines come to the screen as well.
constexpr int kScreenDetail = 5;

// The variable's name in the host's tables (16 characters at most).
std::string var_name(const cvb::Variable& v) { return (v.stream + " " + v.component).substr(0, 16); }

bool has_tears(const Block& b) {
  return std::any_of(b.vars.begin(), b.vars.end(), [](const cvb::Variable& v) { return !v.spec; });
}
bool has_specs(const Block& b) {
  return std::any_of(b.vars.begin(), b.vars.end(), [](const cvb::Variable& v) { return v.spec; });
}

// The method's name in the block record and its report writer.
struct MethodReport {
  const char* name;
  decltype(&CVB_WEGSTR) writer;
};

MethodReport method_report(const Block& b) {
  const bool tears = has_tears(b), specs = has_specs(b);
  switch (b.method) {
    case Method::kDirect: return {"DIRECT", CVB_DIRECR};
    case Method::kWegstein: return {"WEGSTEIN", CVB_WEGSTR};
    case Method::kNewton: return {"NEWTON", CVB_NEWTNR};
    case Method::kSecant:
    case Method::kBracket: return {"SECANT", CVB_SECANR};
    case Method::kHalving: return {"INHALF", CVB_INHALR};
    case Method::kBroydenSpecs: return {"BROYDEN", CVB_BRYSPR};
    case Method::kMultivar: return {"MULTIVAR", CVB_MLTVRR};
    case Method::kBroyden:
      if (tears && specs) return {"BROYDEN", CVB_BRYDER};
      return specs ? MethodReport{"BROYDEN", CVB_BRYSPR} : MethodReport{"BROYDEN", CVB_BRYSTR};
  }
  return {"DIRECT", CVB_DIRECR};
}

// The parameter vectors the writers of the loop's own methods print
// (direct substitution, Wegstein, Newton); a library kernel's writer gets
// the kernel's own vectors instead.
void method_parameters(const Block& b, cvbhost::BlockRunDesc* r) {
  const auto IPARAM = cvb::slots_of(r->iparam);
  const auto RPARAM = cvb::slots_of(r->rparam);
  switch (b.method) {
    case Method::kWegstein: {
      namespace wp = cvb::wegstein_param;
      IPARAM(wp::kMAXIT) = b.max_passes;
      IPARAM(wp::kWAIT) = b.wait;
      IPARAM(wp::kNACCEL) = b.accel_every;
      IPARAM(wp::kNFOR) = 1;
      RPARAM(wp::kQMAX) = b.qmax;
      RPARAM(wp::kQMIN) = b.qmin;
      break;
    }
    case Method::kNewton: {
      namespace np = cvb::newton_param;
      IPARAM(np::kMaxPasses) = b.max_passes;
      IPARAM(np::kWAIT) = b.wait;
      IPARAM(np::kMaxIterations) = b.max_passes;  // bounded by the passes
      break;
    }
    default: IPARAM(cvb::direct_param::kMAXIT) = b.max_passes; break;
  }
}

// Status codes of the writers' results vector (slot 5).
constexpr std::int64_t kReportConverged = 1;
constexpr std::int64_t kReportMaxIterations = 3;
// The codes whose reason the status writer boxes; a kernel's ISTAT among
// them is reported as it is.
const std::set<std::int64_t>& reasoned_codes() {
  static const std::set<std::int64_t> codes = {3, 4, 5, 6, 7, 8, 11, 12, 13, 23, 24, 25};
  return codes;
}

// The block's status for its report: converged, or the kernel's reason.
std::int64_t report_status(const cvb::Outcome& out) {
  if (out.converged) return kReportConverged;
  if (out.igo == 0 && reasoned_codes().count(out.istat) != 0) return out.istat;
  return kReportMaxIterations;  // the pass limit
}

}  // namespace

RunReport::RunReport(Case& c, const Block& b, ReportOptions o) : case_(c), block_(b), options_(o) {
  HDM_RPTGLB[0] = options_.compact ? 0 : 1;   // report style
  HDM_RPTGLB[11] = options_.summary ? 2 : 0;  // results-summary records
  // The first page's heading names the run's block, as the later pages
  // name the block whose section they hold (slots 6 and 7 of a header).
  std::int64_t header[7];
  std::fill(std::begin(header), std::end(header), cvbhost::kBlankWord);
  cvbhost::pack_words(block_.id, &header[5], 2);
  const std::int64_t count = 0, mode = 0;
  HRP_RPTHDR(&count, &mode, nullptr, header);
  report_line(" CVBRUN RUN REPORT");
  report_line(" CASE " + case_.name() + ": " + case_.description());
  report_line(" METHOD " + std::string(cvb::to_string(block_.method)));
  report_line("");
  describe_flowsheet();
}

void RunReport::describe_flowsheet() {
  cvbhost::FlowsheetDesc d;
  add_block(
      &d, block_, [this](std::size_t i) { return case_.units(i); }, true);
  for (const InnerBlock& inner : case_.inner_blocks()) {
    add_block(
        &d, inner.block, [u = inner.units](std::size_t) { return u; }, false);
  }
  try {
    cvbhost::build(d);
    built_ = true;
  } catch (const std::exception& e) {
    report_line(std::string(" (no block section: ") + e.what() + ")");
  }
}

void RunReport::add_block(cvbhost::FlowsheetDesc* dp, const Block& b, const UnitsOf& units, bool main) {
  describe_equation_block(dp, b, units, options_.history,
                          [&](std::size_t i) { return main ? case_.spec_description(i) : std::string(); });
}

void describe_equation_block(cvbhost::FlowsheetDesc* dp,
                             const Block& b,
                             const UnitsOf& units,
                             bool history,
                             const std::function<std::string(std::size_t)>& spec_description) {
  cvbhost::FlowsheetDesc& d = *dp;
  cvbhost::ConvergenceDesc conv;
  conv.id = b.id;
  conv.method = method_report(b).name;
  conv.kind = has_tears(b) ? (has_specs(b) ? 3 : 1) : 2;
  conv.diagnostic_level = b.diag_level;
  std::vector<std::string> streams;
  for (std::size_t i = 0; i < b.vars.size(); ++i) {
    const cvb::Variable& v = b.vars[i];
    const ReportUnits u = units(i);
    cvbhost::VariableDesc vd;
    vd.name = var_name(v);
    vd.unit_class = u.unit_class;
    if (v.spec) {
      const bool listed =
          std::any_of(d.specs.begin(), d.specs.end(), [&](const cvbhost::SpecDesc& s) { return s.id == v.stream; });
      if (!listed) {
        d.specs.push_back({v.stream, ""});
        conv.specs.push_back(v.stream);
      }
      vd.kind = cvbhost::VarKind::kVaried;
      vd.owner = v.stream;
      vd.label = v.component;
      vd.short_name = v.component.substr(0, 8);
      vd.description = spec_description(i);
    } else {
      vd.kind = cvbhost::VarKind::kTearComponent;
      vd.stream = v.stream;
      vd.substream = "MIXED";
      vd.component = v.component;
      vd.attribute = "MOLEFLOW";
      vd.attr = 32;
      if (std::find(streams.begin(), streams.end(), v.stream) == streams.end()) streams.push_back(v.stream);
    }
    d.variables.push_back(vd);
    conv.variables.push_back(vd.name);
  }
  for (const std::string& s : streams) {
    cvbhost::Substream sub;
    for (const auto& v : b.vars) {
      if (!v.spec && v.stream == s) sub.components.push_back({v.component.substr(0, 8), 1.0});
    }
    d.streams.push_back({s, "", {sub}});
    // The stream's own tolerance: that of its first variable.
    double tol = 0.0;
    for (const auto& v : b.vars) {
      if (!v.spec && v.stream == s) {
        tol = v.tol;
        break;
      }
    }
    conv.tears.push_back({s, tol, {}});
  }
  if (history) {
    // Every history as a table and a plot, which also go to the results
    // summary. The last request is never drawn, only summarised: it asks
    // for nothing, so that no history data set is stored twice.
    conv.plots = {{2 * 3 * 5 * 7 * 13 * 17, true, true, {}, {}, {}}, {1, false, false, {}, {}, {}}};
  }
  d.convergence.push_back(conv);
}

void RunReport::flush_screen_channels() {
  for (int channel : {CVBHOST_MESSAGES, CVBHOST_TERMINAL}) {
    if (!options_.quiet && (channel == CVBHOST_MESSAGES || block_.diag_level >= kScreenDetail)) {
      std::fputs(cvbhost_output(channel), stdout);
    }
    cvbhost_clear_output(channel);
  }
}

void RunReport::trace_pass(const cvb::Pass& p) {
  // Wegstein, Newton, direct substitution and the host's tear-stream
  // Broyden step trace nothing of their own: the loop's lines make the
  // trace show every method's passes.
  if (block_.diag_level < kTracePasses) return;
  const std::int64_t unit = static_cast<std::int32_t>(HDM_IGLOB[4]);
  const cvb::Variable& w = block_.vars[static_cast<std::size_t>(p.worst)];
  char line[200];
  std::snprintf(line, sizeof line, " LOOP %s PASS %5d  MAX ERR/TOL %12.5E  AT %s %s", block_.id.c_str(), p.number,
                p.max_err_tol, w.stream.c_str(), w.component.c_str());
  report_line(line, unit);
  if (block_.diag_level < kTraceVariables) return;
  report_line("      VARIABLE                   X               F             TOL", unit);
  for (std::size_t i = 0; i < block_.vars.size(); ++i) {
    const cvb::Variable& v = block_.vars[i];
    std::snprintf(line, sizeof line, "      %-16s %15.7E %15.7E %15.7E", var_name(v).c_str(), p.x[i], p.f[i],
                  cvb::absolute_tolerance(v, p.x[i]));
    report_line(line, unit);
  }
}

void RunReport::progress(const cvb::Pass& p) {
  flush_screen_channels();
  trace_pass(p);
  if (built_) {
    // The block's pass lines, as the library prints them, on standard
    // output.
    const cvbhost::BuiltBlock& bb = cvbhost::convergence_block(block_.id);
    const cvbhost::Tables& t = cvbhost::tables();
    const std::int64_t kind = has_tears(block_) ? (has_specs(block_) ? 3 : 1) : 2;
    const std::int64_t mode = p.number - 1, nv = static_cast<std::int64_t>(block_.vars.size());
    const std::int64_t ns = bb.n_dec, unit = CVBHOST_STDOUT_UNIT;
    std::vector<std::int64_t> tear_items(2 * bb.entries.size() + 2), spec_items(2 * bb.spec_rows.size() + 2);
    auto w = [](std::int64_t pos) { return pos > 0 ? cvbhost::word(pos) : nullptr; };
    std::int64_t zero = 0;
    CVB_CBKNMS(&bb.id, &kind, &mode, &nv, bb.entries.data(), &ns, bb.spec_rows.data(), w(t.t1) ? w(t.t1) : &zero,
               &t.lt1, nullptr, w(t.t2) ? w(t.t2) : &zero, &t.lt2, nullptr, nullptr, nullptr, nullptr,
               w(t.spec) ? w(t.spec) : &zero, &t.lspec, nullptr, nullptr, tear_items.data(), nullptr, spec_items.data(),
               &unit);
    // One line per pass: the library's pass lines (the block's tear
    // streams and specs) only from the detail level on.
    if (!options_.quiet && block_.diag_level >= kScreenDetail) std::fputs(cvbhost_output(CVBHOST_STDOUT), stdout);
    cvbhost_clear_output(CVBHOST_STDOUT);
    cvbhost_clear_output(CVBHOST_TERMINAL);  // the pass lines' terminal echo
  }
  if (options_.quiet) return;
  const cvb::Variable& w = block_.vars[static_cast<std::size_t>(p.worst)];
  std::printf("  pass %4d  max err/tol %12.4e  at %s %s\n", p.number, p.max_err_tol, w.stream.c_str(),
              w.component.c_str());
}

void RunReport::finish(const cvb::Outcome& out, const cvb::loop::KernelVectors& kernel) {
  flush_screen_channels();
  block_lines(block_, out);
  if (built_) write_block_section(block_, out, kernel, [this](std::size_t i) { return case_.units(i); });
  for (const InnerBlock& inner : case_.inner_blocks()) {
    if (inner.last.passes == 0) continue;
    report_line("");
    report_line(" BLOCK " + inner.block.id + " IS CONVERGED INSIDE EVERY PASS OF BLOCK " + block_.id +
                "; ITS LAST CONVERGENCE:");
    block_lines(inner.block, inner.last);
    if (built_) {
      write_block_section(inner.block, inner.last, inner.kernel, [u = inner.units](std::size_t) { return u; });
    }
  }
  report_line("");
  for (const auto& r : case_.results(out.x)) report_line(r);
}

void RunReport::block_lines(const Block& b, const cvb::Outcome& out) { equation_block_lines(b, out); }

void equation_block_lines(const Block& b, const cvb::Outcome& out) {
  char line[200];
  std::snprintf(line, sizeof line, " BLOCK %s %s IN %d PASSES, MAX ERR/TOL %.4E", b.id.c_str(),
                out.converged ? "CONVERGED" : "NOT CONVERGED", out.passes, out.max_err_tol);
  report_line(line);
  if (!out.converged) {
    report_line(" REASON: " + out.message);
    // The writer's VALUE is X + ERR: say which pass the table shows, so
    // that nobody reads it as the point the method would try next.
    std::snprintf(line, sizeof line,
                  " FINAL VALUES: THE LAST POINT EVALUATED (PASS %d) WITH ITS OWN ERRORS; PREV VALUE IS X ASSUMED,",
                  out.passes);
    report_line(line);
    report_line(" VALUE IS X CALCULATED (X + ERR)");
  }
  report_line("");
}

void RunReport::write_block_section(const Block& b,
                                    const cvb::Outcome& out,
                                    const cvb::loop::KernelVectors& kernel,
                                    const UnitsOf& units) {
  write_equation_section(b, out, kernel, units);
  flush_screen_channels();
}

void write_equation_section(const Block& b,
                            const cvb::Outcome& out,
                            const cvb::loop::KernelVectors& kernel,
                            const UnitsOf& units) {
  const std::size_t n = b.vars.size();
  const double RMISS = HDM_RGLOB[0];
  cvbhost::BlockRunDesc r;
  r.status = report_status(out);
  r.iterations = out.passes;
  r.report_level = b.diag_level;
  r.rparam.assign(60, RMISS);
  method_parameters(b, &r);
  // A library kernel's own vectors, as it left them (its defaults filled
  // in), are what its writer prints.
  for (std::size_t k = 0; k < kernel.rparam.size() && k < r.rparam.size(); ++k) r.rparam[k] = kernel.rparam[k];
  for (std::size_t k = 0; k < kernel.iparam.size() && k < r.iparam.size(); ++k) r.iparam[k] = kernel.iparam[k];
  // The multivariable solver keeps its iteration limit in its real block;
  // its writer prints MAXIT from IPARAM.
  if (b.method == Method::kMultivar && kernel.rparam.size() >= static_cast<std::size_t>(cvb::mltvar::kMAXIT)) {
    cvb::slots_of(r.iparam)(cvb::mltvar::kReportMAXIT) =
        static_cast<std::int64_t>(cvb::slots_of(kernel.rparam)(cvb::mltvar::kMAXIT));
  }
  if (out.iterations >= 0) r.newton = out.iterations;
  // Values in the host's internal units, so that the report shows them in
  // its report units.
  std::vector<double> newx(n);
  for (std::size_t i = 0; i < n; ++i) {
    const ReportUnits u = units(i);
    const cvb::Variable& v = b.vars[i];
    // The block's section is of its last pass (x may be an earlier, better
    // one when the run did not converge).
    const bool last = out.history.empty() || out.x_pass == out.history.back().number;
    const double x = last ? out.x[i] : out.history.back().x[i], f = last ? out.f[i] : out.history.back().f[i];
    r.x.push_back(u.to_internal(x));
    // A spec's error is in the spec's own units, not its variable's.
    const double ef = v.spec ? 1.0 : u.factor;
    r.err.push_back(ef * f);
    // NEW X: the point the method proposed next, where it proposed one.
    const double next = i < out.next_x.size() ? out.next_x[i] : (v.spec ? x : x + f);
    r.newx.push_back(u.to_internal(next));
    r.tol.push_back(ef * cvb::absolute_tolerance(v, x));
    r.xmin.push_back(v.min > -cvb::kNoBound ? u.to_internal(v.min) : -RMISS);
    r.xmax.push_back(v.max < cvb::kNoBound ? u.to_internal(v.max) : RMISS);
    // "*" marks what is not within its tolerance: the compact style at
    // level 5 prints only those rows.
    const double tol = cvb::absolute_tolerance(v, x);
    r.flags.push_back(!out.converged && !(std::abs(f) <= tol) ? "*" : "");
  }
  // The history of every pass and every tear variable.
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < n; ++i) {
    if (!b.vars[i].spec) {
      kept.push_back(i);
      r.kept.push_back(var_name(b.vars[i]));
    }
  }
  for (const cvb::Pass& p : out.history) {
    cvbhost::IterationDesc it;
    double worst = -1.0;
    std::size_t worst_i = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const cvb::Variable& v = b.vars[i];
      const ReportUnits u = units(i);
      const double tol = cvb::absolute_tolerance(v, p.x[i]);
      const double ratio = tol > 0.0 ? p.f[i] / tol : 0.0;
      if (v.spec) {
        it.spec_value.push_back(u.to_internal(p.x[i]));
        it.spec_error.push_back(p.f[i]);
        it.spec_ratio.push_back(ratio);
      } else if (std::abs(ratio) > worst) {
        worst = std::abs(ratio);
        worst_i = i;
      }
    }
    for (std::size_t i : kept) {
      const ReportUnits u = units(i);
      const double tol = cvb::absolute_tolerance(b.vars[i], p.x[i]);
      it.tear_value.push_back(u.to_internal(p.x[i]));
      it.tear_error.push_back(u.factor * p.f[i]);
      it.tear_ratio.push_back(tol > 0.0 ? p.f[i] / tol : 0.0);
    }
    if (worst >= 0.0) {
      it.max_ratio = worst;
      it.max_var = var_name(b.vars[worst_i]);
    }
    r.history.push_back(it);
  }
  cvbhost::WriterCall call = cvbhost::writer_call(b.id, r);
  call.ires[17] = b.diag_level;  // the terminal level: unconverged variables echoed from 5
  call.call(method_report(b).writer);
}

}  // namespace cvbrun
