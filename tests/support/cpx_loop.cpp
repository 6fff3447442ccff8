/*
 * Plays the host for the Complex-method kernel. The constructor lays out the work and parameter
 * vectors, and evaluate must precede each call, because the kernel reads FOBJ and F at the current
 * X. The state the kernel leaves in IWORK both tells the next evaluation what kind of point it is
 * for and decides whether resume goes on.
 */
#include "cpx_loop.h"

#include <cmath>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "frame/info.h"

namespace cvbtest {

CpxLoop::CpxLoop(const CpxProblem& p, const CpxParams& q)
    : problem(p), N(static_cast<std::int64_t>(p.x0.size())), M(p.M) {
  const std::int64_t imiss = HDM_IGLOB[7];
  const std::int64_t kmax = 2 * N + 2;
  X = p.x0;
  XOLD.assign(N, 0.0);
  F.assign(M > 0 ? M : 1, 0.0);
  FOLD.assign(M > 0 ? M : 1, 0.0);
  // For N = 2 and M = 3, kmax is 6 and this gives 2 + 6 * 6 + 6 + 1 = 45 slots.
  RWORK.assign(N + kmax * (N + M + 1) + 2 * M + 1, 0.0);
  RPARAM.assign(cvb::cpx_rparam_slots(N) + 1, 0.0);
  IPARAM.assign(cvb::kCpxIparamSlots + 1, 0);
  const cvb::CpxParams<double, std::int64_t> P{cvb::slots_of(RPARAM), cvb::slots_of(IPARAM)};
  P.ALPHA() = q.alpha;
  P.GAMMA() = q.gamma;
  P.BETA() = q.beta;
  P.RELTOL() = q.reltol;
  P.ABSTOL() = q.abstol;
  for (std::int64_t i = 1; i <= N; ++i) P.SPREAD(i) = q.spread;
  P.MAXIT() = q.maxit;
  P.NPOINT() = q.npoint < 0 ? imiss : q.npoint;
  P.IPRINT() = q.print_every;
  IWORK.assign(8, 0);
  INFO.assign(32, 0);
  const auto info = cvb::slots_of(INFO);
  info(cvb::info::kDiagnosticLevel) = q.level;
  info(cvb::info::kTerminalLevel) = q.terminal < 0 ? imiss : q.terminal;
  XMIN = p.xmin;
  XMAX = p.xmax;
}

void CpxLoop::evaluate() {
  problem.eval(X.data(), state(), FOBJ, F.data());
  ++evaluations;
}

void CpxLoop::call() {
  ++IC;
  CVB_OPTCPX(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), nullptr, nullptr, &IGO, &ISTAT, INFO.data(), nullptr,
             &IC, RWORK.data(), nullptr, IWORK.data(), nullptr, nullptr, nullptr, nullptr, nullptr, RPARAM.data(),
             nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, nullptr, nullptr, nullptr, nullptr,
             nullptr, &M, &KFLAG);
  returned_states.push_back(state());
}

std::int64_t CpxLoop::run(std::int64_t max_calls) {
  evaluate();
  call();
  // The first call is unconditional, since the zeroed IWORK asks for no point yet; even max_calls
  // = 0 therefore makes one call.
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

CpxProblem box_problem() {
  const double s3 = std::sqrt(3.0);
  CpxProblem p;
  p.x0 = {1.0, 0.5};
  p.xmin = {0.0, 0.0};
  p.xmax = {6.0, 6.0 / s3};
  p.M = 3;
  // s3 is captured by value because the function outlives this scope. At (3, sqrt 3) fobj is -1
  // and g is (0, 6, 0), so two constraints are active.
  p.eval = [s3](const double* x, std::int64_t, double& fobj, double* g) {
    const double x1 = x[0], x2 = x[1];
    fobj = -(9.0 - (x1 - 3.0) * (x1 - 3.0)) * x2 * x2 * x2 / (27.0 * s3);
    g[0] = x1 / s3 - x2;
    g[1] = x1 + s3 * x2;
    g[2] = 6.0 - x1 - s3 * x2;
  };
  return p;
}

}  // namespace cvbtest
