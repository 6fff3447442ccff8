// Parameter and work-vector slots of the single design-spec kernels
// (CVB_SECANI's list: the plain secant, the bracketing secant, interval
// halving): the parameters, the part of the root finder's vector that the
// plain secant method prepares, the bracketing secant's history and flags,
// and the interval-halving state. The only place that knows these slot
// numbers; hosts, report writers and tests name slots from here.
#ifndef CVB_EQUATIONS_SINGLE_SPEC_LAYOUT_H
#define CVB_EQUATIONS_SINGLE_SPEC_LAYOUT_H

#include "frame/slots.h"

namespace cvb {

// RPARAM and IPARAM of the single-spec kernels, 1-based.
namespace spec_param {
// RPARAM.
inline constexpr Int kFirstStep = 1;  // first step, fraction of the range (RMISS: default)
inline constexpr Int kMaxStep = 2;    // secant: largest step, fraction of the range (above 1 counts as 1)
inline constexpr Int kMinWidth = 2;   // interval halving: smallest interval width, scaled units
inline constexpr Int kXTOL = 3;       // secant methods: smallest scaled change that counts as movement
inline constexpr Int kRparamSlots = 3;
// IPARAM.
inline constexpr Int kMAXIT = 1;
inline constexpr Int kFailedBracket = 2;  // bracketing secant: 0 goes on for the smallest error after a
                                          // failed bracket, else it ends there (ISTAT 13)
inline constexpr Int kLastValue = 3;      // report only: where the variable was left (0 .. 3, 4 as is)
inline constexpr Int kMethod = 4;         // low 32 bits: kBracketingMethod, else the plain secant
inline constexpr Int kFlatResponse = 5;   // bracketing secant: 0 makes a flat response an error at once
                                          // (the report prints it as BRACKETING= NO, YES, CHKBNDS)
inline constexpr Int kIparamSlots = 5;

inline constexpr Int kBracketingMethod = 2;
inline constexpr Int kOldMethod = 1;  // report: "OLD" algorithm line
inline constexpr Int kGoOnAfterFailedBracket = 0;
inline constexpr Int kFlatIsError = 0;
}  // namespace spec_param

// RWORK of the plain secant method, handed whole to HMT_ROOT1N. We write
// slots 1 to 6 and read 15; the rest belongs to the root finder.
struct SecantWork {
  static constexpr Int kMinSlots = 15;
  static constexpr Int kPhaseWord = 15;
  Slots<Real> w;
  Real& lower() const { return w(1); }
  Real& upper() const { return w(2); }
  Real& step() const { return w(3); }  // first step, then the largest step
  Real& count() const { return w(4); }
  Real& tol() const { return w(5); }
  Real& pass() const { return w(6); }
  Real& phase_word() const { return w(kPhaseWord); }  // first decimal: the phase
};

// RWORK and IWORK of the bracketing secant (and the IWORK part of its
// bracket search).
struct ModsecWork {
  static constexpr Int kHistory = 7;     // (point, error) pairs in slots 5-18
  static constexpr Int kIworkSlots = 9;  // slots the method itself uses
  Slots<Real> r;
  Slots<Int> i;
  // Bracket, scaled points; the retained end's error carries the
  // Anderson-Bjorck factors.
  Real& A() const { return r(1); }
  Real& B() const { return r(2); }
  Real& FA() const { return r(3); }
  Real& FB() const { return r(4); }
  // History pair k, 1 the most recent.
  Real& hx(Int k) const { return r(5 + 2 * (k - 1)); }
  Real& hf(Int k) const { return r(6 + 2 * (k - 1)); }
  // Where a flat response was first met (RMISS when none).
  static constexpr Int kFlatX = 19;
  static constexpr Int kFlatF = 20;
  Real& flat_x() const { return r(kFlatX); }
  Real& flat_f() const { return r(kFlatF); }
  static constexpr Int kRworkSlots = 20;
  // IWORK slots, for hosts and tests that look at them.
  static constexpr Int kRegulaFalsiFlag = 5;
  static constexpr Int kStepMark = 6;
  static constexpr Int kFlatErrorFlag = 7;
  static constexpr Int kRestartCount = 8;
  static constexpr Int kDeferredStatus = 9;
  // Bracket search: state, bracketed flag, previous state, extension flag.
  Slots<Int> search() const { return i.from(1, 4); }
  Int& search_state() const { return i(1); }
  Int& bracketed() const { return i(2); }
  Int& rf_flag() const { return i(kRegulaFalsiFlag); }  // 1 regula falsi, else halve
  // Slot 6 means one thing per phase. Secant phase: doublings of the
  // secant step. While searching: the IC at which the search began (0 once
  // it failed). In the bracket: the end the latest point replaced, for the
  // correction.
  Int& doublings() const { return i(kStepMark); }
  Int& search_start() const { return i(kStepMark); }
  Int& latest_end() const { return i(kStepMark); }
  static constexpr Int kEndA = 1;
  static constexpr Int kEndB = 2;
  // In the bracket: steps proposed since it was formed, counted up to 2
  // (the search's previous-state slot, free once the bracket exists).
  Int& bracket_steps() const { return i(3); }
  Int& flat_error() const { return i(kFlatErrorFlag); }  // 1: the next flat response is an error
  Int& restarts() const { return i(kRestartCount); }     // extremum restarts and minimising steps
  Int& deferred() const { return i(kDeferredStatus); }   // status delivered on the next call
};

// The four integers of the bracket search (CVB_BRACKT, CVB_INHALF).
struct SearchState {
  Slots<Int> s;
  Int& state() const { return s(1); }
  Int& bracketed() const { return s(2); }
  Int& previous() const { return s(3); }   // in state 5: the state it came from
  Int& extension() const { return s(4); }  // 0 none, 1 downward, 2 upward
};

// RWORK and IWORK of interval halving.
struct InhalfWork {
  Slots<Real> r;
  Slots<Int> i;
  Real& A() const { return r(1); }
  Real& B() const { return r(2); }
  Real& FA() const { return r(3); }
  Real& FB() const { return r(4); }
  SearchState search() const { return {i.from(1, 4)}; }
  Int& halving_begun() const { return i(2); }  // 1 once halving has begun
};

}  // namespace cvb

#endif  // CVB_EQUATIONS_SINGLE_SPEC_LAYOUT_H
