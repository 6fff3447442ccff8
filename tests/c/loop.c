/* The C loop from C: the header compiles as strict ISO C11 and a run goes
 * through it (the behaviours are tested in tests/loop). */
#include <cvb/loop.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

static int circle(int64_t n, const double *x, double *f, void *user) {
  (void)n;
  ++*(int *)user;
  f[0] = x[0] * x[0] + x[1] * x[1] - 2.0;
  f[1] = x[0] - x[1];
  return 0;
}

int main(void) {
  double x[2] = {0.5, 0.5}, lo[2] = {-5, -5}, hi[2] = {5, 5};
  int calls = 0;
  cvb_options opt;
  cvb_result res;
  cvb_options_init(&opt);
  opt.method = CVB_METHOD_MULTIVAR;
  opt.xmin = lo;
  opt.xmax = hi;
  opt.tol_all = 1e-10;
  if (cvb_converge(circle, &calls, 2, x, &opt, &res) != CVB_CONVERGED || res.passes != calls ||
      fabs(x[0] - 1.0) > 1e-8 || fabs(x[1] - 1.0) > 1e-8) {
    printf("c loop: FAILED (%s)\n", res.message);
    return 1;
  }
  printf("c loop: converged in %ld passes (%s)\n", (long)res.passes, cvb_method_name(opt.method));
  if (cvb_converge(circle, &calls, 0, x, &opt, &res) != CVB_BAD_ARGUMENT ||
      strcmp(res.message, "cvb_converge: n must be at least 1 (got 0)") != 0) {
    printf("c loop: FAILED bad n (%s)\n", res.message);
    return 1;
  }
  return 0;
}
