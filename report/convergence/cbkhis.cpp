// How a convergence block ended and where its variables stand: the method
// and status line, the counts, a boxed reason, the final values of the
// tear-stream, varied and defined variables (full or compact style), the
// terminal echo of unconverged variables and the summary rows.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frame/output.h"
#include "report/common/block_status.h"
#include "report/common/consum.h"
#include "report/common/optsum.h"
#include "report/common/report_host.h"
#include "report/convergence/cbk.h"

namespace cvb {

namespace {

// Method block.
constexpr Format kMethodLine{"(5X,'METHOD: ',3A4,2X,'STATUS: ',6A4)"};
// The values go in as NNEWT, then NTOTAL. kNewtonUnequal takes NTOTAL first, then NNEWT and NLAST,
// so the argument lists in method_block cannot be swapped between the two formats.
constexpr Format kNewtonEqual{"(5X,'TOTAL NUMBER OF ITERATIONS: ',I5/5X,'NUMBER OF FLOWSHEET PASSES: ',I5)"};
constexpr Format kNewtonUnequal{
    "(5X,'TOTAL NUMBER OF FLOWSHEET PASSES: ',I5/5X,'NUMBER OF ITERATIONS ON LAST OUTER LOOP: ',I5/5X,"
    "'NUMBER OF FLOWSHEET PASSES ON LAST OUTER LOOP: ',I5)"};
constexpr Format kOtherEqual{"(5X,'TOTAL NUMBER OF ITERATIONS: ',I5)"};
constexpr Format kOtherUnequal{
    "(5X,'TOTAL NUMBER OF ITERATIONS: ',I5/5X,'NUMBER OF ITERATIONS ON LAST OUTER LOOP: ',I5)"};

// Box.
constexpr Format kBoxWarn{"(/5X,71('*'))"};
// Box lines are 71 characters wide from border to border. Here that is 1 + 5 + 20 characters of
// text + 44 + 1 = 71, so a change to the wording needs the opposite change in the blank count
// after it, or the right border moves.
constexpr Format kBoxNever{"(/5X,71('*')/5X,'*',69X,'*'/5X,'*',5X,'BLOCK NEVER EXECUTED',44X,'*')"};
constexpr Format kBoxNot{"(/5X,71('*')/5X,'*',69X,'*'/5X,'*',5X,'BLOCK NOT CONVERGED',45X,'*')"};
// Closes the box after any of the headings, whether or not a reason was printed between them.
constexpr Format kBoxFoot{"(5X,'*',69X,'*'/5X,71('*')/)"};
constexpr Format kFinalValues{"(/26X,'*** FINAL VALUES ***'/)"};
constexpr Format kWhy98{
    "(5X,'*',69X,'*'/5X,'*',5X,'STREAMS CROSSING THE CONVERGENCE LOOP N','OT IN MASS BALANCE',7X,'*')"};
constexpr Format kWhy3Newton{"(5X,'*',69X,'*'/5X,'*',5X,'EXCEEDED MAXIMUM NUMBER OF FLOWSHEET PASSES ',20X,'*')"};
constexpr Format kWhy3{"(5X,'*',69X,'*'/5X,'*',5X,'EXCEEDED MAXIMUM NUMBER OF ITERATIONS',27X,'*')"};
constexpr Format kWhy4{"(5X,'*',69X,'*'/5X,'*',5X,'SOLUTION OUTSIDE BOUNDS ON VARIABLE',29X,'*')"};
constexpr Format kWhy5{"(5X,'*',69X,'*'/5X,'*',5X,'LINE SEARCH ENDED WITH TOO SMALL STEP',27X,'*')"};
constexpr Format kWhy6{"(5X,'*',69X,'*'/5X,'*',5X,'EXCEEDED MAXIMUM NUMBER OF NEWTON ITERATIONS',20X,'*')"};
constexpr Format kWhy7{
    "(5X,'*',69X,'*'/5X,'*',5X,'SOLUTION OUTSIDE BOUNDS ON MANIPULATED VARIABLE',17X,'*'/5X,'*',5X,"
    "'SUM OF SQUARES OF ERRORS MINIMIZED',30X,'*')"};
constexpr Format kWhy8{"(5X,'*',69X,'*'/5X,'*',5X,'ZERO TOL-SPEC FOR DESIGN-SPEC(S)',32X,'*')"};
constexpr Format kWhy11{"(5X,'*',69X,'*'/5X,'*',5X,'MANIPULATED VARIABLE NOT CHANGING',31X,'*')"};
constexpr Format kWhy12{"(5X,'*',69X,'*'/5X,'*',5X,'DESIGN-SPEC FUNCTION NOT CHANGING',31X,'*')"};
constexpr Format kWhy13{"(5X,'*',69X,'*'/5X,'*',5X,'SOLUTION OUTSIDE BOUNDS OR FUNCTION NOT',' MONOTONIC',15X,'*')"};
constexpr Format kWhy23{"(5X,'*',5X,'UPPER BOUND IS BELOW LOWER BOUND',18X,14X,'*')"};
constexpr Format kWhy24{"(5X,'*',69X,'*'/5X,'*',5X,'EXCEEDED MAXIMUM LINE SEARCH ITERATIONS',25X,'*')"};
constexpr Format kWhy25{"(5X,'*',69X,'*'/5X,'*',5X,'PREDICTED STEP LESS THAN MINIMUM STEP',27X,'*')"};

// Full-style headings: pieces set into one 160-character line, printed
// with kHeadLine.
constexpr Format kHeadLine{"(5X,A)"};
// The A takes the fill that widens the stream column. Without it the piece is 4 + 2 + 16 + 2 + 6 +
// 1 = 31 characters, and full_heading relies on that sum when it computes the width to keep.
constexpr Format kTearTitle1{"('VAR#',2X,'TEAR STREAM VAR ',2X,'STREAM',A,1X)"};
constexpr Format kTearDash1{"('----',2X,'----------------',2X,'------',A,1X)"};
constexpr Format kTearTitle2Attr{
    "('SUBSTREA',1X,'COMPONEN',1X,'ATTRIBUT',1X,'ELEMENT ',1X,'UNIT',9X,'VALUE',8X,'PREV VALUE',3X,'ERR/TOL')"};
constexpr Format kTearDash2Attr{
    "('--------',1X,'--------',1X,'--------',1X,'--------',1X,'----',9X,'-----',8X,'----------',3X,'-------')"};
constexpr Format kTearTitle2{"('SUBSTREA',1X,'COMPONEN',1X,'UNIT',9X,'VALUE',8X,'PREV VALUE',3X,'ERR/TOL')"};
constexpr Format kTearDash2{"('--------',1X,'--------',1X,'----',9X,'-----',8X,'----------',3X,'-------')"};
constexpr Format kSpecTitle0{"(16X,'DESIGN SP ')"};
constexpr Format kSpecTitle1{"('VAR#',2X,'VAR NAME',2X,'CALCULATOR',A,1X,'VARIABLE DESCRIPTION',A,1X)"};
constexpr Format kSpecDash1{"('----',2X,'--------',2X,'----------',A,1X,'--------------------',A,1X)"};
constexpr Format kSpecTitle2{"('UNIT',9X,'VALUE',10X,'PREV VALUE',5X,'ERR/TOL')"};
constexpr Format kSpecDash2{"('----',9X,'-----',10X,'----------',5X,'-------')"};
// The repeat 4(2A4,1X) takes substream, component, attribute and element. kTearRow has 2(2A4,1X)
// for the first two only, so full_row must leave the other two out of its list whenever it picks
// that format.
constexpr Format kTearRowAttr{"(5X,I4,2X,4A4,2X,A,1X,4(2A4,1X),3A4,3(1X,3A4),A1)"};
constexpr Format kTearRow{"(5X,I4,2X,4A4,2X,A,1X,2(2A4,1X),3A4,3(1X,3A4),A1)"};
constexpr Format kSpecRow{"(5X,I4,2X,2A4,2X,A,2X,A,2X,3A4,1X,3(3A4,3X),A1)"};

// Compact style.
constexpr Format kCompactTearHead{
    "(/5X,'VAR#',2X,'TEAR STREAM VAR ',4X,'STREAM  ',1X,'SUBSTREA',1X,'COMPONEN',1X,'ATTRIBUT',1X,'ELEMENT ',1X,"
    "5X,'NEW X',5X,1X,6X,'G(X)',5X,1X,7X,'X',7X,1X,3X,'ERR/TOL'/5X,'----',2X,'---------------',4X,5(1X,'--------'),"
    "4(1X,'---------------'))"};
constexpr Format kCompactSpecHead{
    "(/5X,15X,'DESIGN SP/'/5X,'VAR#',2X,'VAR NAME',1X,'CALCULATOR',1X,'VARIABLE DESCRIPTION',25X,5X,'NEW X',5X,1X,"
    "6X,'G(X)',5X,1X,7X,'X',7X,1X,3X,'ERR/TOL'/5X,'----',2X,'--------',1X,'--------  ',1X,"
    "'------------------------------',14X,4(1X,'---------------'))"};
// The I1 shows the row's kind, which is 1 or 2 in this pass. The five 2A4 groups are stream ID,
// substream, component, attribute and element, and the numbers follow as NEWX, G(X), X and
// ERR/TOL.
constexpr Format kCompactTearRow{"(5X,I4,2X,4A4,'(',I1,')',5(1X,2A4),1X,4(1X,G15.8),1X,A4)"};
constexpr Format kCompactSpecRow{"(5X,I4,2X,2A4,1X,2A4,'(',I1,')',1X,A,4(G15.8,1X),1X,A4)"};
constexpr Format kSpecLineIter{"(6X,'SPEC',I4,' ERROR = ',G12.5,' OLD X = ',G12.5,' NEW X = ',G12.5)"};
// The 21 blanks stand for the 9 characters of ' OLD X = ' and its 12-character number in
// kSpecLineIter, so X is printed in the column where the other format has NEW X.
constexpr Format kSpecLine{"(6X,'SPEC',I4,' ERROR = ',G12.5,21X,'     X = ',G12.5)"};

// Terminal echo.
constexpr Format kTermHead{"(/30X,'NEW X',8X,'G(X)',10X,'X',9X,'ERR/TOL')"};
constexpr Format kTermRow{"(1X,5X,4A4,'(',I1,')',4(1X,G12.5))"};

// Defined variables.
constexpr Format kDefHead{
    "(/5X,'VAR#',2X,'DEFINED VARIABLE',1X,'VARIABLE DESCRIPTION',25X,5X,'UNIT',9X,'VALUE'/5X,'----',2X,"
    "'----------------',1X,'-------------------------',20X,'-----------',1X,'------------')"};
constexpr Format kDefRow{"(5X,I4,2X,4A4,2X,A,2X,2X,3A4,1X,3(3A4,3X),A1)"};
constexpr Format kCompactDefHead{
    "(/5X,'VAR#',2X,'DEFINED VARIABLE',4X,'VARIABLE DESCRIPTION',25X,6X,'UNIT',27X,'VALUE'/5X,'----',2X,"
    "'---------------',5X,'------------------------------',14X,1X,'----------------',16X,'---------------')"};
// The fixed '(0)' stands where the compact variable rows print their kind. Those kinds run from 1
// to 4, so 0 marks a defined variable without ambiguity.
constexpr Format kCompactDefRow{"(5X,I4,2X,4A4,'(0)',1X,A,1X,4A4,16X,1X,G15.8)"};

constexpr Format kTraceNote{"(/5X,'T - SIGNIFIES COMPONENT IS A TRACE COMPONENT')"};

// Shown as ERR/TOL when no quotient can be formed: the tolerance works out to zero, or the error
// or the base of a relative tolerance is missing. It is positive whatever the sign of the error.
constexpr Real kNoTolerance = 1.0e6;
constexpr std::size_t kDescChars = 40;
constexpr std::size_t kHierChars = 25;
constexpr std::size_t kCompactDescChars = 45;     // spec rows: values start under NEW X
constexpr std::size_t kCompactDefDescChars = 44;  // defined rows: the unit under its dashes
// The spec layout sets this size: 1 word for the variable number, 10 for the 40-character
// description and 7 for the 25-character hierarchy name. The tear layout uses 1 + 7 + 8 = 16 and
// leaves the last two blank.
constexpr Int kSummaryWords = 18;                 // summary descriptor words per variable
constexpr Int kFmtOption = 11;

using Status = BlockStatus;

// Picks the sentence inside the box. A null result means the status has no sentence of its own,
// and reason_box then prints just the heading and the foot. The iteration limit is worded by
// method because NTOTAL counts flowsheet passes for Newton.
const Format* reason(Int status, bool newton) {
  switch (static_cast<Status>(status)) {
    case Status::kWarnings: return &kWhy98;
    case Status::kMaxIterations: return newton ? &kWhy3Newton : &kWhy3;
    case Status::kOutsideBounds: return &kWhy4;
    case Status::kSmallStep: return &kWhy5;
    case Status::kNewtonIterations: return &kWhy6;
    case Status::kInfeasible: return &kWhy7;
    case Status::kZeroTolerance: return &kWhy8;
    case Status::kNotChanging: return &kWhy11;
    case Status::kFunctionNotChanging: return &kWhy12;
    case Status::kNotMonotonic: return &kWhy13;
    case Status::kBoundsInverted: return &kWhy23;
    case Status::kLineSearch: return &kWhy24;
    case Status::kMinimumStep: return &kWhy25;
    default: return nullptr;
  }
}

using Words2 = std::array<Int, 2>;
using Words3 = std::array<Int, 3>;
using Words4 = std::array<Int, 4>;

Words2 blank2() { return {pack_word(""), pack_word("")}; }
Words3 blank3() { return {pack_word(""), pack_word(""), pack_word("")}; }
Words4 blank4() { return {pack_word(""), pack_word(""), pack_word(""), pack_word("")}; }

// A word counts as empty when it is the packed blank or 0, since names read from tables and the
// pool may hold either. With n of 0 the result is true.
bool blank(const Int* w, Int n) {
  for (Int k = 0; k < n; ++k) {
    if (w[k] != pack_word("") && w[k] != 0) return false;
  }
  return true;
}

// Everything one row shows.
struct Row {
  // The variable's position, counted from 1. It indexes SCALE, X, ERR, NEWX and TOL, is printed as
  // VAR#, and selects the row's slot in the summary scratch area.
  Int i = 0;
  // The kind decoded by HVA_IVTDEC: 1 and 2 go to the first pass, 3 (spec) and 4 (calculator) to
  // the second. collect_rows drops other kinds, so they never reach a Row.
  Int kind = 0;
  Words4 name = blank4();   // 16-character name
  Words2 name8 = blank2();  // 8-character name (spec pass)
  std::string hier;         // stream, spec or calculator as the hierarchy names it
  Words2 sid = blank2();    // stream ID
  Words2 sub = blank2(), comp = blank2(), attr = blank2(), elem = blank2();
  // The last part of hier as two words, filled for spec and calculator rows, where the compact
  // style has no room for the full hierarchy name.
  Words2 owner8 = blank2();
  std::string desc;
  Words3 unit = blank3();
  // gx is G(X) in the block's own scaling and is what the compact style and the terminal echo
  // print. value and prev are G(X) and X after unscaling and unit conversion, used by the full
  // style and the summary.
  Real gx = 0.0, errtol = 0.0, value = 0.0, prev = 0.0;
  Words3 cell_value = blank3(), cell_prev = blank3(), cell_errtol = blank3();
  // Copied from FLAGS after mark_flags has normalised them, so it is "T", "*" or blank.
  Int flag = 0;
};

// Formats a number into twelve characters held in three words, which the full-style rows print
// with 3A4.
Words3 cell(Real v) {
  Words3 c = blank3();
  const Int option = kFmtOption;
  const Int key = 0;
  HDM_FMTCNV(&v, &option, &key, c.data());
  return c;
}

// ERR/TOL of one variable, with its special cases.
Real err_over_tol(Real err, Real x, Real tol) {
  const Real RMISS = rmiss();
  // Must come before the other tests: with both values missing the row shows 0 rather than
  // kNoTolerance.
  if (err == RMISS && x == RMISS) return 0.0;
  if (err == 0.0) return 0.0;
  Real eff = tol;
  bool base_missing = false;
  // A negative tolerance is relative. With tol = -1e-4, x = -200 and err = 0.02 the base is -200,
  // eff is 0.02 and the result is 1. With x = 0 the base is err itself, so the result is plus or
  // minus 1/|tol|, here 10000 in size.
  if (tol < 0.0) {
    // A relative tolerance: of X, or of the error when X is 0.
    const Real base = x == 0.0 ? err : x;
    base_missing = base == RMISS;
    eff = base_missing ? 0.0 : std::abs(tol * base);
  }
  // The eff test keeps a zero tolerance from dividing. A missing error or base also falls through
  // to kNoTolerance, so the missing-value marker never enters the quotient.
  if (eff != 0.0 && err != RMISS && !base_missing) return err / eff;
  return kNoTolerance;
}

// The label buffers are 89 characters long, so the length that came back is held to 0..89 before
// it is used. A negative length gives an empty string.
std::string text_of(const char* buf, Int n) {
  return std::string(buf, static_cast<std::size_t>(std::clamp<Int>(n, 0, 89)));
}

// The last part of a hierarchy name, as an 8-character ID.
Words2 last_id(const std::string& name) {
  // Splits at the last dot: "B1.CALC-1" gives "CALC-1", and a name without a dot is used whole.
  // Eight characters fill the two words exactly.
  const std::size_t dot = name.rfind('.');
  const std::string id = dot == std::string::npos ? name : name.substr(dot + 1);
  Words2 w{};
  pack_words(rpt::pad(rpt::fit(id, 8), 8), w.data(), 2);
  return w;
}

// Holds references to the caller's arguments and block record, so it must not outlive the
// CVB_CBKHIS call that builds it.
struct Context {
  const CbkhisArgs& a;
  const rpt::BlockRecord& br;
  // Stays 0 until collect_rows derives it from the block record. fill_tear takes 0 as "no
  // descriptors" and then reads nothing from the pool.
  Int T = 0;    // descriptor table
  Int ctx = 0;  // hierarchy context
  Real RMISS = 0.0;
  Int IMISS = 0;
  // Rows and words count from 1: with a row width of 20, t1(2, 10) reads VTAB1[29]. Neither t1 nor
  // t2 checks its row, so callers must test row > 0 first.
  Int t1(Int row, Int word) const { return a.VTAB1[(row - 1) * *a.LVTAB1 + word - 1]; }
  const Int* t2(Int row, Int word) const { return a.VTAB2 + (row - 1) * *a.LVTAB2 + word - 1; }
};

// Gathers the identifiers of a tear variable from three sources: the variable code, the tables and
// the block record's descriptor. Whatever is not found stays blank. G(X) and X are then unscaled,
// taken to mass basis where needed and converted to report units. collect_rows must have set c.T,
// r.i and r.gx beforehand.
void fill_tear(const Context& c, Row& r, Int code, Int row, Int iatt, Int isub) {
  const CbkhisArgs& a = c.a;
  Int uclass = 0;
  Words4 sids = blank4(), aids = blank4();
  Words2 cid = blank2();
  const Int one = 1;
  HVA_VARIDS(&code, &uclass, r.name.data(), sids.data(), aids.data(), cid.data(), &one);
  // A code that names no table row leaves the stream handle at 0; the later steps still run and
  // the values are still converted.
  Int stream = row > 0 ? c.t1(row, 1) : 0;
  r.hier = rpt::fit(rpt::hier_name(c.ctx, stream), kHierChars);
  Int sloc = 0, w1 = 0, w2 = 0;
  HSS_GETSID(&stream, r.sid.data(), &w1, &w2);
  // When the hierarchy lookup gives no name, the plain stream ID serves in its place.
  if (r.hier.empty()) r.hier = rpt::trim_right(unpack_words(r.sid.data(), 2));

  // The block record's descriptor: substream number and identifier group.
  Int subnum = c.IMISS;
  Int group = 0;
  // Counts or codes other than the block's put the table, or a group
  // offset, outside the pool, where nothing is read.
  if (c.br.found() && c.T > 0 && rpt::in_pool(c.T + cvb_descriptor_word(r.i, 1), HDM_DSC_WIDTH)) {
    subnum = rpt::pool_i(c.T + cvb_descriptor_word(r.i, HDM_DSC_SUBSTREAM));
    const Int off = rpt::pool_i(c.T + cvb_descriptor_word(r.i, HDM_DSC_GROUP));
    // The offset is range-checked before it goes into the address sum, and the whole group is
    // checked against the pool afterwards. A group that fails either test is treated as absent.
    if (off > 0 && off <= HDM_POOL_SIZE) group = c.T + cvb_group_word(a.N, off, 1);
    if (!rpt::in_pool(group, HDM_GRP_WIDTH)) group = 0;
  }
  if (subnum != c.IMISS) {
    Int ww1 = 0, ww2 = 0, ww3 = 0;
    HSS_LOCATS(&stream, &ww1, &ww2, &sloc, &ww3);
    if (sloc > 0) HSS_PID(&sloc, &subnum, r.sub.data());
  }
  // With a group, component, attribute and element come from the pool. Without one, attribute and
  // element come from the IDs HVA_VARIDS returned for the code.
  if (group > 0) {
    const auto g = [&](Int k) { return rpt::pool_i(group + k - 1); };
    r.comp = {g(HDM_GRP_COMPONENT), g(HDM_GRP_COMPONENT + 1)};
    r.attr = {g(HDM_GRP_ATTRIBUTE), g(HDM_GRP_ATTRIBUTE + 1)};
    r.elem = {g(HDM_GRP_ELEMENT), g(HDM_GRP_ELEMENT + 1)};
    // The group's unit class is a fallback, used when HVA_VARIDS left the class at 0.
    if (uclass == 0) uclass = g(HDM_GRP_UCLASS);
  } else {
    r.attr = {aids[0], aids[1]};
    r.elem = {aids[2], aids[3]};
  }
  // A component ID obtained from the code overrides the one in the group, so this test has to
  // follow the group branch.
  if (!blank(cid.data(), 2)) r.comp = cid;

  // Values in report units; component flows go to mass basis first.
  const Real s = a.SCALE(r.i) == c.RMISS ? 1.0 : a.SCALE(r.i);
  // A missing G(X) is passed on as missing. Multiplying it by the scale would turn the marker into
  // an ordinary-looking number.
  Real value = r.gx == c.RMISS ? c.RMISS : r.gx * s;
  Real prev = a.X(r.i) == c.RMISS ? c.RMISS : a.X(r.i) * s;
  if (iatt == 31 || (iatt == 3 && isub == 15)) {
    Int comp_no = row > 0 ? c.t2(row, 8)[0] : 0;
    Int dir = 1;
    Real work = 0.0;
    // HSS_MOLMAS works on the value in place, so missing values skip it and keep their marker.
    if (value != c.RMISS) HSS_MOLMAS(&value, &code, &stream, &comp_no, &dir, &iatt, &isub, &work);
    if (prev != c.RMISS) HSS_MOLMAS(&prev, &code, &stream, &comp_no, &dir, &iatt, &isub, &work);
  }
  const Int opt0 = 0;
  // Both conversions use the same unit class and write the same unit words, so value and prev
  // share one unit column.
  HRP_RCONV1(&uclass, &value, &r.value, r.unit.data(), &opt0, rpt::initv_int(), r.cell_value.data());
  HRP_RCONV1(&uclass, &prev, &r.prev, r.unit.data(), &opt0, rpt::initv_int(), r.cell_prev.data());
}

// Fills a spec's or calculator's variable from the tables. When row is 0 the names, description
// and unit class stay empty, but G(X) and X are still unscaled and converted, so the row appears
// with its numbers.
void fill_spec(const Context& c, Row& r, Int code, Int row) {
  const CbkhisArgs& a = c.a;
  if (row > 0) {
    // Words 4 to 7 of the table row hold the 16-character name and words 2 and 3 the 8-character
    // one. Word 1, read further down, is the handle of the owning spec or calculator.
    std::memcpy(r.name.data(), c.t2(row, 4), 4 * sizeof(Int));
    std::memcpy(r.name8.data(), c.t2(row, 2), 2 * sizeof(Int));
    for (auto& w : r.name)
      if (w == 0) w = pack_word("");
    for (auto& w : r.name8)
      if (w == 0) w = pack_word("");
    char name[89], desc[89];
    Int nname = 0, ndesc = 0, iflag = 0, kind = 0, w14 = 0;
    Int vrow = row;
    const Int iopt = 0;
    const Int len = 89;
    HVA_VARLBL(a.VTAB1, a.LVTAB1, a.VTAB3, a.VTAB2, a.LVTAB2, a.VTAB6, &vrow, reinterpret_cast<Int*>(name),
               reinterpret_cast<Int*>(desc), &nname, &ndesc, &iflag, &kind, &w14, &iopt, &len);
    r.desc = rpt::fit(text_of(desc, ndesc), kDescChars);
    Int owner = c.t2(row, 1)[0];
    const std::string hier = owner != 0 ? rpt::hier_name(c.ctx, owner) : std::string();
    r.hier = rpt::fit(hier, kHierChars);
    r.owner8 = last_id(hier);
  }
  // Word 10 of the first table is the unit class; 0 stands for none.
  Int uclass = row > 0 ? c.t1(row, 10) : 0;
  const Real s = a.SCALE(r.i) == c.RMISS ? 1.0 : a.SCALE(r.i);
  Real value = r.gx == c.RMISS ? c.RMISS : r.gx * s;
  Real prev = a.X(r.i) == c.RMISS ? c.RMISS : a.X(r.i) * s;
  (void)code;
  const Int opt0 = 0;
  HRP_RCONV1(&uclass, &value, &r.value, r.unit.data(), &opt0, rpt::initv_int(), r.cell_value.data());
  HRP_RCONV1(&uclass, &prev, &r.prev, r.unit.data(), &opt0, rpt::initv_int(), r.cell_prev.data());
}

void put(Int unit, const Format& f, const List& values = List{}) { fmt::write_unit(unit, f, values.items()); }

// A heading piece of `width` characters (its trailing blanks are columns).
std::string piece(const Format& f, const List& values, std::size_t width) {
  // Keeps the piece at its exact width, trailing blanks included, because the next piece is
  // appended directly and would otherwise start too far left. The buffer limits a piece to 160
  // characters.
  char buf[160];
  fmt::write_internal(buf, 160, 1, 1, f, values.items());
  return std::string(buf, std::min<std::size_t>(width, 160));
}
// For the last piece of a line, where trailing blanks carry no column and are trimmed.
std::string piece(const Format& f, const List& values = List{}) {
  char buf[160];
  fmt::write_internal(buf, 160, 1, 1, f, values.items());
  return rpt::trim_right(std::string_view(buf, 160));
}

void head_lines(Int unit, const std::string& titles, const std::string& dashes) {
  put(unit, kHeadLine, List{}.add(" "));
  put(unit, kHeadLine, List{}.add(std::string_view(titles)));
  put(unit, kHeadLine, List{}.add(std::string_view(dashes)));
}

// Report levels (slot 1 of the writer's results vector) of the compact
// style, and the terminal level that echoes the variables still off.
constexpr Int kLevelSpecLines = 4;    // one line per design spec
constexpr Int kLevelFlaggedRows = 5;  // the rows whose variable did not converge
constexpr Int kLevelAllRows = 6;      // every row, and the defined variables
constexpr Int kTerminalEcho = 5;

// The words of the flag column.
struct FlagWords {
  Int T = pack_word("T");     // a trace component, not tested
  Int STAR = pack_word("*");  // not converged
  Int BLANK = pack_word("");  // converged
};

// What every step reads.
struct Writer {
  // Both references belong to the running CVB_CBKHIS call, as in Context.
  const CbkhisArgs& a;
  const rpt::BlockRecord& br;
  bool full = false;     // full style, else compact
  bool summary = false;  // the results summary is being written
  bool newton = false;
  // Points into the identity vector at the three method words; nothing is copied.
  const Int* method = nullptr;
  Int level = 0;  // the report level
  Int IMISS = 0;
  FlagWords f{};
  // A block that never ran carries the negated missing integer as its status.
  bool never_executed() const { return a.ISTAT == -IMISS; }
};

// 1. Flags: only "T" and "*" survive; a block that never iterated has
// every testable variable unconverged. True when a trace component is
// among them.
bool mark_flags(const CbkhisArgs& a, const FlagWords& f) {
  bool any_trace = false;
  for (Int i = 1; i <= a.N; ++i) {
    Int& flag = a.FLAGS(i);
    // The order matters: first foreign values become blank, then a block with no iterations turns
    // the blanks into "*". Flags T, * and some other value become T, *, * when NTOTAL is 0, and T,
    // *, blank when it is 3. The change is made in the caller's array.
    if (flag != f.T && flag != f.STAR) flag = f.BLANK;
    if (a.NTOTAL < 1 && flag != f.T) flag = f.STAR;
    if (flag == f.T) any_trace = true;
  }
  return any_trace;
}

// The counts of the method block as the "OPT_STAT" data set has them.
void store_counts(const Writer& w, bool equal) {
  const CbkhisArgs& a = w.a;
  // The counters start as missing, and the branches below set just those the printed method block
  // also shows.
  OptsumArgs o{.ISTAT = a.ISTAT,
               .IDENT = a.IDENT,
               .C1 = w.IMISS,
               .C2 = w.IMISS,
               .C3 = w.IMISS,
               .C4 = w.IMISS,
               .MCLASS = static_cast<Int>(w.newton ? MethodClass::kNewton : MethodClass::kOther),
               .OBJ = rpt::initv_real(),
               .BLOCK = a.BLOCK};
  // Newton with one outer loop, NNEWT = 12 and NTOTAL = 5, gives C1 = 12 and C3 = 5. With NTOTAL =
  // 9 and NLAST = 4 it gives C2 = 4, C3 = 9 and C4 = 12; C1 stays missing because NNEWT covers the
  // last loop alone, not the whole run.
  if (w.newton && equal) {
    o.C1 = a.NNEWT;
    o.C3 = a.NTOTAL;
  } else if (w.newton) {
    o.C2 = a.NLAST;
    o.C3 = a.NTOTAL;
    o.C4 = a.NNEWT;
  } else {
    o.C1 = a.NTOTAL;
    if (!equal) o.C2 = a.NLAST;
  }
  CVB_OPTSUM(o);
}

// The box round the reason a block did not converge cleanly.
void reason_box(const Writer& w) {
  const CbkhisArgs& a = w.a;
  const auto status = static_cast<Status>(a.ISTAT);
  // A clean convergence has no box at all.
  if (status == Status::kConverged) return;
  if (status == Status::kWarnings) {
    put(a.IUNIT, kBoxWarn);
  } else if (w.never_executed()) {
    put(a.IUNIT, kBoxNever);
  } else {
    put(a.IUNIT, kBoxNot);
  }
  // The never-executed heading already says why, so no reason line is looked up for it.
  if (!w.never_executed()) {
    if (const Format* why = reason(a.ISTAT, w.newton)) put(a.IUNIT, *why);
  }
  put(a.IUNIT, kBoxFoot);
}

// 2. Method block (full style): method and status, the counts, the box.
void method_block(const Writer& w) {
  const CbkhisArgs& a = w.a;
  const auto status = static_cast<Status>(a.ISTAT);
  // Equal totals mean the last outer loop accounts for the whole run, so the separate last-loop
  // lines are dropped.
  const bool equal = a.NTOTAL == a.NLAST;
  // Lines to keep on the page: the method line and the counts, then the box.
  Int count = w.newton ? (equal ? 8 : 13) : (equal ? 3 : 8);
  // The box's share of the line count. An infeasible solution needs one line more than other
  // failures because kWhy7 has two lines of text. A Newton block with equal counts that ended
  // infeasible asks for 8 + 9 = 17 lines.
  if (status == Status::kWarnings) {
    count += 6;
  } else if (status == Status::kInfeasible) {
    count += 9;
  } else if (status != Status::kConverged) {
    count += 8;
  }
  rpt::keep(count, a.HEADER);
  // Six words hold 24 characters; "CONVERGED WITH WARNINGS" takes 23 of them, so a longer status
  // text would need more words here and in kMethodLine.
  std::array<Int, 6> text{};
  pack_words(status == Status::kConverged  ? "CONVERGED"
             : status == Status::kWarnings ? "CONVERGED WITH WARNINGS"
                                           : "NOT CONVERGED",
             text.data(), 6);
  const Int* m = w.method;
  put(a.IUNIT, kMethodLine, List{}.add(m[0]).add(m[1]).add(m[2]).add(std::span<const Int>(text)));
  if (w.newton) {
    if (equal) {
      put(a.IUNIT, kNewtonEqual, List{}.add(a.NNEWT).add(a.NTOTAL));
    } else {
      put(a.IUNIT, kNewtonUnequal, List{}.add(a.NTOTAL).add(a.NNEWT).add(a.NLAST));
    }
  } else if (equal) {
    put(a.IUNIT, kOtherEqual, List{}.add(a.NTOTAL));
  } else {
    put(a.IUNIT, kOtherUnequal, List{}.add(a.NTOTAL).add(a.NLAST));
  }
  if (w.summary) store_counts(w, equal);
  rpt::keep(4, a.HEADER);
  reason_box(w);
  put(a.IUNIT, kFinalValues);
}

// 3. The rows of the two passes: tear-stream variables (kinds 1, 2), then
// the varied variables of the specs (3) and the calculator's (4).
std::vector<Row> collect_rows(Context& c) {
  // Works in two loops because the descriptor table's position depends on how many variables are
  // of kind 3, which is known only after all codes are decoded. The second loop fills the rows
  // using that table.
  const CbkhisArgs& a = c.a;
  const Int N = a.N;
  std::vector<Row> rows;
  Int ndec = 0;
  // A negative N becomes an empty list instead of a huge unsigned size.
  std::vector<Int> kinds(static_cast<std::size_t>(std::max<Int>(N, 0)));
  std::vector<std::array<Int, 3>> decoded(kinds.size());
  for (Int i = 1; i <= N; ++i) {
    Int code = a.CODES(i);
    Real r = 0.0;
    Int iatt = 0, isub = 0;
    const Int kind = HVA_IVTDEC(&code, &r, &iatt, &isub);
    kinds[static_cast<std::size_t>(i - 1)] = kind;
    // A code that decodes to no row of both variable tables (IMISS among
    // them) names none.
    decoded[static_cast<std::size_t>(i - 1)] = {rpt::decoded_row(r, *a.LVTAB1, *a.LVTAB2), iatt, isub};
    if (kind == 3) ++ndec;
  }
  if (c.br.found()) c.T = c.br.descriptor_table(a.NVAR, ndec, N, a.NSPEC);
  for (Int i = 1; i <= N; ++i) {
    const Int kind = kinds[static_cast<std::size_t>(i - 1)];
    // Codes of any other kind give no row, so the result can be shorter than N. Row::i keeps the
    // original numbering.
    if (kind < 1 || kind > 4) continue;
    // A calculator tear (kind 4) is a tear variable of the block, specs or
    // none: only the spec pass of a block without specs has nothing to show.
    if (kind == 3 && a.NSPEC < 1) continue;
    const auto [row, iatt, isub] = decoded[static_cast<std::size_t>(i - 1)];
    Row r;
    r.i = i;
    r.kind = kind;
    r.flag = a.FLAGS(i);
    // ERR is G(X) - X, so G(X) is the sum: X = 100 and ERR = -0.5 give 99.5. When X is missing,
    // ERR itself is taken as the value.
    r.gx = a.X(i) == c.RMISS ? a.ERR(i) : a.X(i) + a.ERR(i);
    r.errtol = err_over_tol(a.ERR(i), a.X(i), a.TOL(i));
    if (kind <= 2) {
      fill_tear(c, r, a.CODES(i), row, iatt, isub);
    } else {
      fill_spec(c, r, a.CODES(i), row);
    }
    // These replace the cells that the unit conversion filled, so the three number columns of a
    // row share one format.
    r.cell_value = cell(r.value);
    r.cell_prev = cell(r.prev);
    r.cell_errtol = cell(r.errtol);
    rows.push_back(r);
  }
  return rows;
}

// One pass's rows and the widths of its variable columns.
struct Pass {
  int pass = 1;  // 1 tear-stream variables, 2 the specs' and calculators'
  // Points into the vector made by collect_rows, which must stay unchanged while a Pass is in use.
  std::vector<const Row*> rows;
  bool any_attr = false;         // an attribute column is wanted
  // The starting widths of 6, 10 and 20 are those of the bare titles. They are also lower limits
  // that full_heading needs, since it subtracts them from unsigned widths.
  std::size_t sw = 6;            // stream column (pass 1)
  std::size_t cw = 10, dw = 20;  // calculator and description columns (pass 2)
  bool headed = false;
  Int position = 0;  // the summary row's position (CVB_CONSUM)
  // Handed by address to CVB_CONSUM for each row, so what one call stores is there for the next
  // row of the same pass.
  Int table_status = 0;
};

Pass make_pass(const std::vector<Row>& rows, int pass) {
  Pass p;
  p.pass = pass;
  for (const Row& r : rows) {
    // True when both sides agree: kinds 1 and 2 land in pass 1, kinds 3 and 4 in pass 2, and no
    // row is in both.
    if ((pass == 1) == (r.kind <= 2)) p.rows.push_back(&r);
  }
  for (const Row* r : p.rows) {
    if (!blank(r->attr.data(), 2)) p.any_attr = true;
    if (pass == 1) p.sw = std::max(p.sw, r->hier.size());
    if (pass == 2) {
      p.cw = std::max(p.cw, r->hier.size());
      p.dw = std::max(p.dw, r->desc.size());
    }
  }
  // A table of one row is marked -2; otherwise the first row gets 0 and summary_row moves the
  // position on.
  p.position = p.rows.size() == 1 ? -2 : 0;
  return p;
}

// 4. Full-style headings of a pass.
void full_heading(Int unit, const Pass& p) {
  if (p.pass == 1) {
    // The stream column is as wide as the longest stream name.
    const std::string fill(p.sw - 6, ' '), dash(p.sw - 6, '-');
    // The 31 fixed characters of kTearTitle1 plus a fill of sw - 6 make sw + 25, the same width
    // that kTearRow uses before its substream column.
    const std::size_t w1 = p.sw + 25;
    head_lines(
        unit,
        piece(kTearTitle1, List{}.add(std::string_view(fill)), w1) + piece(p.any_attr ? kTearTitle2Attr : kTearTitle2),
        piece(kTearDash1, List{}.add(std::string_view(dash)), w1) + piece(p.any_attr ? kTearDash2Attr : kTearDash2));
    return;
  }
  // The padding widens the titles to the row's columns, which are two
  // blanks apart where the titles are one.
  const std::string f1(p.cw - 9, ' '), f2(p.dw - 19, ' ');
  const std::string d1 = std::string(p.cw - 10, '-') + " ", d2 = std::string(p.dw - 20, '-') + " ";
  // Matches the start of the unit column in kSpecRow: 4 + 2 + 8 + 2 + cw + 2 + dw + 2 = cw + dw +
  // 20. If the row's spacing changes, this sum and the fills above must change with it.
  const std::size_t w1 = p.cw + p.dw + 20;
  put(unit, kHeadLine, List{}.add(" "));
  const std::string t0 = piece(kSpecTitle0);
  put(unit, kHeadLine, List{}.add(std::string_view(t0)));
  const std::string titles =
      piece(kSpecTitle1, List{}.add(std::string_view(f1)).add(std::string_view(f2)), w1) + piece(kSpecTitle2);
  const std::string dashes =
      piece(kSpecDash1, List{}.add(std::string_view(d1)).add(std::string_view(d2)), w1) + piece(kSpecDash2);
  put(unit, kHeadLine, List{}.add(std::string_view(titles)));
  put(unit, kHeadLine, List{}.add(std::string_view(dashes)));
}

// 4. A full-style row: values in report units.
void full_row(const Writer& w, Pass& p, const Row& r) {
  const CbkhisArgs& a = w.a;
  // The heading waits for the first row, so a pass without rows prints nothing.
  if (!p.headed) {
    p.headed = true;
    full_heading(a.IUNIT, p);
  }
  rpt::keep(1, a.HEADER);
  const std::string hier = rpt::pad(r.hier, p.pass == 1 ? p.sw : p.cw);
  List l;
  if (p.pass == 1) {
    l.add(r.i).add(std::span<const Int>(r.name)).add(std::string_view(hier));
    l.add(std::span<const Int>(r.sub)).add(std::span<const Int>(r.comp));
    // Must follow the same any_attr test as the format choice below, or the remaining values would
    // shift into the wrong columns.
    if (p.any_attr) l.add(std::span<const Int>(r.attr)).add(std::span<const Int>(r.elem));
    l.add(std::span<const Int>(r.unit)).add(std::span<const Int>(r.cell_value));
    l.add(std::span<const Int>(r.cell_prev)).add(std::span<const Int>(r.cell_errtol)).add(r.flag);
    put(a.IUNIT, p.any_attr ? kTearRowAttr : kTearRow, l);
  } else {
    const std::string desc = rpt::pad(r.desc, p.dw);
    l.add(r.i).add(std::span<const Int>(r.name8)).add(std::string_view(hier)).add(std::string_view(desc));
    l.add(std::span<const Int>(r.unit)).add(std::span<const Int>(r.cell_value));
    l.add(std::span<const Int>(r.cell_prev)).add(std::span<const Int>(r.cell_errtol)).add(r.flag);
    put(a.IUNIT, kSpecRow, l);
  }
}

// 5. Compact style by the report level: a line per spec, the rows still
// off, or every row; values unconverted.
void compact_row(const Writer& w, Pass& p, const Row& r, Int spec_no, bool flagged) {
  const CbkhisArgs& a = w.a;
  // Applies to design specs alone. At this level a calculator variable fails the next test as well
  // and prints nothing.
  if (w.level == kLevelSpecLines && r.kind == 3) {
    // While the block is still searching, the line shows the old and the new X; once it has ended,
    // just the final NEWX.
    if (is(a.ISTAT, Status::kSearching)) {
      put(a.IUNIT, kSpecLineIter, List{}.add(spec_no).add(a.ERR(r.i)).add(a.X(r.i)).add(a.NEWX(r.i)));
    } else {
      put(a.IUNIT, kSpecLine, List{}.add(spec_no).add(a.ERR(r.i)).add(a.NEWX(r.i)));
    }
    return;
  }
  if (!(w.level >= kLevelAllRows || (w.level == kLevelFlaggedRows && flagged))) return;
  if (!p.headed) {
    p.headed = true;
    put(a.IUNIT, p.pass == 1 ? kCompactTearHead : kCompactSpecHead);
  }
  List l;
  if (p.pass == 1) {
    l.add(r.i).add(std::span<const Int>(r.name)).add(r.kind).add(std::span<const Int>(r.sid));
    l.add(std::span<const Int>(r.sub)).add(std::span<const Int>(r.comp));
    l.add(std::span<const Int>(r.attr)).add(std::span<const Int>(r.elem));
    l.add(a.NEWX(r.i)).add(r.gx).add(a.X(r.i)).add(r.errtol).add(r.flag);
    put(a.IUNIT, kCompactTearRow, l);
  } else {
    const std::string desc = rpt::pad(r.desc, kCompactDescChars);
    l.add(r.i).add(std::span<const Int>(r.name8)).add(std::span<const Int>(r.owner8)).add(r.kind);
    l.add(std::string_view(desc)).add(a.NEWX(r.i)).add(r.gx).add(a.X(r.i)).add(r.errtol).add(r.flag);
    put(a.IUNIT, kCompactSpecRow, l);
  }
}

// 6. Terminal echo of a variable still off (its heading once a call).
void terminal_echo(const CbkhisArgs& a, const Row& r, bool& headed) {
  // The flag belongs to CVB_CBKHIS and lives across both passes, so specs follow tear streams
  // under the same heading.
  if (!headed) {
    headed = true;
    terminal(kTermHead);
  }
  terminal(kTermRow,
           List{}.add(std::span<const Int>(r.name)).add(r.kind).add(a.NEWX(r.i)).add(r.gx).add(a.X(r.i)).add(r.errtol));
}

// 7. The row's summary descriptor in the scratch area, then its summary
// row. `k` is the row's index within its pass.
void summary_row(const Writer& w, Pass& p, const Row& r, std::size_t k, const rpt::Scratch& area) {
  const CbkhisArgs& a = w.a;
  // The slot follows the variable number, not the order of the rows: variable 3 starts 36 words
  // into the area. Dropped variables leave their slots unused.
  const Int d = area.loc() + kSummaryWords * (r.i - 1);
  // Clears the slot first, since the tear layout does not reach its last two words.
  for (Int j = 0; j < kSummaryWords; ++j) rpt::pool_i(d + j) = w.f.BLANK;
  rpt::pool_i(d) = r.i;
  if (p.pass == 1) {
    pack_words(rpt::pad(r.hier, kHierChars), rpt::pool_ptr(d + 1), 7);
    const std::array<const Words2*, 4> ids{&r.sub, &r.comp, &r.attr, &r.elem};
    for (std::size_t j = 0; j < ids.size(); ++j) {
      // The four IDs take two words each: j = 0 fills words 8 and 9, j = 3 fills 14 and 15.
      rpt::pool_i(d + 8 + 2 * static_cast<Int>(j)) = (*ids[j])[0];
      rpt::pool_i(d + 9 + 2 * static_cast<Int>(j)) = (*ids[j])[1];
    }
  } else {
    pack_words(rpt::pad(r.desc, kDescChars), rpt::pool_ptr(d + 1), 10);
    pack_words(rpt::pad(r.hier, kHierChars), rpt::pool_ptr(d + 11), 7);
  }
  // Marks the last row of a longer table. Four rows are sent with positions 0, 1, 2 and -1, while
  // a single row keeps its -2.
  if (p.rows.size() > 1 && k + 1 == p.rows.size()) p.position = -1;
  CVB_CONSUM({.KIND = p.pass == 1 ? 4 : -4,
              .NROWS = static_cast<Int>(p.rows.size()),
              .NAME = r.name.data(),
              .NNAME = 4,
              .R5 = r.value,
              .R6 = r.prev,
              .R7 = r.errtol,
              .R8 = *rpt::initv_real(),
              .TEXT = r.unit.data(),
              .FLAG = r.flag,
              .TEXT8 = rpt::initv_int(),
              .IPOS = p.position,
              .IDENT = a.IDENT,
              .NIDENT = 0,
              .LDESC = d,
              .ISTAT = &p.table_status,
              .BLOCK = a.BLOCK});
  // Sets the position for the next row, so it must stay after the call.
  p.position = static_cast<Int>(k) + 1;
}

// 8. Defined variables: name, description, unit and value at the pass in
// slot 2 of HDM_PERTB.
void defined_variables(const Writer& w) {
  const CbkhisArgs& a = w.a;
  const Int D = w.br.found() ? w.br.defined_count() : 0;
  // The compact style lists defined variables just at the level that prints all rows; the full
  // style does so whenever there are some.
  if (D <= 0 || !(w.full || w.level >= kLevelAllRows)) return;
  put(a.IUNIT, w.full ? kDefHead : kCompactDefHead);
  for (Int j = 1; j <= D; ++j) {
    Int row = w.br.defined_row(j);
    Words4 name = blank4(), unit = blank4();
    std::string desc;
    if (row > 0) {
      // An offset of 3 is word 4 counted from 1, the same name words that fill_spec reads.
      std::memcpy(name.data(), a.VTAB2 + (row - 1) * *a.LVTAB2 + 3, 4 * sizeof(Int));
      // The unit text is copied when word 10 of the first table, the unit class, is not 0.
      // Otherwise the unit column stays blank.
      if (a.VTAB1[(row - 1) * *a.LVTAB1 + 9] != 0)
        std::memcpy(unit.data(), a.VTAB2 + (row - 1) * *a.LVTAB2 + 12, 4 * sizeof(Int));
      for (auto& x : name)
        if (x == 0) x = w.f.BLANK;
      for (auto& x : unit)
        if (x == 0) x = w.f.BLANK;
      char nbuf[89], dbuf[89];
      Int nname = 0, ndesc = 0, iflag = 0, kind = 0, w14 = 0;
      const Int iopt = 0;
      const Int len = 89;
      HVA_VARLBL(a.VTAB1, a.LVTAB1, a.VTAB3, a.VTAB2, a.LVTAB2, a.VTAB6, &row, reinterpret_cast<Int*>(nbuf),
                 reinterpret_cast<Int*>(dbuf), &nname, &ndesc, &iflag, &kind, &w14, &iopt, &len);
      desc = rpt::fit(text_of(dbuf, ndesc), kDescChars);
    }
    const Real v = w.br.defined_value(j);
    // Numbering continues after the block's own variables: with N = 5 the first defined variable
    // is 6. The full style prints three of the four unit words and a formatted cell; the compact
    // style prints all four and the raw number.
    if (w.full) {
      rpt::keep(1, a.HEADER);
      const std::string d = rpt::pad(desc, kDescChars);
      const Words3 vc = cell(v);
      put(a.IUNIT, kDefRow,
          List{}
              .add(a.N + j)
              .add(std::span<const Int>(name))
              .add(std::string_view(d))
              .add(std::span<const Int>(unit).subspan(0, 3))
              .add(std::span<const Int>(vc)));
    } else {
      const std::string d = rpt::pad(desc, kCompactDefDescChars);
      put(a.IUNIT, kCompactDefRow,
          List{}
              .add(a.N + j)
              .add(std::span<const Int>(name))
              .add(std::string_view(d))
              .add(std::span<const Int>(unit))
              .add(v));
    }
  }
}

}  // namespace

// Settings are read first, then flags, method block, rows, defined variables and footnote. The
// order of output is the order of these calls, and the rows are collected once and shared by the
// printed report, the terminal echo and the summary.
void CVB_CBKHIS(const CbkhisArgs& a) {
  const rpt::BlockRecord br(a.BLOCK);
  Writer w{.a = a, .br = br};
  w.full = rpt::full_style();
  w.summary = rpt::summary_written();
  w.method = a.IDENT + (rpt::kIdMethod - 1);
  w.newton = rpt::is_newton(w.method);
  w.level = a.IRES(1);
  w.IMISS = imiss();

  // Has to run before collect_rows, which copies the flags into the rows.
  const bool any_trace = mark_flags(a, w.f);
  if (w.full) method_block(w);

  Context c{.a = a, .br = br};
  c.ctx = HHI_STKPEEK();
  c.RMISS = rmiss();
  c.IMISS = w.IMISS;
  const std::vector<Row> rows = collect_rows(c);

  rpt::Scratch area;
  // Asks for at least one slot even when N is 0.
  if (w.summary) area.take(kSummaryWords * std::max<Int>(a.N, 1));
  const Int term = a.ITERM;
  // An explicit terminal level decides by itself; the default print level counts only when ITERM
  // is missing.
  const bool echo =
      (term != w.IMISS && term >= kTerminalEcho) || (term == w.IMISS && default_print_level() >= kTerminalEcho);
  bool term_head = false;
  for (int pass = 1; pass <= 2; ++pass) {
    Pass p = make_pass(rows, pass);
    // Counts design specs within the pass, so calculator variables in between do not use up a
    // number.
    Int spec_no = 0;
    for (std::size_t k = 0; k < p.rows.size(); ++k) {
      const Row& r = *p.rows[k];
      // True for "*" alone, because mark_flags has left just "T", "*" and blank.
      const bool flagged = r.flag != w.f.BLANK && r.flag != w.f.T;
      if (r.kind == 3) ++spec_no;
      if (w.full) {
        full_row(w, p, r);
      } else {
        compact_row(w, p, r, spec_no, flagged);
      }
      if (echo && flagged) terminal_echo(a, r, term_head);
      // Without the scratch area the summary rows are skipped, while the printed report carries
      // on.
      if (w.summary && area.taken()) summary_row(w, p, r, k, area);
    }
  }

  defined_variables(w);

  // 9. Trace footnote.
  if (w.full && any_trace) {
    // Two lines: the blank one made by the leading slash of kTraceNote, and the note.
    rpt::keep(2, a.HEADER);
    put(a.IUNIT, kTraceNote);
  }
}

}  // namespace cvb
