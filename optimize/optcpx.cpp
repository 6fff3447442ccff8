// The kernel of a Complex-method block: checks the starting point, lays out
// the work vector, copies the parameters and hands over to the method
// (CVB_CPXSTP), which keeps the complex in RWORK between calls.
#include "optimize/optcpx.h"

#include "frame/output.h"
#include "frame/values.h"
#include "optimize/cpxstp.h"
#include "optimize/optcpx_layout.h"

namespace cvb {

namespace {

enum class Status : Int {
  kConverged = 1,
  kStopped = 4,      // stopped on the host's request (IWORK(6))
  kRefused = 10,     // the method is not entered: an infeasible start, or N < 1 or M < 0
};

const MessageDef kInfeasibleStart{
    Label("OPTCPX"), 2, 1,
    Format{"(6X,'INITIAL POINT IS INFEASIBLE.  CONSTRAINT ',A1,I12,A1,' IS VIOLATED.'/6X,"
           "'CONSTRAINT VALUE = ',A1,G15.5,A1)"}};
// Our own message: no layout of the work vector exists for these sizes.
const MessageDef kBadSize{
    Label("OPTCPX"), 2, 2,
    Format{"(6X,'PROBLEM SIZE NOT VALID.  N = ',A1,I12,A1,', M = ',A1,I12,A1/6X,"
           "'THE METHOD NEEDS N OF AT LEAST 1 AND M OF AT LEAST 0.')"}};

struct OptcpxSaved {
  Real ALPHA = 0.0;   // reflection factor: re-derived from RPARAM each call
  Real GAMMA = 0.0;   // factor of the moves toward the centroid: re-derived
  Real BETA = 0.0;    // pull-back factor at the bounds: re-derived
  Real RELTOL = 0.0;  // relative convergence tolerance: re-derived
  Real ABSTOL = 0.0;  // absolute convergence tolerance: re-derived
  Int MAXIT = 0;      // iteration limit: re-derived from IPARAM each call
  Int NPOINT = 0;     // vertices requested: re-derived
  Int IPRINT = 0;     // iterations between complex tables: re-derived
  Int K = 0;          // number of vertices: re-derived
};

OptcpxSaved g_saved;

// N + 2 vertices, or the number requested when it lies in N + 2 .. 2N; a
// request above 2N gets 2N. (For N = 1 a request of 3 or more thus gives 2.)
Int vertex_count(Int N, Int NPOINT) {
  if (NPOINT < imiss() && NPOINT >= N + 2) return NPOINT <= 2 * N ? NPOINT : 2 * N;
  return N + 2;
}

}  // namespace

namespace for_testing::optcpx {
void reset_saved_for_testing() { g_saved = OptcpxSaved{}; }
}  // namespace for_testing::optcpx

void CVB_OPTCPX(const OptcpxArgs& a) {
  OptcpxSaved& s = g_saved;
  const Int N = a.N;
  const Int M = a.M;
  // Checked on every call: nothing to optimise, and no layout of the work
  // vector exists for it. The method is refused as for an infeasible start.
  if (N < 1 || M < 0) {
    a.ISTAT = static_cast<Int>(Status::kRefused);
    const Int mark = message_marker();
    issue(kBadSize, a.INFO.data(), List{mark, N, mark, mark, M, mark});
    return;
  }

  if (a.IC < 2) {
    a.IWORK(kCpxStopRequest) = 0;
    a.IWORK(kCpxState) = 0;
    for (Int i = 1; i <= M; ++i) {
      // Exactly 0 is satisfied.
      if (a.F(i) < 0.0) {
        a.ISTAT = static_cast<Int>(Status::kRefused);
        const Int mark = message_marker();
        issue(kInfeasibleStart, a.INFO.data(), List{mark, i, mark, mark, a.F(i), mark});
      }
    }
    // ISTAT is not cleared before the check: a 10 the host left in it also
    // keeps the method from starting.
    if (a.ISTAT == static_cast<Int>(Status::kRefused)) return;
  }

  if (a.IWORK(kCpxStopRequest) != 0) {
    a.IGO = 1;
    a.ISTAT = static_cast<Int>(Status::kStopped);
    return;
  }

  s.ALPHA = a.RPARAM(kCpxAlpha);
  s.GAMMA = a.RPARAM(kCpxGamma);
  s.BETA = a.RPARAM(kCpxBeta);
  s.RELTOL = a.RPARAM(kCpxRelTol);
  s.ABSTOL = a.RPARAM(kCpxAbsTol);
  s.MAXIT = a.IPARAM(kCpxMaxit);
  s.NPOINT = a.IPARAM(kCpxNpoint);
  s.IPRINT = a.IPARAM(kCpxPrintEvery);
  s.K = vertex_count(N, s.NPOINT);
  const Int K = s.K;

  for (Int i = 1; i <= N; ++i) a.XOLD(i) = a.X(i);
  const CpxWork w = cpx_work(a.RWORK, N, M, K);
  const Real RMISS = rmiss();
  for (Int i = 1; i <= M; ++i) {
    w.GLOW(i) = 0.0;
    w.GHIGH(i) = RMISS;
  }

  CVB_CPXSTP({.FOBJ = a.FOBJ,
              .N = N,
              .X = a.X,
              .M = M,
              .F = a.F,
              .XMIN = a.XMIN,
              .XMAX = a.XMAX,
              .GLOW = w.GLOW,
              .GHIGH = w.GHIGH,
              .SPREAD = a.RPARAM.from(kCpxSpread, N),
              .RELTOL = s.RELTOL,
              .ABSTOL = s.ABSTOL,
              .MAXIT = s.MAXIT,
              .LEVEL = trace_level(a.INFO.data()),
              .IPRINT = s.IPRINT,
              .ALPHA = s.ALPHA,
              .GAMMA = s.GAMMA,
              .BETA = s.BETA,
              .C = w.C,
              .V = w.V,
              .G = w.G,
              .FV = w.FV,
              .K = K,
              .STATE = a.IWORK(kCpxState),
              .INFO = a.INFO,
              .UNUSED = a.UNUSED11});

  if (a.IWORK(kCpxState) == static_cast<Int>(CpxState::kConverged)) {
    a.KFLAG = 0;
    a.ISTAT = static_cast<Int>(Status::kConverged);
  }
  for (Int i = 1; i <= M; ++i) a.FOLD(i) = a.F(i);
}

}  // namespace cvb
