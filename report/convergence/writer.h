// The report writers of the equation-solving methods share one argument
// list and one order of work; they differ in their parameter lines and in
// a few line counts. WriterArgs is that list, bound once from the 54
// pointers the host passes (exports/writer_binding.h); write_block() is
// the order of work, told with the pieces a method supplies.
#ifndef CVB_REPORT_CONVERGENCE_WRITER_H
#define CVB_REPORT_CONVERGENCE_WRITER_H

#include <string>

#include "frame/slots.h"

namespace cvb {

// The 54 arguments by position. Positions that no writer reads keep a
// place so that the binding stays one line per position.
struct WriterArgs {
  Int BLOCK = 0;                //  1 the block (HDM_LOCATM handle)
  Slots<const Int> IRES;        //  2 results: 1 report level, 5 status, 16, 18 terminal level
  const Int* IDENT = nullptr;   //  4 identity vector: 1-2 block ID, 17-19 method
  const Int* IDENT2 = nullptr;  //  5 second identity vector
  Slots<const Int> ICONV;       //  6 convergence vector (slots 3, 16, 18, 38, 39, 40)
  Slots<const Int> IPARAM;      //  8 integer method parameters
  Slots<const Int> ENTRY;       // 10 variable entries (NVAR)
  Int NVAR = 0;                 // 11 number of the block's variables
  Slots<const Int> SPECRW;      // 12 spec rows (NSPEC)
  Int NSPEC = 0;                // 13 number of design specs
  Slots<const Int> CODES;       // 14 variable codes (N)
  Slots<Int> FLAGS;             // 15 flags (N), normalised in place
  Int N = 0;                    // 16 variables of the final values table
  Slots<const Int> INEWT;       // 17 Newton counts (slot 7)
  Slots<const Real> RPARAM;     // 19 real method parameters
  Slots<const Real> NEWX;       // 21
  Slots<const Real> X;          // 22
  Slots<const Real> ERR;        // 23
  Slots<const Real> TOL;        // 24
  Slots<const Real> XMIN;       // 25 lower bounds (N)
  Slots<const Real> XMAX;       // 26 upper bounds (N)
  Slots<const Real> SCALE;      // 27 scale factors (N)
  const Int* T[12] = {};        // 30-41 the variable and spec tables, T[0] is argument 30
  Int* HEADER = nullptr;        // 42 report-header vector (slots 6-7 written)
  // 43-54 the history data (layout in host/flowsheet/history_record.h).
  const Real* HTVAL = nullptr;  // 43 tear-variable values, (t - 1) R + j
  const Int* NTHIS = nullptr;   // 44 slot 1 kept tear variables, slots 2.. their numbers in X
  const Real* HTERR = nullptr;  // 45 tear-variable errors
  const Real* HTRAT = nullptr;  // 46 tear-variable ERR/TOL
  Int LHIST = 0;                // 47 slot 1: row length R
  const Real* HSVAL = nullptr;  // 48 varied variable of each spec
  const Real* HSERR = nullptr;  // 49 error of each spec
  const Real* HSRAT = nullptr;  // 50 ERR/TOL of each spec
  const Real* HMAXR = nullptr;  // 51 largest tear ERR/TOL per iteration
  const Real* HMAXV = nullptr;  // 52 its variable's number in X, as a real
  const Int* HMAXE = nullptr;   // 53 per variable number: its entry in ENTRY
  Int IHMODE = 0;               // 54 slot 1: history mode

  // Named slots.
  Int status() const { return IRES(5); }
  Int ntear_streams() const { return ICONV(3); }
  Int iterations() const { return ICONV(16) > 0 ? ICONV(16) - 1 : 0; }  // a counter below 1 counts none
  Int kind() const { return ICONV(18); }
  Int lastloop() const { return ICONV(38); }
  Int requests() const { return ICONV(39); }
  Int stored() const { return ICONV(40) - 1; }  // H
  Int kept_tears() const { return NTHIS != nullptr ? NTHIS[0] : 0; }
  // The tables by their writer position (30 to 41).
  const Int* table(Int pos) const { return T[pos - 30]; }
  Int width(Int pos) const { return *T[pos - 30]; }
};

// The label and description of the variable in `row` of the block's
// variable tables.
struct VariableLabel {
  std::string label, desc;
};
VariableLabel variable_label(const WriterArgs& a, Int row);

// Where CVB_CBKNMS leaves the name items: 2 words per tear stream from
// slot 2 of HDM_WORK, then 2 words per spec.
Int tear_item_area();
Int spec_item_area(const WriterArgs& a);

// Counts and lines that a method supplies to the shared order of work.
struct WriterMethod {
  Int frame_count = 0;   // lines kept with the block names
  Int param_count = 0;   // lines kept with the parameter lines
  Int newton_count = 0;  // CVB_CBKHIS argument 27
  void (*parameters)(const WriterArgs&) = nullptr;
};

// Frame counts: tears div 5 x 4 + specs div 5 + (2 for both kinds, else
// 1) + 4; the short count drops the factor and the 4.
Int long_frame_count(const WriterArgs& a);
Int short_frame_count(const WriterArgs& a);

// The whole section of one block.
void write_block(const WriterArgs& a, const WriterMethod& m);

// The spec lines of the Broyden and Newton writers (perturbation and
// step sizes, Wegstein parameters).
void spec_step_lines(const WriterArgs& a);

// The nine writers.
void CVB_WEGSTR(const WriterArgs& a);
void CVB_DIRECR(const WriterArgs& a);
void CVB_SECANR(const WriterArgs& a);
void CVB_INHALR(const WriterArgs& a);
void CVB_BRYSTR(const WriterArgs& a);
void CVB_BRYSPR(const WriterArgs& a);
void CVB_BRYDER(const WriterArgs& a);
void CVB_NEWTNR(const WriterArgs& a);
void CVB_MLTVRR(const WriterArgs& a);

// Iteration history (history.h holds the request-level pieces).
void CVB_HISTAB(const WriterArgs& a);

}  // namespace cvb

#endif  // CVB_REPORT_CONVERGENCE_WRITER_H
