// The pieces shared by the equation-solving report writers: block names,
// status and final values, the block status records, the summary tables and
// the history data sets.
#ifndef CVB_REPORT_CONVERGENCE_CBK_H
#define CVB_REPORT_CONVERGENCE_CBK_H

#include "frame/slots.h"

namespace cvb {

// Block names (and, during convergence, the progress lines).
struct CbknmsArgs {
  Int block;
  Int kind;                  // 1 tear streams, 2 design specs, 3 both
  Int mode;                  // -2 report; else the pass number minus one
  Int nvar;                  // the block's variables
  Slots<const Int> entries;  // variable entries: +row tear, -row calculator tear
  Int nspec;
  Slots<const Int> specrows;
  const Int* vt1;            // variable table 1 and its row width
  Int lvt1;
  const Int* vt2;            // variable table 2 and its row width
  Int lvt2;
  const Int* spectab;        // spec table and its row width
  Int lspec;
  Int* tear_items;           // receives 2 words per listed tear stream
  Int* spec_items;           // receives 2 words per spec
  Int unit;                  // output unit
};
void CVB_CBKNMS(const CbknmsArgs& a);

// Name lines: NLINES lines stored from pool position LOC, each its word
// count then its words.
struct Cbknms2Args {
  const Int* items;
  Int nitems;
  Int P;
  Int LOC;
  Int* NLINES;
  Int G;  // negative: 4-word items
};
void CVB_CBKNMS2(const Cbknms2Args& a);

// Method, status, counts, box and final values.
struct CbkhisArgs {
  Slots<const Real> NEWX;
  Slots<const Real> X;
  Slots<const Real> ERR;
  Int N;
  Int unit;
  Slots<const Int> codes;
  const Int* ident;
  const Int* ident2;
  Int total;
  Int status;
  Int kind;
  Slots<const Int> entries;
  Int nvar;
  const Int* T1;
  const Int* LT1;
  const Int* T3;
  const Int* T2;
  const Int* LT2;
  const Int* T6;
  Int nspec;
  Slots<Int> flags;
  const Int* header;
  Slots<const Real> scale;
  Slots<const Int> results;
  Slots<const Real> TOL;
  Int lastloop;
  Int newton;
  Int termlevel;
  Int block;
  const Int* spectab;
  Int lspec;
};
void CVB_CBKHIS(const CbkhisArgs& a);

// Block status records of the results summary.
struct BlkstsArgs {
  const Int* ident;
  const Int* method;
  Int status;
  Int slot16;
  Int ntear;
  Int block;
};
void CVB_BLKSTS(const BlkstsArgs& a);

}  // namespace cvb

#endif  // CVB_REPORT_CONVERGENCE_CBK_H
