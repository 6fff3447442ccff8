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

// One row of a summary table. The row's descriptor (pool words from
// `desc`): word 1 the row's number, then
//   kind 4:  words 2-8 the 25-character stream name, 9-16 substream,
//            component, attribute and element (2 words each);
//   kind -4: words 2-11 the 40-character description, 12-18 the
//            25-character spec or calculator name;
//   kinds 5, 8: words 2-11 five 8-character identifiers;
//   kind -5: word 2 a word count c, words 3 to c + 2 the text;
//   kind 6:  (no number) 8-word entries, one per spec name.
struct ConsumArgs {
  Int kind;
  Int nrows;
  const Int* name;
  Int nname;       // its length in words (kind 6: the number of spec names)
  Real r5, r6, r7, r8;
  const Int* text; // 12 characters (kind -2: a word count, then the words)
  Int flag;        // the flag word (kinds 5, 6: the iteration number)
  const Int* text8;
  Int position;    // -2 only row, 0 first, -1 last, else rows written
  const Int* ident;
  Int nident;      // word count of the identity text
  Int desc;        // pool position of the row's descriptor
  Int* status;     // the table's status flag
  Int block;
};
void CVB_CONSUM(const ConsumArgs& a);

// One history data set.
struct HisdstArgs {
  Int H;                   // history kind 1 to 8
  Int npoint;
  Int ncurve;
  Slots<const Int> cflags; // per curve; its mark is 1 when the flag is not 1
  const Int* ids;          // per curve an 8-character identifier (2 words)
  const Int* names;        // the name set of kinds 1, 2, 8 (2 words each)
  Int nnames;
  const Real* Y;           // Y(j, c) at Y[(c - 1) * ldy + j - 1]
  Int ldy;
  const Int* ident;
  Int block;
  Int first;               // kind 1: not 0 for the first plot of the block
};
void CVB_HISDST(const HisdstArgs& a);

}  // namespace cvb

#endif  // CVB_REPORT_CONVERGENCE_CBK_H
