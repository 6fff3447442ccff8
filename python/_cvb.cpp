// The extension module cvb._cvb: cvb::converge and cvb::optimize over a
// Python function, the runner's cases and its command line. The package's Python layer
// (cvb/__init__.py) checks and shapes the arguments; what is checked here
// is what only the loop knows (the block's check). The GIL is released for
// the whole run and taken back for each call of the Python function, so
// the kernels run without it; runs are serialised by the loop's lock,
// always taken after the GIL is let go (a run waiting for the lock holds
// no GIL that the run under way needs).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cvb/converge.hpp"
#include "cvb/optimize.hpp"
#include "cvb/refhost.h"
#include "cvb/version.h"
#include "loop/kernel_vectors.h"
#include "runner/cases.h"
#include "runner/cli.h"
#include "runner/report.h"

namespace py = pybind11;

namespace {

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Runs of converge() or optimize() under way on the thread that holds the run lock (a
// run nested in an evaluation makes two); read and written under the lock.
int nested_runs = 0;

py::array_t<double> vector_array(const std::vector<double>& v) {
  py::array_t<double> a(static_cast<py::ssize_t>(v.size()));
  std::copy(v.begin(), v.end(), a.mutable_data());
  return a;
}

// The passes' points and values as (passes, n) arrays, and their largest
// error/tolerance ratios.
py::dict history_dict(const std::vector<cvb::Pass>& history, std::size_t n) {
  const auto passes = static_cast<py::ssize_t>(history.size());
  const auto cols = static_cast<py::ssize_t>(n);
  py::array_t<double> hx({passes, cols}), hf({passes, cols}), he(passes);
  double* px = hx.mutable_data();
  double* pf = hf.mutable_data();
  double* pe = he.mutable_data();
  for (const cvb::Pass& p : history) {
    px = std::copy(p.x.begin(), p.x.end(), px);
    pf = std::copy(p.f.begin(), p.f.end(), pf);
    *pe++ = p.max_err_tol;
  }
  py::dict d;
  d["x"] = hx;
  d["f"] = hf;
  d["max_err_tol"] = he;
  return d;
}

// The result names of every binding: how the run ended (stop, the C
// loop's values), its message, the method's status code and its text
// (None when it has none), the counts.
template <class Outcome>
void put_outcome(py::dict& d, const Outcome& out) {
  d["converged"] = out.converged;
  d["stop"] = static_cast<int>(out.stop);
  d["message"] = out.message;
  d["istat"] = out.istat;
  d["istat_text"] = out.istat_text.empty() ? py::object(py::none()) : py::object(py::str(out.istat_text));
  d["passes"] = out.passes;
  d["unused_evaluations"] = out.unused_evaluations;
  d["iterations"] = out.iterations;
  d["max_err_tol"] = out.max_err_tol;
}

cvb::Method method_named(const std::string& name) {
  cvb::Method m;
  if (!cvb::method_from_string(name, &m)) throw py::value_error("unknown method '" + name + "'");
  return m;
}

// Whether the callback's answer asks the run to stop (taken as Python
// takes truth; an error there stays Python's).
bool stop_asked(const py::object& answer) {
  const int truth = PyObject_IsTrue(answer.ptr());
  if (truth < 0) throw py::error_already_set();
  return truth == 1;
}

// Runs run() without the GIL under the run lock and gives back the host
// messages it added.
template <class Run>
std::string run_released(Run&& run) {
  py::gil_scoped_release released;
  const std::lock_guard<std::recursive_mutex> serialised(cvb::run_lock());
  const std::size_t start = std::strlen(cvbhost_output(CVBHOST_MESSAGES));
  ++nested_runs;
  const struct Leave {
    ~Leave() { --nested_runs; }
  } leave;
  run();
  const std::string all = cvbhost_output(CVBHOST_MESSAGES);
  std::string messages = all.substr(std::min(start, all.size()));
  // Nobody else reads the host's channels here: emptied after each
  // outermost run, they do not grow with the runs of a long session.
  if (nested_runs == 1) {
    for (int c : {CVBHOST_MESSAGES, CVBHOST_TERMINAL, CVBHOST_TRACE, CVBHOST_TRACE2, CVBHOST_STDOUT}) {
      cvbhost_clear_output(c);
    }
  }
  return messages;
}

// A status text for Python: None where the method has no such status.
std::optional<std::string> optional_text(const char* t) {
  if (t == nullptr) return std::nullopt;
  return std::string(t);
}

template <class Method>
std::vector<std::string> method_names(std::initializer_list<Method> methods) {
  std::vector<std::string> v;
  for (Method k : methods) v.emplace_back(cvb::to_string(k));
  return v;
}

// One pass of the Python function: x copied into a fresh array (the caller
// may keep it), F taken from whatever sequence of n numbers it returns.
// F from what fun returned.
void take_f(const py::object& r, std::span<double> F) {
  // A float64 array or a list of floats costs no extra conversion; None
  // (NaN under a cast) and complex values (their imaginary part dropped)
  // are refused rather than cast.
  py::object values = r;
  if (!py::isinstance<py::array_t<double>>(r)) {
    const py::array raw = py::array::ensure(r);
    if (raw) values = raw;
    const char kind = raw ? raw.dtype().kind() : 'O';
    const bool has_none =
        kind == 'O' && raw && py::bool_(py::module_::import("numpy").attr("any")(raw.attr("__eq__")(py::none())));
    if (kind == 'c' || has_none) {
      throw py::type_error("fun must return real numbers, got " +
                           std::string(kind == 'c' ? "a complex value" : "None") + ": " +
                           py::repr(r).cast<std::string>());
    }
  }
  const Array f = Array::ensure(values);
  if (!f || f.ndim() > 1 || static_cast<std::size_t>(f.size()) != F.size()) {
    throw py::value_error("fun must return " + std::to_string(F.size()) + " number" + (F.size() == 1 ? "" : "s") +
                          " (one per variable), got " + py::repr(r).cast<std::string>());
  }
  std::copy(f.data(), f.data() + F.size(), F.begin());
}

py::array_t<double> point_array(std::span<const double> X) {
  py::array_t<double> x(static_cast<py::ssize_t>(X.size()));
  std::copy(X.begin(), X.end(), x.mutable_data());
  return x;
}

void call_fun(const py::function& fun, std::span<const double> X, std::span<double> F) {
  py::gil_scoped_acquire gil;
  take_f(fun(point_array(X)), F);
}

// The points of a stage through the package's batch (an executor's map):
// one call with the list of points, one result per point, in order.
py::list call_batch(const py::function& batch, std::span<const std::vector<double>> X) {
  py::list points;
  for (const std::vector<double>& x : X) points.append(point_array(x));
  const py::list r = py::list(batch(points));
  if (r.size() != X.size()) {
    throw py::value_error("the batch gave " + std::to_string(r.size()) + " results for " + std::to_string(X.size()) +
                          " points");
  }
  return r;
}

py::dict converge(const py::function& fun,
                  const Array& x0,
                  const std::string& method,
                  std::int64_t nspec,
                  const Array& lower,
                  const Array& upper,
                  const Array& tol,
                  int max_passes,
                  int diag_level,
                  int wait,
                  int accel_every,
                  double qmin,
                  double qmax,
                  double max_step,
                  double first_step,
                  const std::optional<py::function>& callback,
                  int history_size,
                  int workers,
                  const std::optional<py::function>& batch) {
  cvb::Block b;
  b.id = "CVB";
  b.method = method_named(method);
  b.max_passes = max_passes;
  b.history_size = history_size;
  b.diag_level = diag_level;
  b.wait = wait;
  b.accel_every = accel_every;
  b.qmin = qmin;
  b.qmax = qmax;
  b.max_step = max_step;
  b.first_step = first_step;
  b.workers = workers;
  if (batch) {
    b.batch = [&batch](std::span<const std::vector<double>> X, std::span<std::vector<double>> F) {
      py::gil_scoped_acquire gil;
      const py::list r = call_batch(*batch, X);
      for (std::size_t k = 0; k < F.size(); ++k) take_f(r[k], F[k]);
    };
  }
  const auto n = static_cast<std::size_t>(x0.size());
  if (lower.size() != x0.size() || upper.size() != x0.size() || tol.size() != x0.size()) {
    throw py::value_error("x0, bounds and tol must have one entry per variable");
  }
  if (nspec < 0 || nspec > static_cast<std::int64_t>(n)) throw py::value_error("nspec must be between 0 and len(x0)");
  b.vars.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    cvb::Variable& v = b.vars[i];
    v.stream = "x[" + std::to_string(i) + "]";
    v.start = x0.data()[i];
    v.min = lower.data()[i];
    v.max = upper.data()[i];
    v.tol = tol.data()[i];
    v.spec = static_cast<std::int64_t>(i) >= static_cast<std::int64_t>(n) - nspec;
  }
  if (const std::string why = cvb::check(b); !why.empty()) throw py::value_error(why);

  cvb::Progress progress;
  if (callback) {
    progress = [&](const cvb::Pass& p) {
      py::gil_scoped_acquire gil;
      if (stop_asked((*callback)(vector_array(p.x), vector_array(p.f)))) throw cvb::StopRun{};
    };
  }
  cvb::Outcome out;
  const std::string messages = run_released([&] {
    out = cvb::converge(
        b, [&](std::span<const double> X, std::span<double> F) { call_fun(fun, X, F); }, progress);
  });
  py::dict d;
  d["x"] = vector_array(out.x);
  d["f"] = vector_array(out.f);
  d["x_pass"] = out.x_pass;
  put_outcome(d, out);
  d["messages"] = messages;
  d["history"] = history_dict(out.history, n);
  return d;
}

// One pass of the Python model: x copied into a fresh array, the model
// returns (objective, constraint values) with the values already shaped
// by the package's Python layer.
double take_model(const py::tuple& r, std::span<double> F) {
  const double obj = r[0].cast<double>();
  const Array f = Array::ensure(r[1]);
  if (!f || static_cast<std::size_t>(f.size()) != F.size()) {
    throw py::value_error("the constraints gave " + std::to_string(f ? f.size() : 0) + " values, not " +
                          std::to_string(F.size()));
  }
  std::copy(f.data(), f.data() + F.size(), F.begin());
  return obj;
}

double call_model(const py::function& model, std::span<const double> X, std::span<double> F) {
  py::gil_scoped_acquire gil;
  return take_model(model(point_array(X)), F);
}

cvb::OptMethod opt_method_named(const std::string& name) {
  cvb::OptMethod m;
  if (!cvb::opt_method_from_string(name, &m)) throw py::value_error("unknown method '" + name + "'");
  return m;
}

// The iterations' points, objectives, violations and passes so far.
py::dict opt_history_dict(const std::vector<cvb::OptIteration>& history, std::size_t n) {
  const auto rows = static_cast<py::ssize_t>(history.size());
  py::array_t<double> hx({rows, static_cast<py::ssize_t>(n)}), hf(rows), he(rows);
  py::array_t<std::int64_t> hp(rows);
  double* px = hx.mutable_data();
  double* pf = hf.mutable_data();
  double* pe = he.mutable_data();
  std::int64_t* pp = hp.mutable_data();
  for (const cvb::OptIteration& it : history) {
    px = std::copy(it.x.begin(), it.x.end(), px);
    *pf++ = it.objective;
    *pe++ = it.max_err_tol;
    *pp++ = it.passes;
  }
  py::dict d;
  d["x"] = hx;
  d["objective"] = hf;
  d["max_err_tol"] = he;
  d["passes"] = hp;
  return d;
}

// Constraint rows come equalities first (the package orders them); ctol
// holds a tolerance per row.
py::dict optimize(const py::function& model,
                  const Array& x0,
                  const std::string& method,
                  const Array& lower,
                  const Array& upper,
                  std::int64_t neq,
                  const Array& ctol,
                  double objective_tol,
                  int max_passes,
                  int max_iterations,
                  bool maximize,
                  int diag_level,
                  double penalty,
                  double spread,
                  double noise,
                  const std::optional<py::function>& callback,
                  int history_size,
                  int workers,
                  const std::optional<py::function>& batch) {
  cvb::OptBlock b;
  b.id = "CVB";
  b.method = opt_method_named(method);
  b.history_size = history_size;
  b.objective_tol = objective_tol;
  b.max_passes = max_passes;
  b.max_iterations = max_iterations;
  b.maximize = maximize;
  b.diag_level = diag_level;
  b.penalty = penalty;
  b.spread = spread;
  b.noise = noise;
  b.workers = workers;
  if (batch) {
    b.batch = [&batch](std::span<const std::vector<double>> X, std::span<std::vector<double>> F,
                       std::span<double> objective) {
      py::gil_scoped_acquire gil;
      const py::list r = call_batch(*batch, X);
      for (std::size_t k = 0; k < F.size(); ++k) objective[k] = take_model(r[k], F[k]);
    };
  }
  const auto n = static_cast<std::size_t>(x0.size());
  if (lower.size() != x0.size() || upper.size() != x0.size()) {
    throw py::value_error("x0 and bounds must have one entry per variable");
  }
  const auto ncon = static_cast<std::size_t>(ctol.size());
  if (neq < 0 || static_cast<std::size_t>(neq) > ncon) throw py::value_error("neq must be between 0 and the rows");
  for (std::size_t i = 0; i < n; ++i) {
    b.decisions.push_back({"x[" + std::to_string(i) + "]", x0.data()[i], lower.data()[i], upper.data()[i]});
  }
  for (std::size_t c = 0; c < ncon; ++c) {
    b.constraints.push_back({"c[" + std::to_string(c) + "]", static_cast<std::int64_t>(c) < neq, ctol.data()[c]});
  }
  cvb::check(b);  // std::invalid_argument: ValueError

  cvb::OptProgress progress;
  if (callback) {
    progress = [&](const cvb::OptIteration& it) {
      py::gil_scoped_acquire gil;
      if (stop_asked((*callback)(vector_array(it.x)))) throw cvb::StopRun{};
    };
  }
  cvb::OptOutcome out;
  const std::string messages = run_released([&] {
    out = cvb::optimize(
        b, [&](std::span<const double> X, std::span<double> F) { return call_model(model, X, F); }, progress);
  });
  py::dict d;
  d["x"] = vector_array(out.x.empty() ? std::vector<double>(x0.data(), x0.data() + n) : out.x);
  d["objective"] = out.objective;
  d["x_pass"] = out.x_pass;
  d["constr_values"] = vector_array(out.f);
  put_outcome(d, out);
  d["multipliers"] = out.multipliers.empty() ? py::object(py::none()) : py::object(vector_array(out.multipliers));
  d["messages"] = messages;
  d["history"] = opt_history_dict(out.history, n);
  return d;
}

py::dict run_case(const std::string& name,
                  const std::optional<std::string>& method,
                  const std::optional<int>& max_passes,
                  int diag_level,
                  bool history,
                  bool compact,
                  const std::string& units) {
  if (units != "metric" && units != "english") throw py::value_error("units must be 'metric' or 'english'");
  auto c = cvbrun::find_case(name);
  if (!c) {
    std::string known;
    for (const auto& k : cvbrun::all_cases()) known += (known.empty() ? "" : ", ") + k->name();
    throw py::value_error("unknown case '" + name + "' (the cases: " + known + ")");
  }
  cvb::Block b = c->block();
  b.method = c->methods().front();
  b.diag_level = diag_level;
  if (diag_level < 0 || diag_level > 10) throw py::value_error("diag must be between 0 and 10");
  if (max_passes) {
    if (*max_passes < 1) throw py::value_error("max_passes must be at least 1");
    b.max_passes = *max_passes;
  }
  if (method) {
    const cvb::Method m = method_named(*method);
    bool fits = false;
    for (cvb::Method ok : c->methods()) fits = fits || ok == m;
    if (!fits) throw py::value_error("method " + *method + " does not fit case " + name);
    b.method = m;
  }
  cvb::Outcome out;
  std::vector<std::string> products;
  std::string report;
  {
    py::gil_scoped_release released;
    const std::lock_guard<std::recursive_mutex> serialised(cvb::run_lock());
    cvbhost_set_units(units == "english" ? CVBHOST_UNITS_ENGLISH : CVBHOST_UNITS_METRIC);
    cvbhost_reset();
    // The report in memory only; pass lines are the runner's terminal
    // output and stay out of a library call.
    cvbrun::RunReport rr(*c, b, {compact, history, false});
    b.history_size = b.max_passes;  // the report's history table shows every pass
    cvb::loop::KernelVectors kernel;
    out = cvb::loop::converge(
        b, [&](std::span<const double> X, std::span<double> F) { c->evaluate(X, F); }, {}, &kernel);
    rr.finish(out, kernel);
    products = c->results(out.x);
    report = cvbhost_output(CVBHOST_REPORT);
  }
  // The run's one unit set, as the screen, the report and the JSON show
  // it: the points, and the errors of the tear variables (a design spec's
  // error stays in the spec's own terms).
  const std::size_t n = b.vars.size();
  std::vector<std::string> labels(n);
  const auto in_units = [&](const cvb::Pass& p) {
    cvb::Pass q = p;
    for (std::size_t i = 0; i < n && i < p.x.size(); ++i) {
      q.x[i] = cvbrun::shown(c->units(i), p.x[i]).value;
      if (!b.vars[i].spec && i < p.f.size()) q.f[i] = cvbrun::shown_difference(c->units(i), p.f[i]).value;
    }
    return q;
  };
  for (std::size_t i = 0; i < n; ++i) labels[i] = cvbrun::shown(c->units(i), 0.0).label;
  cvb::Pass last;
  last.x = out.x;
  last.f = out.f;
  last = in_units(last);
  std::vector<cvb::Pass> shown_history;
  for (const cvb::Pass& p : out.history) shown_history.push_back(in_units(p));
  py::dict d;
  d["case"] = c->name();
  d["method"] = cvb::to_string(b.method);
  d["units"] = units;
  d["x_units"] = labels;
  d["x"] = vector_array(last.x);
  d["f"] = vector_array(last.f);
  put_outcome(d, out);
  d["products"] = products;
  d["report"] = report;
  d["history"] = history_dict(shown_history, n);
  return d;
}

// cvbrun's command line, as `python3 -m cvb` runs it; its output goes to
// the process's standard output and error.
int cvbrun_main(const std::vector<std::string>& args) {
  std::vector<std::string> argv_text = {"cvbrun"};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  py::gil_scoped_release released;
  const std::lock_guard<std::recursive_mutex> serialised(cvb::run_lock());
  const int rc = cvbrun::main(static_cast<int>(argv_text.size()), argv.data());
  std::fflush(stdout);
  std::fflush(stderr);
  return rc;
}

}  // namespace

PYBIND11_MODULE(_cvb, m) {
  m.doc() = "cvb's convergence loop and the runner's cases (use the cvb package)";
  m.attr("__version__") = CVB_VERSION;
  m.attr("NO_BOUND") = cvb::kNoBound;
  m.def("converge", &converge, py::arg("fun"), py::arg("x0"), py::arg("method"), py::arg("nspec"), py::arg("lower"),
        py::arg("upper"), py::arg("tol"), py::arg("max_passes"), py::arg("diag_level"), py::arg("wait"),
        py::arg("accel_every"), py::arg("qmin"), py::arg("qmax"), py::arg("max_step"), py::arg("first_step"),
        py::arg("callback"), py::arg("history_size"), py::arg("workers"), py::arg("batch"));
  m.def("optimize", &optimize, py::arg("model"), py::arg("x0"), py::arg("method"), py::arg("lower"), py::arg("upper"),
        py::arg("neq"), py::arg("ctol"), py::arg("objective_tol"), py::arg("max_passes"), py::arg("max_iterations"),
        py::arg("maximize"), py::arg("diag_level"), py::arg("penalty"), py::arg("spread"), py::arg("noise"),
        py::arg("callback"), py::arg("history_size"), py::arg("workers"), py::arg("batch"));
  m.def("opt_methods", [] {
    return method_names({cvb::OptMethod::kSqp, cvb::OptMethod::kSqpDgopt, cvb::OptMethod::kSlp,
                         cvb::OptMethod::kComplex, cvb::OptMethod::kBobyqa});
  });
  m.def(
      "opt_status_text",
      [](const std::string& method, std::int64_t istat) {
        return optional_text(cvb::opt_status_text(opt_method_named(method), istat));
      },
      py::arg("method"), py::arg("istat"));
  m.def("run", &run_case, py::arg("case"), py::arg("method"), py::arg("max_passes"), py::arg("diag_level"),
        py::arg("history"), py::arg("compact"), py::arg("units"));
  m.def("cvbrun", &cvbrun_main, py::arg("args"));
  m.def("methods", [] {
    return method_names({cvb::Method::kDirect, cvb::Method::kWegstein, cvb::Method::kBroyden, cvb::Method::kNewton,
                         cvb::Method::kSecant, cvb::Method::kBracket, cvb::Method::kHalving, cvb::Method::kBroydenSpecs,
                         cvb::Method::kMultivar});
  });
  m.def("specs_only", [](const std::string& method) {
    const cvb::Method k = method_named(method);
    return k == cvb::Method::kSecant || k == cvb::Method::kBracket || k == cvb::Method::kHalving ||
           k == cvb::Method::kBroydenSpecs || k == cvb::Method::kMultivar;
  });
  m.def("cases", [] {
    std::vector<std::pair<std::string, std::vector<std::string>>> v;
    for (const auto& c : cvbrun::all_cases()) {
      std::vector<std::string> ms;
      for (cvb::Method k : c->methods()) ms.emplace_back(cvb::to_string(k));
      v.emplace_back(c->name(), ms);
    }
    return v;
  });
  m.def(
      "status_text",
      [](const std::string& method, std::int64_t istat) {
        return optional_text(cvb::status_text(method_named(method), istat));
      },
      py::arg("method"), py::arg("istat"));
}
