// A host loop for the SQP block: holds every vector of CVB_OPTIPH sized by
// its layout, evaluates a closed-form "flowsheet" at the point the block
// returns (one evaluation per call) and calls CVB_OPTIPH with IC = 1, 2, ...
#ifndef CVB_TESTS_SUPPORT_SQP_LOOP_H
#define CVB_TESTS_SUPPORT_SQP_LOOP_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cvbtest {

// Evaluates the flowsheet at x (host units): the objective, the M function
// values (tear errors first, then constraints) and the number of tear
// variables that are not converged.
using SqpEval =
    std::function<void(const std::vector<double>& x, double& fobj, std::vector<double>& f, std::int64_t& nuncv)>;

struct SqpProblem {
  std::string name;
  std::int64_t N = 0;
  std::int64_t NDEC = 0;
  std::int64_t M = 0;
  std::int64_t NEQ = 0;    // equality constraints (besides the tears)
  std::int64_t NINEQ = 0;  // inequality constraints, the last functions
  std::vector<double> x0, xmin, xmax, tol;
  std::vector<std::int64_t> kind, group;  // tear variables
  SqpEval eval;
};

class SqpLoop {
 public:
  explicit SqpLoop(const SqpProblem& problem, std::int64_t KALG = 1, std::int64_t P = 60);

  void evaluate();
  void call();
  // Evaluate and call while the block asks for a point (ISTAT 2), at most
  // `max_calls` calls. Returns the calls made.
  std::int64_t run(std::int64_t max_calls = 5000);

  std::int64_t NTEAR() const { return N - NDEC; }

  SqpProblem problem;
  std::int64_t N, NDEC, M, NEQ, NINEQ, NCON, LDESC = 10, KIW, KIW31 = 0, LRWORK;
  std::vector<double> X, XOLD, F, FOLD, TOL, RWORK, RSCR, RPARAM, XMIN, XMAX;
  std::vector<std::int64_t> IWORK, IPARAM, INFO, IVDESC;
  double FOBJ = 0.0;
  std::int64_t IGO = 1, ISTAT = 0, IC = 0, KFLAG = 0, NUNCV = 0;
  std::int64_t evaluations = 0;
  std::vector<std::int64_t> pass_kinds;  // HDM_PERTB slot 3 after each call
  std::vector<std::int64_t> perturbed;   // HDM_PERTB slot 1 after each call
};

// min scale ((x1 - 1)^2 + (x2 - 2)^2) with x1 + x2 <= 2 written as
// 2 - x1 - x2 >= 0, in the box [-4, 4]; optimum at (0.5, 1.5).
SqpProblem quadratic(double scale = 1.0);

// HS35: 9 - 8x1 - 6x2 - 4x3 + 2x1^2 + 2x2^2 + x3^2 + 2x1x2 + 2x1x3 with
// 3 - x1 - x2 - 2x3 >= 0 and 0 <= x <= upper; minimum 1/9 at (4/3, 7/9,
// 4/9), inside the box for any upper above 4/3.
SqpProblem hs35(double upper);

// Work lengths a host allocates (the library's workspace included).
std::int64_t sqp_rwork_length(std::int64_t N, std::int64_t M, std::int64_t NTEAR, std::int64_t KALG);
std::int64_t sqp_kiw(std::int64_t N);

}  // namespace cvbtest

#endif  // CVB_TESTS_SUPPORT_SQP_LOOP_H
