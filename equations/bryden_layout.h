// The work vectors of CVB_BRYDEN (N variables, NSPEC of them design-spec
// variables) and of CVB_BRYSPC (all N of them spec variables): named views
// of RWORK and the names of the IWORK slots; the parameters of CVB_BRYSPC.
// CVB_BRYDEN's parameters are CVB_BRYNEW's (brynew_layout.h).
#ifndef CVB_EQUATIONS_BRYDEN_LAYOUT_H
#define CVB_EQUATIONS_BRYDEN_LAYOUT_H

#include "frame/slots.h"

namespace cvb {

// RPARAM and IPARAM of CVB_BRYSPC, 1-based.
namespace bryspc_param {
inline constexpr Int kMAXIT = 1;  // IPARAM: read by the report only
// RPARAM(k), k = 1 .. N: perturbation of variable k, fraction of its range (RMISS: 1 %).
inline constexpr Int perturbation(Int k) { return k; }
inline constexpr Int rparam_size(Int N) { return N; }
}  // namespace bryspc_param

namespace bryden_layout {

// IWORK slots.
inline constexpr Int kUpdateFlag = 1;  // handed to HMT_BROYDN: 1 = update the matrix first
inline constexpr Int kNdir = 6;        // CVB_BRYDEN: iterations before the Jacobian phase

inline constexpr Int kNoUpdate = 0;
inline constexpr Int kUpdate = 1;

inline constexpr Int rwork_size(Int N) { return N * N + 3 * N + 1; }

struct Work {
  Matrix<Real> H;  // 1 .. N*N: the Jacobian, then its inverse, by columns
  Slots<Real> DX;  // the step
  Slots<Real> FB;  // functions at the base point
  Real& XBASE;     // N*N+2N+1: base value of the variable being perturbed
  Slots<Real> S;   // scales of the spec variables, S(k) for spec variable k
};

// CVB_BRYDEN: the scales of the NSPEC spec variables end at N*N+3N+1.
inline Work bryden(Slots<Real> RWORK, Int N, Int NSPEC) {
  const Int n2 = N * N;
  return Work{
      .H = Matrix<Real>(&RWORK(1), N, N, N),
      .DX = RWORK.from(n2 + 1, N),
      .FB = RWORK.from(n2 + N + 1, N),
      .XBASE = RWORK(n2 + 2 * N + 1),
      .S = RWORK.from(n2 + 3 * N + 2 - NSPEC, NSPEC),
  };
}

// CVB_BRYSPC: the same with every variable a spec variable.
inline Work bryspc(Slots<Real> RWORK, Int N) { return bryden(RWORK, N, N); }

}  // namespace bryden_layout

}  // namespace cvb

#endif  // CVB_EQUATIONS_BRYDEN_LAYOUT_H
