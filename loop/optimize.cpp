// The optimization loop, as a host drives an optimization block: evaluate
// the model at the kernel's point, hand the objective and the function
// values to the block's driver, follow its status, and stop at the pass
// limit whatever the kernel says.
#include "cvb/optimize.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "loop/nested_run.h"
#include "loop/opt_drivers.h"

namespace cvb {

namespace loop {

// The function vector holds the tears first, then the constraints; violation() and finish() rely
// on that order.
OptLoop::OptLoop(const OptBlock& b, const OptEvaluate& evaluate, const OptProgress& progress)
    : b_(b),
      evaluation_(evaluate, true, {b.workers, b.batch}),
      progress_(progress),
      ntear_(b.tears.size()),
      ncon_(b.constraints.size()) {
  // A negative history_size gives 0, and no more records are kept than there can be passes: 1000
  // asked with max_passes 40 keeps 40.
  keep_ = static_cast<std::size_t>(std::max(0, std::min(b.history_size, b.max_passes)));
  // One slot stays even when nothing is kept, because iteration() still fills a record there for
  // the progress callback.
  ring_.resize(std::max<std::size_t>(keep_, 1));
  for (OptIteration& it : ring_) it.x.resize(ntear_ + b.decisions.size());
}

void OptLoop::ahead(const OptDriver& driver) {
  // The last argument is the number of passes left, so work done ahead can be held to the pass
  // limit.
  if (evaluation_.evaluates_ahead()) evaluation_.ahead(driver.stage_ahead(), ntear_ + ncon_, b_.max_passes - passes());
}

double OptLoop::eval(std::span<const double> x, std::span<double> f) {
  // Clears the previous pass's values before the evaluation sees the array.
  std::fill(f.begin(), f.end(), 0.0);
  const double obj = evaluation_(x, f);
  last_.x.assign(x.begin(), x.end());
  last_.f.assign(f.begin(), f.end());
  // From here on the objective is minimised: a maximised 12 is held as -12, and iteration() and
  // finish() turn the sign back.
  last_.fobj = b_.maximize ? -obj : obj;
  last_.viol = violation(x, f);
  last_.pass = passes();
  // best_ gives way only to a strictly better point, so of two equal ones the earlier stays.
  if (better(last_, best_)) best_ = last_;
  return last_.fobj;
}

// Feasible means a violation of at most 1 and a finite objective. A feasible point beats an
// infeasible one whatever their objectives; two feasible points compare by objective, two
// infeasible ones by violation. So violation 0.8 with objective 5 beats violation 3 with objective
// 1.
bool OptLoop::better(const Point& a, const Point& b) {
  if (b.x.empty()) return true;
  const bool fa = a.viol <= 1.0 && std::isfinite(a.fobj), fb = b.viol <= 1.0 && std::isfinite(b.fobj);
  if (fa != fb) return fa;
  return fa ? a.fobj < b.fobj : a.viol < b.viol;
}

// The largest error in units of its own tolerance, so 1 is the edge of acceptance. An inequality
// holds at v >= 0: v = -0.02 with tol 0.01 gives 2, v = 0.5 gives 0.
double OptLoop::violation(std::span<const double> x, std::span<const double> f) const {
  double worst = 0.0;
  // std::max(worst, r) would return worst for a NaN r and hide it; HUGE_VAL cannot be lowered by
  // later entries.
  auto take = [&](double r) { worst = std::isnan(r) ? HUGE_VAL : std::max(worst, r); };
  for (std::size_t i = 0; i < ntear_; ++i) take(std::abs(f[i]) / absolute_tolerance(b_.tears[i], x[i]));
  for (std::size_t c = 0; c < ncon_; ++c) {
    const Constraint& k = b_.constraints[c];
    const double v = f[ntear_ + c];
    take((k.equality ? std::abs(v) : std::max(0.0, -v)) / k.tol);
  }
  return worst;
}

// Only records the request: optimize() leaves its loop at the next test, and finish() then puts
// this reason in place of the driver's.
void OptLoop::request_stop(const char* why) {
  stop_requested_ = true;
  stop_reason_ = why;
}

// Only StopRun becomes false; other exceptions leave optimize(). On false, *fobj and last_ still
// belong to the pass before.
bool OptLoop::try_eval(std::span<const double> x, std::span<double> f, double* fobj) {
  try {
    *fobj = eval(x, f);
    return true;
  } catch (const StopRun&) {
    request_stop("the evaluation asked to stop");
    return false;
  }
}

void OptLoop::iteration(int k, double fobj, std::span<const double> x, double viol) {
  // The oldest record is overwritten once the ring is full: with keep_ 3 the fifth record (kept_
  // 4) goes to slot 1. The test for 0 avoids a division by zero.
  OptIteration& it = ring_[keep_ == 0 ? 0 : kept_ % keep_];
  it.iteration = k;
  it.passes = passes();
  it.objective = b_.maximize ? -fobj : fobj;
  it.max_err_tol = viol;
  it.x.assign(x.begin(), x.end());
  // Counts overwritten records too, which finish() needs to find the oldest, and counts before the
  // callback so that a stop there keeps the record.
  ++kept_;
  last_iteration_ = k;
  if (!progress_) return;
  try {
    progress_(it);
  } catch (const StopRun&) {
    // The exception ends here instead of unwinding through the driver's step(), which may be
    // reporting several iterations.
    request_stop("the progress callback asked to stop");
  }
}

OptOutcome OptLoop::finish(std::span<const double> x,
                           bool method_done,
                           std::int64_t istat,
                           std::int64_t igo,
                           const std::string& reason) {
  OptOutcome out;
  Point at = last_;
  // The driver's x may not be the point evaluated last, for instance after confirm(). One more
  // pass then makes the reported values belong to x, if a pass is left and x is finite; otherwise
  // the last evaluated point stands.
  if (!stop_requested_ && !std::equal(x.begin(), x.end(), last_.x.begin(), last_.x.end()) && !out_of_passes() &&
      std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); })) {
    std::vector<double> f(ntear_ + ncon_);
    double fobj = 0.0;
    if (try_eval(x, f, &fobj)) at = last_;
  }
  // Taken after the extra evaluation, which can itself raise the stop request.
  const bool converged = method_done && at.viol <= 1.0 && std::isfinite(at.fobj) && !stop_requested_;
  // A run that did not converge ends at the best point it evaluated; the
  // method's last stays in the history. A run a callback stopped ends
  // where it was stopped.
  if (!converged && !stop_requested_ && better(best_, at)) at = best_;
  out.x = at.x;
  out.f = at.f;
  out.x_pass = at.pass;
  out.objective = b_.maximize ? -at.fobj : at.fobj;
  out.max_err_tol = at.viol;
  // Judged on the point that is returned, which may now be best_ rather than the last one.
  out.converged = method_done && out.max_err_tol <= 1.0 && std::isfinite(at.fobj);
  out.passes = passes();
  out.unused_evaluations = evaluation_.unused();
  out.iterations = kept_ == 0 ? 0 : last_iteration_;
  out.istat = istat;
  out.igo = igo;
  const char* text = opt_status_text(b_.method, istat);
  out.istat_text = text != nullptr ? text : "";
  out.message = stop_requested_ ? stop_reason_ : reason;
  if (method_done && !out.converged && !stop_requested_) {
    out.message += "; not every constraint within its tolerance";
  }
  out.converged = out.converged && !stop_requested_;
  // The order decides: a callback's stop goes before the pass limit, and the limit counts only if
  // the method had not finished. A method that finishes on its last pass with a constraint
  // violated gives kMethodStopped.
  out.stop = out.converged                     ? Stop::kConverged
             : stop_requested_                 ? Stop::kCallbackStopped
             : out_of_passes() && !method_done ? Stop::kPassLimit
                                               : Stop::kMethodStopped;
  if (keep_ > 0) {
    const std::size_t count = std::min(kept_, keep_);
    // Puts the oldest record first: after 5 records with keep_ 3 the slots hold 4, 5, 3, and
    // rotating by 5 % 3 = 2 gives 3, 4, 5.
    if (kept_ > keep_)
      std::rotate(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(kept_ % keep_), ring_.end());
    // Drops the slots never filled when fewer than keep_ iterations were reported.
    ring_.resize(count);
    // The ring is given away, so iteration() must not be called after finish().
    out.history = std::move(ring_);
    ring_.clear();
    kept_ = 0;
  }
  return out;
}

bool is_sqp(OptMethod m) { return m == OptMethod::kSqp || m == OptMethod::kSqpDgopt || m == OptMethod::kSlp; }

// check() demands equalities first, so this count alone tells a kernel which constraints are
// equalities.
std::int64_t neq_of(const OptBlock& b) {
  return std::count_if(b.constraints.begin(), b.constraints.end(), [](const Constraint& c) { return c.equality; });
}

std::string opt_why_stopped(OptMethod m, std::int64_t ISTAT, const char* kernel) {
  const char* text = opt_status_text(m, ISTAT);
  return text != nullptr ? text : std::string("the ") + kernel + " stopped with ISTAT " + std::to_string(ISTAT);
}

std::unique_ptr<OptDriver> make_opt_driver(const OptBlock& b) {
  switch (b.method) {
    case OptMethod::kSqp:
    case OptMethod::kSqpDgopt:
    case OptMethod::kSlp: return make_sqp_driver(b);
    case OptMethod::kComplex: return make_complex_driver(b);
    case OptMethod::kBobyqa: return make_bobyqa_driver(b);
  }
  // Reached only by a value outside the enumeration; optimize() refuses the null driver.
  return nullptr;
}

}  // namespace loop

namespace {

using loop::is_sqp;

void refuse(const std::string& why) { throw std::invalid_argument("cvb::optimize: " + why); }

}  // namespace

const char* to_string(OptMethod m) {
  switch (m) {
    case OptMethod::kSqp: return "sqp";
    case OptMethod::kSqpDgopt: return "sqp-dgopt";
    case OptMethod::kSlp: return "slp";
    case OptMethod::kComplex: return "complex";
    case OptMethod::kBobyqa: return "bobyqa";
  }
  return "?";
}

bool opt_method_from_string(const std::string& name, OptMethod* m) {
  // Compares with to_string(), so both directions share one spelling. *m is left alone when no
  // name matches.
  for (OptMethod k :
       {OptMethod::kSqp, OptMethod::kSqpDgopt, OptMethod::kSlp, OptMethod::kComplex, OptMethod::kBobyqa}) {
    if (name == to_string(k)) {
      *m = k;
      return true;
    }
  }
  return false;
}

// Returns the first fault found, or an empty string for a block that can run.
std::string check(const OptBlock& b) {
  if (b.decisions.empty()) return "block " + b.id + " has no decision variable";
  for (const Decision& d : b.decisions) {
    if (!std::isfinite(d.min) || !std::isfinite(d.max) || std::abs(d.min) >= kNoBound || std::abs(d.max) >= kNoBound) {
      return "decision variable " + d.name + " needs both bounds";
    }
    if (!(d.min < d.max)) return "bounds of decision variable " + d.name + " not in order";
    // Written as a negation so that a NaN start is refused too.
    if (!(d.start >= d.min && d.start <= d.max)) return "start of decision variable " + d.name + " outside its bounds";
  }
  if (!b.tears.empty() && !is_sqp(b.method)) {
    return std::string("method ") + to_string(b.method) + " takes no tear variables: converge them inside the callback";
  }
  for (const Variable& v : b.tears) {
    const std::string name = v.stream + " " + v.component;
    if (!(v.min < v.max)) return "bounds of tear variable " + name + " not in order";
    if (!(v.start >= v.min && v.start <= v.max)) return "start of tear variable " + name + " outside its bounds";
    // A negative tolerance passes here, unlike a constraint's, which must be above 0 because
    // violation() divides by it.
    if (v.tol == 0.0 || !std::isfinite(v.tol)) return "tolerance of tear variable " + name + " is zero or not finite";
  }
  bool inequality_seen = false;
  for (const Constraint& c : b.constraints) {
    if (!(c.tol > 0.0) || !std::isfinite(c.tol)) return "tolerance of constraint " + c.name + " not above 0";
    if (c.equality && inequality_seen) return "equality " + c.name + " after an inequality: equalities come first";
    if (c.equality && b.method == OptMethod::kComplex) {
      return "the complex method takes inequalities only: equality " + c.name;
    }
    inequality_seen = inequality_seen || !c.equality;
  }
  if (b.max_passes < 1) return "max_passes below 1";
  if (b.workers < 1) return "workers below 1";
  if (b.max_iterations < 1) return "max_iterations below 1";
  if (is_sqp(b.method) && b.history < 1) return "history below 1";
  if (!(b.objective_tol > 0.0) || !std::isfinite(b.objective_tol)) return "objective_tol not above 0";
  if (!(b.spread > 0.0 && b.spread <= 1.0)) return "spread outside (0, 1]";
  if (!(b.penalty > 0.0) || !std::isfinite(b.penalty)) return "penalty not above 0";
  if (b.initial_tear_passes < 0 || b.initial_tear_passes > 49) return "initial_tear_passes outside 0..49";
  if (!(b.noise >= 0.0 && b.noise < 1.0)) return "noise outside 0 to below 1";
  return {};
}

OptOutcome optimize(const OptBlock& b, const OptEvaluate& evaluate, const OptProgress& progress) {
  return loop::optimize(b, evaluate, progress, nullptr);
}

OptOutcome loop::optimize(const OptBlock& b,
                          const OptEvaluate& evaluate,
                          const OptProgress& progress,
                          OptReportState* report) {
  // Held for the whole run, so runs on other threads wait. It is recursive so that a callback may
  // start a run of its own on the same thread.
  const std::lock_guard<std::recursive_mutex> serialised(run_lock());
  const loop::NestedRun nested;
  if (const std::string why = check(b); !why.empty()) refuse(why);
  if (!evaluate) refuse("no evaluation callback");
  std::unique_ptr<loop::OptDriver> driver = loop::make_opt_driver(b);
  if (!driver) refuse("unknown method");
  loop::OptLoop run(b, evaluate, progress);
  // Stands unless goes_on() or confirm() writes another reason.
  std::string reason = "pass limit reached";
  double fobj = 0.0;
  for (bool go = run.try_eval(driver->x(), driver->f(), &fobj); go;
       go = run.try_eval(driver->x(), driver->f(), &fobj)) {
    driver->step(fobj, run);
    // goes_on() is asked before the pass limit, so a kernel that ends on the last pass still gives
    // its own reason.
    if (run.stop_requested() || !driver->goes_on(&reason) || run.out_of_passes()) break;
    run.ahead(*driver);
  }
  bool optimal = driver->optimal() && !run.stop_requested();
  // Must come before finish(): it may evaluate further points through the loop, and it can still
  // withdraw the optimum.
  if (optimal) optimal = driver->confirm(run, &reason);
  OptOutcome out = run.finish(driver->x(), optimal, driver->istat(), driver->igo(), reason);
  // Needs the finished outcome: the SQP driver reads its stop and violation and may add to its
  // message.
  driver->complete(out, report);
  // Convergence as judged by finish() gives 1 whatever the kernel's status; without it, 2 and 0
  // become 3 and other codes pass through.
  if (report != nullptr) report->status = out.converged ? 1 : out.istat == 2 || out.istat == 0 ? 3 : out.istat;
  return out;
}

}  // namespace cvb
