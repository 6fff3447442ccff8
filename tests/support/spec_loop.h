// A host loop for the single design-spec kernels: evaluate the spec error
// at X, judge convergence as a host does (|F| <= TOL), call the kernel with
// IC = 1, 2, ..., repeat. Also a harness holding all 26 arguments for tests
// of single calls, and Brent's method as the yardstick for passes.
#ifndef CVB_TESTS_SUPPORT_SPEC_LOOP_H
#define CVB_TESTS_SUPPORT_SPEC_LOOP_H

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "equations/secani.h"

namespace cvbtest {

enum class SpecMethod { kSecant, kBracketing, kHalving };
const char* method_name(SpecMethod m);

// All 26 positions of one block, with the host's defaults: one variable,
// parameters not given (RMISS), diagnostic level 4, a fresh pass.
struct SpecCall {
  SpecCall();
  double X = 0.0, XOLD = 0.0, F = 0.0, FOLD = 0.0, TOL = 1.0E-6;
  int64_t N = 1, NSPEC = 1, IGO = 1, ISTAT = 0, IC = 1, NIWORK = 20;
  int64_t INFO[10] = {};  // diagnostic level 4, set by the constructor
  double RWORK[40] = {};
  int64_t IWORK[20] = {};
  double RSCR[4] = {};
  int64_t ISCR[4] = {};
  double RPARAM[10] = {};
  int64_t IPARAM[10] = {};
  double XMIN = 0.0, XMAX = 1.0;
  int64_t unread = 0;  // what the host passes in the positions nobody reads

  void call(SpecMethod m);  // CVB_SECANI (IPARAM(4) set by the method) or CVB_INHALF
};

struct SpecSetup {
  double x0 = 0.5, xmin = 0.0, xmax = 1.0;
  double tol = 1.0E-6;  // TOL(1), and the host's test |F| <= tol
  double step = -1.0;   // RPARAM(1); negative here means not given
  double max_step = -1.0;
  double xtol = -1.0;
  int64_t maxit = 50;
  int64_t iparam2 = 0;  // 0: the bracketing variant goes on after a failed bracket
  int64_t iparam5 = 1;  // 0: a flat response is an error at once
  int64_t diag = 4;
  int max_passes = 200;
  // Statuses on which the host stops iterating (IGO = 0 always stops).
  std::set<int64_t> stop_on = {
      cvb::status(cvb::SpecStatus::kMaxIterations), cvb::status(cvb::SpecStatus::kOutsideBounds),
      cvb::status(cvb::SpecStatus::kInfeasible),    cvb::status(cvb::SpecStatus::kNotChanging),
      cvb::status(cvb::SpecStatus::kFlatOrBounds),  cvb::status(cvb::SpecStatus::kNoSignChange)};
};

struct SpecStep {
  int64_t ic;
  double x_in, f_in, x_out;
  int64_t igo, istat;
};

struct SpecRun {
  bool converged = false;
  int passes = 0;  // flowsheet evaluations, the first one included
  double x = 0.0, f = 0.0;
  int64_t istat = 0, igo = 1;
  std::vector<SpecStep> steps;
  SpecCall block;  // the arguments after the last call
};

SpecRun run_spec(SpecMethod m, const std::function<double(double)>& f, const SpecSetup& s);

// Brent's method on [a, b] (errors of opposite sign there), stopping as the
// host loop does when |f| <= tol. Returns the evaluations used, the two
// ends included, or -1 without a sign change.
int brent_passes(const std::function<double(double)>& f, double a, double b, double tol, int max_evals = 200);

}  // namespace cvbtest

#endif  // CVB_TESTS_SUPPORT_SPEC_LOOP_H
