// The routines of the BOBYQA optimizer behind CVB_OPTBQA: the entry
// (checks, partition, start point), the main iteration, the initial set,
// the two subproblems, the model update, the rescue and the trace printer.
// All work on the scaled problem (bounds -1 and +1).
#ifndef CVB_OPTIMIZE_BOBYQA_ROUTINES_H
#define CVB_OPTIMIZE_BOBYQA_ROUTINES_H

#include "cvb/cvb.h"
#include "format/format.h"
#include "frame/slots.h"
#include "frame/text.h"
#include "optimize/bobyqa/optbqa_layout.h"

namespace cvb {

// The label of the optimizer in the message gate and its messages.
inline const Label kBobyqaLabel{"BOBYQA"};

// Resume codes in IWORK(1): where the optimizer continues when a value
// arrives.
enum class BobyqaResume : Int {
  kStart = 0,       // start a new run
  kInitialSet = 1,  // a value for the initial interpolation set
  kIteration = 2,   // a value for a trust-region or alternative step
  kRescue = 3,      // a value for a provisional point of a rescue
};

// ISTAT of one optimizer step, the values the penalty layer hands on.
enum class BobyqaStatus : Int {
  kEnded = 1,      // the run has ended; X is its final point
  kEvaluate = 2,   // evaluate at X and call again
  kRejected = 100  // the run cannot start; a message says why
};
constexpr Int as_int(BobyqaStatus s) { return static_cast<Int>(s); }

// Levels at which the optimizer traces (message level for channel A, the
// terminal level for channel B).
inline constexpr Int kTraceVariables = 5;    // the layer's variables and each request
inline constexpr Int kTraceReturn = 5;       // the end of a run
inline constexpr Int kTraceNewRho = 6;       // each reduction of RHO
inline constexpr Int kTraceRescueValue = 7;  // each value of a rescue
inline constexpr Int kTraceValue = 8;        // each value of the initial set and the iteration
inline constexpr Int kStdoutLevel = 1;       // the two lines written to standard output

// The optimizer's scalar state (the exported block).
inline cvb_bobyqa1_block& bobyqa1() { return CVB_BOBYQA1; }

// Levels that steer the optimizer's messages and traces.
struct BobyqaLevels {
  Int message = 0;   // INFO(1) (IMISS: the default print level): the trace unit
  Int terminal = 0;  // terminal trace level
};

// CVB_BOBYQA: one step of the optimizer on the scaled problem.
struct BobyqaArgs {
  Int n;
  Int NPT;
  Slots<Real> X;
  Slots<Real> XL;
  Slots<Real> XU;
  Real RHOBEG;
  Real RHOEND;
  BobyqaLevels levels;
  Int MAXFUN;
  Slots<Real> W;  // the workspace: RPARAM from slot 7
  Slots<Int> IWORK;
  Int IC;
  Int& ISTAT;
  Real FPEN;
  const Int* INFO;  // handed to the message gate
};
void CVB_BOBYQA(const BobyqaArgs& a);

// CVB_BOBYQB: the main iteration, resumed at the step that IWORK(1) names.
struct BobyqbArgs {
  Int n;
  Int NPT;
  Slots<Real> X;
  Slots<Real> XL;
  Slots<Real> XU;
  Real RHOBEG;
  Real RHOEND;
  BobyqaLevels levels;
  Int MAXFUN;
  const BobyqaWorkspace& w;
  Slots<Int> IWORK;
  Int& ISTAT;
  Real FPEN;
  const Int* INFO;
};
void CVB_BOBYQB(const BobyqbArgs& a);

// CVB_PRELIM: the initial interpolation set, one point per call. With
// `arrived` false a new run begins at X; otherwise the value FCUR of the
// point asked for last has arrived. Returns true when the set is complete
// (the iteration is set up next), false when X holds a point to evaluate.
bool CVB_PRELIM(const BobyqbArgs& a, bool arrived);

// CVB_TRSBOX: trust-region step within the bounds.
void CVB_TRSBOX(Int n,
                Int NPT,
                Matrix<Real> XPT,
                Slots<const Real> XOPT,
                Slots<const Real> GOPT,
                Slots<const Real> HQ,
                Slots<const Real> PQ,
                Slots<const Real> SL,
                Slots<const Real> SU,
                Real DELTA,
                Slots<Real> XNEW,
                Slots<Real> D,
                Slots<Real> GNEW,
                Slots<Real> XBDI,
                Slots<Real> S,
                Slots<Real> HS,
                Slots<Real> HRED,
                Real& DSQ,
                Real& CRVMIN);

// CVB_ALTMOV: alternative move of interpolation point KNEW.
void CVB_ALTMOV(Int n,
                Int NPT,
                Matrix<Real> XPT,
                Slots<const Real> XOPT,
                Matrix<Real> BMAT,
                Matrix<Real> ZMAT,
                Int NDIM,
                Slots<const Real> SL,
                Slots<const Real> SU,
                Int KOPT,
                Int KNEW,
                Real ADELT,
                Slots<Real> XNEW,
                Slots<Real> XALT,
                Real& ALPHA,
                Real& CAUCHY,
                Slots<Real> GLAG,
                Slots<Real> HCOL,
                Slots<Real> W);

// CVB_UPDATE: BMAT and ZMAT after point KNEW is replaced.
void CVB_UPDATE(Int n,
                Int NPT,
                Matrix<Real> BMAT,
                Matrix<Real> ZMAT,
                Int NDIM,
                Slots<Real> VLAG,
                Real BETA,
                Real DENOM,
                Int KNEW,
                Slots<Real> WSCR);

// CVB_RESCUE: rebuilds the interpolation system around XOPT; asks for
// values by reverse communication (IWORK(1) = 3, the point in RW(1..n)).
struct RescueArgs {
  Int n;
  Int NPT;
  Slots<const Real> XL;
  Slots<const Real> XU;
  BobyqaLevels levels;
  Int MAXFUN;
  const BobyqaWorkspace& w;
  Matrix<Real> PTSAUX;  // 2 x n
  Slots<Real> PTSID;
  Slots<Real> RW;
  Slots<Int> IWORK;
  Real FPEN;
};
void CVB_RESCUE(const RescueArgs& a);
// Where the rescue takes its three work areas from the scratch part.
struct RescueScratch {
  Matrix<Real> PTSAUX;
  Slots<Real> PTSID, RW;
};
RescueScratch rescue_scratch(const BobyqaWorkspace& w);

// CVB_BQPRNT: one trace block; channel A is the trace unit, channel B the
// terminal buffer.
enum class BqprntBlock : Int {
  kVariables = 1,  // the point, its bounds and the penalised values
  kValue = 2,      // a function value received and its point
  kReturn = 3,     // the end of an optimizer run
  kNewRho = 4,     // a reduction of RHO
  kRequest = 5,    // the point the host is asked to evaluate
};
void CVB_BQPRNT(BqprntBlock selector,
                Int n,
                Slots<const Real> X,
                Slots<const Real> XL,
                Slots<const Real> XU,
                Real FPEN,
                Real value,
                bool A,
                bool B);

// A line written to standard output (the two conditions of the main
// iteration that bypass the message gate).
void bobyqa_stdout(const fmt::Format& f);

namespace for_testing::bobyqa {
void reset_saved_for_testing();
}
namespace for_testing::bobyqb {
void reset_saved_for_testing();
}
namespace for_testing::prelim {
void reset_saved_for_testing();
}
namespace for_testing::rescue {
void reset_saved_for_testing();
}

}  // namespace cvb

#endif  // CVB_OPTIMIZE_BOBYQA_ROUTINES_H
