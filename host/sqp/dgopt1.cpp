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

std::int64_t limit_or(std::int64_t v, std::int64_t dflt) { return v > 0 && v < kNone ? v : dflt; }

}  // namespace

extern "C" void HSQ_DGOPT1(const int64_t* N, const int64_t* N1, const int64_t* M,
                           const int64_t* MEQ, const int64_t* MMAX, double* F, const double* G,
                           double* C, const int64_t* IA, const double* A, const double* ACC,
                           const int64_t* IPRINT, const int64_t* IHESS, const int64_t* LDH,
                           double* H, const int64_t* IBND, const double* XL, const double* XU,
                           int64_t* ITER, int64_t* MODE, int64_t* LSFLAG, double* X, double* D,
                           double* LAM, double* W1, const int64_t* IBLK, const double* RBLK,
                           int64_t* KW, double* RES, const int64_t* LW1, double* /*WA*/,
                           const int64_t* LW2, double* WB, double* RB) {
  using namespace cvbhost::sqp;
  const std::int64_t n = *N, m = *M, meq = *MEQ;
  const std::int64_t m1 = std::max<std::int64_t>(m, 1);
  if (n < 1 || *N1 != n + 1 || m < 0 || meq < 0 || meq > m || *MMAX < m1 || *IA < m1 ||
      *LDH != n + 1 || *IHESS != 1 || *IBND != 1) {
    *MODE = kModeSizes;
    return;
  }
  if (*LW1 < 7 * n + 1 + 4 * m || *LW2 < engine_layout(n, m).total) {
    *MODE = kModeWorkspace;
    return;
  }
  EngineArgs a;
  a.n = n;
  a.m = m;
  a.meq = meq;
  a.x = X;
  a.f = F;
  a.g = G;
  a.c = C;
  a.a = A;
  a.ia = *IA;
  a.acc = *ACC > 0.0 && std::isfinite(*ACC) ? *ACC : 1.0E-8;
  a.mode = MODE;
  a.h = H;
  a.ldh = *LDH;
  a.xl = XL;
  a.xu = XU;
  a.eps = nullptr;
  a.d = D;
  a.lam = LAM;
  a.w1 = W1;
  a.state = WB;
  a.lstate = *LW2;
  a.lsflag = LSFLAG;
  a.res = RES;
  a.label = "HSQ_DGOPT1";
  a.level = *IPRINT;
  a.unit = IBLK[0];
  a.err_slot = 22;
  a.quality_slot = 23;
  a.imiss = kNone;
  a.maxit = limit_or(IBLK[1], 100);
  a.maxls = limit_or(IBLK[2], 10);
  a.restarts = IBLK[5] >= 1 && IBLK[5] <= 5 ? IBLK[5] : 1;
  a.infbound = RBLK[0] > 0.0 && std::isfinite(RBLK[0]) ? RBLK[0] : 1.0E10;
  a.feastol = RBLK[1] > 0.0 && RBLK[1] < 1.0E10 ? RBLK[1] : 1.0;
  const EngineCounts k = run_engine(a);
  if (!k.written) return;
  KW[0] = k.not_completed;
  KW[1] = k.ls_eval;
  KW[2] = k.iter;
  KW[3] = 0;
  KW[4] = 0;
  KW[5] = k.warn;
  KW[6] = k.phase;
  KW[7] = k.restarts;
  KW[8] = k.worst;
  *ITER = k.iter;
  const double fb = W1[n + 1 + m];
  RB[0] = fb;
  RB[12] = std::max(1.0, std::fabs(fb));
}
