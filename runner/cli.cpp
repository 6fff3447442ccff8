/*
 * Takes a command line through one run of a built-in case. main() has parse() fill an Options,
 * looks the name up among the flowsheets and then among the optimization cases, and passes the
 * latter to optimize_case(). Both paths keep one order: settle the method, name the report, check
 * the outputs, open the host's channels, run, close them. The channels and the unit set belong to
 * the host and outlive a call, so open_channels() sets them up anew before a case runs. An
 * unconverged flowsheet exits with 1, an error with 2.
 */
#include "runner/cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cvb/converge.hpp"
#include "cvb/host.h"
#include "cvb/refhost.h"
#include "cvb/version.h"
#include "runner/cases.h"
#include "runner/opt_cases.h"
#include "runner/opt_run.h"
#include "runner/outputs.h"
#include "runner/report.h"

namespace cvbrun {

namespace {

// The defaults stated here (recycle, CASE.rpt, level 4, metric) are set in Options and in the two
// run paths, and must be changed together with them.
constexpr const char* kUsage =
    "usage: cvbrun [CASE] [options]\n"
    "       cvbrun --list | --version | --help\n"
    "\n"
    "Converges a built-in flowsheet with the cvb library: one progress line per\n"
    "flowsheet pass, a closing line per block, the run report in a file. An\n"
    "optimization case prints one line per iteration of its method instead.\n"
    "Without CASE it runs `recycle`.\n"
    "\n"
    "options:\n"
    "  --method NAME    direct, wegstein, broyden, newton (tear streams; broyden also\n"
    "                   for specs and tears with specs), secant, bracket, halving,\n"
    "                   broyden-specs, multivar (design specs); optimization cases:\n"
    "                   sqp, sqp-dgopt, slp, sqp-feasible, bobyqa, complex, as the\n"
    "                   case lists them; default: the case's\n"
    "  --report FILE    the run report (default CASE.rpt)\n"
    "  --summary FILE   the results summary, one record a line\n"
    "  --streams FILE   every stream as CSV: stream,component,flow,unit\n"
    "  --json FILE      the outcome for programs: case, method, units, converged,\n"
    "                   status, passes, objective, the variables by name with their\n"
    "                   units, the history (python3 -m cvb plot FILE draws it)\n"
    "  --trace FILE     the kernels' diagnostic trace and the loop's pass lines\n"
    "  --diag N         the block's diagnostic level (default 4): messages up to N\n"
    "                   on the screen and in the report, traces from 4, the\n"
    "                   library's pass lines and unconverged variables from 5\n"
    "  --quiet          the closing line of each block alone on the screen\n"
    "  --units SET      metric (default: KMOL/HR, C, BAR) or english (LBMOL/HR, F,\n"
    "                   PSIA): every number of the run, screen, streams and report\n"
    "  --compact        the compact report style\n"
    "  --history        iteration history tables and plots in the report\n"
    "  --max-passes N   the block's pass limit (default: the case's)\n"
    "  --list           the cases, each with its methods (the default first)\n"
    "  --version        the version of cvb\n"
    "  --help           this text\n"
    "A value may follow its option as the next word or after '=' (--method=secant).\n";

// A one-line error and exit code 2; a usage error points at --help.
int fail(const std::string& what, bool usage = true) {
  std::fprintf(stderr, "cvbrun: %s%s\n", what.c_str(), usage ? " (try --help)" : "");
  return 2;
}

// An empty string means the option was not given: no method takes the case's default, no report
// becomes CASE.rpt, and the other outputs are not written. case_given tells a typed case name from
// the default one, so that a second name is refused even when the first was recycle.
struct Options {
  std::string case_name = "recycle";
  bool case_given = false;
  std::string method, report, summary, streams, trace, json;
  int units = CVBHOST_UNITS_METRIC;
  int diag = 4;
  int max_passes = 0;  // 0: the case's own
  bool compact = false;
  bool history = false;
  bool quiet = false;
};

// "broyden (default), direct, wegstein": a case's methods for --list.
std::string method_list(const std::vector<std::string>& names) {
  std::string s;
  // The empty s marks the first name, so the default label depends on methods() listing the
  // default first, which main() also relies on through front().
  for (const auto& n : names) s += (s.empty() ? n + " (default)" : ", " + n);
  return s;
}

void list_cases() {
  const auto show = [](const std::string& name, const std::string& description, const std::string& methods) {
    std::printf("%-20s %s\n%-20s methods: %s\n", name.c_str(), description.c_str(), "", methods.c_str());
  };
  for (const auto& c : all_cases()) {
    std::vector<std::string> names;
    for (Method m : c->methods()) names.emplace_back(cvb::to_string(m));
    show(c->name(), c->description(), method_list(names));
  }
  for (const auto& c : all_opt_cases()) show(c->name(), c->description(), method_list(c->methods()));
}

// parse() asks this both to allow an attached value and to read one, so a new option with a value
// needs its name here as well as its assignment there; without the name it is refused as unknown.
bool is_value_option(const std::string& a) {
  for (const char* o :
       {"--method", "--report", "--summary", "--streams", "--trace", "--json", "--diag", "--max-passes", "--units"}) {
    if (a == o) return true;
  }
  return false;
}

// Parses the command line; returns 0 to run, 1 when done (help, list,
// version), or the exit code of an error. Every word is read before
// anything is done, so that a word cvbrun does not take is never passed
// over.
int parse(int argc, char** argv, Options* o) {
  bool help = false, list = false, version = false;
  int words = 0;  // everything but --help, --list and --version
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    // --opt=value is --opt value.
    std::string attached;
    bool has_attached = false;
    // Only a word that begins with -- is split, and only at its first '=': --report=a=b.rpt gives
    // the option --report and the value a=b.rpt.
    if (const std::size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      attached = a.substr(eq + 1);
      has_attached = true;
      a.resize(eq);
    }
    // An attached value is taken before the next word; otherwise ++k steps past the word used as a
    // value, so the loop does not read it again. An empty result counts as missing, so --report=
    // fails just like a final --report.
    auto value = [&](std::string* out) {
      if (has_attached) {
        *out = attached;
      } else if (k + 1 < argc) {
        *out = argv[++k];
      }
      return !out->empty();
    };
    // Checked before the flags, since a has already lost its '=' part: --quiet=no would otherwise
    // pass as --quiet.
    if (has_attached && !is_value_option(a)) {
      if (a == "--help" || a == "--list" || a == "--version" || a == "--compact" || a == "--quiet" ||
          a == "--history") {
        return fail(a + " takes no value");
      }
      return fail("unknown option " + a);
    }
    if (a == "--help" || a == "-h") {
      help = true;
      continue;
    }
    if (a == "--list") {
      list = true;
      continue;
    }
    if (a == "--version") {
      version = true;
      continue;
    }
    ++words;
    if (a == "--compact") {
      o->compact = true;
    } else if (a == "--quiet") {
      o->quiet = true;
    } else if (a == "--history") {
      o->history = true;
    } else if (is_value_option(a)) {
      std::string v;
      if (!value(&v)) return fail(a + " needs a value");
      if (a == "--method") o->method = v;
      if (a == "--report") o->report = v;
      if (a == "--summary") o->summary = v;
      if (a == "--streams") o->streams = v;
      if (a == "--trace") o->trace = v;
      if (a == "--json") o->json = v;
      if (a == "--units") {
        if (v == "metric") {
          o->units = CVBHOST_UNITS_METRIC;
        } else if (v == "english") {
          o->units = CVBHOST_UNITS_ENGLISH;
        } else {
          return fail("--units needs metric or english");
        }
      }
      if (a == "--diag" || a == "--max-passes") {
        char* end = nullptr;
        const long n = std::strtol(v.c_str(), &end, 10);
        // The whole word must be a number: 12x leaves end at the x. A number too large for long
        // comes back as the largest long and fails the range checks below.
        const bool ok = end != v.c_str() && *end == '\0';
        if (a == "--diag") {
          if (!ok || n < 0 || n > 10) return fail("--diag needs a level from 0 to 10");
          o->diag = static_cast<int>(n);
        } else {
          if (!ok || n < 1 || n > 1000000) return fail("--max-passes needs a count from 1 to 1000000");
          o->max_passes = static_cast<int>(n);
        }
      }
    } else if (!a.empty() && a[0] == '-') {
      return fail("unknown option " + a);
    } else {
      if (o->case_given) return fail("unexpected word " + a + " after case " + o->case_name);
      o->case_name = a;
      o->case_given = true;
    }
  }
  // Answered after the loop, so --help with an unknown option is still an error; with valid words
  // it wins over a case, --list and --version.
  if (help) {
    std::fputs(kUsage, stdout);
    return 1;
  }
  if (list || version) {
    const char* what = list ? "--list" : "--version";
    if (list && version) return fail("--list and --version go alone");
    if (words > 0) return fail(std::string(what) + " takes no case or option");
    if (list) {
      list_cases();
    } else {
      std::printf("cvbrun %s\n", CVB_VERSION);
    }
    return 1;
  }
  return 0;
}

// Why PATH cannot be written, in the system's words; empty when it can.
// Opened for appending, so that nothing is lost before the run starts.
std::string cannot_write(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (f == nullptr) return "cannot write " + path + ": " + std::strerror(errno);
  std::fclose(f);
  return {};
}

// Every output of the run, checked before the run starts: each must be
// writable, and no two may be the same file.
std::string check_outputs(const Options& o) {
  const std::pair<const char*, const std::string*> outputs[] = {{"--report", &o.report},
                                                                {"--summary", &o.summary},
                                                                {"--streams", &o.streams},
                                                                {"--trace", &o.trace},
                                                                {"--json", &o.json}};
  std::vector<std::pair<const char*, std::filesystem::path>> seen;
  for (const auto& [option, path] : outputs) {
    if (path->empty()) continue;
    std::error_code ec;
    // Made absolute and normalised, out.rpt and ./out.rpt compare equal even when neither exists
    // yet. If the path cannot be resolved, ec skips the comparison and leaves cannot_write() to
    // judge the path.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(*path), ec);
    for (const auto& [other, p] : seen) {
      if (!ec && p == canonical) return std::string(other) + " and " + option + " name the same file " + *path;
    }
    if (std::string why = cannot_write(*path); !why.empty()) return why;
    seen.emplace_back(option, canonical);
  }
  return {};
}

// Opens a channel's file; the system's reason when it cannot.
std::string copy_channel(int channel, const std::string& path) {
  // Cleared so that a failure which does not set errno is not explained by a value left over from
  // an earlier call.
  errno = 0;
  if (cvbhost_output_to_file(channel, path.c_str()) == 0) return {};
  return "cannot write " + path + (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
}

// Opens the run's channels; the reason when one cannot be opened. Every
// run sets its unit set: a run in the same process after an english one
// must not inherit it.
std::string open_channels(const Options& o) {
  cvbhost_set_units(o.units);
  cvbhost_reset();
  // Only these three go through host channels; main() writes the streams and JSON files itself
  // after the run.
  for (const auto& [channel, path] : {std::pair<int, const std::string*>{CVBHOST_REPORT, &o.report},
                                      {CVBHOST_TRACE, &o.trace},
                                      {CVBHOST_SUMMARY, &o.summary}}) {
    if (path->empty()) continue;
    if (std::string why = copy_channel(channel, *path); !why.empty()) return why;
  }
  return {};
}

// Ends the channels' copies; why a file did not take everything written
// to it (a full disk), naming it, when one did not.
std::string close_channels(const Options& o) {
  std::string why;
  for (const auto& [channel, path] : {std::pair<int, const std::string*>{CVBHOST_REPORT, &o.report},
                                      {CVBHOST_TRACE, &o.trace},
                                      {CVBHOST_SUMMARY, &o.summary}}) {
    errno = 0;
    // The call stands first in the condition so that a channel is closed even after an earlier one
    // failed; the null path ends its copy. Just the first failure is kept, and a channel without a
    // path is not reported.
    if (cvbhost_output_to_file(channel, nullptr) != 0 && why.empty() && !path->empty()) {
      why = "cannot write " + *path + (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
    }
  }
  return why;
}

// The optimization counterpart of the rest of main(): it checks the method by name, runs the same
// output steps and leaves the solving, streams and JSON to run_optimization(). o is not const
// because the default report name is stored in it for the later steps.
int optimize_case(OptCase& c, Options& o) {
  if (!o.method.empty()) {
    const auto ms = c.methods();
    if (std::find(ms.begin(), ms.end(), o.method) == ms.end()) {
      cvb::OptMethod m;
      Method em;
      // Separates a misspelt name from a real method that this case does not list, so the two get
      // different messages. m and em only receive the parsers' results and are not used.
      const bool known = cvb::opt_method_from_string(o.method, &m) || cvb::method_from_string(o.method, &em) ||
                         o.method == "sqp-feasible";
      if (!known) return fail("unknown method " + o.method);
      return fail("method " + o.method + " does not fit case " + o.case_name);
    }
  }
  if (o.report.empty()) o.report = o.case_name + ".rpt";
  if (std::string why = check_outputs(o); !why.empty()) return fail(why, false);
  if (std::string why = open_channels(o); !why.empty()) return fail(why, false);
  OptRunOptions r;
  r.method = o.method;
  r.diag = o.diag;
  r.max_passes = o.max_passes;
  // Positional, in the order main() gives RunReport: compact, history, summary wanted, quiet.
  r.report = {o.compact, o.history, !o.summary.empty(), o.quiet};
  r.streams = o.streams;
  r.json = o.json;
  r.units = o.units;
  const int rc = run_optimization(c, r);
  if (std::string why = close_channels(o); !why.empty()) return fail(why, false);
  // An rc of 2 marks an error, so no report is announced.
  if (!o.quiet && rc != 2) std::printf("report: %s\n", o.report.c_str());
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // parse() returns 1 for help, list and version, which is success to the shell; 1 from main()
  // itself means not converged.
  if (const int rc = parse(argc, argv, &o); rc != 0) return rc == 1 ? 0 : rc;

  auto c = find_case(o.case_name);
  if (!c) {
    // A flowsheet wins if an optimization case has the same name, as this lookup runs only when
    // find_case() found nothing.
    if (auto oc = find_opt_case(o.case_name)) return optimize_case(*oc, o);
    return fail("unknown case " + o.case_name);
  }
  Block b = c->block();
  // The case's first method and the --diag level replace whatever block() put there; the pass
  // limit is replaced only when --max-passes was given.
  b.method = c->methods().front();
  b.diag_level = o.diag;
  if (o.max_passes > 0) b.max_passes = o.max_passes;
  if (!o.method.empty()) {
    Method m;
    if (!cvb::method_from_string(o.method, &m)) return fail("unknown method " + o.method);
    bool fits = false;
    for (Method ok : c->methods()) fits = fits || ok == m;
    if (!fits) return fail("method " + o.method + " does not fit case " + o.case_name);
    b.method = m;
  }
  if (o.report.empty()) o.report = o.case_name + ".rpt";

  // The check creates missing files, so it comes after the case and method are settled: a mistyped
  // method leaves no empty report behind.
  if (std::string why = check_outputs(o); !why.empty()) return fail(why, false);

  if (std::string why = open_channels(o); !why.empty()) return fail(why, false);

  if (!o.quiet) {
    std::printf("case %s: block %s, %s, method %s\n", c->name().c_str(), b.id.c_str(),
                counted(b.vars.size(), "variable").c_str(), cvb::to_string(b.method));
  }
  RunReport report(*c, b, {o.compact, o.history, !o.summary.empty(), o.quiet});
  b.history_size = b.max_passes;  // the report's history table shows every pass
  cvb::loop::KernelVectors kernel;
  const cvb::Outcome out = cvb::loop::converge(
      b, [&](std::span<const double> X, std::span<double> F) { c->evaluate(X, F); },
      [&](const cvb::Pass& p) { report.progress(p); }, &kernel);
  report.finish(out, kernel);
  // Read before results() and streams(), which are not const and may run the inner blocks again
  // and raise the count.
  const int unit_passes = c->inner_passes();

  // worst indexes the block's variables, so the block must have at least one, even when it
  // converged and w is not printed.
  const Variable& w = b.vars[static_cast<std::size_t>(out.worst)];
  if (out.converged) {
    std::printf("block %s CONVERGED in %d passes, max err/tol %.4e\n", b.id.c_str(), out.passes, out.max_err_tol);
  } else {
    const Shown x = shown(c->units(static_cast<std::size_t>(out.worst)), out.x[static_cast<std::size_t>(out.worst)]);
    std::printf("block %s NOT CONVERGED after %d passes (%s), max err/tol %.4e at %s %s = %.6g%s%s\n", b.id.c_str(),
                out.passes, out.message.c_str(), out.max_err_tol, w.stream.c_str(), w.component.c_str(), x.value,
                x.label.empty() ? "" : " ", x.label.c_str());
  }
  if (!o.quiet) {
    for (const auto& line : c->results(out.x)) std::printf("%s\n", line.c_str());
  }
  if (!o.streams.empty()) {
    if (std::string why = write_streams_csv(o.streams, c->streams(out.x)); !why.empty()) {
      // The write error is the one reported; the channels are closed first so that their copies
      // end on this early return too.
      close_channels(o);
      return fail(why, false);
    }
  }
  if (!o.json.empty()) {
    JsonOutcome j;
    j.case_name = c->name();
    j.method = cvb::to_string(b.method);
    j.units = unit_set_name(o.units);
    j.converged = out.converged;
    j.stop = cvb::to_string(out.stop);
    j.message = out.message;
    j.istat = out.istat;
    j.istat_text = out.istat_text;
    j.iterations = out.iterations;
    // The block's passes, as its closing line counts them; a nested case's
    // passes through its units beside them.
    j.passes = out.passes;
    if (unit_passes > 0) j.inner_passes = unit_passes;
    for (std::size_t i = 0; i < b.vars.size(); ++i) {
      const Shown s = shown(c->units(i), out.x[i]);
      j.variables.push_back({b.vars[i].stream + " " + b.vars[i].component, s.value, s.label});
    }
    for (const cvb::Pass& p : out.history) {
      JsonStep step{.number = p.number, .max_err_tol = p.max_err_tol, .x = {}};
      for (std::size_t i = 0; i < p.x.size(); ++i) step.x.push_back(shown(c->units(i), p.x[i]).value);
      j.history.push_back(std::move(step));
    }
    if (std::string why = write_text(o.json, to_json(j)); !why.empty()) {
      close_channels(o);
      return fail(why, false);
    }
  }
  // Closed only after the last output, because a full disk may show up just here; a converged run
  // then still exits with 2.
  if (std::string why = close_channels(o); !why.empty()) return fail(why, false);
  if (!o.quiet) std::printf("report: %s\n", o.report.c_str());
  return out.converged ? 0 : 1;
}

}  // namespace cvbrun
