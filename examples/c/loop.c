/* Two equations converged by cvb_converge, from C, without writing the
 * loop: x1^2 + x2^2 = 2 and x1 = x2 by the multivariable solver, from
 * (0.5, 0.5) within -5..5. Your function returns 0 to go on, anything else
 * to stop the run.
 * Build: cc loop.c $(pkg-config --cflags --libs cvbloop) */
#include <cvb/loop.h>

#include <math.h>
#include <stdio.h>

static int circle(int64_t n, const double* x, double* f, void* user) {
  (void)n;
  (void)user;
  f[0] = x[0] * x[0] + x[1] * x[1] - 2.0;
  f[1] = x[0] - x[1];
  return 0;
}

int main(void) {
  double x[2] = {0.5, 0.5}, lo[2] = {-5.0, -5.0}, hi[2] = {5.0, 5.0};
  cvb_options opt;
  cvb_result res;
  cvb_options_init(&opt); /* the defaults: multivar, 100 passes, tolerance -1e-6 */
  opt.method = CVB_METHOD_MULTIVAR;
  opt.xmin = lo;
  opt.xmax = hi;
  opt.tol_all = 1e-10;
  if (cvb_converge(circle, NULL, 2, x, &opt, &res) != CVB_CONVERGED) {
    /* CVB_PASS_LIMIT, CVB_METHOD_STOPPED, CVB_CALLBACK_STOPPED or
     * CVB_BAD_ARGUMENT: the message says why. */
    printf("circle: not converged: %s\n", res.message);
    return 1;
  }
  printf("circle: x = (%.8f, %.8f) in %ld passes by %s\n", x[0], x[1], (long)res.passes, cvb_method_name(opt.method));
  return fabs(x[0] - 1.0) < 1e-8 && fabs(x[1] - 1.0) < 1e-8 ? 0 : 1;
}
