// HSQ_DGOPT1: the SQP step service with the second argument list, over the
// same engine as HSQ_VF02AA. It differs in the line search's hand-over: the
// accepted point goes out once more with the flag set (so that tears can be
// iterated there) and backtracking points need no tear iterations.
#include <algorithm>
#include <cmath>

#include "cvb/host.h"
#include "host/sqp/sqp_engine.h"

namespace {

constexpr std::int64_t kNone = 2147483647;

// Words of KW this list places itself (host.h).
constexpr int kKwNotCompleted = 1;  // the last line search ended without its descent test met
constexpr int kKwBacktracks = 2;    // backtracking steps of the current line search
constexpr int kKwIter = 3;          // ITER
constexpr int kKwUnused4 = 4;
constexpr int kKwUnused5 = 5;
constexpr int kKwWarning = 6;  // the warning iteration
// Elements of RB (1-based).
constexpr int kRbBest = 1;      // the best objective
constexpr int kRbDivisor = 13;  // max(1, |F|) at the base point: makes slot 10 relative

}  // namespace

extern "C" void HSQ_DGOPT1(const int64_t* N,
                           const int64_t* N1,
                           const int64_t* M,
                           const int64_t* MEQ,
                           const int64_t* MMAX,
                           double* F,
                           const double* G,
                           double* C,
                           const int64_t* IA,
                           const double* A,
                           const double* ACC,
                           const int64_t* IPRINT,
                           const int64_t* IHESS,
                           const int64_t* LDH,
                           double* H,
                           const int64_t* IBND,
                           const double* XL,
                           const double* XU,
                           int64_t* ITER,
                           int64_t* MODE,
                           int64_t* LSFLAG,
                           double* X,
                           double* D,
                           double* LAM,
                           double* W1,
                           const int64_t* IBLK,
                           const double* RBLK,
                           int64_t* KW,
                           double* RES,
                           const int64_t* LW1,
                           double* /*WA*/,
                           const int64_t* LW2,
                           double* WB,
                           double* RB) {
  using namespace cvbhost::sqp;
  const std::int64_t n = *N, m = *M, meq = *MEQ;
  const std::int64_t m1 = std::max<std::int64_t>(m, 1);
  if (n < 1 || n > kMaxSize || *N1 != n + 1 || m < 0 || m > kMaxSize || meq < 0 || meq > m || *MMAX < m1 || *IA < m1 ||
      *LDH != n + 1 || *IHESS != 1 || *IBND != 1) {
    *MODE = HSQ_MODE_SIZES;
    return;
  }
  if (*LW1 < 7 * n + 1 + 4 * m || *LW2 < engine_layout(n, m).total) {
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
  a.eps = nullptr;
  a.lam = LAM;
  a.state = WB;
  a.lstate = *LW2;
  a.lsflag = LSFLAG;
  a.label = "HSQ_DGOPT1";
  a.err_slot = HSQ_RES_ERROR_DGOPT1;
  a.quality_slot = HSQ_RES_QUALITY_DGOPT1;
  a.imiss = kNone;
  a.maxit = limit_or(IBLK[1], kNone, 100);
  a.maxls = limit_or(IBLK[2], kNone, 10);
  a.restarts = restarts_or(IBLK[5]);
  const EngineCounts k = run_engine(a);
  if (!k.written) return;
  kw_word(KW, kKwNotCompleted) = k.not_completed;
  kw_word(KW, kKwBacktracks) = k.ls_eval;
  kw_word(KW, kKwIter) = k.iter;
  kw_word(KW, kKwUnused4) = 0;
  kw_word(KW, kKwUnused5) = 0;
  kw_word(KW, kKwWarning) = k.warn;
  place_common(k, KW, ITER);
  const double fb = W1[n + 1 + m];  // W1(N+2+M): the best objective
  RB[kRbBest - 1] = fb;
  RB[kRbDivisor - 1] = std::max(1.0, std::fabs(fb));
}
