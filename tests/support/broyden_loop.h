// A host loop around the Broyden kernels: evaluate a closed-form
// "flowsheet" at X, judge convergence against the tolerances as a host
// does, call the kernel with IC = 1, 2, ..., repeat. Also a finite-
// difference hybrid Newton (Powell's dogleg) on the same systems, to count
// the evaluations a derivative-based solver needs.
#ifndef CVB_TESTS_SUPPORT_BROYDEN_LOOP_H
#define CVB_TESTS_SUPPORT_BROYDEN_LOOP_H

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace cvbtest {

// F at X: for a tear variable the calculated minus the assumed value, for
// a design spec its error.
using Residual = std::function<void(std::span<const double> x, std::span<double> f)>;

struct System {
  std::string name;
  std::vector<double> x0;
  std::vector<double> xmin;
  std::vector<double> xmax;
  std::vector<double> tol;  // negative: relative to |X|
  Residual eval;
  std::vector<double> solution;  // empty when only the residual is known
};

enum class Kernel { kBryspc, kBrynew };

struct Call {
  std::int64_t ic = 0;
  std::vector<double> x;  // the point returned
  std::int64_t igo = 0;
  std::int64_t istat = 0;
};

struct LoopResult {
  bool converged = false;
  int passes = 0;         // flowsheet evaluations
  std::vector<double> x;  // the last point evaluated
  std::vector<double> f;  // its function values
  std::int64_t igo = 1;
  std::int64_t istat = 0;
  std::vector<Call> calls;
};

// The host's side of one block: its parameters and the work vectors it
// keeps between calls (so a second pass can restart from the first).
class BroydenBlock {
 public:
  BroydenBlock(Kernel kernel, std::int64_t n, std::int64_t nspec);

  std::vector<double> rparam;  // all RMISS but RPARAM(6) = 1.0E-10 (CVB_BRYNEW only)
  std::vector<std::int64_t> iparam;
  std::vector<std::int64_t> info;  // INFO(1) 0, INFO(6) 0
  std::vector<double> p29;         // tear tolerances (position 29)
  std::int64_t p30 = 0;
  std::vector<double> rwork;
  std::vector<std::int64_t> iwork;

  // One convergence pass from `x` (the system's x0 when empty).
  LoopResult run(const System& s, int max_passes = 200, std::vector<double> x = {});

  // One call of the kernel as the loop makes it (for sequence tests).
  void call(std::vector<double>& x,
            std::vector<double>& f,
            std::int64_t ic,
            std::vector<double>& xmin,
            std::vector<double>& xmax,
            const std::vector<double>& tol,
            std::int64_t& igo,
            std::int64_t& istat);

  std::vector<double> xold, fold;
  // The scratch vectors, kept per block as a host may keep them (the
  // specs-only method keeps its inverse in rscr).
  std::vector<double> rscr;
  std::vector<std::int64_t> iscr;

 private:
  Kernel kernel_;
  std::int64_t n_;
  std::int64_t nspec_;
};

// Whether |F(i)| is within the tolerance of variable i at X.
bool within_tolerances(const System& s, std::span<const double> x, std::span<const double> f);

// A finite-difference hybrid Newton method (Powell's dogleg in a trust
// region of initial radius 100 max(1, |x0|), a forward-difference Jacobian of relative step 1.0E-7 at every
// accepted point), kept within the bounds; returns the evaluations needed
// to meet the tolerances (0 when it did not within `max_evals`).
int fd_hybrid_evaluations(const System& s, int max_evals = 2000);

// Plain substitution X = X + F from x0: evaluations to the tolerances (0
// when not within `max_evals`).
int substitution_evaluations(const System& s, int max_evals = 5000);

}  // namespace cvbtest

#endif  // CVB_TESTS_SUPPORT_BROYDEN_LOOP_H
