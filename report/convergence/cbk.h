// The pieces shared by the equation-solving report writers: block names,
// status and final values, the block status records, the summary tables and
// the history data sets.
#ifndef CVB_REPORT_CONVERGENCE_CBK_H
#define CVB_REPORT_CONVERGENCE_CBK_H

#include "frame/slots.h"

namespace cvb {

// The argument structs keep the exported routines' given names, in their
// order, with their positions; positions no routine reads keep none.

// Block names (and, during convergence, the progress lines).
struct CbknmsArgs {
  Int BLOCK = 0;                //  1 the block (HDM_LOCATM handle)
  Int KIND = 0;                 //  2 1 tear streams, 2 design specs, 3 both
  Int MODE = 0;                 //  3 -2 report; else the pass number minus one
  Int NVAR = 0;                 //  4 the block's variables
  Slots<const Int> ENTRY;       //  5 variable entries: +row tear, -row calculator tear
  Int NSPEC = 0;                //  6
  Slots<const Int> SPECRW;      //  7 spec rows (NSPEC)
  const Int* VTAB1 = nullptr;   //  8 variable table 1
  Int LVTAB1 = 0;               //  9 its row width
  const Int* VTAB2 = nullptr;   // 11 variable table 2
  Int LVTAB2 = 0;               // 12 its row width
  const Int* SPCTAB = nullptr;  // 17 spec table
  Int LSPCTB = 0;               // 18 its row width
  Int* TRITEM = nullptr;        // 21 receives 2 words per listed tear stream
  Int* SPITEM = nullptr;        // 23 receives 2 words per spec
  Int IUNIT = 0;                // 24 output unit
};
void CVB_CBKNMS(const CbknmsArgs& a);

// Name lines: NLINES lines stored from pool position LOC, each its word
// count then its words.
struct Cbknms2Args {
  const Int* ITEMS = nullptr;  // 1 the name items
  Int NITEMS = 0;              // 2
  Int P = 0;                   // 3 names per line
  Int LOC = 0;                 // 5 pool position of the first line
  Int* NLINES = nullptr;       // 6 out
  Int G = 0;                   // 7 negative: 4-word items
};
void CVB_CBKNMS2(const Cbknms2Args& a);

// Method, status, counts, box and final values.
struct CbkhisArgs {
  Slots<const Real> NEWX;       //  1 the next point the method produced (N)
  Slots<const Real> X;          //  2 the point last evaluated (N)
  Slots<const Real> ERR;        //  3 G(X) - X there (N)
  Int N = 0;                    //  4 variables
  Int IUNIT = 0;                //  5 report unit
  Slots<const Int> CODES;       //  6 variable codes (N)
  const Int* IDENT = nullptr;   //  7 identity vector: 1-2 block ID, 17-19 method
  const Int* IDENT2 = nullptr;  //  8 passed on to the summary writers
  Int NTOTAL = 0;               //  9 iterations (flowsheet passes for Newton)
  Int ISTAT = 0;                // 10 status code
  Int KIND = 0;                 // 11 the block's kind
  Slots<const Int> ENTRY;       // 12 variable entries (NVAR)
  Int NVAR = 0;                 // 13
  const Int* VTAB1 = nullptr;   // 14 variable table 1
  const Int* LVTAB1 = nullptr;  // 15 its row width
  const Int* VTAB3 = nullptr;   // 16 the third table
  const Int* VTAB2 = nullptr;   // 17 variable table 2
  const Int* LVTAB2 = nullptr;  // 18 its row width
  const Int* VTAB6 = nullptr;   // 19 the sixth table
  Int NSPEC = 0;                // 20 design specs
  Slots<Int> FLAGS;             // 21 flags (N), normalised in place
  const Int* HEADER = nullptr;  // 22 report-header vector
  Slots<const Real> SCALE;      // 23 scale factors (N)
  Slots<const Int> IRES;        // 24 the writer's results: 1 report level
  Slots<const Real> TOL;        // 25 (N)
  Int NLAST = 0;                // 26 iterations (passes for Newton) on the last outer loop
  Int NNEWT = 0;                // 27 Newton iterations on the last outer loop
  Int ITERM = 0;                // 28 terminal level
  Int BLOCK = 0;                // 29 the block (HDM_LOCATM handle)
  const Int* SPCTAB = nullptr;  // 30 spec table
  Int LSPCTB = 0;               // 31 its row width
};
void CVB_CBKHIS(const CbkhisArgs& a);

// Block status records of the results summary.
// (internal; positions 6 to 8 are not read).
struct BlkstsArgs {
  const Int* ident = nullptr;   // 1 the block's identity vector
  const Int* method = nullptr;  // 2 the method name (slot 17 of it)
  Int status = 0;               // 3 the status code (slot 5 of the results)
  Int slot16 = 0;               // 4 slot 16 of the results
  Int ntear = 0;                // 5 tear streams
  Int block = 0;                // 9 the block
};
void CVB_BLKSTS(const BlkstsArgs& a);

}  // namespace cvb

#endif  // CVB_REPORT_CONVERGENCE_CBK_H
