// HSQ_VF02AA: the SQP step service with the first argument list; binds the
// arguments to the engine of sqp_engine.cpp and keeps its counters in the
// integer area (host.h gives the words).
#include <algorithm>

#include "cvb/host.h"
#include "host/sqp/sqp_engine.h"

namespace {

// Words of KW this list places itself (host.h).
constexpr int kKwIter = 1;          // ITER
constexpr int kKwTrials = 2;        // trial points handed out in all
constexpr int kKwSearchStart = 3;   // that count when the current line search began
constexpr int kKwNotCompleted = 4;  // the last line search ended without its descent test met
constexpr int kKwWarning = 5;       // the iteration from which the caller warns of violations
constexpr int kKwUnused = 6;

}  // namespace

extern "C" void HSQ_VF02AA(const int64_t* N,
                           const int64_t* M,
                           const int64_t* MEQ,
                           double* X,
                           double* F,
                           const double* G,
                           double* C,
                           const double* A,
                           const int64_t* IA,
                           const double* ACC,
                           const int64_t* IPRINT,
                           int64_t* MODE,
                           double* W1,
                           double* W,
                           const int64_t* LW,
                           const double* XL,
                           const double* XU,
                           const int64_t* N1,
                           const int64_t* NM1,
                           double* D,
                           double* H,
                           int64_t* /*IW*/,
                           const int64_t* LIW,
                           const double* EPS,
                           int64_t* ITER,
                           const int64_t* IBLK,
                           const double* RBLK,
                           int64_t* KW,
                           double* RES) {
  using namespace cvbhost::sqp;
  const std::int64_t n = *N, m = *M, meq = *MEQ;
  if (n < 1 || n > kMaxSize || m < 0 || m > kMaxSize || meq < 0 || meq > m || *IA < std::max<std::int64_t>(m, 1) ||
      *N1 != n + 1 || *NM1 != n + 1 + m || *LIW < 0) {
    *MODE = HSQ_MODE_SIZES;
    return;
  }
  if (*LW < engine_layout(n, m).total) {
    *MODE = HSQ_MODE_WORKSPACE;
    return;
  }
  EngineArgs a = bind_common({.n = n,
                              .m = m,
                              .meq = meq,
                              .X = X,
                              .F = F,
                              .G = G,
                              .C = C,
                              .A = A,
                              .ia = *IA,
                              .ACC = ACC,
                              .MODE = MODE,
                              .H = H,
                              .XL = XL,
                              .XU = XU,
                              .D = D,
                              .W1 = W1,
                              .RES = RES,
                              .level = *IPRINT,
                              .unit = IBLK[0],
                              .RBLK = RBLK});
  a.eps = EPS;
  a.lam = nullptr;
  a.state = W;
  a.lstate = *LW;
  a.label = "HSQ_VF02AA";
  a.err_slot = HSQ_RES_ERROR_VF02AA;
  a.quality_slot = HSQ_RES_QUALITY_VF02AA;
  const std::int64_t imiss = IBLK[1] > 0 ? IBLK[1] : 2147483647;
  a.imiss = imiss;
  a.maxls = limit_or(IBLK[2], imiss, 10);
  a.maxit = limit_or(IBLK[3], imiss, 100);
  a.maxqp = limit_or(IBLK[4], imiss, 0);
  a.restarts = restarts_or(IBLK[6]);
  const EngineCounts k = run_engine(a);
  if (!k.written) return;
  kw_word(KW, kKwIter) = k.iter;
  kw_word(KW, kKwTrials) = k.trials;
  kw_word(KW, kKwSearchStart) = k.trials - k.ls_steps;
  kw_word(KW, kKwNotCompleted) = k.not_completed;
  kw_word(KW, kKwWarning) = k.warn;
  kw_word(KW, kKwUnused) = 0;
  place_common(k, KW, ITER);
}
