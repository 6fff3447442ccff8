// Converging your own equations with cvb without writing the loop: a C++
// entry that evaluates a callback, hands X and F to the block's kernel and
// repeats until every function is within its tolerance, as a host does.
//
//   cvb::Block b;
//   b.method = cvb::Method::kMultivar;
//   b.vars = {{"X1", "", 0.5, 1e-8, -5, 5, true}, {"X2", "", 0.5, 1e-8, -5, 5, true}};
//   auto out = cvb::converge(b, [](std::span<const double> x, std::span<double> f) {
//     f[0] = x[0] * x[0] + x[1] * x[1] - 2;  f[1] = x[0] - x[1];
//   });
//
// Link cvb::cvbloop (CMake) or `pkg-config cvbloop`; the reference host
// provides the host services and collects messages and traces.
#ifndef CVB_CONVERGE_HPP
#define CVB_CONVERGE_HPP

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "cvb/loop.h"

namespace cvb {

// A bound at or beyond this magnitude is no bound (CVB_NO_BOUND of the C
// loop).
inline constexpr double kNoBound = CVB_NO_BOUND;

// The equation methods. kMultivar, the default, solves any F(x) = 0 and
// needs no bounds. Tear-stream methods, for F = G(X) - X (the calculated
// minus the assumed value of a recycle; kDirect steps to X + F): kDirect,
// kWegstein, kBroyden, kNewton. Design-spec methods (F the spec error, both
// bounds on every spec variable): kSecant, kBracket, kHalving (one spec),
// kBroyden (tears with specs, or specs alone), kBroydenSpecs.
enum class Method { kDirect, kWegstein, kBroyden, kNewton, kSecant, kBracket, kHalving, kBroydenSpecs, kMultivar };

const char* to_string(Method m);
bool method_from_string(const std::string& name, Method* m);

// One variable of a block: a tear variable (F = G(X) - X, the calculated
// minus the assumed value) or the manipulated variable of a design spec (F
// is the spec error). Spec variables come after every tear variable.
struct Variable {
  std::string stream;     // tear stream, or the spec's name
  std::string component;  // component of a tear variable
  double start = 0.0;
  double tol = -1.0E-6;   // negative: relative to |X| (at least 1)
  double min = -kNoBound;  // bounds; +-kNoBound means none
  double max = kNoBound;
  bool spec = false;
};

// Many points at once: F[k] (sized to the variables) at X[k]. A run gives
// it the points of a stage that do not depend on each other's values (a
// difference Jacobian); it may evaluate them in any order, at once. It
// may throw StopRun, as an evaluation may: the run stops where it asks
// for the first of those points.
using BatchEvaluate = std::function<void(std::span<const std::vector<double>> X, std::span<std::vector<double>> F)>;

struct Block {
  std::string id = "BLOCK";
  std::vector<Variable> vars;
  Method method = Method::kMultivar;  // solves any F(x) = 0; the tear-stream methods want F = G(X) - X
  int max_passes = 100;
  // Passes the outcome's history keeps: the last ones (0: none). Storage
  // for them is taken once, at the start of the run.
  int history_size = 100;
  int diag_level = 4;        // INFO(1): messages up to this level, traces from the kernel's threshold
  // Tear methods.
  int wait = 1;              // direct-substitution passes before acceleration
  int accel_every = 1;       // Wegstein: accelerate every this many passes
  double qmin = -5.0, qmax = 0.0;  // Wegstein bounds on q
  double max_step = 1.0;     // Newton and Broyden: largest step as a fraction of the range
  // Spec methods: first step as a fraction of the range (RMISS: default).
  double first_step = 1.0E35;
  // The points of a difference stage are evaluated ahead, together: by
  // `batch` when given, else by `workers` concurrent calls of the
  // evaluation (which must then be safe to call from many threads at once).
  // Each value reaches the method when it asks for exactly that point, so
  // the run is the sequential run, bit for bit. 1: one point at a time.
  int workers = 1;
  BatchEvaluate batch;
};

// One flowsheet pass as the loop saw it.
struct Pass {
  int number = 0;
  std::vector<double> x, f;
  double max_err_tol = 0.0;
  int worst = 0;  // index of the variable with the largest |F| / tolerance
};

// How a run ended (the values of the C loop's CVB_CONVERGED, ...).
enum class Stop {
  kConverged = CVB_CONVERGED,               // every error within its tolerance
  kPassLimit = CVB_PASS_LIMIT,              // max_passes evaluations without converging
  kMethodStopped = CVB_METHOD_STOPPED,      // the method gave up or cannot get further (message says why)
  kCallbackStopped = CVB_CALLBACK_STOPPED,  // the evaluation or the progress callback threw StopRun
  kBadArgument = CVB_BAD_ARGUMENT,          // check() refused the block; nothing was evaluated
};

// "converged", "pass-limit", "method-stopped", "callback-stopped",
// "bad-argument".
const char* to_string(Stop s);

// Thrown by an evaluation or the progress callback to end the run at once:
// converge() returns an Outcome with stop kCallbackStopped; passes counts the
// refused evaluation, x and f are those of the last pass evaluated (the
// refused point in next_x). Any other exception leaves converge() as it
// came.
struct StopRun {};

// The result names are those of every binding (C, Fortran, Python, the
// runner's JSON): converged, stop, message, istat, istat_text, passes,
// iterations.
struct Outcome {
  bool converged = false;     // stop is kConverged
  Stop stop = Stop::kBadArgument;
  std::string message;        // why the run ended, in words
  std::int64_t istat = 0;     // the method's status code: its kernel's last ISTAT
  std::string istat_text;     // what istat means (cvb::status_text); empty when nothing
  std::int64_t igo = 1;       // the kernel's last IGO (0: it gave up)
  int passes = 0;             // evaluations the method asked for
  // Points evaluated ahead (workers, batch) that the method never asked
  // for: evaluations beyond passes.
  int unused_evaluations = 0;
  // The method's own iterations where it counts them apart from the passes
  // (Newton: the Newton steps, one difference Jacobian each); -1 where it
  // counts none.
  int iterations = -1;
  // The point the run ends at: the solution when converged; otherwise the
  // best point evaluated (least max_err_tol), which x_pass tells from the
  // last (history.back()); where a callback stopped the run, the last.
  std::vector<double> x;
  std::vector<double> f;     // its function values
  int x_pass = 0;            // the pass that evaluated x (0: none); the last pass unless a better came before
  std::vector<double> next_x;  // not converged: the point the method proposed after the last pass (empty if none)
  double max_err_tol = 0.0;  // at x
  int worst = 0;
  std::vector<Pass> history;  // the last Block::history_size passes, oldest first
};

using Evaluate = std::function<void(std::span<const double> X, std::span<double> F)>;
using Progress = std::function<void(const Pass&)>;

// The absolute tolerance of v at x.
double absolute_tolerance(const Variable& v, double x);

// Largest |F(i)| / tolerance(i) and where it is reached (a NaN counts as
// the largest).
double max_error_ratio(const Block& b, std::span<const double> x, std::span<const double> f, int* worst);

// Checks the block (a method that fits its variables, bounds in order,
// starts inside them); an empty text when it is sound.
std::string check(const Block& b);

// Runs are serialised: the kernels keep their saved state in static
// storage, so a run from another thread waits for the one under way. A run
// nested in an evaluation (an inner block) goes ahead on the same thread.
Outcome converge(const Block& b, const Evaluate& evaluate, const Progress& progress = {});

// The lock that serialises runs. Hold it around any other use of the
// kernels or the reference host (a reset, a report) that another thread's
// run could overlap. On a worker evaluating a difference stage's point it
// is the stage's own lock: the run waiting for the stage touches nothing,
// so a run nested in that evaluation goes ahead (one at a time).
std::recursive_mutex& run_lock();

// What the ISTAT of m's kernel means, in one line; null when that kernel
// gives ISTAT no meaning. One table holds every kernel family's values.
const char* status_text(Method m, std::int64_t ISTAT);

}  // namespace cvb

#endif  // CVB_CONVERGE_HPP
