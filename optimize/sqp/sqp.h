// The SQP block's routines: the kernel entered by the host and the helpers
// it calls for derivatives, scales, units and traces. Values are scaled
// (variables by their scales, functions by theirs) unless a name says
// "user units".
#ifndef CVB_OPTIMIZE_SQP_SQP_H
#define CVB_OPTIMIZE_SQP_SQP_H

#include "cvb/cvb.h"
#include "frame/slots.h"
#include "frame/text.h"
#include "frame/values.h"

namespace cvb {

inline const Label kOptiphLabel{"OPTIPH"};

// Diagnostic levels (INFO(1)) from which the block and its helpers trace.
namespace sqp {
inline constexpr Int kTraceIteration = 4;  // the gradient, each line search, the step magnitude
inline constexpr Int kTraceTears = 6;      // tear iterations, variable and derivative tables, step tuning
inline constexpr Int kTracePoints = 7;     // X and F of each tear step; derivatives in user units
inline constexpr Int kTraceDetail = 8;     // noise points; scaled values and derivatives
inline constexpr Int kTraceEntry = 9;      // X and F on entering and leaving
inline constexpr Int kTraceNewX = 10;      // the library's optimum

// Kind codes of tear variables (the KIND vector).
enum TearKind : Int {
  kComponentFlow = 0,      // a component flow, scaled by its stream group's total
  kMolarEnthalpy = 1,      // held in units of the reference enthalpy
  kReferencePressure = 2,  // a pressure held in units of the reference pressure
  kPressure = 3,           // a pressure in Pa, scaled by at least 0.001 of the reference
};

// The host's reference values (HDM_RGLOB slots 6 and 8, refhost.h).
inline Real reference_pressure() { return rglob(6); }
inline Real reference_enthalpy() { return rglob(8); }

// The factor a tear variable of `kind` is held in: what the traces
// multiply it by to show it.
inline Real tear_kind_factor(Int kind) {
  if (kind == kMolarEnthalpy) return reference_enthalpy();
  if (kind == kReferencePressure) return reference_pressure();
  return 1.0;
}
}  // namespace sqp

// ----------------------------------------------------------- CVB_OPTIPH
// The export's arguments by position (11, 18, 20, 22 and 24 are not read).
struct OptiphArgs {
  Slots<Real> X;            //  1
  Slots<Real> XOLD;         //  2
  Int N;                    //  3
  Slots<Real> F;            //  4
  Slots<Real> FOLD;         //  5
  Int NDEC;                 //  6
  Slots<const Real> TOL;    //  7
  Int& IGO;                 //  8
  Int& ISTAT;               //  9
  Slots<const Int> INFO;    // 10
  Int IC;                   // 12
  Slots<Real> RWORK;        // 13
  Int LRWORK;               // 14
  Slots<Int> IWORK;         // 15
  Int KIW;                  // 16
  Slots<Real> RSCR;         // 17
  Slots<const Int> IVDESC;  // 19
  Slots<Real> RPARAM;       // 21
  Slots<const Int> IPARAM;  // 23
  Slots<Real> XMIN;         // 25
  Slots<Real> XMAX;         // 26
  Real& FOBJ;               // 27
  Int NEQ;                  // 28
  Int NINEQ;                // 29
  Int NCON;                 // 30
  Int KIW31;                // 31
  Int NUNCV;                // 32
  Int M;                    // 33
  Int& KFLAG;               // 34
  Int LDESC;                // 35
};

// ISTAT values of the block.
enum class OptiphStatus : Int {
  kConverged = CVB_OPTIPH_CONVERGED,
  kEvaluate = CVB_OPTIPH_EVALUATE,
  kSearchFailed = CVB_OPTIPH_SEARCH_FAILED,
  kLibraryFirst = CVB_OPTIPH_UPHILL,         // 14..21: library failures 4..11
  kInfeasibleQp = CVB_OPTIPH_QP_INFEASIBLE,  // also: converged, but the line-search quality below 0.8
  kIterationLimit = CVB_OPTIPH_ITERATION_LIMIT,
  // The library answered a code it does not document, or it was called
  // more than 100 times within one call without asking for a point. Not
  // 22: the writers would show the iteration limit for it. Not a code the
  // writers give a reason for either: they show it as "NOT CONVERGED".
  kLibraryUnusable = CVB_OPTIPH_LIBRARY_UNUSABLE,
  kViolated = CVB_OPTIPH_VIOLATED,
  kRefused = CVB_OPTIPH_REFUSED,
};

void CVB_OPTIPH(const OptiphArgs& a);

namespace for_testing::optiph {
void reset_saved_for_testing();
// Called after every library call with the MODE it returned and the
// line-search flag, which it may change: the codes and call chains the
// reference library never produces. Null (the default) calls nothing;
// reset_saved_for_testing() clears it.
using LibraryHook = void (*)(Int& MODE, Int& LSFLAG);
void set_library_hook(LibraryHook hook);
}  // namespace for_testing::optiph

// ----------------------------------------------------------- CVB_FDPERT
struct FdpertArgs {
  Int& ISTATE;  // IWORK(2): 0 start ... 5, -1 complete
  Int& IPERT;   // HDM_PERTB slot 1: the variable perturbed
  Int N;
  Int NTEAR;
  Int M;
  Slots<Real> X;
  Slots<const Real> DXL;
  Slots<const Real> DXU;
  Slots<Real> STEP;        // signed step of variable j
  Slots<const Int> MAP;    // perturbation order, used when MAP(1) > 0
  Slots<const Int> SEL;    // selection of tear variables; SEL(1) < 0 all
  Slots<const Int> KIND;   // kind code of each tear variable
  Slots<const Int> FIXED;  // 1: the variable's step is never tuned
  Int OBJFLAG;             // 1: the objective is differentiated too
  Real& FOBJ;
  Real& FBASE;  // RWORK(LFOBJ): the base objective
  Slots<Real> F;
  Slots<Real> FC;  // base function values
  Int LD;
  Matrix<Real> JAC;
  Slots<Real> GRAD;
  Slots<const Int> ICTL;   // 1 T, 2 option word, 3 box mode, 4 not read
  Slots<const Real> RCTL;  // c1 .. c5
  Slots<Int> ISAVE;        // IWORK(16..19): k, trial count, settled, noise count
  Slots<Real> W;           // work words W0..W7 (RWORK(LRES)..)
  Slots<Real> FERR;        // FERR(1) the objective, FERR(1 + i) function i
  Int LEVEL;
  Int IUNIT;
  Matrix<Real> FPT;
  Slots<Real> OBJP;
  Slots<Real> XPT;
  Int ITER;
  Slots<const Real> LAM;
  Int NINEQ;
  Int KALG;
};

// Slots of ICTL and ISAVE.
inline constexpr Int kCtlTrials = 1;  // T
inline constexpr Int kCtlOption = 2;  // option word: units two-point, tens base again, hundreds noise
inline constexpr Int kCtlBox = 3;     // box mode
// Box modes (ICTL(3)): what DXL and DXU bound.
inline constexpr Int kBoxNone = 0;         // nothing: a wide symmetric box
inline constexpr Int kBoxBounds = 1;       // the variable: the box is the room left to them
inline constexpr Int kBoxSteps = 2;        // the step itself
inline constexpr Int kSaveK = 1;           // the variable in order
inline constexpr Int kSaveTrials = 2;      // its step trials (noise evaluations)
inline constexpr Int kSaveSettled = 3;     // 1: its step is settled
inline constexpr Int kSaveNoiseCount = 4;  // derivative evaluations that estimated the noise

// The state word IWORK(2).
enum class FdpertState : Int {
  kStart = 0,
  kNoise = 1,
  kBase = 2,
  kNext = 3,
  kFirst = 4,
  kSecond = 5,
  kComplete = -1,
};

void CVB_FDPERT(const FdpertArgs& a);

// True while the first difference point now out (state kFirst) may come
// back with values that are not finite: CVB_FDPERT then takes the point
// on the other side of the base instead, once per variable.
bool fdpert_may_reverse();

namespace for_testing::fdpert {
void reset_saved_for_testing();
}  // namespace for_testing::fdpert

// ----------------------------------------------------- scales and units
// Scale of tear variable I from the values XV of the NT tear variables.
Real CVB_TEARSC(Int I, Slots<const Real> XV, Int NT, Slots<const Int> KIND, Slots<const Int> GROUP);

// Factor A and offset B of units code ID: a value v is (v - B) / A in user
// units.
void CVB_GETRAB(Int ID, Real& A, Real& B);

// The same for the units code of a variable.
void CVB_VARUCF(Int ID, Real& A, Real& B);

namespace for_testing::varucf {
void reset_saved_for_testing();
}  // namespace for_testing::varucf

// --------------------------------------------------------------- traces
// The point and its scales as the traces show them.
struct TracePoint {
  Int N;
  Int M;
  Int NTEAR;
  Int LD;
  Slots<const Real> X;
  Real FOBJ;
  Slots<const Real> F;
  Slots<const Real> XS;
  Real OBJSCALE;
  Slots<const Real> FS;
  Slots<const Real> DXL;
  Slots<const Real> DXU;
};

struct OpttrcArgs {
  Int MODE;  // 1 iteration trace, 2 variable table
  TracePoint P;
  Slots<const Real> DIR;
  Slots<Real> RSCR;
  Int IUNIT;
  Int LDESC;
  Slots<const Int> IVDESC;
  Int LEVEL;
  Int ITER;
  Int IC;
  Int ITRTYP;
  Int IPERT;
  Slots<const Int> KIND;
  bool scaled;  // X, F, FOBJ are scaled (else already in host units)
};

void CVB_OPTTRC(const OpttrcArgs& a);

struct DertabArgs {
  Int ITER;
  TracePoint P;
  Matrix<const Real> JAC;
  Matrix<const Real> FPT;
  Slots<const Real> GRAD;
  Slots<const Real> OBJP;
  Slots<const Real> XPT;
  Slots<const Real> LAM;
  Int IUNIT;
  Int LDESC;
  Slots<const Int> IVDESC;
  Slots<Real> RSCR;
  Int NINEQ;
  Int KALG;
  Int LEVEL;
  Slots<const Int> KIND;
};

void CVB_DERTAB(const DertabArgs& a);

}  // namespace cvb

#endif  // CVB_OPTIMIZE_SQP_SQP_H
