// The SQP step engine behind HSQ_VF02AA and HSQ_DGOPT1: one iteration step
// per call in reverse communication (host.h tells the MODE protocol). All
// that must survive a return lives in the caller's state vector, laid out
// by EngineLayout, so that one engine serves any number of blocks.
#ifndef CVBHOST_SQP_SQP_ENGINE_H
#define CVBHOST_SQP_SQP_ENGINE_H

#include <cstdint>

#include "cvb/host.h"

namespace cvbhost::sqp {

// The MODE codes and results slots are the HSQ_MODE_ and HSQ_RES_ names of
// cvb/host.h. RES[k - HSQ_RES_FIRST] is slot k.
inline double& result_slot(double* RES, int k) { return RES[k - HSQ_RES_FIRST]; }

// Words of the integer area KW (1-based, host.h), shared by the services.
inline constexpr int kKwPhase = 7;  // the routine's own state
inline constexpr int kKwRestarts = 8;
inline constexpr int kKwWorst = 9;  // the function with the largest constraint error
inline std::int64_t& kw_word(std::int64_t* KW, int k) { return KW[k - 1]; }

// The largest N and M the services take (MODE 8 beyond): the layouts'
// products, (N + 1)^2 first, must fit in an integer.
inline constexpr std::int64_t kMaxSize = std::int64_t{1} << 30;

// Where the engine keeps its state in the real vector (0-based offsets).
struct EngineLayout {
  std::int64_t xk, ck, mu, lam, dk, gl, sc, total;
};
inline constexpr std::int64_t kEngineScalars = 25;
inline EngineLayout engine_layout(std::int64_t n, std::int64_t m) {
  return {0, n, n + m, n + 2 * m, n + 3 * m, 2 * n + 3 * m, 3 * n + 3 * m, 3 * n + 3 * m + kEngineScalars};
}

// Counters the wrappers place in their integer areas.
struct EngineCounts {
  bool written = true;             // false: a MODE out of sequence, nothing to place
  std::int64_t iter = 0;           // completed iterations
  std::int64_t trials = 0;         // trial points handed out in all
  std::int64_t ls_start = 0;       // `trials` when the current line search began
  std::int64_t ls_steps = 0;       // trial points of the current line search handed out
  std::int64_t ls_eval = 0;        // ... and evaluated (0 right after a new direction)
  std::int64_t not_completed = 0;  // 1: a failed line search was restarted at this base
  std::int64_t warn = 0;           // iteration of the "optimal but infeasible" warning
  std::int64_t phase = 0;
  std::int64_t restarts = 0;
  std::int64_t worst = 0;  // function with the largest constraint error (1-based, 0 none)
};

struct EngineArgs {
  std::int64_t n = 0, m = 0, meq = 0;
  double* x = nullptr;  // n
  double* f = nullptr;
  const double* g = nullptr;  // n
  double* c = nullptr;        // m
  const double* a = nullptr;  // m x n, leading dimension ia
  std::int64_t ia = 1;
  double acc = 0.0;
  std::int64_t* mode = nullptr;
  double* h = nullptr;  // Hessian approximation, leading dimension ldh
  std::int64_t ldh = 0;
  const double* xl = nullptr;  // n step bounds
  const double* xu = nullptr;
  const double* eps = nullptr;  // n widths below which a variable is fixed, or nullptr
  double* d = nullptr;          // n search direction out
  double* lam = nullptr;        // m multipliers out, or nullptr
  double* w1 = nullptr;         // n + 2 + m: Lagrangian gradient, -, multipliers, best objective
  double* state = nullptr;
  std::int64_t lstate = 0;
  std::int64_t* lsflag = nullptr;      // HSQ_DGOPT1's accepted-end flag, or nullptr
  double* res = nullptr;               // results slots 10..24
  int err_slot = HSQ_RES_ERROR_VF02AA;        // results slot of the largest constraint error
  int quality_slot = HSQ_RES_QUALITY_VF02AA;  // results slot of the line-search quality
  // Trace: at diagnostic level kTraceLevel and above, one line per
  // subproblem and per line-search decision on unit `unit`.
  const char* label = "HSQ";
  std::int64_t level = 0, unit = 0;
  // Options (already defaulted by the wrapper).
  std::int64_t maxls = 10, maxit = 100, maxqp = 0, restarts = 1, imiss = 2147483647;
  double infbound = 1.0E10, feastol = 1.0;
};

inline constexpr std::int64_t kTraceLevel = 8;

// A trace line of the SQP services on `unit` (the text as given).
void trace_line(std::int64_t unit, const char* text);

// One call. Sizes and lengths are checked by the wrapper (MODE 7, 8).
EngineCounts run_engine(const EngineArgs& a);

// The two argument lists over the one engine: what both give alike (the
// sizes, point and functions, derivatives, the Hessian with leading
// dimension N+1, step bounds, direction, W1, results, trace, the real
// block's absent-bound magnitude and feasibility tolerance) ...
struct CommonArgs {
  std::int64_t n, m, meq;
  double* X;
  double* F;
  const double* G;
  double* C;
  const double* A;
  std::int64_t ia;
  const double* ACC;
  std::int64_t* MODE;
  double* H;
  const double* XL;
  const double* XU;
  double* D;
  double* W1;
  double* RES;
  std::int64_t level, unit;
  const double* RBLK;
};
EngineArgs bind_common(const CommonArgs& c);

// ... an option of the integer block, `dflt` when not above 0 or at least
// `imiss`; the restarts after a failed line search (1 to 5, default 1) ...
inline std::int64_t limit_or(std::int64_t v, std::int64_t imiss, std::int64_t dflt) {
  return v > 0 && v < imiss ? v : dflt;
}
inline std::int64_t restarts_or(std::int64_t v) { return v >= 1 && v <= 5 ? v : 1; }

// ... and the words of KW both place alike (7 to 9) with ITER.
void place_common(const EngineCounts& k, std::int64_t* KW, std::int64_t* ITER);

// Powell's (1978) damped BFGS update of the n x n matrix B (leading dimension
// ld) from the step s and the change y of the Lagrangian gradient; keeps B
// positive definite. Returns false when the step was too small to use.
bool damped_bfgs(std::int64_t n, double* B, std::int64_t ld, const double* s, const double* y, bool scale_first);

}  // namespace cvbhost::sqp

#endif  // CVBHOST_SQP_SQP_ENGINE_H
