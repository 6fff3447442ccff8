/* Every kernel through cvb.h alone, compiled as strict C11 and driven as a
 * C host drives it: evaluate a closed-form "flowsheet" at X, call with
 * IC = 1, 2, ..., stop where the kernel or the host's own test says so,
 * check the answer. The reference host's control comes from refhost.h. */
#include <cvb/block_layout.h>
#include <cvb/cvb.h>
#include <cvb/host.h>
#include <cvb/refhost.h>
#include <stdio.h>
#include <string.h>

/* Each case owns the host's side of the calls as local arrays: point, residuals, tolerances,
   bounds, work vectors and parameters. Its loop evaluates the equations or objective at X, passes
   everything by pointer and finds the next point written back into X, so the same arrays must last
   through all passes. Failed checks add up in this counter, which main returns as the exit status.
   The reference host's blocks and output are shared by all cases, so main resets the host before
   each one. */
static int failures = 0;

/* Returns after a failure instead of aborting, so the later checks of the same case still run and
   report. */
static void check(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

static double absval(double v) { return v < 0 ? -v : v; }
/* The limit itself passes. A NaN in a or b makes the comparison false, so a kernel that ends on
   NaN fails its check. */
static int near(double a, double b, double tol) { return absval(a - b) <= tol; }

/* Read from the host's block at each use, so this is no constant expression: it can initialise an
   automatic array but not a static one. The static RPARAM arrays below therefore get it by
   assignment. */
#define RMISS (HDM_RGLOB[0])
#define IMISS (HDM_IGLOB[7])
#define SQRT2 1.4142135623730951

/* The positions nobody reads: NULL shows that no kernel touches them. */
#define U NULL

/* x1^2 + x2^2 = 5 and x1 - x2 = -1: the root (1, 2). */
static void circle_line(const double* x, double* f) {
  /* The line also meets the circle at (-2, -1). The start (0.8, 1.8) lies on the line and close to
     (1, 2), the root the checks ask for. */
  f[0] = x[0] * x[0] + x[1] * x[1] - 5.0;
  f[1] = x[0] - x[1] + 1.0;
}

static void mltvar_case(void) {
  /* An enum constant rather than a const int: in C the latter would make these variable length
     arrays, which cannot take the initialisers below. */
  enum { n = 2 };
  const int64_t N = n, NSPEC = 0;
  double X[n] = {0.8, 1.8}, XOLD[n], F[n], FOLD[n], TOL[n] = {1e-8, 1e-8};
  double XMIN[n] = {-RMISS, -RMISS}, XMAX[n] = {RMISS, RMISS};
  double RWORK[6 + n] = {0}, RSCR[n * n] = {0}, RPARAM[HMT_YSOLVE_NPARAM + n];
  int64_t IWORK[HMT_YSOLVE_NSTATE] = {0}, ISCR[1] = {0}, IPARAM[1] = {0}, INFO[10] = {4};
  int64_t IGO = 1, ISTAT = 0;
  for (int k = 0; k < HMT_YSOLVE_NPARAM + n; ++k) RPARAM[k] = RMISS;
  /* There is no residual test of the host's here: the kernel judges convergence. If it still asks
     for more at pass 100, ISTAT stays 2 and the first check fails. */
  for (int64_t IC = 1; IC <= 100; ++IC) {
    circle_line(X, F);
    CVB_MLTVAR(X, XOLD, &N, F, FOLD, &NSPEC, TOL, &IGO, &ISTAT, INFO, U, &IC, RWORK, U, IWORK, U, RSCR, U, ISCR, U,
               RPARAM, U, IPARAM, U, XMIN, XMAX);
    if (ISTAT != 2) break; /* IGO stays as the host set it */
  }
  check(IGO == 1 && ISTAT == 0, "CVB_MLTVAR converges (ISTAT 0, IGO left)");
  check(near(X[0], 1.0, 1e-6) && near(X[1], 2.0, 1e-6), "CVB_MLTVAR reaches (1, 2)");
}

/* One design spec, x^2 - 2 on 0..2 from 1; variant 1 plain secant, 2
 * bracketing secant, 0 interval halving. */
static void single_spec_case(int64_t variant, const char* what) {
  const int64_t N = 1, NIWORK = 20;
  double X = 1.0, XOLD = 0, F = 0, FOLD = 0, TOL = 1e-10, XMIN = 0.0, XMAX = 2.0;
  double RWORK[40] = {0}, RSCR[4] = {0}, RPARAM[10];
  /* The fourth integer parameter picks the secant variant. INHALF is called with 0 there. */
  int64_t IWORK[20] = {0}, ISCR[4] = {0}, IPARAM[10] = {50, 0, 0, variant, 1}, INFO[10] = {4};
  int64_t IGO = 1, ISTAT = 0;
  int converged = 0;
  for (int k = 0; k < 10; ++k) RPARAM[k] = RMISS;
  for (int64_t IC = 1; IC <= 60; ++IC) {
    F = X * X - 2.0;
    /* Tested before the call, while X is still the point F belongs to; the kernel then overwrites
       X. The slope at the root is about 2.83, so a residual of 1e-10 puts X within about 4e-11,
       well inside the 1e-9 checked below. */
    if (absval(F) <= TOL) {
      converged = 1;
      break;
    }
    /* Halving 0..2 down to that 4e-11 takes about 36 steps, so the 60 passes leave room. */
    if (variant == 0)
      CVB_INHALF(&X, &XOLD, &N, &F, &FOLD, &N, &TOL, &IGO, &ISTAT, INFO, U, &IC, RWORK, U, IWORK, &NIWORK, RSCR, U,
                 ISCR, U, RPARAM, U, IPARAM, U, &XMIN, &XMAX);
    else
      CVB_SECANI(&X, &XOLD, &N, &F, &FOLD, &N, &TOL, &IGO, &ISTAT, INFO, U, &IC, RWORK, U, IWORK, &NIWORK, RSCR, U,
                 ISCR, U, RPARAM, U, IPARAM, U, &XMIN, &XMAX);
    /* Leaves converged at 0, so a kernel that gives up is told apart from a solved spec. */
    if (IGO == 0) break;
  }
  char label[80];
  snprintf(label, sizeof label, "%s converges to sqrt(2)", what);
  check(converged && near(X, SQRT2, 1e-9), label);
}

static void bryspc_case(void) {
  enum { n = 2 };
  const int64_t N = n;
  double X[n] = {0.8, 1.8}, XOLD[n], F[n], FOLD[n], TOL[n] = {1e-4, 1e-4};
  double XMIN[n] = {-5, -5}, XMAX[n] = {5, 5};
  double RWORK[n * n + 3 * n + 1] = {0}, RSCR[n * n + 4 * n] = {0}, RPARAM[n];
  int64_t IWORK[1] = {0}, ISCR[2 * n] = {0}, IPARAM[1] = {0}, INFO[10] = {0};
  int64_t IGO = 1, ISTAT = 0;
  int converged = 0;
  /* One perturbation size a variable, both left as not given so that the kernel's default applies. */
  RPARAM[0] = RPARAM[1] = RMISS;
  for (int64_t IC = 1; IC <= 100; ++IC) {
    circle_line(X, F);
    if (absval(F[0]) <= TOL[0] && absval(F[1]) <= TOL[1]) {
      converged = 1;
      break;
    }
    /* Set again on every pass, so that a 0 seen after the call comes from this call. */
    IGO = 1;
    CVB_BRYSPC(X, XOLD, &N, F, FOLD, &N, TOL, &IGO, &ISTAT, INFO, U, &IC, RWORK, U, IWORK, U, RSCR, U, ISCR, U, RPARAM,
               U, IPARAM, U, XMIN, XMAX);
    if (IGO == 0) break;
  }
  check(converged && near(X[0], 1.0, 1e-5) && near(X[1], 2.0, 1e-5), "CVB_BRYSPC converges to (1, 2)");
}

/* A tear stream r = 0.5 r + s with the spec r = 3 on s: the root (3, 1.5). */
static void brynew_case(void) {
  enum { n = 2 };
  const int64_t N = n, NSPEC = 1, P30 = 0;
  double X[n] = {0.0, 0.5}, XOLD[n], F[n], FOLD[n], TOL[n] = {1e-9, 1e-9};
  double XMIN[n] = {0, 0}, XMAX[n] = {10, 5};
  double RWORK[n * n + 10 * n + 16] = {0}, RSCR[n * n + 4 * n + 16] = {0}, RPARAM[14 + 2 * n];
  double P27[n], P28[n], P29[n] = {1e-9, 1e-9};
  int64_t IWORK[16] = {0}, ISCR[2 * n + 16] = {0}, IPARAM[16] = {0}, INFO[16] = {0};
  int64_t P31[1] = {0}, P32[1] = {0}, P33[1] = {0}, P34[1] = {0};
  int64_t IGO = 1, ISTAT = 0;
  int converged = 0;
  for (int k = 0; k < 14 + 2 * n; ++k) RPARAM[k] = RMISS;
  /* Slot 6 counted from 1, the step tolerance or minimum step, kept well below the 1e-8 asked of
     the answer. */
  RPARAM[5] = 1e-10;
  for (int64_t IC = 1; IC <= 100; ++IC) {
    const double calc = 0.5 * X[0] + X[1];
    /* The tear residual comes first and the spec last, matching NSPEC = 1. At the start (0, 0.5)
       calc is 0.5 and F is (0.5, -2.5); at (3, 1.5) calc is 3 and both vanish. */
    F[0] = calc - X[0];
    F[1] = calc - 3.0;
    if (absval(F[0]) <= TOL[0] && absval(F[1]) <= TOL[1]) {
      converged = 1;
      break;
    }
    /* The kernel takes F and X a second time in arrays of their own. They are copied before the
       call, because X moves on in it. */
    memcpy(P27, F, sizeof F);
    memcpy(P28, X, sizeof X);
    IGO = 1;
    CVB_BRYNEW(X, XOLD, &N, F, FOLD, &NSPEC, TOL, &IGO, &ISTAT, INFO, U, &IC, RWORK, U, IWORK, U, RSCR, U, ISCR, U,
               RPARAM, U, IPARAM, U, XMIN, XMAX, P27, P28, P29, &P30, P31, P32, P33, P34);
    if (IGO == 0) break;
  }
  check(converged && near(X[0], 3.0, 1e-8) && near(X[1], 1.5, 1e-8), "CVB_BRYNEW converges to (3, 1.5)");
}

/* (x1 - 1)^2 + (x2 - 2)^2 over 0..3 with x1 + x2 <= 2: (0.5, 1.5), 0.5. */
static void optcpx_case(void) {
  enum { n = 2, m = 1, k = n + 2 };
  const int64_t N = n, M = m;
  double X[n] = {0.5, 0.5}, XOLD[n], F[m], FOLD[m], XMIN[n] = {0, 0}, XMAX[n] = {3, 3}, FOBJ = 0;
  double RWORK[n + k * (n + m + 1) + 2 * m] = {0};
  double RPARAM[8 + n] = {1.3, 0.5, 0.5, 1e-10, 1e-12, 0, 0, 0, 1.0, 1.0};
  int64_t IPARAM[3] = {500, IMISS, 0}, IWORK[6] = {0}, INFO[18] = {0};
  int64_t IGO = 1, ISTAT = 0, KFLAG = 1;
  for (int64_t IC = 1; IC <= 20000; ++IC) {
    FOBJ = (X[0] - 1) * (X[0] - 1) + (X[1] - 2) * (X[1] - 2);
    /* Feasible points have F >= 0. The start gives 1; the free minimum (1, 2) gives -1, so the
       answer is its projection on the line, where F is 0. */
    F[0] = 2.0 - X[0] - X[1];
    CVB_OPTCPX(X, XOLD, &N, F, FOLD, U, U, &IGO, &ISTAT, INFO, U, &IC, RWORK, U, IWORK, U, U, U, U, U, RPARAM, U,
               IPARAM, U, XMIN, XMAX, &FOBJ, U, U, U, U, U, &M, &KFLAG);
    /* The second word of IWORK says how to go on: 1 to 4 ask for another evaluation, anything else
       ends the run, and -1 is the end the check wants. */
    if (IWORK[1] < 1 || IWORK[1] > 4) break;
  }
  check(IWORK[1] == -1 && ISTAT == 1 && KFLAG == 0, "CVB_OPTCPX converges");
  check(near(X[0], 0.5, 1e-3) && near(X[1], 1.5, 1e-3), "CVB_OPTCPX ends at (0.5, 1.5)");
  /* The objective can be held tighter than X: a shift d along the constraint changes it by only 2
     d^2, so 1e-3 in X costs 2e-6. */
  check(near(CVB_OPCPX1.FMIN, 0.5, 1e-6) && CVB_OPCPX1.ITER > 0, "CVB_OPCPX1 holds FMIN and ITER");

  /* The iteration line prints words 4, 3, 1 and 2 of the block. */
  const int64_t MODE = 4, K = k, ITRACE = 1, ITERM = 0;
  /* Drops what the run itself traced, so the search below can only find the line printed by this
     call. */
  cvbhost_clear_output(CVBHOST_TRACE);
  CVB_OPTPR(&MODE, &N, X, &M, F, XMAX, XMIN, RWORK, RWORK, &FOBJ, &FOBJ, &FOBJ, RWORK, RWORK, RWORK, RWORK, &K, &ITRACE,
            &ITERM);
  char want[40];
  /* Built from the block's current words, so the test does not depend on the iteration count. The
     casts are needed because int64_t need not be long long. */
  snprintf(want, sizeof want, "ITERATION%4lld ENTERING VERTEX%3lld", (long long)CVB_OPCPX1.ITER,
           (long long)CVB_OPCPX1.IWORST);
  check(strstr(cvbhost_output(CVBHOST_TRACE), want) != NULL, "CVB_OPTPR iteration line");
}

/* (x1 - 2)^2 + (x2 + 0.5)^2 over -1..1: (1, -0.5) on a bound, value 1. */
static void optbqa_case(void) {
  enum { n = 2, npt = 2 * n + 1, maxfun = 200 };
  /* With n = 2 and npt = 5 this is 7 + 70 + 21 = 98, so the history starts at RPARAM[97]. */
  enum { lhist = 7 + (npt + 5) * (npt + n) + 3 * n * (n + 5) / 2 };
  const int64_t N = n, M = 0, NEQ = 0;
  double X[n] = {0, 0}, XOLD[n], F[1] = {0}, FOLD[1], TOL[1] = {1e-4}, XMIN[n] = {-1, -1};
  double XMAX[n] = {1, 1}, FOBJ = 0, RWORK[4] = {0};
  static double RPARAM[lhist - 1 + (maxfun + 1) * (n + 3)];
  int64_t IPARAM[4] = {maxfun, IMISS, 1, 2}, IWORK[4] = {0}, INFO[18] = {4};
  int64_t IGO = 0, ISTAT = 2;
  RPARAM[0] = 0.2;  /* RHOBEG, scaled units */
  RPARAM[1] = 1e-7; /* RHOEND */
  RPARAM[2] = 1.0;
  RPARAM[3] = 10.0;
  RPARAM[4] = 10.0;
  RPARAM[5] = RMISS;
  /* The cap lies above maxfun, so the kernel reaches its own limit on evaluations before the loop
     runs out. */
  for (int64_t IC = 1; IC <= maxfun + 10 && ISTAT == 2; ++IC) {
    FOBJ = (X[0] - 2) * (X[0] - 2) + (X[1] + 0.5) * (X[1] + 0.5);
    CVB_OPTBQA(X, XOLD, &N, F, FOLD, &N, TOL, &IGO, &ISTAT, INFO, U, &IC, RWORK, U, IWORK, U, U, U, U, U, RPARAM, U,
               IPARAM, U, XMIN, XMAX, &FOBJ, &NEQ, U, U, U, U, &M);
  }
  check(ISTAT == 1 && IGO == 1, "CVB_OPTBQA finishes (ISTAT 1)");
  check(near(X[0], 1.0, 1e-6) && near(X[1], -0.5, 1e-5), "CVB_OPTBQA ends at (1, -0.5)");
  check(CVB_BOBYQA1.LWSPAC == 7 && CVB_BOBYQA1.LRESUM == 1 && near(CVB_BOBYQA1.FCUR, 1.0, 1e-9),
        "CVB_BOBYQA1 holds the constants and the least value");
  /* The values follow n columns of maxfun + 1 rows, here at index 97 + 402 = 499. The start (0, 0)
     gives 4 + 0.25, exact in binary, so == is sound. */
  check(RPARAM[lhist - 1 + (maxfun + 1) * n] == 4.25, "CVB_OPTBQA history: value of call 1");
}

/* The optimization report through cvb.h: CVB_OPTSUM of an equation block
 * takes no objective; CVB_CMPLXR of a block the host has no record of,
 * without variables or constraints, prints its parameter and status lines
 * and reads nothing it was not given. */
static void opt_report_case(void) {
  const int64_t status = 9, mclass = 0, c1 = 1, c2 = 2, c3 = 3, c4 = 4, block = 0;
  int64_t ident[32] = {0};
  CVB_OPTSUM(&status, ident, U, &c1, &c2, &c3, &c4, &mclass, NULL, &block);
  check(cvbhost_summary_count() > 0, "CVB_OPTSUM stores its data set without an objective");

  int64_t ires[20] = {0}, iconv[64] = {0}, iparam[20] = {0}, header[32] = {0}, zero = 0, flags[1] = {0};
  const int64_t n = 0, ncon = 0, ndec = 0, m = 0, nvar = 0, lcids = 4;
  double rparam[8] = {0}, v[1] = {0}, obj = 2.5;
  ires[4] = 1;
  iconv[15] = 4;
  iconv[27] = 1;
  iconv[37] = 3;
  iparam[0] = 50;
  iparam[1] = 4;
  /* Names are held as blank-padded pieces of four characters in 8-byte words; the report joins
     COMP and LEX into the COMPLEX looked for below. */
  memcpy(&ident[16], "COMP    LEX             ", 24);
  cvbhost_clear_output(CVBHOST_REPORT);
  CVB_CMPLXR(&block, ires, U, ident, U, iconv, U, iparam, U, &zero, &nvar, &zero, &ncon, &zero, flags, &n, U, U, rparam,
             U, v, v, v, v, v, v, v, v, U, &zero, &zero, &zero, &zero, &zero, &zero, &zero, &zero, &zero, &zero, &zero,
             U, header, &obj, U, U, &ndec, &m, U, &lcids, U, &zero, &zero);
  const char* rep = cvbhost_output(CVBHOST_REPORT);
  check(strstr(rep, "MAXIT=   50 NPOINT =    4") != NULL, "CVB_CMPLXR prints its parameters");
  check(strstr(rep, "METHOD: COMPLEX       STATUS: CONVERGED") != NULL, "CVB_CMPLXR prints its status");
  check(strstr(rep, "OBJECTIVE FUNCTION VALUE =    2.5000") != NULL, "CVB_CMPLXR prints the objective");
  check(cvbhost_live_scratch() == 0, "CVB_CMPLXR gives its scratch records back");
}

/* (x1 - 1)^2 + (x2 - 2)^2 with x1 + x2 <= 2, no tears, by the SQP block:
 * the work lengths from the formula of docs/api.md; the first passes are
 * the base again and one perturbed point a variable. */
static void optiph_case(void) {
  enum { n = 2, m = 1, p = 40, nt = 0 };
  enum { llib = 37 + 12 * n + 9 * m + 2 * m * n + (n + 1) * (n + 1) + nt };
  enum { lrwork = llib - 1 + 3 * n + 3 * m + 25, kiw = 2 * n + 20, ldesc = 10 };
  /* The parameter vector grows with p, which is also passed in IPARAM[2]; both must come from the
     same constant. Here the length is 60 + 7 * 41 = 347. */
  enum { liwork = kiw + n + 2 * nt, lrparam = 13 + 3 * n + m + p + (n + 4 + m) * (p + 1) };
  const int64_t N = n, NDEC = n, M = m, NEQ = 0, NINEQ = 1, NCON = 1, KIW = kiw, KIW31 = 0, NUNCV = 0;
  const int64_t LRWORK = lrwork, LDESC = ldesc;
  double X[n] = {0.5, 0.5}, XOLD[n], F[m], FOLD[m], TOL[m] = {1e-6}, XMIN[n] = {-4, -4}, XMAX[n] = {4, 4};
  double FOBJ = 0, RSCR[n + m];
  static double RWORK[lrwork], RPARAM[lrparam];
  int64_t IWORK[liwork] = {0}, IPARAM[25] = {0}, INFO[20] = {0}, IVDESC[ldesc * (n + m)] = {0};
  int64_t IGO = 1, ISTAT = 0, KFLAG = 0, IC;
  for (int k = 0; k < lrparam; ++k) RPARAM[k] = RMISS;
  RPARAM[0] = 1.0;                /* feasibility tolerance of the library */
  RPARAM[2] = 1e-6;               /* objective tolerance */
  /* One step a variable from index 12 on, so a larger n needs more entries here. */
  RPARAM[12] = RPARAM[13] = 1e-6; /* relative steps */
  IPARAM[2] = p;
  IPARAM[16] = 10;
  IPARAM[17] = 1;
  IPARAM[18] = 2;
  IPARAM[19] = 1; /* KALG */
  IPARAM[24] = 1;
  /* Filled with -1 because 0 is a valid answer, the base point. Index 0 stays unused, as IC starts
     at 1. */
  int64_t perturbed[4] = {-1, -1, -1, -1};
  for (IC = 1; IC <= 400; ++IC) {
    FOBJ = (X[0] - 1) * (X[0] - 1) + (X[1] - 2) * (X[1] - 2);
    F[0] = 2.0 - X[0] - X[1];
    CVB_OPTIPH(X, XOLD, &N, F, FOLD, &NDEC, TOL, &IGO, &ISTAT, INFO, U, &IC, RWORK, &LRWORK, IWORK, &KIW, RSCR, U,
               IVDESC, U, RPARAM, U, IPARAM, U, XMIN, XMAX, &FOBJ, &NEQ, &NINEQ, &NCON, &KIW31, &NUNCV, &M, &KFLAG,
               &LDESC);
    /* Read after the call, so it names the variable perturbed in the point just handed back, not
       in the one just evaluated. */
    if (IC <= 3) perturbed[IC] = HDM_PERTB[0];
    if (ISTAT != 2) break;
  }
  check(perturbed[1] == 0 && perturbed[2] == 1 && perturbed[3] == 2, "CVB_OPTIPH: base again, then x1, x2");
  check(ISTAT == 1 && IGO == 1 && KFLAG == 1, "CVB_OPTIPH converges (ISTAT 1, KFLAG 1)");
  check(near(X[0], 0.5, 1e-4) && near(X[1], 1.5, 1e-4), "CVB_OPTIPH ends at (0.5, 1.5)");
  check(XMIN[0] == -4.0 && XMAX[1] == 4.0, "CVB_OPTIPH gives the bounds back");
  double A = 0, B = 0;
  const int64_t ID0 = 0, ID2 = CVBHOST_UNIT_PRESSURE;
  CVB_GETRAB(&ID0, &A, &B);
  check(A == 1.0 && B == 0.0, "CVB_GETRAB of code 0");
  CVB_GETRAB(&ID2, &A, &B);
  check(A == 1.0E5 && B == 0.0, "CVB_GETRAB of the pressure code");
}

int main(void) {
  cvbhost_reset();
  mltvar_case();
  cvbhost_reset();
  single_spec_case(1, "CVB_SECANI plain");
  cvbhost_reset();
  single_spec_case(2, "CVB_SECANI bracketing");
  cvbhost_reset();
  single_spec_case(0, "CVB_INHALF");
  cvbhost_reset();
  bryspc_case();
  cvbhost_reset();
  brynew_case();
  cvbhost_reset();
  optcpx_case();
  cvbhost_reset();
  optbqa_case();
  cvbhost_reset();
  opt_report_case();
  cvbhost_reset();
  optiph_case();
  if (failures == 0) printf("c kernels: ok\n");
  /* The 26 checks of a full run stay below 256, where an exit status cut to eight bits would wrap
     round to 0. */
  return failures;
}
