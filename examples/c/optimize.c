/* A recycle optimized by cvb_optimize from C, the recycle flow a tear
 * variable converged together with the optimum (infeasible-path SQP): a
 * mixer m = u + t and a splitter sending s m back as the recycle t, the
 * product (1 - s) m at least 2.8; minimise (u - 3)^2 + 0.1 u^2 + (s - 0.5)^2.
 * The optimum is u = 2.8, s = 0.5, t = 2.8, objective 0.824.
 * Build: cc optimize.c $(pkg-config --cflags --libs cvbloop) */
#include <cvb/loop.h>

#include <math.h>
#include <stdio.h>

/* x = (t, u, s): the tear first. f = (the tear's calculated minus assumed
 * value, the product's margin >= 0). */
static int recycle(int64_t n, const double* x, int64_t m, double* f, double* objective, void* user) {
  const double t = x[0], u = x[1], s = x[2], mix = u + t;
  (void)n;
  (void)m;
  (void)user;
  f[0] = s * mix - t;
  f[1] = (1.0 - s) * mix - 2.8;
  *objective = (u - 3.0) * (u - 3.0) + 0.1 * u * u + (s - 0.5) * (s - 0.5);
  return 0; /* not 0: stop the run */
}

int main(void) {
  double x[3] = {1.0, 2.0, 0.3}, lo[3] = {0.0, 0.5, 0.1}, hi[3] = {CVB_NO_BOUND, 5.0, 0.9}, f[2], mult[1];
  cvb_opt_options opt;
  cvb_opt_result res;
  cvb_opt_options_init(&opt); /* the defaults: SQP, 2000 passes, constraint tolerance 1e-6 */
  opt.ntear = 1;
  opt.xmin = lo;
  opt.xmax = hi;
  opt.f = f;
  opt.multipliers = mult;
  if (cvb_optimize(recycle, NULL, 3, x, 2, &opt, &res) != CVB_CONVERGED) {
    printf("recycle: no optimum: %s\n", res.message);
    return 1;
  }
  printf("recycle: u = %.6f, s = %.6f, t = %.6f, objective %.6f in %ld passes by %s\n", x[1], x[2], x[0], res.objective,
         (long)res.passes, cvb_opt_method_name(opt.method));
  printf("  tear error %.2e, product margin %.2e, its multiplier %.6f\n", f[0], f[1], mult[0]);
  return fabs(res.objective - 0.824) < 1e-6 ? 0 : 1;
}
