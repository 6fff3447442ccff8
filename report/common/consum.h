// CVB_CONSUM: one row of a summary table of the results summary, written
// by the convergence and the optimization writers alike.
#ifndef CVB_REPORT_COMMON_CONSUM_H
#define CVB_REPORT_COMMON_CONSUM_H

#include "frame/types.h"

namespace cvb {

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

}  // namespace cvb

#endif  // CVB_REPORT_COMMON_CONSUM_H
