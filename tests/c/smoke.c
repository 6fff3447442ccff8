/* Calls the library through its C header alone, as a C host would. */
#include <cvb/cvb.h>
#include <cvb/host.h>
#include <cvb/refhost.h>
#include <stdio.h>

/* Calls one kernel twice, on two ordinary variables and on one whose X is the missing value, and
   compares the new X and the saved old values. Each check yields 0 or 1, which main sums into its
   exit status. */
static int check(int ok, const char* what) {
  if (!ok) fprintf(stderr, "FAILED: %s\n", what);
  return ok ? 0 : 1;
}

int main(void) {
  int failures = 0;
  cvbhost_reset();
  double x[2] = {1.0, 2.0}, xold[2] = {0, 0}, f[2] = {0.5, -2.0}, fold[2] = {0, 0};
  int64_t n = 2;
  CVB_DIRECT(x, xold, &n, f, fold);
  /* 1 + 0.5 and 2 - 2 are exact in binary, so == needs no tolerance. */
  failures += check(x[0] == 1.5 && x[1] == 0.0, "X = X + F");
  failures += check(xold[0] == 1.0 && xold[1] == 2.0, "XOLD holds X on entry");
  failures += check(fold[0] == 0.5 && fold[1] == -2.0, "FOLD holds F on entry");

  double xm[1] = {HDM_RGLOB[0]}, xmold[1] = {0}, fm[1] = {5.0}, fmold[1] = {0};
  int64_t one = 1;
  CVB_DIRECT(xm, xmold, &one, fm, fmold);
  failures += check(xm[0] == 5.0 && xmold[0] == HDM_RGLOB[0], "RMISS takes F");
  if (failures == 0) printf("c smoke: ok\n");
  return failures;
}
