/* Converging your own equations with cvb from C, without writing the
 * reverse-communication loop: cvb_converge() evaluates your function at X,
 * hands X and F to the method's kernel and repeats until every |F(i)| is
 * within its tolerance, the method stops, your function asks to stop, or
 * the pass limit is reached (it always holds: at most max_passes calls of
 * your function); cvb_optimize() below does the same for an optimization.
 * Fortran: `use cvb_loop` (include/cvb/loop.f90).
 *
 *   static int fun(int64_t n, const double *x, double *f, void *user) {
 *     f[0] = x[0] * x[0] + x[1] * x[1] - 2;  f[1] = x[0] - x[1];
 *     return 0;                           // not 0: stop the run
 *   }
 *   double x[2] = {0.5, 0.5}, lo[2] = {-5, -5}, hi[2] = {5, 5};
 *   cvb_options opt;
 *   cvb_options_init(&opt);
 *   opt.method = CVB_METHOD_MULTIVAR;
 *   opt.xmin = lo;  opt.xmax = hi;
 *   cvb_result res;
 *   if (cvb_converge(fun, NULL, 2, x, &opt, &res) != CVB_CONVERGED) puts(res.message);
 *
 * Link `pkg-config cvbloop` (or cvb::cvbloop with CMake). The kernels run
 * on the reference host, whose channels collect their messages and traces
 * (cvb/refhost.h: cvbhost_output; a long-running program empties them with
 * cvbhost_clear_output). Runs are serialised across threads; a run nested
 * in an evaluation (an inner block) goes ahead. */
#ifndef CVB_LOOP_H
#define CVB_LOOP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The equation methods. MULTIVAR, the default, solves any F(x) = 0 (no
 * bounds needed). Tear-stream methods, for F = G(X) - X (the calculated
 * minus the assumed value of a recycle; DIRECT steps to X + F): DIRECT,
 * WEGSTEIN, BROYDEN, NEWTON. Design-spec methods (F is the spec error; both
 * bounds needed on every spec variable): SECANT, BRACKET, HALVING (one
 * spec), BROYDEN_SPECS; BROYDEN also takes tears with specs. */
enum {
  CVB_METHOD_DIRECT = 0,
  CVB_METHOD_WEGSTEIN = 1,
  CVB_METHOD_BROYDEN = 2,
  CVB_METHOD_NEWTON = 3,
  CVB_METHOD_SECANT = 4,
  CVB_METHOD_BRACKET = 5,
  CVB_METHOD_HALVING = 6,
  CVB_METHOD_BROYDEN_SPECS = 7,
  CVB_METHOD_MULTIVAR = 8,
  CVB_METHOD_COUNT = 9
};

/* How a run ended: the return value and the result's stop. */
enum {
  CVB_CONVERGED = 0,          /* every |F(i)| within its tolerance */
  CVB_PASS_LIMIT = 1,         /* max_passes evaluations without converging */
  CVB_METHOD_STOPPED = 2,     /* the method gave up or cannot get further (message says why) */
  CVB_CALLBACK_STOPPED = 3,   /* your function (or progress callback) returned non-zero */
  CVB_BAD_ARGUMENT = -1       /* nothing was evaluated; message says what is wrong */
};

/* nspec by the method: every variable a spec for the design-spec methods,
 * none for the tear-stream methods (BROYDEN included). */
#define CVB_NSPEC_BY_METHOD (-1)
/* A bound at or beyond this magnitude is no bound. */
#define CVB_NO_BOUND 1.0E35

/* Your equations: F at X, n values each. Return 0 to go on, anything else
 * to stop the run (CVB_CALLBACK_STOPPED): x is then the last point whose
 * values you gave, and passes counts the refused call. */
typedef int (*cvb_equations)(int64_t n, const double *x, double *f, void *user);

/* Called after each evaluation (pass 1, 2, ...) with the point, its
 * function values and the largest |F(i)| / tolerance(i). Return 0 to go
 * on, anything else to stop the run. */
typedef int (*cvb_progress)(int64_t pass, int64_t n, const double *x, const double *f, double max_err_tol,
                            void *user);

/* Your equations at k points at once, in any order or all together: point
 * p is x[p*n .. p*n+n-1], its values go to f[p*n ..]. A run hands it the
 * points of a stage that do not depend on each other's values (a
 * difference Jacobian), and each value reaches the method when it asks for
 * exactly that point, so the run is the one-point-at-a-time run bit for
 * bit. Return 0 to go on, anything else to stop the run where the method
 * asks for the first of these points. */
typedef int (*cvb_equations_batch)(int64_t k, int64_t n, const double *x, double *f, void *user);

/* What a run takes besides the function and the start point. Fill it with
 * cvb_options_init() and change what you need; pointers are read during
 * the call only. The layout is fixed: fields are only ever added in place
 * of the reserved words, which init sets to 0 and which must stay 0. */
typedef struct cvb_options {
  int64_t method;       /* CVB_METHOD_...; default CVB_METHOD_MULTIVAR */
  int64_t nspec;        /* the last nspec variables are design-spec variables; default CVB_NSPEC_BY_METHOD */
  const double *xmin;   /* n lower bounds, NULL: none */
  const double *xmax;   /* n upper bounds, NULL: none */
  const double *tol;    /* n tolerances on |F(i)|, NULL: every one tol_all; negative: relative to max(|X(i)|, 1) */
  double tol_all;       /* default -1.0E-6 */
  int64_t max_passes;   /* evaluations at most, 1 to 10000000; default 100 */
  int64_t diag_level;   /* the block's diagnostic level 0 to 10 (messages, traces); default 4 */
  int64_t wait;         /* WEGSTEIN, BROYDEN: direct-substitution passes first, at least 1; default 1 */
  int64_t accel_every;  /* WEGSTEIN: accelerate every this many passes, at least 1; default 1 */
  double qmin, qmax;    /* WEGSTEIN: bounds on q, qmin <= qmax; default -5, 0 */
  double max_step;      /* NEWTON, BROYDEN: largest step as a fraction of the range, above 0; default 1 */
  double first_step;    /* SECANT, BRACKET, HALVING: first step, a fraction of the range; CVB_NO_BOUND: the method's */
  cvb_progress progress;     /* NULL: none */
  void *progress_user;       /* handed to progress */
  /* History, pass by pass, into your buffers (NULL: not wanted): the last
   * history_size passes, oldest first; cvb_result.history_len says how many
   * were kept (the first of them is pass passes - history_len + 1). */
  int64_t history_size;
  double *history_x;    /* history_size * n: X of the k-th pass kept at [(k-1)*n] */
  double *history_f;    /* history_size * n: its F */
  double *history_err;  /* history_size: its largest |F(i)| / tolerance(i) */
  cvb_equations_batch batch; /* the points of a difference stage at once; NULL: none */
  void *batch_user;     /* handed to batch */
  /* Without batch: the points of a difference stage by this many calls of
   * fun at once, from threads of the run (fun must then be safe to call
   * from many threads); 0 or 1: one call at a time. At most 1024. */
  int64_t workers;
  int64_t reserved[5];
} cvb_options;

/* What a run gives back (x itself is updated in place). The result names
 * are those of every binding (C++, Fortran, Python, the runner's JSON):
 * stop, converged, message, istat, istat_text, passes, iterations. The
 * layout is fixed: fields are only ever added in place of the reserved
 * words. */
typedef struct cvb_result {
  int64_t stop;         /* how the run ended: CVB_CONVERGED, ...; also the return value */
  int64_t converged;    /* 1 when stop is CVB_CONVERGED */
  int64_t passes;       /* evaluations of your function */
  int64_t iterations;   /* the method's own iterations apart from the passes (NEWTON's steps); -1: it counts none */
  int64_t istat;        /* the method's status code: its kernel's last ISTAT */
  int64_t igo;          /* the kernel's last IGO (0: it gave up) */
  double max_err_tol;   /* largest |F(i)| / tolerance(i) at x */
  int64_t worst;        /* where that is reached, 1-based (0 when nothing was evaluated) */
  int64_t history_len;  /* passes kept in the history buffers */
  char message[256];    /* why the run ended, or what is wrong with the arguments */
  const char *istat_text; /* what istat means (cvb_status_text; static text), NULL when nothing */
  int64_t x_pass;       /* the pass that evaluated the x handed back: the last, or when the run did not
                         * converge the best (least max_err_tol) if it came earlier */
  int64_t unused_evaluations; /* points evaluated ahead (batch, workers) the method never asked for: beyond passes */
  int64_t reserved[5];
} cvb_result;

/* Fills opt with the defaults above. */
void cvb_options_init(cvb_options *opt);

/* Converges fun(x) = 0 from the start point x (n values), which becomes the
 * solution when CVB_CONVERGED, and otherwise the best point evaluated (least
 * max_err_tol; res->x_pass says which pass it was). opt NULL takes the
 * defaults; res may be NULL. Returns how the run ended. A bad argument (a
 * NULL function or point, n below 1, an unknown method, bounds out of
 * order, a start outside its bounds, a zero or NaN tolerance, an option out
 * of range, a method that does not fit the variables) evaluates nothing and
 * returns CVB_BAD_ARGUMENT with the reason in res->message. Nothing of a
 * run stays behind for the next one. */
int cvb_converge(cvb_equations fun, void *user, int64_t n, double *x, const cvb_options *opt, cvb_result *res);

/* What ISTAT means for the kernel of method, in one line; NULL when the
 * method is unknown or its kernel gives that ISTAT no meaning. */
const char *cvb_status_text(int64_t method, int64_t istat);

/* The method's name ("broyden", "multivar", ...); NULL when unknown. */
const char *cvb_method_name(int64_t method);

/* ------------------------------------------------------------------
 * Optimizing your own model: cvb_optimize() evaluates your model at X
 * (the objective and the constraints, and the errors of any tear
 * variables converged together with the optimization), hands the values
 * to the method's kernel and repeats until the method finds its optimum,
 * stops, your model asks to stop, or the pass limit is reached (at most
 * max_passes calls of your model).
 *
 *   static int hs71(int64_t n, const double *x, int64_t m, double *f, double *obj, void *user) {
 *     *obj = x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2];          // minimised
 *     f[0] = x[0]*x[0] + x[1]*x[1] + x[2]*x[2] + x[3]*x[3] - 40;  // = 0
 *     f[1] = x[0] * x[1] * x[2] * x[3] - 25;                      // >= 0
 *     return 0;                                                   // not 0: stop the run
 *   }
 *   double x[4] = {1, 5, 5, 1}, lo[4] = {1, 1, 1, 1}, hi[4] = {5, 5, 5, 5};
 *   cvb_opt_options opt;
 *   cvb_opt_options_init(&opt);       // SQP, the defaults below
 *   opt.neq = 1;                      // the first constraint an equality
 *   opt.xmin = lo;  opt.xmax = hi;    // every decision variable needs both
 *   cvb_opt_result res;
 *   if (cvb_optimize(hs71, NULL, 4, x, 2, &opt, &res) != CVB_CONVERGED) puts(res.message);
 * ------------------------------------------------------------------ */

/* The optimization methods: sequential quadratic programming with the
 * step services KALG 1 (SQP), 2 (SQP_DGOPT) or 3 (SLP, successive linear
 * programming) -- equalities, inequalities and tear variables; Box's
 * Complex method (inequalities only, a feasible start); BOBYQA under its
 * penalty layer (equalities and inequalities, no tears). */
enum {
  CVB_OPT_SQP = 0,
  CVB_OPT_SQP_DGOPT = 1,
  CVB_OPT_SLP = 2,
  CVB_OPT_COMPLEX = 3,
  CVB_OPT_BOBYQA = 4,
  CVB_OPT_METHOD_COUNT = 5
};

/* Your model at X (n values: the ntear tear variables first, then the
 * decision variables): set *objective, and the m values of f -- the tear
 * errors (calculated minus assumed) first, then the neq equality
 * constraints (met at 0), then the inequalities (met when not below 0).
 * Return 0 to go on, anything else to stop the run (CVB_CALLBACK_STOPPED):
 * x is then the last point whose values you gave, and passes counts the
 * refused call. */
typedef int (*cvb_opt_model)(int64_t n, const double *x, int64_t m, double *f, double *objective, void *user);

/* Called after each iteration of the method (1, 2, ...) with the passes
 * so far, the iteration's point (n values), its objective and its largest
 * constraint (and tear) violation over tolerance. Return 0 to go on,
 * anything else to stop the run. */
typedef int (*cvb_opt_progress)(int64_t iteration, int64_t passes, int64_t n, const double *x, double objective,
                                double max_err_tol, void *user);
/* Your model at k points at once (cvb_equations_batch's terms): point p is
 * x[p*n ..], its values f[p*m ..] and objective[p]. */
typedef int (*cvb_opt_model_batch)(int64_t k, int64_t n, const double *x, int64_t m, double *f, double *objective,
                                   void *user);

/* What an optimization takes besides the model and the start point. Fill
 * it with cvb_opt_options_init() and change what you need; pointers are
 * read (or written: the result buffers) during the call only. The layout
 * is fixed: fields are only ever added in place of the reserved words,
 * which init sets to 0 and which must stay 0. */
typedef struct cvb_opt_options {
  int64_t method;         /* CVB_OPT_...; default CVB_OPT_SQP */
  int64_t ntear;          /* tear variables first in x and f (SQP methods only); default 0 */
  int64_t neq;            /* equality constraints, the first after the tears; default 0 */
  const double *xmin;     /* n lower bounds: required (a tear's may be -CVB_NO_BOUND: none) */
  const double *xmax;     /* n upper bounds: required (a tear's may be CVB_NO_BOUND: none) */
  const double *tol;      /* m tolerances on f, NULL: tol_tear for each tear and tol_con for each constraint */
  double tol_tear;        /* a tear's tolerance, not 0; negative: relative to max(|X(i)|, 1); default -1.0E-6 */
  double tol_con;         /* a constraint's tolerance, above 0; default 1.0E-6 */
  int64_t maximize;       /* not 0: the objective is maximised; default 0 */
  int64_t max_passes;     /* evaluations at most, 1 to 10000000; default 2000 */
  int64_t max_iterations; /* the method's own iterations (Complex, SLP); default 200 */
  /* SQP: the objective tolerance; Complex: the relative tolerance on the
   * objective spread; BOBYQA: the final trust radius on variables scaled
   * to -1..+1; above 0; default 1.0E-7 */
  double objective_tol;
  int64_t initial_tear_passes; /* SQP: direct-substitution passes of the tears first, 0 to 49; default 10 */
  int64_t diag_level;     /* the block's diagnostic level 0 to 10 (messages, traces); default 0 */
  int64_t sqp_history;    /* SQP: iterations the method keeps, 1 to 100000; default 200 */
  double penalty;         /* BOBYQA: the first weight of the constraints' squared penalty, above 0; default 1 */
  double spread;          /* Complex: first vertices' distance from the start, a fraction in (0, 1]; default 1 */
  cvb_opt_progress progress;   /* NULL: none */
  void *progress_user;         /* handed to progress */
  /* Results into your buffers (NULL: not wanted). */
  double *f;              /* m: f at the optimum (tear errors, then constraints) */
  double *multipliers;    /* m - ntear: the constraints' Lagrange multipliers (SQP methods; see has_multipliers) */
  /* History, iteration by iteration: the last history_size iterations,
   * oldest first; cvb_opt_result.history_len says how many were kept. */
  int64_t history_size;
  double *history_x;      /* history_size * n: X of the k-th iteration kept at [(k-1)*n] */
  double *history_obj;    /* history_size: its objective */
  double *history_err;    /* history_size: its largest violation over tolerance */
  int64_t *history_passes; /* history_size: the passes when it was reached */
  /* SQP: the relative error of your model's values, 0 to below 1; the
   * difference steps are its square root times each decision's value.
   * Default 0: a smooth model (steps of 1.5e-8); a flowsheet converged
   * inside to a relative 1e-6 wants 1e-6. */
  double noise;
  cvb_opt_model_batch batch; /* the points of a difference stage at once; NULL: none */
  void *batch_user;       /* handed to batch */
  int64_t workers;        /* without batch: calls of fun at once (cvb_options' workers) */
  int64_t reserved[4];
} cvb_opt_options;

/* What an optimization gives back (x itself is updated in place): the
 * names of cvb_result, with the optimum's own. */
typedef struct cvb_opt_result {
  /* how the run ended: CVB_CONVERGED (the method's optimum, every
   * constraint and tear within tolerance), ...; also the return value */
  int64_t stop;
  int64_t converged;      /* 1 when stop is CVB_CONVERGED */
  int64_t passes;         /* evaluations of your model */
  int64_t iterations;     /* the method's iterations (every method counts them) */
  int64_t istat;          /* the method's status code: its kernel's last ISTAT */
  int64_t igo;            /* the kernel's last IGO (0: it gave up) */
  double objective;       /* at x, in your sense (maximised if asked) */
  double max_err_tol;     /* largest constraint (and tear) violation over tolerance at x */
  int64_t has_multipliers; /* 1 when opt.multipliers was filled (SQP methods with constraints) */
  int64_t history_len;    /* iterations kept in the history buffers */
  char message[256];      /* why the run ended, or what is wrong with the arguments */
  const char *istat_text; /* what istat means (cvb_opt_status_text; static text), NULL when nothing */
  int64_t unused_evaluations; /* points evaluated ahead the method never asked for: beyond passes */
  int64_t reserved[6];
} cvb_opt_result;

/* Fills opt with the defaults above. */
void cvb_opt_options_init(cvb_opt_options *opt);

/* Minimises (or maximises) the objective of fun from the start point x (n
 * values, tears first), subject to the m - ntear constraints, which with
 * the ntear tear errors make the m values of f. x becomes the optimum (the
 * last point the method settled on). opt must give the bounds; res may be
 * NULL. Returns how the run ended. A bad argument (a NULL function, point
 * or bound, n below 1, m below ntear, an unknown method, a bound missing
 * or out of order, a start outside its bounds, a tolerance zero, NaN or
 * (for a constraint) not above 0, an option out of range, tears or
 * equalities that the method does not take) evaluates nothing and returns
 * CVB_BAD_ARGUMENT with the reason in res->message. Nothing of a run
 * stays behind for the next one. */
int cvb_optimize(cvb_opt_model fun, void *user, int64_t n, double *x, int64_t m, const cvb_opt_options *opt,
                 cvb_opt_result *res);

/* What ISTAT means for the optimization method's kernel, in one line;
 * NULL when the method is unknown or its kernel gives ISTAT no meaning. */
const char *cvb_opt_status_text(int64_t method, int64_t istat);

/* The optimization method's name ("sqp", "complex", ...); NULL when unknown. */
const char *cvb_opt_method_name(int64_t method);

#ifdef __cplusplus
}
#endif

#endif /* CVB_LOOP_H */
