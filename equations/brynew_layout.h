// The parameters of CVB_BRYNEW's list (its specs-only method and CVB_BRYDEN,
// which takes the same list), and the work vectors of the specs-only
// method: named views of RWORK (N variables, NA = N*N + 9 N + 1) and the
// names of the IWORK slots.
#ifndef CVB_EQUATIONS_BRYNEW_LAYOUT_H
#define CVB_EQUATIONS_BRYNEW_LAYOUT_H

#include "frame/slots.h"

namespace cvb {

// RPARAM and IPARAM of CVB_BRYNEW, 1-based. Slots 15 on hold two values per
// spec variable k (1 .. NSPEC; in CVB_BRYDEN spec variable k is X(NT + k)).
namespace broyden_param {
// IPARAM.
inline constexpr Int kMAXIT = 1;
inline constexpr Int kWAIT = 2;       // plain steps before acceleration (tear streams)
inline constexpr Int kMinDirect = 8;  // CVB_BRYDEN: least iterations before the Jacobian phase
inline constexpr Int kAccel = 10;     // CVB_BRYDEN: 0 none, 2 tolerances from position 29 even with TEAR-TOL
inline constexpr Int kIparamSlots = 10;
inline constexpr Int kAccelNone = 0;
inline constexpr Int kAccelRatio = 2;

// RPARAM.
inline constexpr Int kStepControl1 = 3;  // specs only: 3, 4, 5 handed to HMT_NEWTQX
inline constexpr Int kStepControl2 = 4;
inline constexpr Int kStepControl3 = 5;
inline constexpr Int kMinStep = 6;     // specs only: smallest RMS of the scaled step that goes on
inline constexpr Int kXTOL = 6;        // CVB_BRYDEN: relative movement that counts
inline constexpr Int kBetaStart = 8;   // specs only: first largest step fraction towards the bounds
inline constexpr Int kTearTol = 11;    // CVB_BRYDEN: TEAR-TOL of the acceleration
inline constexpr Int kTearRatio = 12;  // CVB_BRYDEN: TEAR-RATIO
inline constexpr Int kQMAX = 13;       // CVB_BRYDEN: bounds of the Wegstein factor
inline constexpr Int kQMIN = 14;
inline constexpr Int kPerSpecBase = 14;
// Perturbation of spec variable k, fraction of its range (RMISS: 1 %).
inline constexpr Int perturbation(Int k) { return kPerSpecBase + k; }
// Largest step of spec variable k, fraction of its range (RMISS: the range).
inline constexpr Int largest_step(Int NSPEC, Int k) { return kPerSpecBase + NSPEC + k; }
inline constexpr Int rparam_size(Int NSPEC) { return kPerSpecBase + 2 * NSPEC; }
}  // namespace broyden_param

namespace brynew_layout {

// IWORK slots.
inline constexpr Int kPerturbCounter = 1;  // 0 outside the Jacobian phase, else 1 + variables perturbed
inline constexpr Int kPerturbSteps = 2;    // perturbation steps of the current Jacobian phase
inline constexpr Int kStepState = 3;       // step-control state of HMT_NEWTQX, cleared after it
inline constexpr Int kStepState2 = 4;      // second step-control word of HMT_NEWTQX
inline constexpr Int kIterationReset = 5;  // cleared with slots 1 and 2 at each iteration
inline constexpr Int kIteration = 7;       // Broyden iteration number
inline constexpr Int kFreeCount = 8;       // free variables reported by HMT_NEWTDX
inline constexpr Int kJacobianState = 11;  // 0 none, 1 just made by differences, 2 in use
// Slots cleared at the start of a fresh pass (slot 4 is not among them).
inline constexpr Int kClearedAtStart[] = {1, 2, 3, 5, 7, 8, 9, 10, 11};
inline constexpr Int kIworkSize = 11;

// Jacobian states of slot 11.
inline constexpr Int kNoJacobian = 0;
inline constexpr Int kJacobianMade = 1;
inline constexpr Int kJacobianInUse = 2;

inline constexpr Int na(Int N) { return N * N + 9 * N + 1; }
inline constexpr Int rwork_size(Int N) { return na(N) + 9 + N; }

struct Work {
  Matrix<Real> J;      // 1 .. N*N: Jacobian of scaled F by scaled X, by columns
  Slots<Real> DX;      // the scaled Newton step
  Slots<Real> FB;      // scaled functions at the base point
  Slots<Real> XB;      // scaled variables at the base point
  Slots<Real> W1, W2;  // work of HMT_NEWTDX
  Slots<Real> UPPER;   // scaled upper bounds (HMT_NEWTDX leaves the room to them)
  Slots<Real> LOWER;   // scaled lower bounds (likewise)
  Slots<Real> S;       // variable scales
  Real& ALPHA;         // NA: step-length limit
  Real& BETA;          // NA+1: bound-step limit
  Slots<Real> QXWORK;  // NA+2 .. NA+9: step-control work of HMT_NEWTQX
  Real& QXLAST;        // NA+9, handed to HMT_NEWTQX on its own
  Slots<Real> T;       // NA+10 .. NA+9+N: function scales
};

inline Work work(Slots<Real> RWORK, Int N) {
  const Int n2 = N * N;
  const Int NA = na(N);
  return Work{
      .J = Matrix<Real>(&RWORK(1), N, N, N),
      .DX = RWORK.from(n2 + 1, N),
      .FB = RWORK.from(n2 + N + 1, N),
      .XB = RWORK.from(n2 + 2 * N + 1, N),
      .W1 = RWORK.from(n2 + 3 * N + 1, N),
      .W2 = RWORK.from(n2 + 4 * N + 1, N),
      .UPPER = RWORK.from(n2 + 5 * N + 1, N),
      .LOWER = RWORK.from(n2 + 6 * N + 1, N),
      .S = RWORK.from(n2 + 7 * N + 1, N),
      .ALPHA = RWORK(NA),
      .BETA = RWORK(NA + 1),
      .QXWORK = RWORK.from(NA + 2, 8),
      .QXLAST = RWORK(NA + 9),
      .T = RWORK.from(NA + 10, N),
  };
}

// RSCR: the matrix work of HMT_NEWTDX and the two vectors after it.
inline constexpr Int rscr_after_matrix(Int N) { return N * N + 1; }
inline constexpr Int rscr_after_vector(Int N) { return N * N + N + 1; }

}  // namespace brynew_layout

}  // namespace cvb

#endif  // CVB_EQUATIONS_BRYNEW_LAYOUT_H
