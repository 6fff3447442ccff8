// The benchmark problems, shared by our drivers and the peers' (the SciPy
// driver loads them through ctypes), so that every method sees the same
// functions, start points, bounds and tolerances.
#ifndef CVB_BENCH_PROBLEMS_H
#define CVB_BENCH_PROBLEMS_H

#ifdef __cplusplus
extern "C" {
#endif

/* One variable: f on a bracket [a, b] with a start point inside it; a
 * method has converged at the first evaluation with |f| <= tol. */
int cvbb_root_count(void);
const char* cvbb_root_name(int k);
void cvbb_root_setup(int k, double* a, double* b, double* x0, double* tol);
double cvbb_root_eval(int k, double x);

/* Systems of n equations in n unknowns, with bounds for the methods that
 * take them; converged at the first evaluation with every |f_i| <= tol. */
int cvbb_sys_count(void);
const char* cvbb_sys_name(int k);
int cvbb_sys_size(int k);
void cvbb_sys_setup(int k, double* x0, double* lo, double* hi, double* tol);
void cvbb_sys_eval(int k, const double* x, double* f);

/* Bound-constrained minimisation without derivatives. */
int cvbb_box_count(void);
const char* cvbb_box_name(int k);
int cvbb_box_size(int k);
/* npt: interpolation points; rhobeg/rhoend: initial and final radius. */
void cvbb_box_setup(int k, double* x0, double* lo, double* hi, int* npt, double* rhobeg, double* rhoend);
double cvbb_box_eval(int k, const double* x);

/* Minimisation under inequality constraints c_j(x) >= 0 and bounds. */
int cvbb_con_count(void);
const char* cvbb_con_name(int k);
int cvbb_con_size(int k);
int cvbb_con_constraints(int k);
void cvbb_con_setup(int k, double* x0, double* lo, double* hi, double* fbest);
double cvbb_con_eval(int k, const double* x, double* c);

/* Smooth nonlinear programs (Hock and Schittkowski 1981): of the m
 * functions c_j, the first meq are equalities c_j(x) = 0 and the rest
 * inequalities c_j(x) >= 0; bounds lo <= x <= hi. */
int cvbb_nlp_count(void);
const char* cvbb_nlp_name(int k);
int cvbb_nlp_size(int k);
int cvbb_nlp_constraints(int k);
int cvbb_nlp_equalities(int k);
void cvbb_nlp_setup(int k, double* x0, double* lo, double* hi, double* fbest);
double cvbb_nlp_eval(int k, const double* x, double* c);

/* The bound-constrained problems for R's .C interface (every argument a
 * pointer): the count, problem k's size, and its name (copied into a buffer
 * of at least 64 characters), start, bounds and BOBYQA settings, value. */
void cvbb_r_box_count(int* count);
void cvbb_r_box_size(const int* k, int* n);
void cvbb_r_box_setup(const int* k,
                      int* n,
                      char** name,
                      double* x0,
                      double* lo,
                      double* hi,
                      int* npt,
                      double* rhobeg,
                      double* rhoend);
void cvbb_r_box_eval(const int* k, const double* x, double* f);

#ifdef __cplusplus
}
#endif

#endif /* CVB_BENCH_PROBLEMS_H */
