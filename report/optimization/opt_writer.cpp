// What the three optimization report writers share: the names block, the
// status and final values, the status records, the results-library call,
// the history table's work areas and the conversions of its cells.
#include "report/optimization/opt_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "frame/output.h"
#include "report/common/report_host.h"
#include "report/common/summary.h"
#include "report/convergence/cbk.h"
#include "report/optimization/opt.h"

namespace cvb {

namespace {

// Both HRP_RCONV1 and HDM_FMTCNV get this option, so a cell written by varied_report_value is
// formatted the same way as one written by OptTable::set_real.
constexpr Int kFmtOption = 11;
constexpr Int kColumnsPerPage = 5;
constexpr Int kPieceWords = 2;
constexpr Int kHeadWords = OptTable::kPieces * kPieceWords;
// Freshly taken table areas are filled with this word, so a piece or cell that is never set stays
// blank, which heading_pieces later detects.
constexpr Int kBlank = pack_word("");

// Picks the values that need the extra HSS_MOLMAS step after the unit conversion. The arguments
// must come from HVA_IVTDEC, so decode first.
bool component_flow(Int code, Int iatt, Int isub) { return code < 0 || iatt == 31 || (iatt == 3 && isub == 15); }

}  // namespace

// The writers call this before anything else and stop on false. Later code indexes the tables, the
// function vectors and the work area on the strength of these checks, so a new use of a count or
// row needs its bound added here.
bool opt_counts_agree(const OptWriterArgs& a) {
  const Int T = a.ntear_streams();
  if (a.N < 0 || a.NDEC < 0 || a.NDEC > a.N || a.NVAR < 0 || a.M < 0) return false;
  // NCENT may be below NCON because one specification entry can cover a range of constraints, but
  // it can never exceed it.
  if (a.NCON < 0 || a.NCON > a.M || a.NCENT < 0 || a.NCENT > a.NCON) return false;
  // A tear-stream count beyond the pool can name no area of it (a block
  // without variables may still count its tear stream).
  if (T < 0 || T > HDM_POOL_SIZE || a.LCID < 0) return false;
  // Identifier rows N - ICONV(8) + 1 on: a base below 0 would put them past
  // the N + NCON rows of the table.
  if (a.cid_base() < 0) return false;
  // The same row number is used in the names table and in the spec table, so it must fit both. A
  // width of 0 is raised to 1 so that the row check still has a usable row size.
  for (Int e = 1; e <= a.NCENT; ++e) {
    const Int r = a.CONRW(e);
    if (!rpt::table_row_ok(r, std::max<Int>(a.width(kLCONTB), 1)) ||
        !rpt::table_row_ok(r, std::max<Int>(a.width(kLSPCTB), 1)))
      return false;
  }
  for (Int k = 1; k <= a.NVAR; ++k) {
    const Int w = a.ENTRY(k);
    // A calculator tear's entry is minus its row.
    if (w == std::numeric_limits<Int>::min()) return false;
    const Int r = std::abs(w);
    // An entry of 0 names no variable and passes. A negative one must fit table 1 as well as table
    // 2, because varied_unit_class reads table 1 at the row's magnitude while t2 reads table 2
    // there.
    if (w != 0 && (!rpt::table_row_ok(r, std::max<Int>(a.width(kLVTAB1), 1)) ||
                   (w < 0 && !rpt::table_row_ok(r, std::max<Int>(a.width(kLVTAB2), 1)))))
      return false;
  }
  // The name lines are set in the host's work area: two words an item.
  return rpt::in_pool(rpt::name_work_area(), 2 * (T + a.NCENT) + 4 * a.NVAR);
}

// Changes the caller's HEADER, whose words 5 and 6 take the block's name, so it has to run before
// anything that prints with that header. The argument ncon only sizes the group of lines kept
// together; CVB_OPTNMS gets NCENT, the number of entries.
void opt_names(const OptWriterArgs& a, Int ncon) {
  a.HEADER[5] = a.IDENT[rpt::kIdBlock - 1];
  a.HEADER[6] = a.IDENT[rpt::kIdBlock];
  const Int T = a.ntear_streams();
  // Truncated toward zero: a count of 0 adds nothing.
  rpt::keep(1 + (T > 0 ? 1 : 0) + (ncon > 0 ? 1 : 0) + (T - 1) / 5 + (ncon - 1) / 5, a.HEADER);
  // Tear-stream items take the first 2T words and the constraint items follow: with T = 3 the
  // latter start at first + 6. opt_counts_agree has already checked that the area lies in the
  // pool.
  const Int first = rpt::name_work_area();
  // Mode -2 is below -1, which selects report lines instead of progress lines.
  CVB_OPTNMS({.block = a.BLOCK,
              .mode = -2,
              .nvar = a.NVAR,
              .entries = a.ENTRY,
              .NCON = a.NCENT,
              .conrows = a.CONRW,
              .vt1 = a.table(kVTAB1),
              .lvt1 = a.width(kLVTAB1),
              .vt2 = a.table(kVTAB2),
              .lvt2 = a.width(kLVTAB2),
              .spectab = a.table(kCONTAB),
              .lspec = a.width(kLCONTB),
              .tear_items = rpt::pool_ptr(first),
              .con_items = rpt::pool_ptr(first + 2 * std::max<Int>(T, 0)),
              .unit = report_unit(),
              .ntear_streams = T,
              .calc_items = rpt::pool_ptr(first)});
}

// The objective is passed through a.shown here, so callers must leave a.OBJ unconverted. The two
// counts go on unchanged as lastloop and count2; the Complex writer, which has no second count,
// hands over the initial-value word.
void opt_final_values(const OptWriterArgs& a, Int count38, Int count39) {
  CVB_OPTHIS({.NEWX = a.NEWX,
              .X = a.X,
              .XMIN = a.XMIN,
              .XMAX = a.XMAX,
              .ERR = a.ERR,
              .N = a.N,
              .unit = report_unit(),
              .codes = a.CODES,
              .ident = a.IDENT,
              .ident2 = a.IDENT2,
              .total = a.total(),
              .status = a.status(),
              .kind = a.kind(),
              .entries = a.ENTRY,
              .nent = a.NVAR,
              .T1 = a.table(kVTAB1),
              .LT1 = a.table(kLVTAB1),
              .T3 = a.table(kVTAB3),
              .T2 = a.table(kVTAB2),
              .LT2 = a.table(kLVTAB2),
              .T6 = a.table(kVTAB6),
              .NCON = a.NCON,
              .flags = a.FLAGS,
              .header = a.HEADER,
              .scale = a.SCALE,
              .results = a.IRES,
              .TOL = a.TOL,
              .objective = a.shown(a.OBJ),
              .NDEC = a.NDEC,
              .M = a.M,
              .lastloop = count38,
              .count2 = count39,
              .termlevel = a.terminal_level(),
              .lnames = a.LCID,
              .names = a.CIDS,
              .block = a.BLOCK});
}

// Does nothing when no summary is being written, so a caller need not test for it.
void opt_status_records(const OptWriterArgs& a) {
  if (!rpt::summary_written()) return;
  CVB_BLKSTS({.ident = a.IDENT,
              .method = a.IDENT + (rpt::kIdMethod - 1),
              .status = a.status(),
              .slot16 = a.IRES(kResultsSlot16),
              .ntear = a.ntear_streams(),
              .block = a.BLOCK});
}

// Gathers addresses from the block's record and from the record it points to, then calls the
// library function through its handle. The arguments first and second are only passed on to
// HVA_AUUVEC. If either record cannot be located or is too short, it returns without making the
// call.
void opt_results_library(const OptWriterArgs& a, Int first, Int second) {
  Int handle = 0, nargs = 0;
  // Character lengths of the two names in the next call, 8 and 9; they must change together with
  // the names.
  const Int llib = 8, lfun = 9;
  HDM_FINDFUN("KORVALEN", "KV_FORSUM", &nargs, &handle, &llib, &lfun);
  Int block = a.BLOCK;
  const Int B = HDM_LOCATI(&block);
  // The record positions below are the host's block record; without one
  // there is nothing to hand over.
  if (B < 1 || HDM_LENTHI(&block) < HDM_BLK_REALID) return;
  // Sections of a record are found by offsets stored in the record and counted from its own start,
  // so B is added back each time. Word 28 of this section holds the number of another record,
  // which gets the same location and length test as the block.
  const Int S = B + rpt::pool_i(B + HDM_BLK_CONV - 1);
  Int obj = rpt::pool_i(S + 28);
  const Int R = HDM_LOCATI(&obj);
  if (R < 1 || HDM_LENTHI(&obj) < HDM_BLK_REALID) return;
  Int A = 0, U = 0, o1 = 0, o2 = 0, o3 = 0, o4 = 0;
  const Int zero = 0, zw = 0;
  HVA_AUUVEC(&A, &U, &first, &second, &zero, &zw, &o1, &o2, &o3, &o4);
  Int rid = rpt::pool_i(R + 31);
  const Int RR = HDM_LOCATR(&rid);
  Int LR = HDM_LENTHR(&rid);
  const Int D = B + rpt::pool_i(B + HDM_BLK_IDENT - 1);
  // Six words of four characters, matching n24 = 24: the first three hold CONVERGENCE, the last
  // three are copied from the block's identification section.
  std::array<Int, 6> text{};
  pack_words("CONVERGENCE", text.data(), 3);
  for (Int k = 0; k < 3; ++k) text[static_cast<std::size_t>(3 + k)] = rpt::pool_i(D + 16 + k);
  // When the real record or the units vector has no location, the call receives the address of one
  // of these zeros, so the argument is never a null pointer or a bad pool position.
  static const Real kNoReal = 0.0;
  static const Int kNoWord = 0;
  const Int Z1 = 0, Z2 = 0, one = 1, six = 6, n24 = 24;
  const Int zeros[6] = {};
  const void* areal = RR > 0 ? static_cast<const void*>(&rpt::pool_r(RR)) : &kNoReal;
  const void* aunits = A > 0 ? static_cast<const void*>(rpt::pool_ptr(A)) : &kNoWord;
  HDM_DOCALL30(&handle, &block, a.table(kVTAB1), a.table(kLVTAB1), a.table(kVTAB3), a.table(kVTAB2), a.table(kLVTAB2),
               a.table(kVTAB6), &Z1, &one, &one, rpt::pool_ptr(R + rpt::pool_i(R + 7)), rpt::pool_ptr(R + 6), &Z2, &Z1,
               &one, aunits, &U, &Z2, &six, rpt::pool_ptr(R + 6), rpt::pool_ptr(R + 17), areal, &LR, text.data(), &n24,
               &zeros[0], &zeros[1], &zeros[2], &zeros[3], &zeros[4], &zeros[5]);
}

// Row 0 gives an all-blank label, which is what callers ask for when a variable's position is out
// of range. A negative row is passed on with its sign. Both word arrays are blanked first, so
// words the host leaves untouched print as blanks.
VariedLabel varied_label(const OptWriterArgs& a, Int row) {
  VariedLabel l;
  for (auto& w : l.words) w = kBlank;
  for (auto& w : l.desc) w = kBlank;
  if (row == 0) return l;
  Int nname = 0, ndesc = 0, kind = 0, w14 = 0, r = row;
  const Int iopt = 0, len = 1;
  HVA_VARLBL(a.table(kVTAB1), a.table(kLVTAB1), a.table(kVTAB3), a.table(kVTAB2), a.table(kLVTAB2), a.table(kVTAB6), &r,
             l.words, l.desc, &nname, &ndesc, &l.iflag, &kind, &w14, &iopt, &len);
  return l;
}

namespace {

// The row and code of varied variable j.
struct Varied {
  // Keeps the sign of the ENTRY value, negative for a calculator tear, so take its magnitude
  // before using it as a table row.
  Int row = 0;
  Int code = 0;
};
// Varied variables are the last NDEC items of both ENTRY and CODES, but the two lists have
// different lengths. With NVAR = 5, N = 4, NDEC = 2 and j = 1, the row comes from ENTRY(4) and the
// code from CODES(3). A position out of range leaves 0.
Varied varied(const OptWriterArgs& a, Int j) {
  Varied v;
  const Int e = a.NVAR - a.NDEC + j;
  const Int c = a.N - a.NDEC + j;
  if (e >= 1 && e <= a.NVAR) v.row = a.ENTRY(e);
  if (c >= 1 && c <= a.N) v.code = a.CODES(c);
  return v;
}

// Row and word both count from 1: row 3, word 2 at width 10 is element 21. A row of 0 or less, or
// an absent table, yields 0.
Int t1(const OptWriterArgs& a, Int row, Int word) {
  return row > 0 && a.table(kVTAB1) != nullptr ? a.table(kVTAB1)[(row - 1) * a.width(kLVTAB1) + word - 1] : 0;
}

// The fallback pair is static because its address is returned and must outlive the call.
const Int* t2(const OptWriterArgs& a, Int row, Int word) {
  static const Int kZero[2] = {};
  return row > 0 && a.table(kVTAB2) != nullptr ? a.table(kVTAB2) + (row - 1) * a.width(kLVTAB2) + word - 1 : kZero;
}

}  // namespace

// The sign stored in the table is dropped, since callers use the sign of the class themselves:
// positive for report values, negative for plots.
Int varied_unit_class(const OptWriterArgs& a, Int j) {
  return rpt::magnitude(t1(a, rpt::magnitude(varied(a, j).row), rpt::vt1::kUnitClass));
}

// Returns the converted value and also writes its text to cell, which must have room for three
// words; a null cell means only the value is wanted. Component flows take a second conversion
// after the unit conversion.
Real varied_report_value(const OptWriterArgs& a, Int j, Real v, Int* cell) {
  const Varied var = varied(a, j);
  const Int row = rpt::magnitude(var.row);
  Int uclass = varied_unit_class(a, j);
  Real out = v;
  std::array<Int, 3> label{};
  // The data sets take the converted real only; their text still goes
  // through the same conversion, into a scratch cell.
  std::array<Int, 3> scratch{};
  if (cell == nullptr) cell = scratch.data();
  const Int option = kFmtOption;
  HRP_RCONV1(&uclass, &v, &out, label.data(), &option, rpt::initv_int(), cell);
  Int code = var.code;
  Real r = 0.0;
  Int iatt = 0, isub = 0;
  HVA_IVTDEC(&code, &r, &iatt, &isub);
  if (component_flow(code, iatt, isub)) {
    Int stream = t1(a, row, rpt::vt1::kStream);
    const Int dir = 1;
    Real work = 0.0;
    HSS_MOLMAS(&out, &code, &stream, t2(a, row, rpt::vt2::kComponent), &dir, &iatt, &isub, &work);
    const Int opt = kFmtOption;
    // HSS_MOLMAS has changed out since HRP_RCONV1 wrote the text, so the cell is formatted again;
    // otherwise the text and the returned value would disagree.
    HDM_FMTCNV(&out, &opt, rpt::initv_int(), cell);
  }
  return out;
}

// Value for a plot curve, without text. The missing value is returned as it is, because converting
// it would stop it from matching the RMISS that the plot routine is given. Pass history as true
// for recorded values and false for bounds, which then skip the HSS_MOLMAS step.
Real varied_plot_value(const OptWriterArgs& a, Int j, Real v, bool history) {
  if (v == rmiss()) return v;
  const Varied var = varied(a, j);
  const Int row = rpt::magnitude(var.row);
  // The negated class: the plot's scale is the report unit's.
  Int uclass = -varied_unit_class(a, j);
  Real out = v;
  std::array<Int, 3> label{};
  const Int opt0 = 0;
  HRP_RCONV1(&uclass, &v, &out, label.data(), &opt0, rpt::initv_int(), nullptr);
  Int code = var.code;
  Real r = 0.0;
  Int iatt = 0, isub = 0;
  HVA_IVTDEC(&code, &r, &iatt, &isub);
  if (history && component_flow(code, iatt, isub)) {
    Int stream = t1(a, row, rpt::vt1::kStream);
    const Int dir = 1;
    Real work = 0.0;
    HSS_MOLMAS(&out, &code, &stream, t2(a, row, rpt::vt2::kComponent), &dir, &iatt, &isub, &work);
  }
  return out;
}

// Shrinks a 12-character number to the 8 characters of one heading piece: the point, four
// characters after it, the exponent's sign and two digits. 0.100000E-03 becomes .1000-03.
// Characters before the point are not copied, and text without a point gives blanks. The input
// needs no terminator, so every scan stops at 12.
void compact_tolerance(const char* t, Int* two_words) {
  char u[8];
  std::memset(u, ' ', sizeof u);
  std::size_t k = 0;
  while (k < 12 && t[k] != '.') ++k;
  if (k < 12) {
    u[0] = '.';
    ++k;
    // The four characters after the point, whatever they are.
    for (std::size_t d = 1; d <= 4 && k < 12; ++d, ++k) u[d] = t[k];
    while (k < 12 && t[k] != '+' && t[k] != '-') ++k;
    // Without an exponent sign the last three characters stay blank.
    if (k < 12) {
      u[5] = t[k++];
      for (std::size_t d = 6; d <= 7 && k < 12; ++d, ++k) u[d] = t[k];
    }
  }
  Int nchar = 8, nw = 0;
  const Int len = 8;
  HDM_CS2INT(&nchar, u, &nw, two_words, &len);
}

// Takes three pool areas: spare words for the caller, headings and cells. A negative print_rows
// means all rows are printed. If the sizes are below 1 or an area is refused, taken() is false;
// the setters do not check this, so the caller must test it before filling the table.
OptTable::OptTable(Int nrows, Int ncols, Int spare_words, Int print_rows)
    : nrows_(nrows), ncols_(ncols), print_rows_(print_rows < 0 ? nrows : std::min(print_rows, nrows)) {
  if (nrows < 1 || ncols < 1) return;
  Int n = std::max<Int>(spare_words, 1);
  HDM_ALLOCI(&n, &spare_id_, &spare_loc_);
  n = kHeadWords * ncols;
  HDM_ALLOCI(&n, &head_id_, &head_loc_);
  // A cell is three words, 12 characters, so 4 rows by 7 columns need 84 words.
  n = 3 * nrows * ncols;
  HDM_ALLOCI(&n, &cell_id_, &cell_loc_);
  if (!taken()) return;
  for (Int w = 0; w < kHeadWords * ncols; ++w) rpt::pool_i(head_loc_ + w) = kBlank;
  for (Int w = 0; w < 3 * nrows * ncols; ++w) rpt::pool_i(cell_loc_ + w) = kBlank;
}

// Frees in the reverse order of allocation and skips areas never obtained, so a partly built table
// is released correctly.
OptTable::~OptTable() {
  for (Int* id : {&cell_id_, &head_id_, &spare_id_}) {
    if (*id != 0) HDM_ATFREE(id);
    *id = 0;
  }
}

bool OptTable::taken() const { return spare_loc_ > 0 && head_loc_ > 0 && cell_loc_ > 0; }
const Int* OptTable::heading_area() const { return rpt::pool_ptr(head_loc_); }
const Int* OptTable::cell_area() const { return rpt::pool_ptr(cell_loc_); }

// Writes exactly two words, so a piece holds at most 8 characters; longer headings are split over
// several pieces.
void OptTable::set_piece(Int c, Int p, const char* text) { pack_words(text, rpt::pool_ptr(piece(c, p)), kPieceWords); }

// The text gets only the first word, four characters, and the number goes into the second.
void OptTable::set_piece_number(Int c, Int p, const char* text, Int n) {
  const Int at = piece(c, p);
  rpt::pool_i(at) = pack_word(text);
  const Int option = 1;
  HDM_NUM2CH(&n, &option, rpt::pool_ptr(at + 1));
}

void OptTable::set_real(Int k, Int c, Real v) {
  const Int option = kFmtOption;
  HDM_FMTCNV(&v, &option, rpt::initv_int(), rpt::pool_ptr(cell(k, c)));
}

// The number sits in the middle word with a blank word on each side.
void OptTable::set_number(Int k, Int c, Int n) {
  const Int at = cell(k, c);
  rpt::pool_i(at) = kBlank;
  const Int option = 1;
  HDM_NUM2CH(&n, &option, rpt::pool_ptr(at + 1));
  rpt::pool_i(at + 2) = kBlank;
}

void OptTable::set_text(Int k, Int c, const char* text) { pack_words(text, rpt::pool_ptr(cell(k, c)), 3); }

void OptTable::print(const Int* header) const {
  if (!taken()) return;
  // The host's table takes the first column as its row labels and the
  // cells column by column.
  const Int nrow = print_rows_, ncol = ncols_ - 1;
  if (nrow < 1) return;
  std::vector<Int> labels(static_cast<std::size_t>(3 * nrow));
  // Sized for at least one column, so a table with only row labels still hands over a valid array.
  std::vector<Int> cells(static_cast<std::size_t>(3 * std::max<Int>(ncol, 1) * nrow), kBlank);
  for (Int k = 1; k <= nrow; ++k) {
    for (Int w = 0; w < 3; ++w) {
      labels[static_cast<std::size_t>(3 * (k - 1) + w)] = rpt::pool_i(cell(k, 1) + w);
      // The column stride is the number of printed rows, not of stored rows. With nrow = 4, the
      // cell at row 2, column 3 starts at word 3 * (1 * 4 + 1) = 15.
      for (Int c = 2; c <= ncols_; ++c)
        cells[static_cast<std::size_t>(3 * ((c - 2) * nrow + k - 1) + w)] = rpt::pool_i(cell(k, c) + w);
    }
  }
  // Print flag 1 and the host's own argument layout (docs/refhost.md lists
  // it by position). A flag word of 0 with a longer list, as the writers'
  // description has it, would print no table at all in the host.
  const Int print = 1, ncpp = kColumnsPerPage, nw = kHeadWords, ntitle = 0;
  const Int title = kBlank;
  // Column 1's heading is passed separately with the row labels; the other headings are read
  // onward from column 2, which relies on the columns' pieces lying one after another.
  HRP_PRTAB1(&print, &ncpp, &nrow, &ncol, &nw, rpt::pool_ptr(piece(2, 1)), cells.data(), header, &title, &ntitle,
             rpt::pool_ptr(piece(1, 1)), labels.data());
}

// Heading of constraint k: name and number in pieces 1 and 2, its three-word identifier in piece 3
// and half of piece 4, then the tolerance in pieces 5 and 6.
void tolerance_pieces(const OptWriterArgs& a, OptTable& t, Int c, Int k) {
  t.set_piece(c, 1, "CONSTRA-");
  t.set_piece_number(c, 2, "INT", k);
  // Identifier rows are counted from the base: N = 6, base 2 and k = 1 give row 5. Rows narrower
  // than three words give 0, which skips the copy.
  const Int row = a.LCID >= 3 ? a.N - a.cid_base() + k : 0;
  if (row >= 1 && a.CIDS != nullptr && rpt::table_row_ok(row, a.LCID) && rpt::readable(a.CIDS + (row - 1) * a.LCID, 3))
    std::memcpy(rpt::pool_ptr(t.piece(c, 3)), a.CIDS + (row - 1) * a.LCID, 3 * sizeof(Int));
  t.set_piece(c, 5, "TOL=");
  // TOL is indexed by function, with the N - NDEC tear equations ahead of the constraints: N = 6,
  // NDEC = 2 and k = 1 give 5.
  const Int e = a.N - a.NDEC + k;
  Real tol = e >= 1 ? a.TOL(e) : rmiss();
  Int cell[3];
  const Int option = 11;
  HDM_FMTCNV(&tol, &option, rpt::initv_int(), cell);
  char text[12];
  Int nw = 3, nchar = 0;
  const Int len = 12;
  HDM_INT2CS(&nw, cell, &nchar, text, &len);
  compact_tolerance(text, rpt::pool_ptr(t.piece(c, 6)));
}

void varied_pieces(const OptWriterArgs& a, OptTable& t, Int first, Int NDEC) {
  for (Int j = 1; j <= NDEC; ++j) {
    const Int c = first + j - 1;
    t.set_piece_number(c, 1, "VARY", j);
    const Int at = a.NVAR - NDEC + j;
    const VariedLabel l = varied_label(a, at >= 1 && at <= a.NVAR ? a.ENTRY(at) : 0);
    // The label is longer than one piece and runs on from piece 2 into the following ones, so the
    // pieces of a column must stay contiguous.
    std::copy(std::begin(l.words), std::end(l.words), rpt::pool_ptr(t.piece(c, 2)));
  }
}

// Sets, list and data set; the heading pieces come from the table `t`.
void history_sets(const OptWriterArgs& a, const OptTable& t, Int npoint, Int ncol_count, bool sqp, Int& L) {
  // The sets are written before the list because the list refers to their identifiers. The caller
  // must then supply values in the list's order: the point numbers, then for each column its
  // heading pieces followed by one value per point. Column 1 holds the point numbers, hence the
  // caller's count of NCOLS - 1.
  const Int ida = sum::count_set("NPOINT ", npoint);
  const Int idb = sum::count_set("NCOL", ncol_count);
  // The limit of 6 must match the number of pieces heading_pieces writes per column.
  const Int idc = sum::heading_properties_set(std::min<Int>(6, OptTable::kPieces));
  const Int idd = sum::label_properties_set();
  const Int ide = sum::idset();
  sum::text(sum::kKeyword, "PROPERTIES");
  sum::integer(sum::kFirst, 131);
  sum::text(sum::kPlain, "*1");
  if (sqp) {
    sum::integer(sum::kPlain, 396);
    sum::text(sum::kPlain, "*6");
  }
  sum::text(sum::kPlain, ")");
  sum::end();
  L = sum::new_list();
  sum::lset(L);
  sum::text(sum::kJoined, "(");
  sum::text(sum::kJoined, "(");
  sum::id_ref(sum::kPlain, ide);
  sum::text(sum::kPlain, "&");
  sum::id_ref(sum::kJoined, ida);
  sum::text(sum::kPlain, ")");
  sum::text(sum::kJoined, "(");
  sum::text(sum::kJoined, "(");
  sum::id_ref(sum::kPlain, idc);
  sum::text(sum::kJoined, "(");
  sum::id_ref(sum::kPlain, idd);
  sum::text(sum::kPlain, "&");
  sum::id_ref(sum::kPlain, ida);
  sum::text(sum::kPlain, ")");
  sum::text(sum::kPlain, ")");
  sum::text(sum::kPlain, "&");
  sum::id_ref(sum::kClose, idb);
  sum::text(sum::kPlain, ")");
  sum::end();

  (void)t;
  opt_data_set_head(a);
}

// Leaves the data set open: the caller writes the values, the closing parenthesis and sum::end().
// It refers to the current list, so the joining list has to be written first.
void opt_data_set_head(const OptWriterArgs& a) {
  sum::text(sum::kPlain, "DSET");
  sum::text(sum::kPlain, "CONVERGENCE");
  sum::method_path(a.IDENT + (rpt::kIdMethod - 1));
  const PackedName name = display_name(a.BLOCK);
  sum::words(sum::kChar, name.words, name.nchar);
  sum::text(sum::kPlain, "OPT_FUNC");
  sum::list_ref(rpt::sum_current_list());
  sum::text(sum::kPlain, "(");
}

// The six stored heading pieces of column c: 8-character texts, or the
// missing real where a piece's first four characters are blank.
void heading_pieces(const OptTable& t, Int c) {
  for (Int p = 1; p <= 6; ++p) {
    const Int at = t.piece(c, p);
    // Only the first word is tested. A blank piece still writes one value, so each column
    // contributes six and the values after it keep their places.
    if (rpt::pool_i(at) == pack_word("")) {
      sum::real(sum::kPlain, rmiss());
    } else {
      sum::words(sum::kChar, rpt::pool_ptr(at), 8);
    }
  }
}

PackedName display_name(Int block) {
  PackedName p;
  char buf[89];
  const Int len = 89, context = 0;
  Int b = block;
  HHI_GETNAME(&context, &b, buf, &len);
  Int n = HDM_STRLEN(buf, &len);
  Int nw = 0;
  HDM_CS2INT(&n, buf, &nw, p.words, &len);
  // Counts whole words, not the name's own length: three words of four characters give 12 even for
  // a 10-character name.
  p.nchar = nw * chars_per_qualid_word();
  return p;
}

}  // namespace cvb
