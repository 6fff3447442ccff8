// Where the multivariable kernel keeps things in the host's vectors: the
// solver's parameter block and the weights in RPARAM, the solver's integer
// state in IWORK, the kernel's words and the weights in RWORK, the inverse
// Jacobian in RSCR. The solver's own slot meanings are told in cvb/host.h.
#ifndef CVB_EQUATIONS_MLTVAR_LAYOUT_H
#define CVB_EQUATIONS_MLTVAR_LAYOUT_H

#include "cvb/host.h"
#include "frame/slots.h"

namespace cvb::mltvar {

// RPARAM: slots 1..16 the solver's parameter and state block, 17..16+N a
// weight per function given by the host.
inline constexpr Int kParamWords = HMT_YSOLVE_NPARAM;
inline constexpr Int kSCALE = 1;  // inputs, 0 (or RMISS) for the default
inline constexpr Int kFNU = 2;
inline constexpr Int kFLA = 3;  // the first trust radius (in force)
inline constexpr Int kTAU = 4;
inline constexpr Int kEntry = 5;  // set by the kernel: 0 on the first call
inline constexpr Int kPHMIN = 6;
inline constexpr Int kEPS = 7;    // tolerance of the weighted errors
inline constexpr Int kMAXIT = 8;  // accepted steps
inline constexpr Int kERROR = 9;  // outputs; the traced values
inline constexpr Int kGAMMA = 10;
inline constexpr Int kXITR = 11;         // accepted steps
inline constexpr Int kXFCT = 12;         // function evaluations
inline constexpr Int kXDER = 13;         // difference Jacobians
inline constexpr Int kBaseNorm = 14;     // weighted norm of F at the base point
inline constexpr Int kDELTA = 15;        // trust radius
inline constexpr Int kNormAtDiffs = 16;  // the norm where the last differences began
// The weight of function i, given by the host (RMISS or not positive: 1).
inline constexpr Int given_weight(Int i) { return kParamWords + i; }
inline constexpr Int rparam_size(Int N) { return kParamWords + N; }
// IPARAM(1): the iteration limit the report prints; the kernel reads none.
inline constexpr Int kReportMAXIT = 1;
inline Slots<Real> param_block(Slots<Real> RPARAM) { return RPARAM.from(1, kParamWords); }
inline Slots<Real> given_weights(Slots<Real> RPARAM, Int N) { return RPARAM.from(kParamWords + 1, N); }

// IWORK: the solver's integer state.
inline constexpr Int kStateWords = HMT_YSOLVE_NSTATE;
inline constexpr Int kContinuation = 1;  // >= 0: evaluate the new point
inline constexpr Int kResult = 2;        // 0 converged, -1..-7 errors
inline constexpr Int kEntryPoint = 3;    // 1 starts the solver
inline constexpr Int kColumn = 4;        // -1: no difference column pending

// RWORK: slots 1..6 the kernel's words, cleared on the first call (slot 1
// is the base of RPARAM(5) on later calls), then the weights the solver
// uses, one per function.
inline constexpr Int kKernelWords = 6;
inline constexpr Int kEntryBase = 1;
inline constexpr Int weight(Int i) { return kKernelWords + i; }
inline Slots<Real> weights(Slots<Real> RWORK, Int N) { return RWORK.from(kKernelWords + 1, N); }

// RSCR: the N by N inverse Jacobian, by columns.
inline Slots<Real> inverse_matrix(Slots<Real> RSCR, Int N) { return RSCR.from(1, N * N); }

}  // namespace cvb::mltvar

#endif  // CVB_EQUATIONS_MLTVAR_LAYOUT_H
