// Optimizing your own model with cvb without writing the loop: a C++ entry
// that evaluates a callback (objective and constraints, and the errors of
// tear variables converged together with the optimization), hands the
// values to the optimization block's kernel and repeats until the kernel
// finishes, gives up or the pass limit is reached.
//
//   cvb::OptBlock b;
//   b.method = cvb::OptMethod::kSqp;
//   b.decisions = {{"X1", 1, 1, 5}, {"X2", 5, 1, 5}, {"X3", 5, 1, 5}, {"X4", 1, 1, 5}};
//   b.constraints = {{"SUMSQ", true, 1e-6}, {"PROD", false, 1e-6}};
//   auto out = cvb::optimize(b, [](std::span<const double> x, std::span<double> c) {
//     c[0] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] - 40;  // = 0
//     c[1] = x[0] * x[1] * x[2] * x[3] - 25;                              // >= 0
//     return x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2];                   // minimised
//   });
//
// Link cvb::cvbloop (CMake) or `pkg-config cvbloop`.
#ifndef CVB_OPTIMIZE_HPP
#define CVB_OPTIMIZE_HPP

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "cvb/converge.hpp"

namespace cvb {

// The optimization methods: sequential quadratic programming with the
// step of CVB_OPTIPH's KALG 1 (kSqp), 2 (kSqpDgopt) or 3 (kSlp, successive
// linear programming); Box's Complex method (CVB_OPTCPX, inequalities
// only); BOBYQA under its penalty layer (CVB_OPTBQA). Only the SQP methods
// take tear variables (infeasible path).
enum class OptMethod { kSqp, kSqpDgopt, kSlp, kComplex, kBobyqa };

const char* to_string(OptMethod m);
bool opt_method_from_string(const std::string& name, OptMethod* m);

// A decision variable: both bounds are needed (every method scales by them).
struct Decision {
  std::string name;
  double start = 0.0;
  double min = 0.0;
  double max = 0.0;
};

// A constraint: an equality (value 0) or an inequality (satisfied when its
// value is not below 0), met within tol (> 0, in the constraint's units).
struct Constraint {
  std::string name;
  bool equality = false;
  double tol = 1.0E-6;
};

// Many points at once: F[k] (sized, zeroed) and objective[k] at X[k], as
// OptEvaluate gives them (cvb::BatchEvaluate's terms).
using OptBatchEvaluate = std::function<
    void(std::span<const std::vector<double>> X, std::span<std::vector<double>> F, std::span<double> objective)>;

struct OptBlock {
  std::string id = "OPT";
  OptMethod method = OptMethod::kSqp;
  std::vector<Decision> decisions;
  // Tear variables converged together with the optimization (SQP methods
  // only): each is an equality "calculated minus assumed = 0" within its
  // tolerance (cvb::Variable, its `spec` unused).
  std::vector<Variable> tears;
  std::vector<Constraint> constraints;  // the equalities first, then the inequalities
  bool maximize = false;
  int max_passes = 2000;      // evaluations at most, whatever the method
  int max_iterations = 200;   // the method's own iterations (Complex, SQP); BOBYQA: max_passes values
  // SQP: the objective tolerance (RPARAM 3); Complex: the relative
  // tolerance on the objective spread; BOBYQA: the final trust-region
  // radius on the variables scaled to -1..+1.
  double objective_tol = 1.0E-7;
  int initial_tear_passes = 10;  // SQP: direct-substitution passes of the tears before the first step (while any is open)
  // SQP: the relative error of the model's values, 0 to below 1. The
  // difference steps are its square root times each decision's value:
  // 0 (rounding only) gives steps of 1.5e-8, right for a smooth model; a
  // flowsheet converged inside to a relative 1e-6 wants 1e-6 here.
  double noise = 0.0;
  int diag_level = 0;           // INFO(1): messages and traces
  int history = 200;            // SQP: iterations the history keeps (IPARAM 3, also the limit: the smaller of this and max_iterations)
  // Iterations the outcome's history keeps: the last ones (0: none).
  // Storage for them is taken once, at the start of the run.
  int history_size = 100;
  // BOBYQA: the first weight of the squared penalty on the constraints (in
  // their own units); it grows tenfold while a constraint stays violated.
  double penalty = 1.0;
  // Complex: how far the first vertices lie from the start, as a fraction
  // of the way to a random point of the box (1: anywhere in the box).
  double spread = 1.0;
  // The points of a difference stage evaluated ahead, together
  // (cvb::Block's workers and batch).
  int workers = 1;
  OptBatchEvaluate batch;
};

// One iteration of the method as the loop saw it.
struct OptIteration {
  int iteration = 0;
  int passes = 0;             // evaluations so far
  double objective = 0.0;     // at the iteration's point
  double max_err_tol = 0.0;   // largest constraint (and tear) violation over its tolerance
  std::vector<double> x;      // tears first, then the decisions
};

// The result names of Outcome (converged, stop, message, istat,
// istat_text, passes, iterations), with the optimum's own.
struct OptOutcome {
  bool converged = false;     // the method says optimal, every constraint and tear within tolerance
  // kConverged, kPassLimit, kMethodStopped (the method ended without an
  // optimum, or its optimum violates a tolerance) or kCallbackStopped (a
  // callback threw cvb::StopRun).
  Stop stop = Stop::kMethodStopped;
  std::string message;        // why the run ended, in words
  std::int64_t istat = 0;     // the method's status code: its kernel's last ISTAT
  std::string istat_text;     // what istat means (cvb::opt_status_text); empty when nothing
  std::int64_t igo = 1;       // the kernel's last IGO
  int passes = 0;             // evaluations the method asked for
  int unused_evaluations = 0;  // evaluated ahead, never asked for: beyond passes
  int iterations = 0;         // the method's iterations (every method counts them)
  // The optimum (the last point the method settled on), tears then
  // decisions; when the run did not converge (and no callback stopped it),
  // the best point evaluated (feasible with the least objective, or the
  // least violation while none is feasible), which x_pass tells from the
  // method's last.
  std::vector<double> x;
  int x_pass = 0;             // the evaluation that gave x
  double objective = 0.0;     // at x, in the caller's sense (maximised if asked)
  std::vector<double> f;      // at x: tear errors, then constraint values
  double max_err_tol = 0.0;
  // Lagrange multipliers of the constraints (SQP methods; empty for the
  // others): the objective's gradient, minimised, is sum m_i grad c_i.
  std::vector<double> multipliers;
  std::vector<OptIteration> history;  // the last OptBlock::history_size iterations, oldest first
};

// Evaluates the model at x (tears first, then the decisions), fills f
// (tear errors as calculated minus assumed, then the constraints) and
// returns the objective.
using OptEvaluate = std::function<double(std::span<const double> x, std::span<double> f)>;
using OptProgress = std::function<void(const OptIteration&)>;

// Checks the block, as check(Block) does: an empty text when it is sound,
// else the fault (no decision variable, bounds missing or not in order, a
// start outside its bounds, a tolerance not above 0, tears with a method
// that takes none, equalities for the Complex method, an equality after an
// inequality, limits below 1).
std::string check(const OptBlock& b);

// Runs the block. Throws std::invalid_argument for a bad block (the text
// of check after "cvb::optimize: ") or an empty callback; the loop always
// ends (max_passes). The evaluation or the progress callback may throw
// cvb::StopRun to end the run at once: the outcome then holds the last
// point evaluated. Runs are serialised with
// cvb::converge's (cvb::run_lock()); an inner cvb::converge in the
// evaluation goes ahead on the same thread.
OptOutcome optimize(const OptBlock& b, const OptEvaluate& evaluate, const OptProgress& progress = {});

// What an optimization kernel's ISTAT means, in one line; null when the
// method gives the value no meaning.
const char* opt_status_text(OptMethod m, std::int64_t ISTAT);

}  // namespace cvb

#endif  // CVB_OPTIMIZE_HPP
