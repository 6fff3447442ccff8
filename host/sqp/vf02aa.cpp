// HSQ_VF02AA: the SQP step service with the first argument list; binds the
// arguments to the engine of sqp_engine.cpp and keeps its counters in the
// integer area (host.h gives the words).
#include <algorithm>
#include <cmath>

#include "cvb/host.h"
#include "host/sqp/sqp_engine.h"

namespace {

std::int64_t limit_or(std::int64_t v, std::int64_t imiss, std::int64_t dflt) {
  return v > 0 && v < imiss ? v : dflt;
}

}  // namespace

extern "C" void HSQ_VF02AA(const int64_t* N, const int64_t* M, const int64_t* MEQ, double* X,
                           double* F, const double* G, double* C, const double* A,
                           const int64_t* IA, const double* ACC, const int64_t* IPRINT,
                           int64_t* MODE, double* W1, double* W, const int64_t* LW,
                           const double* XL, const double* XU, const int64_t* N1,
                           const int64_t* NM1, double* D, double* H, int64_t* /*IW*/,
                           const int64_t* LIW, const double* EPS, int64_t* ITER,
                           const int64_t* IBLK, const double* RBLK, int64_t* KW, double* RES) {
  using namespace cvbhost::sqp;
  const std::int64_t n = *N, m = *M, meq = *MEQ;
  if (n < 1 || m < 0 || meq < 0 || meq > m || *IA < std::max<std::int64_t>(m, 1) ||
      *N1 != n + 1 || *NM1 != n + 1 + m || *LIW < 0) {
    *MODE = kModeSizes;
    return;
  }
  if (*LW < engine_layout(n, m).total) {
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
  a.ldh = n + 1;
  a.xl = XL;
  a.xu = XU;
  a.eps = EPS;
  a.d = D;
  a.lam = nullptr;
  a.w1 = W1;
  a.state = W;
  a.lstate = *LW;
  a.res = RES;
  a.label = "HSQ_VF02AA";
  a.level = *IPRINT;
  a.unit = IBLK[0];
  a.err_slot = 19;
  a.quality_slot = 20;
  const std::int64_t imiss = IBLK[1] > 0 ? IBLK[1] : 2147483647;
  a.imiss = imiss;
  a.maxls = limit_or(IBLK[2], imiss, 10);
  a.maxit = limit_or(IBLK[3], imiss, 100);
  a.maxqp = limit_or(IBLK[4], imiss, 0);
  a.restarts = IBLK[6] >= 1 && IBLK[6] <= 5 ? IBLK[6] : 1;
  a.infbound = RBLK[0] > 0.0 && std::isfinite(RBLK[0]) ? RBLK[0] : 1.0E10;
  a.feastol = RBLK[1] > 0.0 && RBLK[1] < 1.0E10 ? RBLK[1] : 1.0;
  const EngineCounts k = run_engine(a);
  if (!k.written) return;
  KW[0] = k.iter;
  KW[1] = k.trials;
  KW[2] = k.trials - k.ls_steps;
  KW[3] = k.not_completed;
  KW[4] = k.warn;
  KW[5] = 0;
  KW[6] = k.phase;
  KW[7] = k.restarts;
  KW[8] = k.worst;
  *ITER = k.iter;
}
