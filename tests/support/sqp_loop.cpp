/*
 * Supplies two small test problems and drives CVB_OPTIPH on them as a host would. The SqpLoop
 * constructor sizes the work arrays from the layout functions and fills in the options, evaluate
 * refreshes the objective and constraints at X, and call makes one kernel step. The arrays hold
 * the kernel's state between calls, so evaluate has to come before each call, as run does it.
 */
#include "sqp_loop.h"

#include <cstring>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "optimize/sqp/optiph_layout.h"

namespace cvbtest {

namespace sqp = cvb::sqp;

std::int64_t sqp_rwork_length(std::int64_t N, std::int64_t M, std::int64_t NTEAR, std::int64_t KALG) {
  // Exactly what docs/api.md tells a host to allocate.
  return sqp::rwork_length(N, M, NTEAR, KALG);
}

std::int64_t sqp_kiw(std::int64_t N) { return sqp::least_kiw(N); }

// The objective alone is least at (1, 2), where f[0] = -1. With f[0] >= 0 as the feasible side the
// minimum moves to (0.5, 1.5), with value 0.5 * scale. A positive scale changes the objective's
// size but not the solution.
SqpProblem quadratic(double scale) {
  SqpProblem p;
  p.name = "quadratic";
  p.N = 2;
  p.NDEC = 2;
  p.M = 1;
  p.NINEQ = 1;
  p.x0 = {0.5, 0.5};
  p.xmin = {-4.0, -4.0};
  p.xmax = {4.0, 4.0};
  p.tol = {1.0E-6};
  p.eval = [scale](const std::vector<double>& x, double& fobj, std::vector<double>& f, std::int64_t& nuncv) {
    fobj = scale * ((x[0] - 1) * (x[0] - 1) + (x[1] - 2) * (x[1] - 2));
    f[0] = 2.0 - x[0] - x[1];
    nuncv = 0;
  };
  return p;
}

// The known minimum is 1/9 at (4/3, 7/9, 4/9), where f[0] is 0. An upper bound below 4/3 cuts that
// point off and changes the answer.
SqpProblem hs35(double upper) {
  SqpProblem p;
  p.name = "HS35";
  p.N = p.NDEC = 3;
  p.M = 1;
  p.NINEQ = 1;
  p.x0 = {0.5, 0.5, 0.5};
  p.xmin = {0.0, 0.0, 0.0};
  p.xmax = {upper, upper, upper};
  p.tol = {1.0E-6};
  p.eval = [](const std::vector<double>& x, double& fobj, std::vector<double>& f, std::int64_t& nuncv) {
    fobj = 9 - 8 * x[0] - 6 * x[1] - 4 * x[2] + 2 * x[0] * x[0] + 2 * x[1] * x[1] + x[2] * x[2] + 2 * x[0] * x[1] +
           2 * x[0] * x[2];
    f[0] = 3 - x[0] - x[1] - 2 * x[2];
    nuncv = 0;
  };
  return p;
}

// NCON is what remains of the M function values after the N - NDEC variables that are not
// decisions take one each: N = 5, NDEC = 3, M = 4 leaves 2. M must not be smaller than N - NDEC.
SqpLoop::SqpLoop(const SqpProblem& p, std::int64_t KALG, std::int64_t P)
    : problem(p), N(p.N), NDEC(p.NDEC), M(p.M), NEQ(p.NEQ), NINEQ(p.NINEQ), NCON(p.M - (p.N - p.NDEC)) {
  const double RMISS = HDM_RGLOB[0];
  const std::int64_t NT = NTEAR();
  KIW = sqp_kiw(N);
  LRWORK = sqp_rwork_length(N, M, NT, KALG);
  X = p.x0;
  XOLD.assign(N, 0.0);
  F.assign(M, 0.0);
  FOLD.assign(M, 0.0);
  TOL = p.tol;
  RWORK.assign(LRWORK, 0.0);
  RSCR.assign(N + M + 1, 0.0);
  const sqp::HistoryLayout h = sqp::history_layout(NDEC, P, NCON);
  // The length depends on P and the counts, and everything not set below stays missing.
  RPARAM.assign(h.length, RMISS);
  XMIN = p.xmin;
  XMAX = p.xmax;
  const sqp::IworkLayout il = sqp::iwork_layout(N, NT, KIW, KIW31);
  IWORK.assign(il.length, 0);
  // Layout positions count from 1, hence the - 1. A problem without groups or kinds gets group 1
  // and kind 9 for each tear.
  for (std::int64_t i = 0; i < NT; ++i) {
    IWORK[il.GROUP - 1 + i] = p.group.empty() ? 1 : p.group[i];
    IWORK[il.KTYP - 1 + i] = p.kind.empty() ? 9 : p.kind[i];
  }
  IPARAM.assign(sqp::kIparamLength, 0);
  auto ip = [&](std::int64_t slot) -> std::int64_t& { return IPARAM[slot - 1]; };
  ip(sqp::kIpDgoptInt) = 0;
  ip(sqp::kIpOptionCode) = 0;
  ip(sqp::kIpHistory) = P;
  ip(sqp::kIpNlimit) = 0;
  ip(sqp::kIpVf02Int) = 0;
  ip(sqp::kIpTrials) = 0;
  ip(sqp::kIpFinalTears) = 50;
  ip(sqp::kIpLibInt13) = 0;
  ip(sqp::kIpSearchTears) = 30;
  ip(sqp::kIpMaxSearch) = 10;
  ip(sqp::kIpStepMethod) = 1;
  ip(sqp::kIpStepSign) = 2;
  ip(sqp::kIpKalg) = KALG;
  ip(sqp::kIpTwoPoint) = 0;
  ip(sqp::kIpNoise) = 0;
  ip(sqp::kIpLibInt23) = 0;
  ip(sqp::kIpRestartOnSearch) = 0;
  ip(sqp::kIpLibInt25) = 1;
  auto rp = [&](std::int64_t slot) -> double& { return RPARAM[slot - 1]; };
  rp(sqp::kRpLibReal) = 1.0;
  rp(sqp::kRpTearBox) = 1.0;
  rp(sqp::kRpObjTol) = 1.0E-7;
  rp(sqp::kRpWegMin) = -5.0;
  rp(sqp::kRpWegMax) = 0.0;
  rp(sqp::kRpPertClass20) = 1.0E-5;
  rp(sqp::kRpPertClass40) = 1.0E-5;
  rp(sqp::kRpPertOther) = 1.0E-5;
  rp(sqp::kRpPertClass13) = 1.0E-5;
  rp(sqp::kRpStepFloor) = 1.0E-3;
  for (std::int64_t j = 1; j <= NDEC; ++j) rp(h.STEP + j - 1) = 1.0E-6;
  INFO.assign(20, 0);
  IVDESC.assign(LDESC * (N + NCON), 0);
  // One row of LDESC words for each variable, then for each constraint. The name is padded to 16
  // characters and spread over four words, four characters in each, so row N + 1 starts with C1
  // and two blanks.
  for (std::int64_t r = 1; r <= N + NCON; ++r) {
    const std::string name = (r <= N ? "X" : "C") + std::to_string(r <= N ? r : r - N);
    std::string padded = name;
    padded.resize(16, ' ');
    for (int w = 0; w < 4; ++w) {
      // Starts as eight blanks; the copy replaces the first four bytes and the rest stay blank.
      std::int64_t word = 0x2020202020202020LL;
      std::memcpy(&word, padded.data() + 4 * w, 4);
      IVDESC[(r - 1) * LDESC + w] = word;
    }
  }
}

void SqpLoop::evaluate() {
  problem.eval(X, FOBJ, F, NUNCV);
  ++evaluations;
}

void SqpLoop::call() {
  ++IC;
  CVB_OPTIPH(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), &NDEC, TOL.data(), &IGO, &ISTAT, INFO.data(), nullptr,
             &IC, RWORK.data(), &LRWORK, IWORK.data(), &KIW, RSCR.data(), nullptr, IVDESC.data(), nullptr,
             RPARAM.data(), nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, &NEQ, &NINEQ, &NCON,
             &KIW31, &NUNCV, &M, &KFLAG, &LDESC);
  // Read straight after the call, since HDM_PERTB is shared host state. Both lists grow by one per
  // call and stay aligned.
  pass_kinds.push_back(HDM_PERTB[2]);
  perturbed.push_back(HDM_PERTB[0]);
}

// Makes at least one evaluation and one call, even for a limit of 0. IC is not reset, so another
// run continues the count. After the last call X may have moved on, while FOBJ and F are from the
// evaluation before it. A result equal to max_calls does not tell why the loop ended; ISTAT does.
std::int64_t SqpLoop::run(std::int64_t max_calls) {
  std::int64_t calls = 0;
  do {
    evaluate();
    call();
    ++calls;
  } while (ISTAT == 2 && calls < max_calls);
  return calls;
}

}  // namespace cvbtest
