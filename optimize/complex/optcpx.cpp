// The kernel of a Complex-method block: checks the starting point, lays out
// the work vector, copies the parameters and hands over to the method
// (CVB_CPXSTP), which keeps the complex in RWORK between calls.
#include "optimize/complex/optcpx.h"
#include "frame/saved.h"

#include <algorithm>
#include <cmath>

#include "cvb/cvb.h"
#include "frame/output.h"
#include "frame/values.h"
#include "optimize/complex/cpxstp.h"
#include "optimize/complex/optcpx_layout.h"

namespace cvb {

namespace {

enum class Status : Int {
  kConverged = CVB_OPTCPX_CONVERGED,
  kStopped = CVB_OPTCPX_STOPPED,
  kRefused = CVB_OPTCPX_REFUSED,
};

const MessageDef kInfeasibleStart{Label("OPTCPX"), 2, 1,
                                  Format{"(6X,'INITIAL POINT IS INFEASIBLE.  CONSTRAINT ',A1,I12,A1,' IS VIOLATED.'/6X,"
                                         "'CONSTRAINT VALUE = ',A1,G15.5,A1)"}};
// Our own message: no layout of the work vector exists for these sizes.
const MessageDef kBadSize{Label("OPTCPX"), 2, 2,
                          Format{"(6X,'PROBLEM SIZE NOT VALID.  N = ',A1,I12,A1,', M = ',A1,I12,A1/6X,"
                                 "'THE METHOD NEEDS N OF AT LEAST 1 AND M OF AT LEAST 0.')"}};

// Ours as well: sizes whose work-vector positions would not fit in an
// integer.
const MessageDef kTooLarge{Label("OPTCPX"), 2, 3,
                           Format{"(6X,'PROBLEM SIZE NOT VALID.  N = ',A1,I20,A1,', M = ',A1,I20,A1/6X,"
                                  "'THE WORK VECTOR HAS NO POSITIONS FOR THESE SIZES.')"}};
// Ours: the factors have no defaults, and out of these ranges they take
// the points outside the bounds, or never move them.
const MessageDef kBadParameter{Label("OPTCPX"), 2, 4,
                               Format{"(6X,'METHOD PARAMETER NOT VALID.  RPARAM(',I12,') = ',A1,G15.5,A1/6X,"
                                      "'THE METHOD NEEDS 0 < ALPHA, 0 < GAMMA < 1, 0 < BETA <= 1 AND A'/6X,"
                                      "'SPREAD FROM 0 TO 1 FOR EVERY VARIABLE, ALL OF THEM GIVEN.')"}};
// Ours: every point of the method lies in the bounds.
const MessageDef kBadBounds{Label("OPTCPX"), 2, 5,
                            Format{"(6X,'BOUNDS OF VARIABLE ',A1,I12,A1,' ARE MISSING, NOT FINITE OR NOT IN ORDER.'/6X,"
                                   "'LOWER BOUND = ',A1,G15.5,A1,', UPPER BOUND = ',A1,G15.5,A1)"}};
const MessageDef kOutside{Label("OPTCPX"), 2, 6,
                          Format{"(6X,'POINT OUTSIDE THE BOUNDS OR NOT FINITE.  VARIABLE ',A1,I12,A1/6X,"
                                 "'VALUE = ',A1,G15.5,A1)"}};

// Ours: a point that comes back unchanged would bring the same values
// again, for ever (a complex collapsed onto a point whose objective is
// NaN, or bounds that leave no room).
const MessageDef kStalled{Label("OPTCPX"), 3, 7,
                          Format{"(6X,'THE COMPLEX CANNOT MOVE: ITS NEXT POINT IS THE POINT JUST EVALUATED'/6X,"
                                 "'(ITERATION',I6,').  THE METHOD ENDS AS AT ITS ITERATION LIMIT.')"}};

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
[[maybe_unused]] const bool g_registered = register_saved(g_saved);
// The exported running values are of the run as well.
[[maybe_unused]] const bool g_block_registered = register_saved(CVB_OPCPX1);

// N + 2 vertices, or the number requested when it lies in N + 2 .. 2N; a
// request above 2N gets 2N. (For N = 1 a request of 3 or more thus gives 2.)
Int vertex_count(Int N, Int NPOINT) {
  if (NPOINT < imiss() && NPOINT >= N + 2) return NPOINT <= 2 * N ? NPOINT : 2 * N;
  return N + 2;
}

bool given_finite(Real v) { return std::isfinite(v) && v < rmiss(); }

// The RPARAM slot of the first factor or spread out of its range, 0 when
// all are usable. A spread of 0 keeps a variable at the start value in
// the initial complex; one above 1 would draw past the random point.
Int bad_parameter(const OptcpxArgs& a) {
  const Real ALPHA = a.RPARAM(kCpxAlpha), GAMMA = a.RPARAM(kCpxGamma), BETA = a.RPARAM(kCpxBeta);
  if (!(given_finite(ALPHA) && ALPHA > 0.0)) return kCpxAlpha;
  if (!(GAMMA > 0.0 && GAMMA < 1.0)) return kCpxGamma;
  if (!(BETA > 0.0 && BETA <= 1.0)) return kCpxBeta;
  for (Int i = 1; i <= a.N; ++i) {
    const Real SPREAD = a.RPARAM(kCpxSpread + i - 1);
    if (!(SPREAD >= 0.0 && SPREAD <= 1.0)) return kCpxSpread + i - 1;
  }
  return 0;
}

// The first variable whose bounds are not a finite box (equal bounds are
// one), 0 when all are.
Int bad_bounds(const OptcpxArgs& a) {
  for (Int i = 1; i <= a.N; ++i) {
    const Real lo = a.XMIN(i), hi = a.XMAX(i);
    if (!(given_finite(std::fabs(lo)) && given_finite(std::fabs(hi)) && lo <= hi && std::isfinite(hi - lo))) return i;
  }
  return 0;
}

// The first variable of X that is not finite or lies outside its bounds.
Int outside(const OptcpxArgs& a) {
  for (Int i = 1; i <= a.N; ++i) {
    if (!(a.X(i) >= a.XMIN(i) && a.X(i) <= a.XMAX(i))) return i;
  }
  return 0;
}

// A refused call: the method is not entered, and the state word says the
// method starts afresh, so that a host that drives while it is 1 to 4
// stops.
void refuse(const OptcpxArgs& a, const MessageDef& m, const List& values) {
  a.ISTAT = static_cast<Int>(Status::kRefused);
  a.IWORK(kCpxState) = static_cast<Int>(CpxState::kStart);
  issue(m, a.INFO.data(), values);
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

  if (!cpx_layout_fits(N, M)) {
    a.ISTAT = static_cast<Int>(Status::kRefused);
    const Int mark = message_marker();
    issue(kTooLarge, a.INFO.data(), List{mark, N, mark, mark, M, mark});
    return;
  }

  if (a.IC < 2) {
    a.IWORK(kCpxStopRequest) = 0;
    a.IWORK(kCpxState) = 0;
    // The running values start afresh with the pass, so that a pass does
    // not depend on what an earlier one left in them.
    CVB_OPCPX1 = cvb_opcpx1{};
  }
  const Int mark = message_marker();
  if (const Int k = bad_parameter(a); k != 0) {
    refuse(a, kBadParameter, List{k, mark, a.RPARAM(k), mark});
    return;
  }
  if (const Int i = bad_bounds(a); i != 0) {
    refuse(a, kBadBounds, List{mark, i, mark, mark, a.XMIN(i), mark, mark, a.XMAX(i), mark});
    return;
  }
  if (const Int i = outside(a); i != 0) {
    refuse(a, kOutside, List{mark, i, mark, mark, a.X(i), mark});
    return;
  }

  if (a.IC < 2) {
    for (Int i = 1; i <= M; ++i) {
      // Exactly 0 is satisfied.
      if (a.F(i) < 0.0) {
        a.ISTAT = static_cast<Int>(Status::kRefused);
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
    // No point is asked for: the state word leaves 1 to 4.
    a.IWORK(kCpxState) = static_cast<Int>(CpxState::kStopped);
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

  // The method's points lie in the bounds but for the rounding of a move
  // toward a point near a bound; X is put back exactly.
  for (Int i = 1; i <= N; ++i) a.X(i) = std::clamp(a.X(i), a.XMIN(i), a.XMAX(i));

  // A reflected, contracted or restored point that is the point just
  // evaluated gets nowhere. (The base point and the initial vertices may
  // repeat it: the base is sent out again on purpose, and a spread of 0
  // draws the start point.)
  const Int state = a.IWORK(kCpxState);
  if (state == static_cast<Int>(CpxState::kReflected) || state == static_cast<Int>(CpxState::kContracted)) {
    bool same = true;
    for (Int i = 1; i <= N; ++i) same = same && a.X(i) == a.XOLD(i);
    if (same) {
      a.IWORK(kCpxState) = static_cast<Int>(CpxState::kLimit);
      issue(kStalled, a.INFO.data(), List{CVB_OPCPX1.ITER});
    }
  }

  if (a.IWORK(kCpxState) == static_cast<Int>(CpxState::kConverged)) {
    a.KFLAG = 0;
    a.ISTAT = static_cast<Int>(Status::kConverged);
  }
  for (Int i = 1; i <= M; ++i) a.FOLD(i) = a.F(i);
}

}  // namespace cvb
