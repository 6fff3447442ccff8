// The kernels behind the optimization loop: one driver per method keeps
// the vectors a host keeps for an optimization block and makes one kernel
// call per flowsheet pass; OptLoop holds what every method shares.
#ifndef CVB_LOOP_OPT_DRIVERS_H
#define CVB_LOOP_OPT_DRIVERS_H

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cvb/optimize.hpp"
#include "loop/evaluation.h"
#include "loop/kernel_vectors.h"

namespace cvb::loop {

class OptDriver;

// What every method shares: the evaluation of a point, the pass limit, the
// largest violation over tolerance, a request to stop, the iteration
// history and the outcome.
class OptLoop {
 public:
  OptLoop(const OptBlock& b, const OptEvaluate& evaluate, const OptProgress& progress);

  const OptBlock& block() const { return b_; }
  int passes() const { return evaluation_.passes(); }
  bool out_of_passes() const { return passes() >= b_.max_passes; }

  // Evaluates at x, or notes a request to stop (cvb::StopRun); false when
  // the run must end. *fobj is the objective in the kernels' sense
  // (minimised).
  bool try_eval(std::span<const double> x, std::span<double> f, double* fobj);

  // After the driver's step: the points of the stage it starts, if any,
  // evaluated ahead (OptDriver::stage_ahead).
  void ahead(const OptDriver& driver);

  // The last point evaluated, in the kernels' sense.
  struct Point {
    std::vector<double> x, f;
    double fobj = 0.0;
    double viol = 0.0;  // violation(x, f)
    int pass = 0;       // the evaluation that gave it
  };
  const Point& last() const { return last_; }
  // The values at p.x are known again (a check that evaluated near p ends
  // there), so that the outcome at p.x costs no pass.
  void restore(const Point& p) { last_ = p; }

  // Largest |error| / tolerance of the tears and the equalities, and of
  // the violation of the inequalities (a NaN counts as infinite).
  double violation(std::span<const double> x, std::span<const double> f) const;

  // A callback asked to stop: the run ends at once.
  bool stop_requested() const { return stop_requested_; }

  // The method's iteration k ended at x (objective fobj, minimised).
  void iteration(int k, double fobj, std::span<const double> x, double viol);

  // The outcome at x: evaluated once more unless it is the last point
  // evaluated (and passes remain).
  OptOutcome finish(std::span<const double> x,
                    bool method_done,
                    std::int64_t istat,
                    std::int64_t igo,
                    const std::string& reason);

 private:
  double eval(std::span<const double> x, std::span<double> f);
  static bool better(const Point& a, const Point& b);
  void request_stop(const char* why);

  const OptBlock& b_;
  Evaluation evaluation_;
  const OptProgress& progress_;
  std::size_t ntear_, ncon_;
  Point last_;
  // The best point evaluated: feasible with the least objective, or while
  // none is feasible the least violation. A run that does not converge
  // ends there.
  Point best_;
  // The iterations kept: the last history_size in a ring sized once.
  std::vector<OptIteration> ring_;
  std::size_t keep_ = 0, kept_ = 0;
  int last_iteration_ = 0;
  bool stop_requested_ = false;
  std::string stop_reason_;
};

class OptDriver {
 public:
  virtual ~OptDriver() = default;
  // The point the kernel asks for (tears first, then the decisions) and
  // room for its function values (tear errors, then the constraints).
  virtual std::span<double> x() = 0;
  virtual std::span<double> f() = 0;
  // One kernel call at the point just evaluated (objective fobj,
  // minimised); the method's new iterations go to the loop.
  virtual void step(double fobj, OptLoop& loop) = 0;
  // After a step: true when the kernel asks for another point; otherwise
  // why it stopped, in *reason.
  virtual bool goes_on(std::string* reason) = 0;
  // After a step that put in x() the first point of a stage whose points
  // do not depend on each other's values: every point of the stage, in the
  // order the method will ask for them. Empty otherwise.
  virtual std::vector<std::vector<double>> stage_ahead() const { return {}; }
  // The method says it has the optimum.
  virtual bool optimal() const = 0;
  // Where the method says so: a check of the claim at the final point (the
  // point evaluated last), which may spend passes through the loop; false,
  // and why in *reason, when the claim does not hold. *reason says what the
  // point's accuracy is either way.
  virtual bool confirm(OptLoop& /*loop*/, std::string* /*reason*/) { return true; }
  virtual std::int64_t istat() const = 0;
  virtual std::int64_t igo() const = 0;
  // What the method adds to the outcome, and what its report writer
  // takes (report may be null).
  virtual void complete(OptOutcome& out, OptReportState* report) = 0;
};

bool is_sqp(OptMethod m);
// The equalities of the block (they come first).
std::int64_t neq_of(const OptBlock& b);

// The driver of the block's method (a checked block).
std::unique_ptr<OptDriver> make_opt_driver(const OptBlock& b);

std::unique_ptr<OptDriver> make_sqp_driver(const OptBlock& b);
std::unique_ptr<OptDriver> make_complex_driver(const OptBlock& b);
std::unique_ptr<OptDriver> make_bobyqa_driver(const OptBlock& b);

// The Kuhn-Tucker conditions at the point evaluated last, from differences
// (two passes a variable, steps of tol half-widths of the bounds or the
// rounding level of x where that is larger): gain is what the objective
// could still gain there to second order, after the multipliers of the
// tears, the equalities and the inequalities and bounds within reach, with
// what moving onto those that hold with room would gain; limit is
// tol (1 + |objective|). Not checked (why says so) without the passes, or
// where a value is not finite.
struct KktCheck {
  bool checked = false;
  double gain = 0.0;
  double limit = 0.0;
  std::string why;
};
KktCheck kkt_check(OptLoop& loop, double tol);
// Adds to *reason what a check found (or why none could be made); true
// when it confirms the optimum.
bool confirmed(const KktCheck& k, std::string* reason);
// A number as %.3g prints it.
std::string format_g(double v);

// The reason, in words, of a stop with this ISTAT.
std::string opt_why_stopped(OptMethod m, std::int64_t ISTAT, const char* kernel);

}  // namespace cvb::loop

#endif  // CVB_LOOP_OPT_DRIVERS_H
