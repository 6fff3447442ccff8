// The native peers on the benchmark problems: cminpack's hybrd on the
// systems, NLopt's BOBYQA on the bound-constrained problems, NLopt's COBYLA
// and SLSQP (gradients by forward differences, counted) on the constrained
// ones. One JSON object per line on standard output.
#include <cminpack.h>
#include <nlopt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/problems/problems.h"
#include "bench/problems/record.h"

namespace {

// Counts the evaluations of a system and notes the first that is within
// tolerance: a host stops at that pass.
struct SystemCounter {
  int k = 0;
  int n = 0;
  double tol = 0.0;
  int evals = 0;
  int first_within = 0;
  double best = HUGE_VAL;
};

int hybrd_fcn(void* p, int n, const double* x, double* f, int) {
  auto* c = static_cast<SystemCounter*>(p);
  cvbb_sys_eval(c->k, x, f);
  ++c->evals;
  double m = 0.0;
  for (int i = 0; i < n; ++i) m = std::max(m, std::abs(f[i]));
  if (m < c->best) c->best = m;  // a NaN never counts as the best
  if (c->first_within == 0 && m <= c->tol) {
    c->first_within = c->evals;
    return -1;  // the host would stop here
  }
  return 0;
}

void run_hybrd(int k) {
  SystemCounter c;
  c.k = k;
  c.n = cvbb_sys_size(k);
  std::vector<double> x(c.n), lo(c.n), hi(c.n), f(c.n), diag(c.n), fjac(c.n * c.n), r(c.n * (c.n + 1) / 2), qtf(c.n),
      w1(c.n), w2(c.n), w3(c.n), w4(c.n);
  cvbb_sys_setup(k, x.data(), lo.data(), hi.data(), &c.tol);
  int nfev = 0;
  std::fill(diag.begin(), diag.end(), 1.0);
  __cminpack_func__(hybrd)(hybrd_fcn, &c, c.n, x.data(), f.data(), 1.0E-14, 400 * (c.n + 1), c.n - 1, c.n - 1, 0.0,
                           diag.data(), 1, 100.0, 0, &nfev, fjac.data(), c.n, r.data(), static_cast<int>(r.size()),
                           qtf.data(), w1.data(), w2.data(), w3.data(), w4.data());
  cvbbench::record("systems", cvbb_sys_name(k), "hybrd", c.first_within, c.best, c.first_within > 0);
}

// A stop at the evaluation or time limit is not convergence, though NLopt
// reports it with a positive code.
bool finished(nlopt_result res) { return res > 0 && res != NLOPT_MAXEVAL_REACHED && res != NLOPT_MAXTIME_REACHED; }

struct OptCounter {
  int k = 0;
  int evals = 0;
  double best = HUGE_VAL;
  int m = 0;
  std::vector<double> c;
};

double box_objective(unsigned n, const double* x, double* grad, void* p) {
  (void)n;
  (void)grad;
  auto* c = static_cast<OptCounter*>(p);
  ++c->evals;
  const double f = cvbb_box_eval(c->k, x);
  c->best = std::min(c->best, f);
  return f;
}

void run_nlopt_bobyqa(int k) {
  const int n = cvbb_box_size(k);
  std::vector<double> x(n), lo(n), hi(n);
  int npt = 0;
  double rhobeg = 0.0, rhoend = 0.0;
  cvbb_box_setup(k, x.data(), lo.data(), hi.data(), &npt, &rhobeg, &rhoend);
  OptCounter c;
  c.k = k;
  nlopt_opt opt = nlopt_create(NLOPT_LN_BOBYQA, static_cast<unsigned>(n));
  nlopt_set_min_objective(opt, box_objective, &c);
  nlopt_set_lower_bounds(opt, lo.data());
  nlopt_set_upper_bounds(opt, hi.data());
  // rhobeg and rhoend are lengths on the bounds scaled onto -1..+1, as our
  // kernel takes them; in the problem's units they are per coordinate.
  std::vector<double> step(n), xtol(n);
  for (int i = 0; i < n; ++i) {
    const double h = 0.5 * (hi[i] - lo[i]);
    step[i] = rhobeg * h;
    xtol[i] = rhoend * h;
  }
  nlopt_set_initial_step(opt, step.data());
  nlopt_set_xtol_abs(opt, xtol.data());
  nlopt_set_maxeval(opt, 500 * n);
  double f = 0.0;
  const nlopt_result res = nlopt_optimize(opt, x.data(), &f);
  nlopt_destroy(opt);
  cvbbench::record_opt("bounds", cvbb_box_name(k), "nlopt-bobyqa", c.evals, c.best, 0.0, finished(res));
}

struct ConCounter {
  int k = 0;
  int evals = 0;
  std::vector<double> c;
};

double con_objective(unsigned n, const double* x, double* grad, void* p) {
  auto* cc = static_cast<ConCounter*>(p);
  ++cc->evals;
  const double f = cvbb_con_eval(cc->k, x, cc->c.data());
  if (grad != nullptr) {
    // Forward differences, each a pass of its own.
    std::vector<double> xh(x, x + n), ch(cc->c.size());
    for (unsigned j = 0; j < n; ++j) {
      const double h = 1.0E-7 * std::max(1.0, std::abs(x[j]));
      xh[j] = x[j] + h;
      ++cc->evals;
      grad[j] = (cvbb_con_eval(cc->k, xh.data(), ch.data()) - f) / h;
      xh[j] = x[j];
    }
  }
  return f;
}

void con_constraints(unsigned m, double* result, unsigned n, const double* x, double* grad, void* p) {
  auto* cc = static_cast<ConCounter*>(p);
  std::vector<double> c(m), ch(m);
  cvbb_con_eval(cc->k, x, c.data());  // evaluated with the objective at the same pass
  for (unsigned j = 0; j < m; ++j) result[j] = -c[j];
  if (grad != nullptr) {
    std::vector<double> xh(x, x + n);
    for (unsigned i = 0; i < n; ++i) {
      const double h = 1.0E-7 * std::max(1.0, std::abs(x[i]));
      xh[i] = x[i] + h;
      cvbb_con_eval(cc->k, xh.data(), ch.data());  // the objective's difference pass gives these
      for (unsigned j = 0; j < m; ++j) grad[j * n + i] = -(ch[j] - c[j]) / h;
      xh[i] = x[i];
    }
  }
}

void run_nlopt_constrained(int k, nlopt_algorithm alg, const char* label) {
  const int n = cvbb_con_size(k), m = cvbb_con_constraints(k);
  std::vector<double> x(n), lo(n), hi(n), tol(m, 1.0E-8), c(m);
  double fbest = 0.0;
  cvbb_con_setup(k, x.data(), lo.data(), hi.data(), &fbest);
  ConCounter cc;
  cc.k = k;
  cc.c.resize(m);
  nlopt_opt opt = nlopt_create(alg, static_cast<unsigned>(n));
  nlopt_set_min_objective(opt, con_objective, &cc);
  nlopt_add_inequality_mconstraint(opt, static_cast<unsigned>(m), con_constraints, &cc, tol.data());
  nlopt_set_lower_bounds(opt, lo.data());
  nlopt_set_upper_bounds(opt, hi.data());
  nlopt_set_xtol_rel(opt, 1.0E-6);
  nlopt_set_maxeval(opt, 5000);
  double f = 0.0;
  const nlopt_result res = nlopt_optimize(opt, x.data(), &f);
  nlopt_destroy(opt);
  const double fx = cvbb_con_eval(k, x.data(), c.data());
  double viol = 0.0;
  for (double v : c) viol = std::max(viol, -v);
  cvbbench::record_opt("constrained", cvbb_con_name(k), label, cc.evals, fx, viol, finished(res));
}

struct NlpCounter {
  int k = 0;
  int evals = 0;
  int m = 0, meq = 0;
};

// One pass gives the objective and every constraint; a forward difference
// costs a pass a variable, counted once for the objective and the
// constraints it serves.
void nlp_values(const NlpCounter& cc, const double* x, double& f, std::vector<double>& c) {
  f = cvbb_nlp_eval(cc.k, x, c.data());
}

double nlp_objective(unsigned n, const double* x, double* grad, void* p) {
  auto* cc = static_cast<NlpCounter*>(p);
  std::vector<double> c(std::max(cc->m, 1)), ch(c.size());
  double f = 0.0;
  nlp_values(*cc, x, f, c);
  ++cc->evals;
  if (grad != nullptr) {
    std::vector<double> xh(x, x + n);
    for (unsigned j = 0; j < n; ++j) {
      const double h = 1.0E-7 * std::max(1.0, std::abs(x[j]));
      xh[j] = x[j] + h;
      double fh = 0.0;
      nlp_values(*cc, xh.data(), fh, ch);
      ++cc->evals;
      grad[j] = (fh - f) / h;
      xh[j] = x[j];
    }
  }
  return f;
}

// NLopt asks for c(x) <= 0 (inequalities) and c(x) = 0; our inequalities are c >= 0.
void nlp_constraints(bool equalities,
                     unsigned mc,
                     double* result,
                     unsigned n,
                     const double* x,
                     double* grad,
                     NlpCounter* cc) {
  std::vector<double> c(std::max(cc->m, 1)), ch(c.size());
  double f = 0.0;
  nlp_values(*cc, x, f, c);  // the objective's pass at the same point gives these
  const int first = equalities ? 0 : cc->meq;
  const double sign = equalities ? 1.0 : -1.0;
  for (unsigned j = 0; j < mc; ++j) result[j] = sign * c[first + j];
  if (grad != nullptr) {
    std::vector<double> xh(x, x + n);
    for (unsigned i = 0; i < n; ++i) {
      const double h = 1.0E-7 * std::max(1.0, std::abs(x[i]));
      xh[i] = x[i] + h;
      nlp_values(*cc, xh.data(), f, ch);  // the objective's difference pass gives these
      for (unsigned j = 0; j < mc; ++j) grad[j * n + i] = sign * (ch[first + j] - c[first + j]) / h;
      xh[i] = x[i];
    }
  }
}

void nlp_eq(unsigned mc, double* r, unsigned n, const double* x, double* g, void* p) {
  nlp_constraints(true, mc, r, n, x, g, static_cast<NlpCounter*>(p));
}
void nlp_ineq(unsigned mc, double* r, unsigned n, const double* x, double* g, void* p) {
  nlp_constraints(false, mc, r, n, x, g, static_cast<NlpCounter*>(p));
}

void run_nlopt_nlp(int k) {
  const int n = cvbb_nlp_size(k), m = cvbb_nlp_constraints(k), meq = cvbb_nlp_equalities(k);
  std::vector<double> x(n), lo(n), hi(n), c(std::max(m, 1)), tol(std::max(m, 1), 1.0E-8);
  double fbest = 0.0;
  cvbb_nlp_setup(k, x.data(), lo.data(), hi.data(), &fbest);
  NlpCounter cc;
  cc.k = k;
  cc.m = m;
  cc.meq = meq;
  nlopt_opt opt = nlopt_create(NLOPT_LD_SLSQP, static_cast<unsigned>(n));
  nlopt_set_min_objective(opt, nlp_objective, &cc);
  if (meq > 0) nlopt_add_equality_mconstraint(opt, static_cast<unsigned>(meq), nlp_eq, &cc, tol.data());
  if (m > meq) nlopt_add_inequality_mconstraint(opt, static_cast<unsigned>(m - meq), nlp_ineq, &cc, tol.data());
  nlopt_set_lower_bounds(opt, lo.data());
  nlopt_set_upper_bounds(opt, hi.data());
  nlopt_set_xtol_rel(opt, 1.0E-6);
  nlopt_set_maxeval(opt, 500 * n);
  double f = 0.0;
  const nlopt_result res = nlopt_optimize(opt, x.data(), &f);
  nlopt_destroy(opt);
  const double fx = cvbb_nlp_eval(k, x.data(), c.data());
  double viol = 0.0;
  for (int i = 0; i < m; ++i) viol = std::max(viol, i < meq ? std::abs(c[i]) : -c[i]);
  cvbbench::record_opt("nlp", cvbb_nlp_name(k), "nlopt-slsqp", cc.evals, fx, viol, finished(res));
}

}  // namespace

int main() {
  for (int k = 0; k < cvbb_sys_count(); ++k) run_hybrd(k);
  for (int k = 0; k < cvbb_box_count(); ++k) run_nlopt_bobyqa(k);
  for (int k = 0; k < cvbb_con_count(); ++k) {
    run_nlopt_constrained(k, NLOPT_LN_COBYLA, "nlopt-cobyla");
    run_nlopt_constrained(k, NLOPT_LD_SLSQP, "nlopt-slsqp");
  }
  for (int k = 0; k < cvbb_nlp_count(); ++k) run_nlopt_nlp(k);
  return 0;
}
