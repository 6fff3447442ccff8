// The pieces every optimization report writer shares: the name lines of
// the block (CVB_OPTNMS) and how it ended with its final values
// (CVB_OPTHIS).
#ifndef CVB_REPORT_OPTIMIZATION_OPT_H
#define CVB_REPORT_OPTIMIZATION_OPT_H

#include "frame/slots.h"
#include "report/common/block_status.h"

namespace cvb {

// Slots of the writers' results vector.
inline constexpr Int kResultsReportLevel = 1;
inline constexpr Int kResultsStatus = 5;
inline constexpr Int kResultsSlot16 = 16;  // handed to the status records as it is
inline constexpr Int kResultsTerminalLevel = 18;

// Name lines of an optimization block, in the report (mode below -1) or
// as progress lines while it converges (mode = pass number - 1).
struct OptnmsArgs {
  Int block;
  Int mode;
  Int nvar;                  // entries of `entries` to scan
  Slots<const Int> entries;  // +row: tear-stream variable, -row: calculator tear
  Int NCON;
  Slots<const Int> conrows;  // the constraints' rows in the spec table
  const Int* vt1;            // variable table 1 and its row width
  Int lvt1;
  const Int* vt2;  // variable table 2 and its row width
  Int lvt2;
  const Int* spectab;  // spec table and its row width
  Int lspec;
  Int* tear_items;  // receives 2 words per listed tear stream
  Int* con_items;   // receives 2 words per constraint
  Int unit;
  Int ntear_streams;  // 0 or less: no tear-stream or calculator-tear list
  Int* calc_items;    // receives 4 words per calculator tear variable
};
void CVB_OPTNMS(const OptnmsArgs& a);

// Method, status, counts, box, objective, constraints and final values.
// ERR and FLAGS are indexed by function: 1 to NTEAR the tear equations
// (NTEAR = N - NDEC), NTEAR + k constraint k.
struct OpthisArgs {
  Slots<const Real> NEWX;    //  1
  Slots<const Real> X;       //  2
  Slots<const Real> XMIN;    //  3
  Slots<const Real> XMAX;    //  4
  Slots<const Real> ERR;     //  5
  Int N;                     //  6
  Int unit;                  //  7
  Slots<const Int> codes;    //  8
  const Int* ident;          //  9 slots 17 to 19 the method name
  const Int* ident2;         // 10
  Int total;                 // 11 iterations (SQP: flowsheet passes)
  Int status;                // 12
  Int kind;                  // 13 the block's kind
  Slots<const Int> entries;  // 14
  Int nent;                  // 15
  const Int* T1;             // 16-21 the six variable tables
  const Int* LT1;
  const Int* T3;
  const Int* T2;
  const Int* LT2;
  const Int* T6;
  Int NCON;                  // 22
  Slots<Int> flags;          // 23 flags and constraint status words
  const Int* header;         // 24
  Slots<const Real> scale;   // 25
  Slots<const Int> results;  // 26 slot 1 the report level
  Slots<const Real> TOL;     // 27
  Real objective;            // 28
  Int NDEC;                  // 29
  Int M;                     // 37
  Int lastloop;              // 38
  Int count2;                // 39 SQP: iterations on the last outer loop
  Int termlevel;             // 40
  Int lnames;                // 41 row width of the names table
  const Int* names;          // 43
  Int block;                 // 44
};
void CVB_OPTHIS(const OpthisArgs& a);

}  // namespace cvb

#endif  // CVB_REPORT_OPTIMIZATION_OPT_H
