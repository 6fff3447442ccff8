#include "cpx_loop.h"

#include "cvb/cvb.h"
#include "cvb/host.h"

namespace cvbtest {

CpxLoop::CpxLoop(const CpxProblem& p, const CpxParams& q)
    : problem(p), N(static_cast<std::int64_t>(p.x0.size())), M(p.M) {
  const std::int64_t imiss = HDM_IGLOB[7];
  const std::int64_t kmax = 2 * N + 2;
  X = p.x0;
  XOLD.assign(N, 0.0);
  F.assign(M > 0 ? M : 1, 0.0);
  FOLD.assign(M > 0 ? M : 1, 0.0);
  RWORK.assign(N + kmax * (N + M + 1) + 2 * M + 1, 0.0);
  RPARAM.assign(8 + N + 1, 0.0);
  RPARAM[0] = q.alpha;
  RPARAM[1] = q.gamma;
  RPARAM[2] = q.beta;
  RPARAM[3] = q.reltol;
  RPARAM[4] = q.abstol;
  for (std::int64_t i = 0; i < N; ++i) RPARAM[8 + i] = q.spread;
  IPARAM = {q.maxit, q.npoint < 0 ? imiss : q.npoint, q.print_every, 0};
  IWORK.assign(8, 0);
  INFO.assign(32, 0);
  INFO[0] = q.level;
  INFO[17] = q.terminal < 0 ? imiss : q.terminal;
  XMIN = p.xmin;
  XMAX = p.xmax;
}

void CpxLoop::evaluate() {
  problem.eval(X.data(), state(), FOBJ, F.data());
  ++evaluations;
}

void CpxLoop::call() {
  ++IC;
  CVB_OPTCPX(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), nullptr, nullptr, &IGO, &ISTAT,
             INFO.data(), nullptr, &IC, RWORK.data(), nullptr, IWORK.data(), nullptr, nullptr,
             nullptr, nullptr, nullptr, RPARAM.data(), nullptr, IPARAM.data(), nullptr, XMIN.data(),
             XMAX.data(), &FOBJ, nullptr, nullptr, nullptr, nullptr, nullptr, &M, &KFLAG);
  returned_states.push_back(state());
}

std::int64_t CpxLoop::run(std::int64_t max_calls) {
  evaluate();
  call();
  return 1 + resume(max_calls - 1);
}

std::int64_t CpxLoop::resume(std::int64_t max_calls) {
  std::int64_t calls = 0;
  while (asks_point() && calls < max_calls) {
    evaluate();
    call();
    ++calls;
  }
  return calls;
}

}  // namespace cvbtest
