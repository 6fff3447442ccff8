// The convergence loop of the runner, as a host drives a block: evaluate
// the flowsheet at X, judge convergence against the tolerances, hand X and
// F with the kept work vectors to the block's kernel, follow IGO.
#include "cvb/converge.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "loop/drivers.h"
#include "loop/evaluation.h"
#include "loop/kernel_vectors.h"
#include "loop/nested_run.h"
#include "loop/thread_pool.h"

namespace cvb {

const char* to_string(Method m) {
  switch (m) {
    case Method::kDirect: return "direct";
    case Method::kWegstein: return "wegstein";
    case Method::kBroyden: return "broyden";
    case Method::kNewton: return "newton";
    case Method::kSecant: return "secant";
    case Method::kBracket: return "bracket";
    case Method::kHalving: return "halving";
    case Method::kBroydenSpecs: return "broyden-specs";
    case Method::kMultivar: return "multivar";
  }
  return "?";
}

const char* to_string(Stop s) {
  switch (s) {
    case Stop::kConverged: return "converged";
    case Stop::kPassLimit: return "pass-limit";
    case Stop::kMethodStopped: return "method-stopped";
    case Stop::kCallbackStopped: return "callback-stopped";
    case Stop::kBadArgument: return "bad-argument";
  }
  return "?";
}

bool method_from_string(const std::string& name, Method* m) {
  for (Method k : {Method::kDirect, Method::kWegstein, Method::kBroyden, Method::kNewton, Method::kSecant,
                   Method::kBracket, Method::kHalving, Method::kBroydenSpecs, Method::kMultivar}) {
    if (name == to_string(k)) {
      *m = k;
      return true;
    }
  }
  return false;
}

double absolute_tolerance(const Variable& v, double x) {
  if (v.tol >= 0.0) return v.tol;
  // A relative tolerance on a zero flow would never be met: it is measured
  // against a magnitude of at least 1 in the block's units.
  return -v.tol * std::max(std::abs(x), 1.0);
}

double max_error_ratio(const Block& b, std::span<const double> x, std::span<const double> f, int* worst) {
  double largest = 0.0;
  int at = 0;
  for (std::size_t i = 0; i < b.vars.size(); ++i) {
    const double tol = absolute_tolerance(b.vars[i], x[i]);
    const double r = tol > 0.0 ? std::abs(f[i]) / tol : (f[i] == 0.0 ? 0.0 : HUGE_VAL);
    if (!(r <= largest)) {  // a NaN error counts as the largest
      largest = r;
      at = static_cast<int>(i);
    }
  }
  if (worst != nullptr) *worst = at;
  return largest;
}

namespace {
// A variable as the block's messages name it.
std::string name_of(const Variable& v) { return v.component.empty() ? v.stream : v.stream + " " + v.component; }
}  // namespace

std::string check(const Block& b) {
  if (b.vars.empty()) return "block " + b.id + " has no variables";
  if (b.max_passes < 1) return "the pass limit of block " + b.id + " must be at least 1";
  std::size_t nspec = 0;
  for (std::size_t i = 0; i < b.vars.size(); ++i) {
    const Variable& v = b.vars[i];
    if (v.spec) {
      ++nspec;
    } else if (nspec > 0) {
      return "tear variable " + name_of(v) + " after a spec variable";
    }
    if (!(v.min < v.max)) return "bounds of " + name_of(v) + " not in order";
    if (std::isnan(v.start)) return "start of " + name_of(v) + " is NaN";
    if (!(v.start >= v.min && v.start <= v.max)) return "start of " + name_of(v) + " outside its bounds";
    if (v.tol == 0.0 || std::isnan(v.tol)) return "tolerance of " + name_of(v) + " is zero or NaN";
  }
  if (b.workers < 1) return "the workers of block " + b.id + " must be at least 1";
  const std::size_t n = b.vars.size();
  switch (b.method) {
    case Method::kDirect:
    case Method::kWegstein:
    case Method::kNewton:
      if (nspec > 0) return std::string(to_string(b.method)) + " converges tear streams only";
      break;
    case Method::kSecant:
    case Method::kBracket:
    case Method::kHalving:
      if (n != 1 || nspec != 1) return std::string(to_string(b.method)) + " converges one design spec";
      break;
    case Method::kBroydenSpecs:
      if (nspec != n) return std::string(to_string(b.method)) + " converges design specs only";
      break;
    case Method::kMultivar: break;  // any F(x) = 0: tear and spec variables alike
    case Method::kBroyden: break;
  }
  // The design-spec kernels step by fractions of each spec variable's
  // range and bracket inside it: without both bounds they would evaluate
  // at +-kNoBound. The multivariable solver steps by its own Jacobian and
  // needs none.
  if (b.method != Method::kMultivar) {
    for (std::size_t i = 0; i < n; ++i) {
      const Variable& v = b.vars[i];
      if (v.spec && !(v.min > -kNoBound && v.max < kNoBound)) {
        return "design-spec variable " + name_of(v) + " has no " +
               (v.min > -kNoBound  ? "upper"
                : v.max < kNoBound ? "lower"
                                   : "lower and upper") +
               " bound: " + to_string(b.method) +
               " needs both bounds on every design-spec variable (multivar needs none)";
      }
    }
  }
  return {};
}

namespace {
// Set while this thread evaluates a point of a stage for a run that holds
// the lock and waits for the stage.
thread_local std::recursive_mutex* stage_lock = nullptr;
}  // namespace

loop::StageLock::StageLock(std::recursive_mutex& m) : previous_(stage_lock) { stage_lock = &m; }
loop::StageLock::~StageLock() { stage_lock = previous_; }

std::recursive_mutex& run_lock() {
  static std::recursive_mutex m;
  return stage_lock != nullptr ? *stage_lock : m;
}

Outcome converge(const Block& b, const Evaluate& evaluate, const Progress& progress) {
  return loop::converge(b, evaluate, progress, nullptr);
}

Outcome loop::converge(const Block& b, const Evaluate& evaluate, const Progress& progress, KernelVectors* kernel) {
  const std::lock_guard<std::recursive_mutex> serialised(run_lock());
  const loop::NestedRun nested;
  if (kernel != nullptr) *kernel = {};
  Outcome out;
  const std::size_t n = b.vars.size();
  out.x.resize(n);
  out.f.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) out.x[i] = b.vars[i].start;
  if (const std::string why = check(b); !why.empty()) {
    out.message = why;
    out.igo = 0;
    return out;
  }
  std::unique_ptr<loop::Driver> driver = loop::make_driver(b);
  if (!driver) {
    out.message = std::string("method ") + to_string(b.method) + " is not available";
    out.igo = 0;
    return out;
  }

  const loop::Evaluation::Model model = [&evaluate](std::span<const double> x, std::span<double> f) {
    evaluate(x, f);
    return 0.0;
  };
  const loop::Evaluation::Batch batch =
      !b.batch ? loop::Evaluation::Batch{}
               : [&b](std::span<const std::vector<double>> x, std::span<std::vector<double>> f, std::span<double>) {
                   b.batch(x, f);
                 };
  loop::Evaluation evaluation(model, false, {b.workers, batch});
  // The passes kept: the last history_size, in a ring sized once, so that
  // a pass takes no storage.
  const std::size_t keep = static_cast<std::size_t>(std::max(0, std::min(b.history_size, b.max_passes)));
  std::vector<Pass> ring(std::max<std::size_t>(keep, 1));
  for (Pass& p : ring) {
    p.x.resize(n);
    p.f.resize(n);
  }
  std::size_t kept = 0;  // passes recorded so far
  auto slot = [&](std::size_t k) -> Pass& { return ring[keep == 0 ? 0 : k % keep]; };
  const Pass* last = nullptr;  // the last pass evaluated
  Pass best;                   // number 0: none yet (sized once, as the ring)
  best.x.resize(n);
  best.f.resize(n);

  auto finish = [&](Stop stop, const char* why) {
    out.stop = stop;
    out.message = why;
    const char* text = status_text(b.method, out.istat);
    out.istat_text = text != nullptr ? text : "";
    // A block that stops after the kernel's step holds the point it
    // proposed next in x; x and f must be of one evaluation.
    if (!out.converged && last != nullptr) {
      out.next_x = out.x;
      out.x = last->x;
    }
    // A run that did not converge ends at the best point it evaluated,
    // the one of least max_err_tol; the last stays in the history. A run
    // a callback stopped ends where it was stopped.
    out.x_pass = last == nullptr ? 0 : last->number;
    if (!out.converged && stop != Stop::kCallbackStopped && best.number != 0 && best.number != out.x_pass) {
      out.x = best.x;
      out.f = best.f;
      out.max_err_tol = best.max_err_tol;
      out.worst = best.worst;
      out.x_pass = best.number;
    }
    if (keep > 0) {
      const std::size_t count = std::min(kept, keep);
      if (kept > keep) std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(kept % keep), ring.end());
      ring.resize(count);
      out.history = std::move(ring);
    }
    if (kernel != nullptr) {
      kernel->rparam = driver->rparam();
      kernel->iparam = driver->iparam();
    }
    out.iterations = static_cast<int>(driver->iterations());
    out.unused_evaluations = evaluation.unused();
    return out;
  };
  // A method that hands back the point just evaluated, pass after pass
  // while saying "go on" (a variable held at its bound with its error
  // pointing out), cannot get further: evaluating it again changes nothing.
  constexpr int kSamePointPasses = 3;
  int same_point = 0;
  std::vector<double> evaluated(n);
  while (evaluation.passes() < b.max_passes) {
    const int pass = evaluation.passes() + 1;
    out.passes = pass;
    try {
      evaluation(out.x, out.f);
    } catch (const StopRun&) {
      // The refused evaluation has no values: x and f go back to the last
      // pass that has them (the refused point becomes next_x).
      if (last != nullptr) out.f = last->f;
      return finish(Stop::kCallbackStopped, "the evaluation asked to stop");
    }
    Pass& p = slot(kept);
    p.number = pass;
    std::copy(out.x.begin(), out.x.end(), p.x.begin());
    std::copy(out.f.begin(), out.f.end(), p.f.begin());
    p.max_err_tol = max_error_ratio(b, out.x, out.f, &p.worst);
    out.max_err_tol = p.max_err_tol;
    out.worst = p.worst;
    last = &p;
    ++kept;
    if (best.number == 0 || p.max_err_tol < best.max_err_tol) best = p;
    if (progress) {
      try {
        progress(p);
      } catch (const StopRun&) {
        return finish(Stop::kCallbackStopped, "the progress callback asked to stop");
      }
    }
    if (out.max_err_tol <= 1.0) {
      out.converged = true;
      return finish(Stop::kConverged, "every error within its tolerance");
    }
    evaluated = out.x;
    driver->step(pass, out.x, out.f, out.igo, out.istat);
    if (out.igo == 0) return finish(Stop::kMethodStopped, driver->why_stopped(out.istat).c_str());
    same_point = out.x == evaluated ? same_point + 1 : 0;
    if (same_point >= kSamePointPasses) {
      const std::string why = "the method hands back the same point (" + driver->why_stopped(out.istat) + ")";
      return finish(Stop::kMethodStopped, why.c_str());
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!std::isfinite(out.x[i])) {
        return finish(Stop::kMethodStopped, "the method proposed a point that is not finite");
      }
    }
    if (evaluation.evaluates_ahead()) evaluation.ahead(driver->stage_ahead(), n, b.max_passes - evaluation.passes());
  }
  return finish(Stop::kPassLimit, "pass limit reached");
}

}  // namespace cvb
