/* One design spec by the secant method, from C: find X in [0, 2] with
   X*X = 2. The host evaluates the "flowsheet", judges convergence and
   calls CVB_SECANI for the next point until it converges or IGO is 0.
   Build: cc secant.c $(pkg-config --cflags --libs cvbhost) */
#include <cvb/cvb.h>
#include <cvb/host.h>
#include <cvb/refhost.h>
#include <stdio.h>

int main(void) {
  cvbhost_reset(); /* the reference host's defaults (RMISS, units, ...) */
  double X = 1.0, XOLD = 0, F = 0, FOLD = 0, TOL = 1e-8, XMIN = 0.0, XMAX = 2.0;
  double RWORK[40] = {0}, RSCR[4] = {0}, RPARAM[10];
  int64_t N = 1, NSPEC = 1, IGO = 1, ISTAT = 0, IC, NIWORK = 20;
  int64_t INFO[20] = {4}; /* INFO(1): diagnostic level */
  int64_t IWORK[20] = {0}, ISCR[4] = {0};
  int64_t IPARAM[10] = {50, 0, 0, 1, 1};                 /* MAXIT 50, plain secant */
  for (int k = 0; k < 10; ++k) RPARAM[k] = HDM_RGLOB[0]; /* RMISS: not given */
  int converged = 0;
  for (IC = 1; IGO == 1 && IC <= 50; ++IC) {
    F = X * X - 2.0;           /* the flowsheet's spec error */
    if (F < TOL && F > -TOL) { /* the host judges convergence */
      converged = 1;
      break;
    }
    CVB_SECANI(&X, &XOLD, &N, &F, &FOLD, &NSPEC, &TOL, &IGO, &ISTAT, INFO, NULL, &IC, RWORK, NULL, IWORK, &NIWORK, RSCR,
               NULL, ISCR, NULL, RPARAM, NULL, IPARAM, NULL, &XMIN, &XMAX);
  }
  if (!converged) {
    printf("secant: not converged, IGO %lld ISTAT %lld\n", (long long)IGO, (long long)ISTAT);
    return 1;
  }
  printf("secant: X = %.10f after %lld evaluations\n", X, (long long)IC);
  return 0;
}
