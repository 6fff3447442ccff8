// A host loop for the Complex-method kernel: evaluates a closed-form
// "flowsheet" (objective and constraint values at X) where the kernel asks
// for it and calls CVB_OPTCPX with IC = 1, 2, ...
#ifndef CVB_TESTS_SUPPORT_CPX_LOOP_H
#define CVB_TESTS_SUPPORT_CPX_LOOP_H

#include <cstdint>
#include <functional>
#include <vector>

#include "optimize/complex/optcpx_layout.h"

namespace cvbtest {

// Evaluates the flowsheet at x: the objective (minimised) and the M
// constraint values (satisfied when not below 0). `request` is the
// kernel's state word IWORK(2) that asked for the point (0 for the start
// point), so a fixture can act on one kind of point only.
using CpxEval = std::function<void(const double* x, std::int64_t request, double& fobj, double* f)>;

struct CpxProblem {
  std::vector<double> x0;
  std::vector<double> xmin;
  std::vector<double> xmax;
  std::int64_t M = 0;
  CpxEval eval;
};

struct CpxParams {
  double alpha = 1.3;
  double gamma = 0.5;
  double beta = 0.5;
  double reltol = 1.0E-6;
  double abstol = 0.0;
  double spread = 1.0;  // RPARAM(8+i) for every variable
  std::int64_t maxit = 200;
  std::int64_t npoint = -1;  // below 0: not given (IMISS)
  std::int64_t print_every = 0;
  std::int64_t level = 0;      // INFO(1)
  std::int64_t terminal = -1;  // INFO(18); below 0: not given (IMISS)
};

class CpxLoop {
 public:
  CpxLoop(const CpxProblem& problem, const CpxParams& params);

  // Evaluates the flowsheet at X for the request in IWORK(2).
  void evaluate();
  // One call of the kernel with the next IC.
  void call();
  // The first evaluation and call, then evaluation and call as long as the
  // kernel asks for a point (IWORK(2) 1 to 4), at most `max_calls` calls in
  // all. Returns the number of calls made.
  std::int64_t run(std::int64_t max_calls = 100000);
  // Evaluates and calls while the kernel asks for a point (at most
  // `max_calls` calls).
  std::int64_t resume(std::int64_t max_calls = 100000);

  std::int64_t state() const { return cvb::CpxIwork<const std::int64_t>{cvb::slots_of(IWORK)}.state(); }
  bool asks_point() const { return state() >= 1 && state() <= 4; }

  CpxProblem problem;
  std::int64_t N = 0;
  std::int64_t M = 0;
  std::vector<double> X, XOLD, F, FOLD, RWORK, RPARAM, XMIN, XMAX;
  std::vector<std::int64_t> IWORK, IPARAM, INFO;
  double FOBJ = 0.0;
  std::int64_t IGO = 1;
  std::int64_t ISTAT = 0;
  std::int64_t IC = 0;
  std::int64_t KFLAG = 1;
  std::int64_t evaluations = 0;
  std::vector<std::int64_t> returned_states;  // IWORK(2) after each call
};

// Box's constrained test problem (Computer Journal 8, 1965, problem of two
// variables): maximise f = [9 - (x1 - 3)^2] x2^3 / (27 sqrt 3) subject to
// 0 <= x1, 0 <= x2 <= x1 / sqrt 3 and 0 <= x1 + sqrt 3 x2 <= 6; f = 1 at
// (3, sqrt 3). Here: minimise -f with the bounds 0 <= x1 <= 6 and
// 0 <= x2 <= 6 / sqrt 3 (implied by the constraints, needed to draw the
// vertices) and the three constraints
//   g1 = x1 / sqrt 3 - x2 >= 0,  g2 = x1 + sqrt 3 x2 >= 0,  g3 = 6 - x1 - sqrt 3 x2 >= 0,
// from Box's starting point (1, 0.5).
CpxProblem box_problem();

}  // namespace cvbtest

#endif  // CVB_TESTS_SUPPORT_CPX_LOOP_H
