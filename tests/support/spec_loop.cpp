/*
 * Runs a single design-spec kernel against a plain function and counts the evaluations, with
 * brent_passes giving a count to compare with. run_spec copies the setup into a SpecCall, then
 * alternates its own convergence test, a kernel call and an evaluation. The same SpecCall is used
 * throughout, because the kernel's work arrays and the old point must survive from call to call.
 */
#include "spec_loop.h"

#include <cmath>
#include <limits>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "equations/single_spec_layout.h"
#include "frame/info.h"

namespace cvbtest {

namespace sp = cvb::spec_param;
using cvb::slots_of;

const char* method_name(SpecMethod m) {
  switch (m) {
    case SpecMethod::kSecant: return "Secant";
    case SpecMethod::kBracketing: return "Bracketing";
    case SpecMethod::kHalving: return "Halving";
  }
  return "Unknown";
}

SpecCall::SpecCall() {
  const double RMISS = HDM_RGLOB[0];
  for (double& r : RPARAM) r = RMISS;
  slots_of(INFO)(cvb::info::kDiagnosticLevel) = 4;
  slots_of(IPARAM)(sp::kMAXIT) = 50;
  slots_of(IPARAM)(sp::kFlatResponse) = 1;  // not kFlatIsError: a flat response is not an error at once
}

void SpecCall::call(SpecMethod m) {
  const void* u = &unread;
  if (m == SpecMethod::kHalving) {
    CVB_INHALF(&X, &XOLD, &N, &F, &FOLD, &NSPEC, &TOL, &IGO, &ISTAT, INFO, u, &IC, RWORK, u, IWORK, &NIWORK, RSCR, u,
               ISCR, u, RPARAM, u, IPARAM, u, &XMIN, &XMAX);
    return;
  }
  // Both remaining methods share CVB_SECANI, so the method slot is written again before each call
  // and overrides what a test put there.
  slots_of(IPARAM)(sp::kMethod) = m == SpecMethod::kBracketing ? sp::kBracketingMethod : sp::kOldMethod;
  CVB_SECANI(&X, &XOLD, &N, &F, &FOLD, &NSPEC, &TOL, &IGO, &ISTAT, INFO, u, &IC, RWORK, u, IWORK, &NIWORK, RSCR, u,
             ISCR, u, RPARAM, u, IPARAM, u, &XMIN, &XMAX);
}

SpecRun run_spec(SpecMethod m, const std::function<double(double)>& f, const SpecSetup& s) {
  SpecRun run;
  SpecCall& b = run.block;
  const auto RPARAM = slots_of(b.RPARAM);
  const auto IPARAM = slots_of(b.IPARAM);
  // A negative setting leaves the constructor's RMISS in the slot, so the kernel sees the
  // parameter as not given.
  if (s.step >= 0.0) RPARAM(sp::kFirstStep) = s.step;
  if (s.max_step >= 0.0) RPARAM(sp::kMaxStep) = s.max_step;
  if (s.xtol >= 0.0) RPARAM(sp::kXTOL) = s.xtol;
  IPARAM(sp::kMAXIT) = s.maxit;
  IPARAM(sp::kFailedBracket) = s.iparam2;
  IPARAM(sp::kFlatResponse) = s.iparam5;
  slots_of(b.INFO)(cvb::info::kDiagnosticLevel) = s.diag;
  b.TOL = s.tol;
  b.XMIN = s.xmin;
  b.XMAX = s.xmax;
  b.X = s.x0;
  b.F = f(b.X);
  run.passes = 1;
  for (int64_t ic = 1;; ++ic) {
    // Tested before the kernel is called, so a start that already meets the tolerance ends with
    // one pass and no steps.
    if (std::fabs(b.F) <= s.tol) {
      run.converged = true;
      break;
    }
    if (run.passes >= s.max_passes) break;
    b.IC = ic;
    const double x_in = b.X;
    const double f_in = b.F;
    b.call(m);
    run.steps.push_back({ic, x_in, f_in, b.X, b.IGO, b.ISTAT});
    // On this exit F still belongs to x_in, while X is what the kernel handed back.
    if (b.IGO == 0 || s.stop_on.count(b.ISTAT) != 0) break;
    b.F = f(b.X);
    ++run.passes;
  }
  run.x = b.X;
  run.f = b.F;
  run.istat = b.ISTAT;
  run.igo = b.IGO;
  return run;
}

// Brent (1973), chapter 4: inverse quadratic interpolation or a secant step
// when it lands well inside the bracket and shrinks fast enough, else
// bisection. The bracket is [b, c]; b is the best point, a the previous b.
int brent_passes(const std::function<double(double)>& f, double a, double b, double tol, int max_evals) {
  double fa = f(a), fb = f(b);
  int evals = 2;
  if (std::fabs(fa) <= tol || std::fabs(fb) <= tol) return evals;
  if ((fa > 0.0) == (fb > 0.0)) return -1;
  const double eps = std::numeric_limits<double>::epsilon();
  double c = a, fc = fa, d = b - a, e = d;
  while (evals < max_evals) {
    // The new point has the sign of c, so the root lies between it and the previous b; that point
    // becomes the other end.
    if ((fb > 0.0) == (fc > 0.0)) {
      c = a;
      fc = fa;
      d = e = b - a;
    }
    // Keeps the smaller error at b. The exchange also makes a equal to c, so an interpolation that
    // follows is a secant step.
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const double tol1 = 2.0 * eps * std::fabs(b);
    const double xm = 0.5 * (c - b);
    if (std::fabs(xm) <= tol1) return evals;  // bracket at machine precision
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      const double s = fb / fa;
      double p, q;
      // Two distinct points allow only a secant step. With a = c = 0, fa = 3, b = 1, fb = -1: s =
      // -1/3, p = 1/3, q = 4/3, the step is -0.25 and the next b is 0.75.
      if (a == c) {
        p = 2.0 * xm * s;
        q = 1.0 - s;
      } else {
        const double qa = fa / fc, r = fb / fc;
        p = s * (2.0 * xm * qa * (qa - r) - (b - a) * (r - 1.0));
        q = (qa - 1.0) * (r - 1.0) * (s - 1.0);
      }
      // The step is -p / q; negating one of the two leaves p nonnegative, as the test below needs.
      if (p > 0.0)
        q = -q;
      else
        p = -p;
      // Accepts a step shorter than three quarters of the way to c and than half of e, the step
      // before last; otherwise bisects.
      if (2.0 * p < std::fmin(3.0 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    // Moves at least tol1 toward c, so that the next evaluation is at a new point.
    b += std::fabs(d) > tol1 ? d : std::copysign(tol1, xm);
    fb = f(b);
    ++evals;
    if (std::fabs(fb) <= tol) return evals;
  }
  return evals;
}

}  // namespace cvbtest
