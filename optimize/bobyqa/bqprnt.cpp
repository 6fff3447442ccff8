// Trace blocks of the BOBYQA optimizer. Each line goes to the trace unit
// (channel A) and then to the terminal buffer (channel B), as the caller's
// flags say. Lists of X go five values to a line.
#include <vector>

#include "cvb/host.h"
#include "frame/output.h"
#include "optimize/bobyqa/routines.h"

namespace cvb {

namespace {

constexpr Format kVarsHead{"(/6X,'INDEPENDENT VARIABLES:')"};
constexpr Format kVarsCols{"(7X,'VARIABLE',4X,'LOWER BOUND',4X,'UPPER BOUND',10X,'VALUE')"};
constexpr Format kVarsLine{"(12X,I4,2X,6G15.5/1(8X,6G15.5))"};
constexpr Format kObjective{"(/6X,'OBJECTIVE FUNCTION :',1X,G15.5)"};
constexpr Format kPenalty{"(6X,'CONSTRAINT PENALTY :',1X,G15.5)"};
constexpr Format kPrefactor{"(6X,'PENALTY PREFACTOR  :',1X,G15.5)"};
constexpr Format kLagrangian{"(6X,'LAGRANGIAN FUNCTION:',1X,G15.5/10X)"};
constexpr Format kValue{"(6X,'FUNCTION NUMBER',I6,'    F =',1P,D18.10/6X,'THE CORRESPONDING X IS:'/1(3X,5D15.6))"};
constexpr Format kReturn{"(6X,'AT THE RETURN FROM BOBYQA',5X,'NUMBER OF FUNCTION VALUES =',I6)"};
constexpr Format kLeast{"(6X,'LEAST VALUE OF F =',1P,D23.15/6X,'THE CORRESPONDING X IS:'/1(2X,5D15.6))"};
constexpr Format kNewRho{"(6X,'NEW RHO =',1P,D11.4,5X,'NUMBER OF',' FUNCTION VALUES =',I6)"};
constexpr Format kRequest{"(6X,'NEW OBJ-FUNCTION REQUESTED FOR X:'/8X,1(2X,5D15.6))"};

// The platform's standard-output unit.
constexpr Int kStandardOutput = 6;

// One line on the channels that are on. The terminal is shown `records`
// records, the count fixed for each line: for the lines that carry an X
// list that is the heading records only, the values stay in the buffer.
void line(bool A, bool B, const Format& f, const List& values, Int records) {
  if (A) trace_write(f, values);
  if (B) {
    fmt::write_internal(&HDM_MAXWRT[0][0], HDM_RECORD_LENGTH, HDM_MAXWRT_RECORDS, 1, f, values.items());
    HDM_WRTTRM(&records);
  }
}

List with_x(List l, Int n, Slots<const Real> X) {
  for (Int i = 1; i <= n; ++i) l.add(X(i));
  return l;
}

}  // namespace

void CVB_BQPRNT(BqprntBlock selector,
                Int n,
                Slots<const Real> X,
                Slots<const Real> XL,
                Slots<const Real> XU,
                Real FPEN,
                Real value,
                bool A,
                bool B) {
  if (!A && !B) return;
  const cvb_bobyqa1_block& s = bobyqa1();
  switch (selector) {
    case BqprntBlock::kVariables:
      line(A, B, kVarsHead, {}, 2);
      line(A, B, kVarsCols, {}, 1);
      for (Int i = 1; i <= n; ++i) line(A, B, kVarsLine, List{i, XL(i), XU(i), X(i)}, 1);
      line(A, B, kObjective, List{FPEN - s.PFAC * s.PSUM}, 2);
      line(A, B, kPenalty, List{s.PSUM}, 1);
      line(A, B, kPrefactor, List{s.PFAC}, 1);
      line(A, B, kLagrangian, List{FPEN}, 2);
      break;
    case BqprntBlock::kValue: line(A, B, kValue, with_x(List{s.NF, value}, n, X), 2); break;
    case BqprntBlock::kReturn:
      line(A, B, kReturn, List{s.NF}, 1);
      line(A, B, kLeast, with_x(List{value}, n, X), 2);
      break;
    case BqprntBlock::kNewRho:
      line(A, B, kNewRho, List{s.RHO, s.NF}, 1);
      line(A, B, kLeast, with_x(List{value}, n, X), 2);
      break;
    case BqprntBlock::kRequest: line(A, B, kRequest, with_x(List{}, n, X), 2); break;
  }
}

void bobyqa_stdout(const Format& f) { fmt::write_unit(kStandardOutput, f, {}); }

}  // namespace cvb
