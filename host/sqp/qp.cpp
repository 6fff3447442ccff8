// Dual active-set method for strictly convex QPs (Goldfarb and Idnani
// 1983): start at the unconstrained minimum, add the most violated
// constraint, and keep the dual feasible by partial steps that drop a
// constraint. J = L^-T Q (L the Cholesky factor of G) and the upper
// triangle R with J'N = [R; 0] are updated by Givens rotations, never
// refactored.
#include "host/sqp/qp.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/math/blas_threads.h"

extern "C" {
// Solves a strictly convex quadratic program by turning finite bounds and general rows into one
// list of constraints n'x >= b or n'x = b, each with its normal as a column of a flat array.
// solve_qp validates the input, builds that list, then must call start before run, since run moves
// the point and rotates the factor that start leaves behind. Inside run, equalities go in first,
// then the most violated inequality is handed to add, which may call drop several times before
// append. Multipliers are finally mapped back to rows and variables.
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info);
void dtrtri_(const char* uplo, const char* diag, const int* n, double* a, const int* lda, int* info);
}

namespace cvbhost::sqp {

const char* to_string(QpStatus s) {
  switch (s) {
    case QpStatus::kOptimal: return "optimal";
    case QpStatus::kInfeasible: return "infeasible";
    case QpStatus::kIterationLimit: return "iteration limit";
    case QpStatus::kNotConvex: return "not convex";
    case QpStatus::kBadInput: return "bad input";
  }
  return "?";
}

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

enum class Kind { kRow, kLower, kUpper, kFixed };

// One constraint n'x >= b, or n'x = b when eq is set. Its normal is kept apart, in the column of
// the same position in the array of normals, so both must grow together.
struct Con {
  Kind kind;
  int index;  // row or variable
  bool eq;
  // For kUpper this is minus the bound, because x <= hi is stored as -x >= -hi.
  double b;
};

// kSkipped means the normal depends on the active ones and the residual is within tolerance. An
// equality is then redundant, while run treats a violated inequality with this result as
// infeasible.
enum class AddResult { kAdded, kSkipped, kInfeasible, kIterationLimit };

class Solver {
 public:
  Solver(int n, std::vector<Con> cons, std::vector<double> normals, int max_iter)
      : n_(n),
        cons_(std::move(cons)),
        nm_(std::move(normals)),
        max_iter_(max_iter),
        J_(static_cast<std::size_t>(n) * n),
        R_(static_cast<std::size_t>(n) * n, 0.0),
        d_(n),
        z_(n),
        r_(n),
        x_(n),
        sign_(cons_.size(), 1.0),
        active_(cons_.size(), false) {}

  // Factor G and place x at the unconstrained minimum. False: not convex.
  bool start(const double* G, int ldg, const double* a) {
    const cvbhost::blas::ThreadScope threads;
    std::vector<double> L(static_cast<std::size_t>(n_) * n_);
    // Copying to leading dimension n_ keeps the caller's G intact, as the factorisation overwrites
    // its argument. The strict upper part keeps plain entries of G, so later code must read only
    // the lower triangle.
    for (int j = 0; j < n_; ++j)
      for (int i = 0; i < n_; ++i) L[i + j * n_] = G[i + static_cast<std::size_t>(j) * ldg];
    int info = 0;
    dpotrf_("L", &n_, L.data(), &n_, &info);
    // A nonzero info here means a leading minor was not positive, which is how a G that is not
    // positive definite is found.
    if (info != 0) return false;
    dtrtri_("L", "N", &n_, L.data(), &n_, &info);
    if (info != 0) return false;
    // J = L^-T: upper triangular.
    for (int j = 0; j < n_; ++j)
      for (int i = 0; i < n_; ++i) J(i, j) = i <= j ? L[j + i * n_] : 0.0;
    // x = -J J' a.
    std::vector<double> t(n_, 0.0);
    for (int j = 0; j < n_; ++j) {
      double s = 0.0;
      for (int i = 0; i < n_; ++i) s += J(i, j) * a[i];
      t[j] = s;
    }
    for (int i = 0; i < n_; ++i) {
      double s = 0.0;
      for (int j = 0; j < n_; ++j) s += J(i, j) * t[j];
      x_[i] = -s;
    }
    for (double v : x_)
      if (!std::isfinite(v)) return false;
    return true;
  }

  QpStatus run() {
    const int mt = static_cast<int>(cons_.size());
    // Equalities first: they stay active once added.
    for (int k = 0; k < mt; ++k) {
      if (!cons_[k].eq) continue;
      // Orients the equality so that its signed slack is zero or negative, the side from which add
      // steps. With n'x = 5 and b = 3 the slack is 2, so the sign becomes -1 and add sees -2.
      sign_[k] = slack(k, 1.0) > 0.0 ? -1.0 : 1.0;
      const AddResult r = add(k);
      if (r == AddResult::kInfeasible) return QpStatus::kInfeasible;
      if (r == AddResult::kIterationLimit) return QpStatus::kIterationLimit;
      active_[k] = true;  // added, or dependent and already met
    }
    for (;;) {
      int p = -1;
      double worst = 0.0;
      double xmax = 0.0;
      // The largest |x| enters the tolerance below, so rounding in n'x at large x does not count
      // as a violation.
      for (double v : x_) xmax = std::max(xmax, std::fabs(v));
      for (int k = 0; k < mt; ++k) {
        if (active_[k] || cons_[k].eq) continue;
        const double nn = norm(k);
        if (nn == 0.0) {
          if (cons_[k].b > 1.0E-12) return QpStatus::kInfeasible;  // 0 >= b > 0
          continue;
        }
        // Dividing by the norm compares distances, not raw residuals. A slack of -10 with normal
        // (3, 4) is a distance of -2 and loses to a slack of -3 with a unit normal.
        const double v = slack(k, 1.0) / nn;
        const double tol = 1.0E-11 * (1.0 + xmax + std::fabs(cons_[k].b) / nn);
        if (v < -tol && v < worst) {
          worst = v;
          p = k;
        }
      }
      if (p < 0) return QpStatus::kOptimal;
      sign_[p] = 1.0;
      const AddResult r = add(p);
      if (r == AddResult::kInfeasible) return QpStatus::kInfeasible;
      if (r == AddResult::kIterationLimit) return QpStatus::kIterationLimit;
      if (r == AddResult::kSkipped) return QpStatus::kInfeasible;  // violated yet dependent
      active_[p] = true;
    }
  }

  const std::vector<double>& x() const { return x_; }
  int iterations() const { return iter_; }
  // Multiplier of constraint k in the sign of its own normal.
  double multiplier(int k) const {
    // Multipliers are stored for the oriented normal, so an equality entered with sign -1 is
    // flipped back. A constraint outside act_, including a skipped equality, gives 0.
    for (int j = 0; j < q_; ++j)
      if (act_[j] == k) return sign_[k] * u_[j];
    return 0.0;
  }

 private:
  double& J(int i, int j) { return J_[i + static_cast<std::size_t>(j) * n_]; }
  double& R(int i, int j) { return R_[i + static_cast<std::size_t>(j) * n_]; }
  double nrm(int i, int k) const { return nm_[i + static_cast<std::size_t>(k) * n_]; }
  double norm(int k) const {
    double s = 0.0;
    for (int i = 0; i < n_; ++i) s += nrm(i, k) * nrm(i, k);
    return std::sqrt(s);
  }
  // sign * (n_k'x - b_k).
  double slack(int k, double sign) const {
    double s = 0.0;
    for (int i = 0; i < n_; ++i) s += nrm(i, k) * x_[i];
    return sign * (s - cons_[k].b);
  }

  // Brings constraint p into the active set. Each pass recomputes the directions, then takes the
  // shorter of the full step t2, which makes p hold exactly, and the step t1, at which an active
  // multiplier reaches zero and its constraint must leave.
  AddResult add(int p) {
    const double sg = sign_[p];
    // Multiplier of p, summed over the partial steps; append stores it only once p enters.
    double up = 0.0;
    for (;;) {
      if (++iter_ > max_iter_) return AddResult::kIterationLimit;
      // d = J' n_p; z = J2 d2 (primal direction); r = R^-1 d1 (dual direction).
      double dnorm2 = 0.0;
      for (int j = 0; j < n_; ++j) {
        double s = 0.0;
        for (int i = 0; i < n_; ++i) s += J(i, j) * nrm(i, p);
        d_[j] = sg * s;
        dnorm2 += d_[j] * d_[j];
      }
      double zn = 0.0;
      for (int j = q_; j < n_; ++j) zn += d_[j] * d_[j];
      for (int i = 0; i < n_; ++i) {
        double s = 0.0;
        for (int j = q_; j < n_; ++j) s += J(i, j) * d_[j];
        z_[i] = s;
      }
      // Back substitution in R r = d1, from the last row up because each row needs the later
      // entries of r.
      for (int j = q_ - 1; j >= 0; --j) {
        double s = d_[j];
        for (int k = j + 1; k < q_; ++k) s -= R(j, k) * r_[k];
        r_[j] = s / R(j, j);
      }
      double t1 = kInf;
      int kdrop = -1;
      // Ratio test that keeps the multipliers of active inequalities nonnegative. With u = (2, 3)
      // and r = (1, 3) the ratios are 2 and 1, so t1 = 1 and the second constraint is dropped.
      // Equalities are passed over because their multipliers may take either sign.
      for (int j = 0; j < q_; ++j) {
        if (cons_[act_[j]].eq || !(r_[j] > 0.0)) continue;
        const double v = u_[j] / r_[j];
        if (v < t1) {
          t1 = v;
          kdrop = j;
        }
      }
      const double s = slack(p, sg);
      // z'n_p = |d2|^2: zero (to rounding) when n_p depends on the active normals.
      const bool dependent = !(zn > 1.0E-22 * dnorm2) || dnorm2 == 0.0;
      // A step t raises the signed slack by t * zn, so s = -6 and zn = 2 give t2 = 3. The max
      // keeps a slack already at or above zero from giving a backward step.
      const double t2 = dependent ? kInf : std::max(0.0, -s / zn);
      if (t1 == kInf && t2 == kInf) {
        const double tol = 1.0E-10 * (1.0 + std::fabs(cons_[p].b) + std::sqrt(dnorm2));
        return std::fabs(s) <= tol ? AddResult::kSkipped : AddResult::kInfeasible;
      }
      if (t2 == kInf) {  // dual step only
        // Here x stays put and only the multipliers move. Dropping a constraint frees a column of
        // J, so the next pass may find p independent.
        for (int j = 0; j < q_; ++j) u_[j] -= t1 * r_[j];
        up += t1;
        drop(kdrop);
        continue;
      }
      const double t = std::min(t1, t2);
      for (int i = 0; i < n_; ++i) x_[i] += t * z_[i];
      for (int j = 0; j < q_; ++j) u_[j] -= t * r_[j];
      up += t;
      if (t2 <= t1) {
        append(p, up);
        return AddResult::kAdded;
      }
      drop(kdrop);
    }
  }

  // Rotations that zero d(q+1..n-1), then R gains the column d(0..q).
  void append(int p, double up) {
    // Works from the end towards q_, folding each entry into the one before it. A pair (3, 4)
    // gives h = 5, c = 0.6, s = 0.8 and becomes (5, 0). The same rotation on two columns of J
    // keeps d equal to J'n_p, and touches only columns past the active ones, so older columns of R
    // stay valid.
    for (int j = n_ - 1; j > q_; --j) {
      const double h = std::hypot(d_[j - 1], d_[j]);
      if (h == 0.0) continue;
      const double c = d_[j - 1] / h;
      const double s = d_[j] / h;
      d_[j - 1] = h;
      d_[j] = 0.0;
      for (int i = 0; i < n_; ++i) {
        const double a = J(i, j - 1);
        const double b = J(i, j);
        J(i, j - 1) = c * a + s * b;
        J(i, j) = -s * a + c * b;
      }
    }
    for (int i = 0; i <= q_; ++i) R(i, q_) = d_[i];
    act_.push_back(p);
    u_.push_back(up);
    ++q_;
  }

  // Removes the constraint at position k of act_, not constraint number k. act_, u_ and the
  // columns of R share that order and must shift together.
  void drop(int k) {
    active_[act_[k]] = false;
    for (int c = k; c < q_ - 1; ++c)
      for (int i = 0; i < q_; ++i) R(i, c) = R(i, c + 1);
    for (int i = 0; i < q_; ++i) R(i, q_ - 1) = 0.0;
    act_.erase(act_.begin() + k);
    u_.erase(u_.begin() + k);
    --q_;
    // Shifting the columns left leaves one entry below the diagonal in each column from k on.
    // Rotating rows j and j + 1 of R clears it, and the matching rotation of J's columns preserves
    // J'N = [R; 0].
    for (int j = k; j < q_; ++j) {
      const double h = std::hypot(R(j, j), R(j + 1, j));
      if (h == 0.0) continue;
      const double c = R(j, j) / h;
      const double s = R(j + 1, j) / h;
      for (int cc = j; cc < q_; ++cc) {
        const double a = R(j, cc);
        const double b = R(j + 1, cc);
        R(j, cc) = c * a + s * b;
        R(j + 1, cc) = -s * a + c * b;
      }
      R(j + 1, j) = 0.0;
      for (int i = 0; i < n_; ++i) {
        const double a = J(i, j);
        const double b = J(i, j + 1);
        J(i, j) = c * a + s * b;
        J(i, j + 1) = -s * a + c * b;
      }
    }
  }

  int n_;
  // Must stay declared before sign_ and active_, whose initialisers read its size.
  std::vector<Con> cons_;
  std::vector<double> nm_;
  int max_iter_;
  std::vector<double> J_, R_, d_, z_, r_, x_;
  std::vector<double> sign_;
  // Also true for a dependent equality that was skipped, so a set flag does not imply an entry in
  // act_.
  std::vector<bool> active_;
  std::vector<int> act_;
  std::vector<double> u_;
  int q_ = 0;
  int iter_ = 0;
};

}  // namespace

QpResult solve_qp(const QpProblem& p) {
  // The status starts as kBadInput, so the bare returns in the checks below report that.
  QpResult res;
  const int n = p.n;
  if (n < 1 || p.m < 0 || p.meq < 0 || p.meq > p.m || p.ldg < n || (p.m > 0 && p.lda < p.m) || p.G == nullptr ||
      p.a == nullptr || (p.m > 0 && (p.A == nullptr || p.b == nullptr)))
    return res;
  auto finite = [](double v) { return std::isfinite(v); };
  for (int j = 0; j < n; ++j) {
    if (!finite(p.a[j])) return res;
    for (int i = 0; i < n; ++i)
      if (!finite(p.G[i + static_cast<std::size_t>(j) * p.ldg])) return res;
  }
  for (int i = 0; i < p.m; ++i) {
    if (!finite(p.b[i])) return res;
    for (int j = 0; j < n; ++j)
      if (!finite(p.A[i + static_cast<std::size_t>(j) * p.lda])) return res;
  }
  std::vector<Con> cons;
  std::vector<double> nm;
  auto push = [&](Kind kind, int index, bool eq, double b) {
    cons.push_back({kind, index, eq, b});
    // Appends a zeroed column of n entries, so column k belongs to cons[k].
    nm.resize(nm.size() + n, 0.0);
    double* col = nm.data() + nm.size() - n;
    if (kind == Kind::kRow) {
      for (int j = 0; j < n; ++j) col[j] = p.A[index + static_cast<std::size_t>(j) * p.lda];
    } else {
      col[index] = kind == Kind::kUpper ? -1.0 : 1.0;
    }
  };
  // From here a bare return means inverted bounds; later outcomes overwrite the status.
  res.status = QpStatus::kInfeasible;
  for (int j = 0; j < n; ++j) {
    const double lo = p.xl ? p.xl[j] : -kInf;
    const double hi = p.xu ? p.xu[j] : kInf;
    if (std::isnan(lo) || std::isnan(hi)) {
      res.status = QpStatus::kBadInput;
      return res;
    }
    const bool has_lo = lo > -p.inf;
    const bool has_hi = hi < p.inf;
    if (has_lo && has_hi) {
      const double width = hi - lo;
      // Scaled by the bounds' size, with a floor of 1. Bounds 2 and 2 give one equality, while 2
      // and 1 have width -1 and end as infeasible.
      const double tiny = 1.0E-14 * std::max(1.0, std::max(std::fabs(lo), std::fabs(hi)));
      if (width < -tiny) return res;
      if (width <= tiny) {
        push(Kind::kFixed, j, true, lo);
        continue;
      }
    }
    if (has_lo) push(Kind::kLower, j, false, lo);
    if (has_hi) push(Kind::kUpper, j, false, -hi);
  }
  for (int i = 0; i < p.m; ++i) push(Kind::kRow, i, i < p.meq, p.b[i]);

  const int mt = static_cast<int>(cons.size());
  // The default counts bounds as well as rows: n = 2 with two lower bounds and one row gives mt =
  // 3 and 100 steps.
  const int max_iter = p.max_iter > 0 ? p.max_iter : 10 * (n + mt) + 50;
  // cons is copied because its kinds and indices are needed again below, while the normals can be
  // moved.
  Solver s(n, cons, std::move(nm), max_iter);
  if (!s.start(p.G, p.ldg, p.a)) {
    res.status = QpStatus::kNotConvex;
    return res;
  }
  res.status = s.run();
  res.iterations = s.iterations();
  // Filled whatever run returned, so after an infeasible or limited run x is just the last iterate
  // and the status must be checked first.
  res.x = s.x();
  res.lambda.assign(p.m, 0.0);
  res.bound_mult.assign(n, 0.0);
  for (int k = 0; k < mt; ++k) {
    const double u = s.multiplier(k);
    switch (cons[k].kind) {
      case Kind::kRow: res.lambda[cons[k].index] = u; break;
      case Kind::kLower:
      case Kind::kFixed: res.bound_mult[cons[k].index] += u; break;
      // The normal of an upper bound is -e_j, so its multiplier is subtracted and an active upper
      // bound shows as negative.
      case Kind::kUpper: res.bound_mult[cons[k].index] -= u; break;
    }
  }
  double obj = 0.0;
  for (int j = 0; j < n; ++j) {
    // Column j of G stands in for row j, which relies on G being symmetric.
    double gx = 0.0;
    for (int i = 0; i < n; ++i) gx += p.G[i + static_cast<std::size_t>(j) * p.ldg] * res.x[i];
    obj += res.x[j] * (0.5 * gx + p.a[j]);
  }
  res.objective = obj;
  return res;
}

}  // namespace cvbhost::sqp
