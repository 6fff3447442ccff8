// The report writers of the optimization methods share one argument list
// and the first part of their order of work (names, status and final
// values, status records, the results-library call). OptWriterArgs is
// that list, bound once from the 52 pointers the host passes
// (exports/opt_writer_binding.h); the pieces below are told once and used
// by the SQP, Complex and BOBYQA writers.
#ifndef CVB_REPORT_OPTIMIZATION_OPT_WRITER_H
#define CVB_REPORT_OPTIMIZATION_OPT_WRITER_H

#include <limits>
#include <string>

#include "frame/slots.h"
#include "report/optimization/opt.h"

namespace cvb {

// The 52 arguments by position. Positions no writer reads keep a place so
// that the binding stays one line per position.
struct OptWriterArgs {
  Int BLOCK = 0;                //  1 the block
  Slots<const Int> IRES;        //  2 results: 1 report level, 5 status, 16, 18 terminal level
  const Int* IDENT = nullptr;   //  4 identity vector: 1-2 block ID, 17-19 method
  const Int* IDENT2 = nullptr;  //  5 second identity vector
  Slots<const Int> ICONV;       //  6 convergence vector
  Slots<const Int> IPARAM;      //  8 integer method parameters
  Slots<const Int> ENTRY;       // 10 variable entries (NVAR)
  Int NVAR = 0;                 // 11 number of the block's variables
  Slots<const Int> CONRW;       // 12 the constraints' rows in the spec table (NCENT)
  Int NCON = 0;                 // 13 C, the number of constraints (BOBYQA: S, sizes the names)
  Slots<const Int> CODES;       // 14 variable codes (N)
  Slots<Int> FLAGS;             // 15 flags and constraint status words
  Int N = 0;                    // 16 number of variables
  Slots<const Int> IWORK;       // 17 SQP: CVB_OPTIPH's IWORK
  const Int* KIW = nullptr;     // 18 SQP: its KIW (read by the SQP writer only)
  Slots<Real> RPARAM;           // 19 real method parameters (the histories)
  Slots<const Real> NEWX;       // 21
  Slots<const Real> X;          // 22
  Slots<const Real> ERR;        // 23
  Slots<const Real> TOL;        // 24
  Slots<const Real> XMIN;       // 25
  Slots<const Real> XMAX;       // 26
  Slots<const Real> SCALE;      // 27
  Slots<const Real> RWORK;      // 28 BOBYQA: slot 1 the initial trust-region radius
  const Int* T[12] = {};        // 30-41 the variable tables and the spec tables, T[0] is argument 30
  Int* HEADER = nullptr;        // 42 report-header vector (slots 6-7 written)
  Real OBJ = 0.0;               // 43 the objective value
  Int NDEC = 0;                 // 46 varied (decision) variables
  Int M = 0;                    // 47 functions (SQP: NTEAR + C; BOBYQA: constraints)
  Int LCID = 0;                 // 49 row width of the constraint identifiers
  const Int* CIDS = nullptr;    // 51 constraint identifiers (words 1-3 of a row)
  Int NCENT = 0;                // 52 constraint entries in CONRW

  // Named slots.
  Int report_level() const { return IRES(kResultsReportLevel); }
  Int status() const { return IRES(kResultsStatus); }
  Int terminal_level() const { return IRES(kResultsTerminalLevel); }
  Int ntear_streams() const { return ICONV(3); }
  Int cid_base() const { return ICONV(8); }  // identifier rows from N - this + 1
  Int total() const { return ICONV(16) == std::numeric_limits<Int>::min() ? ICONV(16) : ICONV(16) - 1; }
  Int kind() const { return ICONV(18); }
  Int sense() const { return ICONV(28); }           // 0: objective shown negated
  Int history_wanted() const { return ICONV(33); }  // SQP: 1 reports the history
  Int last_iteration() const { return ICONV(36); }  // SQP: K
  Int lastloop() const { return ICONV(38); }
  Int calc_tears() const { return ICONV(45); }
  // The tables by their writer position (kVTAB1 .. kLCONTB, 30 to 40).
  const Int* table(Int pos) const { return T[pos - 30]; }
  Int width(Int pos) const { return T[pos - 30] != nullptr ? *T[pos - 30] : 0; }
  // The objective as shown: negated when the block maximises.
  Real shown(Real v) const { return sense() == 0 ? -v : v; }
};

// Writer positions of the tables.
enum WriterTable : Int {
  kVTAB1 = 30,  // variable table 1 and its row width
  kLVTAB1 = 31,
  kVTAB3 = 32,  // variable table 3
  kVTAB2 = 33,  // variable table 2 and its row width
  kLVTAB2 = 34,
  kVTAB6 = 35,   // variable table 6
  kSPCTAB = 36,  // spec table and its row width
  kLSPCTB = 37,
  kSPCTB3 = 38,
  kCONTAB = 39,  // constraint table (words 1-3 the name) and its row width
  kLCONTB = 40,
};

// Positions of the vectors indexed by function (ERR, FLAGS, TOL): the
// NTEAR = N - NDEC tear equations, then the constraints.
// Counts that contradict each other (which the writers refuse) take no
// tear equations, and a sum past the integers is the largest.
constexpr Int opt_function_slots(Int N, Int NDEC, Int NCON, Int M) {
  const Int c = NCON > M ? NCON : M;
  const Int t = N >= 0 && NDEC >= 0 && NDEC <= N ? N - NDEC : 0;
  const Int f = c > std::numeric_limits<Int>::max() - t ? std::numeric_limits<Int>::max() : t + c;
  return f > N ? f : N;
}

// Steps shared by the three writers.
// Whether the counts and rows the host passes agree with each other and
// with the tables: the vectors' lengths and the pool areas come from them,
// so a writer whose counts contradict each other writes nothing rather
// than read or write past what the host gave it (as the convergence
// writers do).
bool opt_counts_agree(const OptWriterArgs& a);
// The block ID into the report header, the names block kept together with
// `frame` lines, and CVB_OPTNMS with the constraint count `ncon` sizing
// the names.
void opt_names(const OptWriterArgs& a, Int ncon);
// CVB_OPTHIS with the counts of arguments 38 and 39.
void opt_final_values(const OptWriterArgs& a, Int count38, Int count39);
// CVB_BLKSTS when the results summary is being written.
void opt_status_records(const OptWriterArgs& a);
// KV_FORSUM of the results library KORVALEN; `first`, `second` are the
// kind and set handed to HVA_AUUVEC.
void opt_results_library(const OptWriterArgs& a, Int first, Int second);

// The label of the variable in `row` (HVA_VARLBL, 12 words) and whether
// it has a description (IFLAG 0: DESC holds it).
struct VariedLabel {
  Int words[12] = {};
  Int desc[10] = {};
  Int iflag = 1;
};
VariedLabel varied_label(const OptWriterArgs& a, Int row);

// Varied variable j (1 to NDEC) in report units: the converted value and
// its 12-character text (when `cell` is not null).
Real varied_report_value(const OptWriterArgs& a, Int j, Real v, Int* cell);
// The same for a plot (the unit class negated); a value history (not a
// bound) also goes to mass basis where the variable is shown so.
Real varied_plot_value(const OptWriterArgs& a, Int j, Real v, bool history);
// Its unit class (|word 10| of its row in variable table 1).
Int varied_unit_class(const OptWriterArgs& a, Int j);

// The compact form of a 12-character tolerance text: ".dddd" and the
// exponent's sign and two digits, 8 characters packed in two words.
void compact_tolerance(const char* t, Int* two_words);

// The history table of a writer: the spare area, the heading area (7
// pieces of 2 words per column) and the cell area (3 words a cell, row by
// row), taken on construction and given back on destruction.
// `print_rows` (default: all `nrows`) is how many rows are printed; the
// BOBYQA writer sizes its cell area one row beyond the rows it fills.
class OptTable {
 public:
  static constexpr Int kPieces = 7;
  OptTable(Int nrows, Int ncols, Int spare_words, Int print_rows = -1);
  bool taken() const;
  Int nrows() const { return nrows_; }
  Int print_rows() const { return print_rows_; }
  Int ncols() const { return ncols_; }
  Int spare() const { return spare_loc_; }
  // Pool position of piece p (1 to 7) of column c, and of cell (k, c).
  Int piece(Int c, Int p) const { return head_loc_ + 14 * (c - 1) + 2 * (p - 1); }
  Int cell(Int k, Int c) const { return cell_loc_ + 3 * ncols_ * (k - 1) + 3 * (c - 1); }
  const Int* heading_area() const;
  const Int* cell_area() const;
  // Piece texts: a text alone, a text with a number (HDM_NUM2CH option 1)
  // in its second word.
  void set_piece(Int c, Int p, const char* text);
  void set_piece_number(Int c, Int p, const char* text, Int n);
  // Cell texts: the real (HDM_FMTCNV option 11), a row number in the
  // middle word, or a text of up to 12 characters.
  void set_real(Int k, Int c, Real v);
  void set_number(Int k, Int c, Int n);
  void set_text(Int k, Int c, const char* text);
  // Prints the table through HRP_PRTAB1, 5 columns to a group, the first
  // column as the row labels.
  void print(const Int* header) const;

 private:
  Int nrows_ = 0, ncols_ = 0, print_rows_ = 0;
  Int spare_id_ = 0, spare_loc_ = 0;
  Int head_id_ = 0, head_loc_ = 0;
  Int cell_id_ = 0, cell_loc_ = 0;

 public:
  ~OptTable();
  OptTable(const OptTable&) = delete;
  OptTable& operator=(const OptTable&) = delete;
};

// The block's display name packed for the data sets: its words and its
// length in characters.
struct PackedName {
  Int words[23] = {};
  Int nchar = 0;
};
PackedName display_name(Int block);

// The head of a history data set: the identifier sets (points, columns,
// properties), the list that joins them (L) and the data set's path, up
// to its opening "(". `sqp` adds property 396 to the row-label set.
void history_sets(const OptWriterArgs& a, const OptTable& t, Int npoint, Int ncol_count, bool sqp, Int& L);
// The head of an optimization data set on the current list, up to its
// opening "(".
void opt_data_set_head(const OptWriterArgs& a);
// The heading pieces of constraint k in column c: its name, "TOL=" and
// its tolerance in compact form.
void tolerance_pieces(const OptWriterArgs& a, OptTable& t, Int c, Int k);
// The heading pieces of the NDEC varied variables from column `first`:
// "VARY j" and the variable's label.
void varied_pieces(const OptWriterArgs& a, OptTable& t, Int first, Int NDEC);
// The six stored heading pieces of column c.
void heading_pieces(const OptTable& t, Int c);

// The writers.
void CVB_IPHR(const OptWriterArgs& a);
void CVB_CMPLXR(const OptWriterArgs& a);
void CVB_BOBYQAR(const OptWriterArgs& a);

// The history data sets.
struct SqpHistory;
struct BobyqaHistory;
void CVB_SQHDST(const OptWriterArgs& a, const OptTable& t, const SqpHistory& h, Int K);
void CVB_BQHDST(const OptWriterArgs& a, const OptTable& t, const BobyqaHistory& h, Int NIT);

}  // namespace cvb

#endif  // CVB_REPORT_OPTIMIZATION_OPT_WRITER_H
