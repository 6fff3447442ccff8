// CVB_CONSUM: one row of a summary table of the results summary, written
// by the convergence and the optimization writers alike.
#ifndef CVB_REPORT_COMMON_CONSUM_H
#define CVB_REPORT_COMMON_CONSUM_H

#include "format/types.h"

namespace cvb {

// Kinds of summary table; a negative kind is the other table of a pair.
enum SummaryKind : Int {
  kSumSpecs = 1,        // CNV_SPEC
  kSumTears = 2,        // CNV_TEAR; -2 CNV_TVAR
  kSumNone = 3,         // writes nothing
  kSumFinalValues = 4,  // CONV_PLT; -4 DSGN_PLT
  kSumTearHistory = 5,  // CONV_HIS_TS
  kSumSpecHistory = 6,  // CONV_HIS_DS
  kSumConstraints = 7,  // OPT_CONST
  kSumOptTears = 8,     // OPT_TEAR; -8 OPT_TEAV
  kSumVaried = 9,       // OPT_VARY
};

// The table's status flag (ISTAT), raised by its rows.
inline constexpr Int kTableConverged = 0;
inline constexpr Int kTableNotConverged = 1;  // a row flagged "*"
inline constexpr Int kTableAtBound = 2;       // a row at a bound ("* UB", "* LB")

// IPOS of a row.
inline constexpr Int kPosFirst = 0;
inline constexpr Int kPosLast = -1;
inline constexpr Int kPosOnly = -2;

// One row of a summary table. The row's descriptor (pool words from
// LDESC): word 1 the row's number, then
//   kind 4:  words 2-8 the 25-character stream name, 9-16 substream,
//            component, attribute and element (2 words each);
//   kind -4: words 2-11 the 40-character description, 12-18 the
//            25-character spec or calculator name;
//   kinds 5, 8: words 2-11 five 8-character identifiers;
//   kind -5: word 2 a word count c, words 3 to c + 2 the text;
//   kind 6:  (no number) 8-word entries, one per spec name.
struct ConsumArgs {
  Int KIND = 0;               // 1 the table's kind
  Int NROWS = 0;              // 2 its rows
  const Int* NAME = nullptr;  // 3 the row's name
  Int NNAME = 0;              // 4 its length in words (kind 6: the number of spec names)
  Real R5 = 0.0;              // 5-8 the row's values
  Real R6 = 0.0;
  Real R7 = 0.0;
  Real R8 = 0.0;
  const Int* TEXT = nullptr;   // 9 12 characters (kind -2: a word count, then the words)
  Int FLAG = 0;                // 10 the flag word (kinds 5, 6: the iteration number)
  const Int* TEXT8 = nullptr;  // 11 two words
  Int IPOS = 0;                // 12 -2 only row, 0 first, -1 last, else rows written
  const Int* IDENT = nullptr;  // 13 identity text
  Int NIDENT = 0;              // 14 its word count
  Int LDESC = 0;               // 15 pool position of the row's descriptor
  Int* ISTAT = nullptr;        // 16 the table's status flag
  Int BLOCK = 0;               // 17 the block
};
void CVB_CONSUM(const ConsumArgs& a);

}  // namespace cvb

#endif  // CVB_REPORT_COMMON_CONSUM_H
