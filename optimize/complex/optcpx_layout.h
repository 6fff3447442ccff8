// The Complex method's work vector RWORK: where the centroid, the vertices,
// their constraint and objective values and the constraint limits lie. The
// only place that knows these offsets.
#ifndef CVB_OPTIMIZE_COMPLEX_OPTCPX_LAYOUT_H
#define CVB_OPTIMIZE_COMPLEX_OPTCPX_LAYOUT_H

#include "frame/slots.h"

namespace cvb {

// Slots of the method's other vectors.
inline constexpr Int kCpxState = 2;            // IWORK(2): where the method stands
inline constexpr Int kCpxStopRequest = 6;      // IWORK(6): the host asks for a stop
inline constexpr Int kCpxIworkSlots = 6;       // IWORK slots the method uses
inline constexpr Int kCpxAlpha = 1;            // RPARAM(1): reflection factor
inline constexpr Int kCpxGamma = 2;            // RPARAM(2): moves toward the centroid
inline constexpr Int kCpxBeta = 3;             // RPARAM(3): pull-back at the bounds
inline constexpr Int kCpxRelTol = 4;           // RPARAM(4)
inline constexpr Int kCpxAbsTol = 5;           // RPARAM(5)
inline constexpr Int kCpxSpread = 9;           // RPARAM(8+i), i = 1..N: spread of variable i
inline constexpr Int kCpxMaxit = 1;            // IPARAM(1): MAXIT
inline constexpr Int kCpxNpoint = 2;           // IPARAM(2): NPOINT
inline constexpr Int kCpxPrintEvery = 3;       // IPARAM(3): complex table interval
inline constexpr Int kCpxIparamSlots = 3;      // IPARAM slots the method reads
inline constexpr Int kInfoLevel = 1;           // INFO(1): diagnostic level
inline constexpr Int kInfoTerminalLevel = 18;  // INFO(18): terminal print level

// RPARAM slots the method reads for N variables.
constexpr Int cpx_rparam_slots(Int N) { return kCpxSpread + N - 1; }

// A Complex block's parameter vectors by name, over the host's RPARAM and
// IPARAM (R and I may be const). Hosts fill them through this view.
template <class R = Real, class I = Int>
struct CpxParams {
  Slots<R> RPARAM;
  Slots<I> IPARAM;
  R& ALPHA() const { return RPARAM(kCpxAlpha); }
  R& GAMMA() const { return RPARAM(kCpxGamma); }
  R& BETA() const { return RPARAM(kCpxBeta); }
  R& RELTOL() const { return RPARAM(kCpxRelTol); }
  R& ABSTOL() const { return RPARAM(kCpxAbsTol); }
  R& SPREAD(Int i) const { return RPARAM(kCpxSpread + i - 1); }
  I& MAXIT() const { return IPARAM(kCpxMaxit); }
  I& NPOINT() const { return IPARAM(kCpxNpoint); }  // IMISS: N + 2 vertices
  I& IPRINT() const { return IPARAM(kCpxPrintEvery); }
};

// The method's IWORK by name.
template <class I = Int>
struct CpxIwork {
  Slots<I> IWORK;
  I& state() const { return IWORK(kCpxState); }  // a CpxState value
  I& stop_request() const { return IWORK(kCpxStopRequest); }
};

// First slot (1-based) of each area of RWORK for N variables, M constraints
// and K vertices, and the length of the whole vector.
struct CpxLayout {
  Int centroid;     // N: the centroid
  Int vertices;     // N per vertex, K vertices
  Int constraints;  // M per vertex: constraint values of the vertices
  Int objectives;   // K: objective values of the vertices
  Int lower;        // M: lower limits of the constraints (all 0)
  Int upper;        // M: upper limits of the constraints (all RMISS)
  Int length;       // slots used
};

constexpr CpxLayout cpx_layout(Int N, Int M, Int K) {
  CpxLayout l{};
  l.centroid = 1;
  l.vertices = N + 1;
  l.constraints = N * K + N + 1;
  l.objectives = N * K + N + 1 + K * M;
  l.lower = l.objectives + K;
  l.upper = l.lower + M;
  l.length = l.upper + M - 1;
  return l;
}

// The most vertices the method builds for N variables (IPARAM(2) at 2N or
// above), and the RWORK a host must provide for any IPARAM(2).
constexpr Int cpx_max_vertices(Int N) { return 2 * N > N + 2 ? 2 * N : N + 2; }
constexpr Int cpx_rwork_slots(Int N, Int M) { return cpx_layout(N, M, cpx_max_vertices(N)).length; }

// Whether the layout of the largest complex for N >= 1 variables and
// M >= 0 constraints has positions that fit in an Int; the formulas above
// are only used once this holds.
inline bool cpx_layout_fits(Int N, Int M) {
  Int twice = 0, K = 0, per = 0, all = 0, limits = 0, t = 0;
  if (__builtin_mul_overflow(N, 2, &twice) || __builtin_add_overflow(N, 2, &K)) return false;
  if (twice > K) K = twice;
  // N + K(N + M + 1) + 2M
  return !__builtin_add_overflow(N, M, &per) && !__builtin_add_overflow(per, 1, &per) &&
         !__builtin_mul_overflow(K, per, &all) && !__builtin_mul_overflow(M, 2, &limits) &&
         !__builtin_add_overflow(all, limits, &t) && !__builtin_add_overflow(t, N, &t);
}

// The areas as views: V(i, v) is variable i of vertex v, G(i, v) constraint
// i of vertex v.
struct CpxWork {
  Slots<Real> C;      // centroid
  Matrix<Real> V;     // vertices, N x K
  Matrix<Real> G;     // constraint values of the vertices, M x K
  Slots<Real> FV;     // objective values of the vertices
  Slots<Real> GLOW;   // lower limits of the constraints
  Slots<Real> GHIGH;  // upper limits of the constraints
};

// A column-per-vertex view over a caller's vector. A matrix view needs a
// leading dimension of at least 1 even when its rows are empty; nothing is
// read from an empty one.
template <class T>
Matrix<T> cpx_columns(T* first, Int rows, Int K) {
  return Matrix<T>(first, rows > 0 ? rows : 1, rows, K);
}

inline CpxWork cpx_work(Slots<Real> RWORK, Int N, Int M, Int K) {
  const CpxLayout l = cpx_layout(N, M, K);
  return CpxWork{
      .C = RWORK.from(l.centroid, N),
      .V = cpx_columns(RWORK.data() + (l.vertices - 1), N, K),
      .G = cpx_columns(RWORK.data() + (l.constraints - 1), M, K),
      .FV = RWORK.from(l.objectives, K),
      .GLOW = RWORK.from(l.lower, M),
      .GHIGH = RWORK.from(l.upper, M),
  };
}

}  // namespace cvb

#endif  // CVB_OPTIMIZE_COMPLEX_OPTCPX_LAYOUT_H
