// A host around the multivariable kernel: the vectors a host keeps for one
// block, a call of CVB_MLTVAR with them, and a loop that evaluates a
// closed-form "flowsheet" F(x) and calls the kernel with IC = 1, 2, ...
// keeping every call's record, as a host's convergence pass would.
#ifndef CVB_TESTS_SUPPORT_MLTVAR_LOOP_H
#define CVB_TESTS_SUPPORT_MLTVAR_LOOP_H

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace cvbtest {

// F(x) for n unknowns: writes n function values.
using SystemFn = std::function<void(const double* x, double* f)>;

struct MltvarSetup {
  std::int64_t n = 0;
  std::vector<double> x0;
  std::vector<double> xmin;  // empty: -RMISS (no bound)
  std::vector<double> xmax;  // empty: RMISS
  // RPARAM slots 1..16 that the host sets; the others stay RMISS.
  std::vector<std::pair<int, double>> params;
  std::vector<double> weights;  // RPARAM(17..16+n); empty: RMISS
  std::int64_t level = 4;       // INFO(1)
  int max_calls = 2000;
};

// The host's vectors of one block (each with a spare slot, so that a count
// below 1 still passes valid addresses), 0-based here.
struct MltvarBlock {
  explicit MltvarBlock(const MltvarSetup& s);
  // One call of the kernel with IC.
  void call(std::int64_t IC);

  std::int64_t N;
  std::vector<double> X, XOLD, F, FOLD, TOL, XMIN, XMAX, RWORK, RSCR, RPARAM;
  std::vector<std::int64_t> IWORK, INFO;
  std::int64_t IGO = 1, ISTAT = 0;
};

struct MltvarCall {
  std::int64_t ic = 0;
  std::vector<double> x_in, f_in;  // the point evaluated and F there
  std::vector<double> x_out;       // the point handed back
  std::int64_t igo = 0, istat = 0;
  std::vector<double> rparam;       // RPARAM after the call
  std::vector<std::int64_t> iwork;  // IWORK after the call
  std::vector<double> rscr;         // RSCR after the call
};

struct MltvarRun {
  std::vector<MltvarCall> calls;
  std::vector<double> x;  // X after the last call
  std::int64_t istat = -999, igo = -999;
  int passes = 0;  // flowsheet evaluations
  double max_abs_f_at(const SystemFn& fn, const std::vector<double>& x) const;
};

// Runs one convergence pass until the kernel returns an ISTAT other than 2
// (or max_calls); the kernel leaves IGO alone.
MltvarRun run_mltvar(const MltvarSetup& s, const SystemFn& fn);

}  // namespace cvbtest

#endif  // CVB_TESTS_SUPPORT_MLTVAR_LOOP_H
