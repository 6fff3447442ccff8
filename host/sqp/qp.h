// Dense convex quadratic programs for the SQP step services: minimise
// 1/2 x'Gx + a'x subject to equality rows, inequality rows (>=) and simple
// bounds, by the dual active-set method of Goldfarb and Idnani (1983).
#ifndef CVBHOST_SQP_QP_H
#define CVBHOST_SQP_QP_H

#include <cstdint>
#include <vector>

namespace cvbhost::sqp {

enum class QpStatus {
  kOptimal = 0,
  kInfeasible = 1,      // the constraints admit no point (inverted bounds too)
  kIterationLimit = 2,  // max_iter steps taken without optimality
  kNotConvex = 3,       // G is not positive definite (its Cholesky factor fails)
  kBadInput = 4,        // sizes out of range or values not finite
};
const char* to_string(QpStatus s);

struct QpProblem {
  int n = 0;                  // variables
  const double* G = nullptr;  // n x n symmetric positive definite, by columns
  int ldg = 0;
  const double* a = nullptr;  // n
  int m = 0;                  // general rows
  int meq = 0;                // the first meq rows are equalities
  const double* A = nullptr;  // row i is A(i, 0..n-1), by columns, leading dimension lda >= m
  int lda = 1;
  const double* b = nullptr;   // m: A_i x = b_i (i < meq), A_i x >= b_i (else)
  const double* xl = nullptr;  // n lower bounds or nullptr; at or below -inf: none
  const double* xu = nullptr;  // n upper bounds or nullptr; at or above inf: none
  double inf = 1.0E20;
  int max_iter = 0;  // 0: 10 (n + m) + 50 steps
};

struct QpResult {
  QpStatus status = QpStatus::kBadInput;
  std::vector<double> x;           // n
  std::vector<double> lambda;      // m row multipliers: G x + a = sum lambda_i A_i' + bound part
  std::vector<double> bound_mult;  // n: > 0 lower bound active, < 0 upper bound active
  double objective = 0.0;
  int iterations = 0;
};

// Bounds with xu - xl <= 0 (within rounding) hold the variable fixed at xl.
QpResult solve_qp(const QpProblem& p);

}  // namespace cvbhost::sqp

#endif  // CVBHOST_SQP_QP_H
