// How an optimization block ended and where its variables stand: method
// and status, counts, a boxed reason, the objective, the constraints, the
// final values of the tear-stream, varied, calculator-tear and defined
// variables (full or compact style), the terminal echo and the summary
// rows.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cvb/block_layout.h"
#include "frame/output.h"
#include "report/common/consum.h"
#include "report/common/optsum.h"
#include "report/common/report_host.h"
#include "report/convergence/cbk.h"
#include "report/optimization/opt.h"

namespace cvb {

namespace {

// Prints and stores the outcome of one optimization block. CVB_OPTHIS checks the counts, builds an
// Opthis for the call and runs its parts in print order; the method block can end the report
// early. collect_rows turns each variable into a Row of identifiers, values and ERR/TOL, and
// variables() hands these rows to the full, compact or terminal printer. Summary rows go to
// CVB_CONSUM and the status record to CVB_OPTSUM, whichever style prints. The tables are read
// through Context, which gives zeros for a row outside them, and constraints() writes normalised
// status words back into the host's flags.
constexpr Format kMethodLine{"(5X,'METHOD: ',3A4,2X,'STATUS: ',4A4)"};
// The first slash-separated field is the total, so the argument order is total, count2, lastloop;
// method_block must add them in that order.
constexpr Format kSqpUnequal{
    "(5X,'TOTAL NUMBER OF FLOWSHEET PASSES: ',I5/5X,'NUMBER OF ITERATIONS ON LAST OUTER LOOP: ',I5/5X,"
    "'NUMBER OF FLOWSHEET PASSES ON LAST OUTER LOOP: ',I5)"};
constexpr Format kSqpEqual{"(5X,'TOTAL NUMBER OF ITERATIONS: ',I5/5X,'NUMBER OF FLOWSHEET PASSES: ',I5)"};
constexpr Format kOtherUnequal{
    "(5X,'TOTAL NUMBER OF ITERATIONS: ',I5/5X,'NUMBER OF ITERATIONS ON LAST OUTER LOOP: ',I5)"};
constexpr Format kOtherEqual{"(5X,'TOTAL NUMBER OF ITERATIONS: ',I5)"};

// Makes five lines: a blank one, the stars, an empty box line, the title and another empty box
// line. With one reason line and the three lines of kBoxFoot that is the 9 of kBoxLines.
constexpr Format kBoxHead{"(/5X,71('*')/5X,'*',69X,'*'/5X,'*',5X,'BLOCK NOT CONVERGED',45X,'*'/5X,'*',69X,'*')"};
constexpr Format kBoxFoot{"(5X,'*',69X,'*'/5X,71('*')/)"};
// Each reason text and its padding end the box line in the same column, so a changed text needs
// its X count changed by the same number of characters.
constexpr Format kWhy3Sqp{"(5X,'*',5X,'EXCEEDED MAXIMUM NUMBER OF FLOWSHEET PASSES ',20X,'*')"};
constexpr Format kWhy3{"(5X,'*',5X,'EXCEEDED MAXIMUM NUMBER OF ITERATIONS',27X,'*')"};
constexpr Format kWhy8{"(5X,'*',5X,'ZERO TOL-SPEC FOR CONSTRAINT(S)',33X,'*')"};
constexpr Format kWhy12a{"(5X,'*',5X,'LINE SEARCH FAILED ON FINAL ITERATION',27X,'*')"};
constexpr Format kWhy12b{"(5X,'*',5X,'SOLUTION MAY NOT BE OPTIMAL',37X,'*')"};
constexpr Format kWhy14{"(5X,'*',5X,'AN UPHILL SEARCH DIRECTION PREDICTED',29X,'*')"};
constexpr Format kWhy15{"(5X,'*',5X,'NO FEASIBLE POINT FOUND TO QUADRATIC',' SUBPROBLEM',17X,'*')"};
// Two lines in one format, written after kWhy15 or kWhy20; method_lines adds 2 to the kept count
// for them.
constexpr Format kWhyBounds{
    "(5X,'*',5X,'CONSTRAINTS MAY BE INCONSISTENT OR VARIABLE',' BOUNDS',14X,'*'/5X,'*',5X,"
    "'AND/OR NLIMIT/MAX-STEP SETTINGS MAY BE TOO',' RESTRICTIVE',10X,'*')"};
constexpr Format kWhy16{"(5X,'*',5X,'CONSTRAINTS MAY BE INCONSISTENT',33X,'*')"};
constexpr Format kWhy17{"(5X,'*',5X,'WORKSPACE TOO SMALL',45X,'*')"};
constexpr Format kWhy18{"(5X,'*',5X,'INTERNAL ERROR, N, AND M INCONSISTENT',' WITH MEQ',18X,'*')"};
constexpr Format kWhy19{"(5X,'*',5X,'QUADRATIC SUBPROBLEM NOT CONVERGED',30X,'*')"};
constexpr Format kWhy20{"(5X,'*',5X,'QUADRATIC SUBPROBLEM INFEASIBLE',33X,'*')"};
constexpr Format kWhy21{"(5X,'*',5X,'INTERNAL ERROR. ERROR IN INPUT TO ','QPSOL',25X,'*')"};
constexpr Format kWhy22{"(5X,'*',5X,'EXCEEDED MAXIMUM NUMBER OF OPTIMIZATION',' ITERATIONS',14X,'*')"};
constexpr Format kWhy23{"(5X,'*',5X,'UPPER BOUND IS BELOW LOWER BOUND',18X,14X,'*')"};
constexpr Format kWhy98{"(5X,'*',5X,'STREAMS CROSSING THE CONVERGENCE LOOP N','OT IN MASS BALANCE',7X,'*')"};
constexpr Format kWhy99{"(5X,'*',5X,'OPTIMIZATION SATISFIED BUT CONSTRAINTS',' STILL VIOLATED',11X,'*')"};

constexpr Format kObjective{"(5X,'OBJECTIVE FUNCTION VALUE = ',G13.5)"};
constexpr Format kConstraint{"(5X,'CONSTRAINT ',I3,': ',3A4,' ERROR = ',G13.5,'   STATUS = ',A4)"};
constexpr Format kFinalValues{"(/26X,'*** FINAL VALUES ***'/)"};

constexpr Format kTearHead{
    "('VAR#',2X,'TEAR STREAM VAR',2X,'STREAM  ',1X,'SUBSTREA',1X,'COMPONEN',1X,'ATTRIBUT',1X,'ELEMENT ',3X,"
    "'UNIT',11X,'X',12X,'OLD X',9X,'ERR/TOL'/'----',2X,'---------------',1X,5(1X,'--------'),1X,"
    "'-----------',1X,3('-------------',2X))"};
constexpr Format kVariedHead{
    "(/'VAR#',2X,'MANIPUL/TEAR-VAR',1X,'VARIABLE DESCRIPTION',24X,3X,'UNIT',11X,'X',12X,'OLD X',9X,"
    "'ERR/TOL'/'----',2X,'----------------',1X,'-------------------------',20X,'-----------',1X,"
    "3('-------------',2X))"};
constexpr Format kTearRow{"(I4,2X,4A4,1X,2A4,1X,2A4,1X,2A4,1X,2A4,1X,2A4,1X,3A4,3(D13.7,2X),A1)"};
// Two numbers only: a varied variable has no ERR/TOL, so the third number column of kVariedHead
// stays empty under these rows.
constexpr Format kVariedRow{"(I4,2X,4A4,1X,A,1X,3A4,2(D13.7,2X))"};
constexpr Format kCalcRow{"(I4,2X,4A4,1X,A,1X,3A4,3(D13.7,2X),A1)"};

constexpr Format kCompactTearHead{
    "(/'VAR#',2X,'TEAR STREAM VAR ',4X,'STREAM  ',1X,'SUBSTREA',1X,'COMPONEN',1X,'ATTRIBUT',1X,'ELEMENT ',1X,"
    "5X,'NEW X',5X,1X,6X,'G(X)',5X,1X,7X,'X',7X,1X,3X,'ERR/TOL'/'----',2X,'---------------',4X,"
    "5(1X,'--------'),4(1X,'---------------'))"};
// The second column's title is the 16 characters VARIED'/TEAR-VAR (its
// inner apostrophe is text), one more than the dashes under it.
constexpr Format kCompactVariedHead{
    "(/'VAR#',2X,'VARIED'/TEAR-VAR',4X,'VARIABLE DESCRIPTION',25X,5X,'NEW X',5X,1X,6X,'G(X)',5X,1X,7X,'X',7X,"
    "1X,3X,'ERR/TOL'/'----',2X,'---------------',5X,'------------------------------',14X,"
    "4(1X,'---------------'))"};
constexpr Format kCompactTearRow{"(I4,2X,4A4,'(',I1,')',5(1X,2A4),4(1X,G15.8),1X,A4)"};
constexpr Format kCompactCalcRow{"(I4,2X,4A4,'(',I1,')',1X,A,4(1X,G15.8),1X,A4)"};
// 16X skips the G(X) column, which is 1X and G15.8 wide in the other compact rows, so that X still
// falls under its own title.
constexpr Format kCompactVariedRow{"(I4,2X,4A4,'(',I1,')',1X,A,1X,G15.8,16X,G15.8)"};

constexpr Format kTermHead{"(/30X,'NEW X',8X,'G(X)',10X,'X',9X,'ERR/TOL')"};
// 13X stands for the 1X and G12.5 of the G(X) column in kTermRow.
constexpr Format kTermVaried{"(1X,5X,4A4,'(',I1,')',1X,G12.5,13X,G12.5)"};
constexpr Format kTermRow{"(1X,5X,4A4,'(',I1,')',4(1X,G12.5))"};

constexpr Format kDefHead{
    "(/'VAR#',2X,'DEFINED VARIABLE',1X,'VARIABLE DESCRIPTION',24X,3X,'UNIT',9X,'VALUE'/'----',2X,"
    "'----------------',1X,'-------------------------',20X,'-----------',1X,'-------------')"};
constexpr Format kDefRow{"(I4,2X,4A4,1X,A,1X,3A4,2(D13.7,2X))"};
constexpr Format kCompactDefHead{
    "(/'VAR#',2X,'DEFINED VARIABLE',4X,'VARIABLE DESCRIPTION',25X,5X,'UNIT',28X,'VALUE'/'----',2X,"
    "'---------------',5X,'------------------------------',14X,1X,'----------------',16X,'---------------')"};
// The literal (0) takes the place where the other compact rows print the kind digit 1 to 4.
constexpr Format kCompactDefRow{"(I4,2X,4A4,'(0)',1X,A,1X,4A4,16X,G15.8)"};

// Shown as ERR/TOL when no ratio can be formed, for example with a tolerance of zero; being large,
// it reads as far from converged.
constexpr Real kNoTolerance = 1.0e6;
constexpr Real kBoundMargin = 1.0e-6;
constexpr std::size_t kDescChars = 44;     // printed part of a description
// 40 characters fill the 10 packed words, 4 characters a word, that full_row stores after the
// variable number.
constexpr std::size_t kSumDescChars = 40;  // stored part
// One word for the variable number and ten for either five 2-word identifiers or the packed
// description.
constexpr Int kSumWords = 11;
constexpr Int kFourthRealCode = 10;  // w16: constraint rows keep a fourth real

// Report levels (results slot 1) of the compact style.
constexpr Int kLevelKeyRows = 5;  // the objective, the varied and the flagged rows
// Compact report level 5 prints a selection of the rows and 6 prints them all; the full style does
// not look at these levels.
constexpr Int kLevelAllRows = 6;  // every row, and the defined variables
// Terminal level from which the compact style echoes its key rows.
constexpr Int kTerminalEcho = 5;

// Variable kinds (HVA_IVTDEC).
constexpr Int kKindComponent = 1;  // tear-stream component variable
constexpr Int kKindState = 2;      // tear-stream state variable
constexpr Int kKindVaried = 3;
constexpr Int kKindCalcTear = 4;
// Splits the two passes of variables(): kinds 1 and 2 belong to the first, kinds 3 and 4 to the
// second.
bool is_tear(Int kind) { return kind == kKindComponent || kind == kKindState; }

// Summary flag codes of a varied variable (CVB_CONSUM kind 9).
constexpr Int kFlagFree = 1;
constexpr Int kFlagLowerBound = 4;
constexpr Int kFlagUpperBound = 5;

// Lines the method block keeps together.
constexpr Int kMethodLines = 3;  // method and counts, counts equal
constexpr Int kBoxLines = 9;     // the box of a block not converged

using Words2 = std::array<Int, 2>;
using Words3 = std::array<Int, 3>;
using Words4 = std::array<Int, 4>;
constexpr Int kBlank = pack_word("");
Words2 blank2() { return {kBlank, kBlank}; }
Words3 blank3() { return {kBlank, kBlank, kBlank}; }
Words4 blank4() { return {kBlank, kBlank, kBlank, kBlank}; }

// A zero word counts as blank as well, since lookups that find nothing give 0 rather than kBlank.
bool blank(const Int* w, Int n) {
  for (Int k = 0; k < n; ++k) {
    if (w[k] != kBlank && w[k] != 0) return false;
  }
  return true;
}

// One call is one formatted write, and a format with slashes prints several lines; the lines kept
// on the page must be counted from the format, not from the calls.
void put(Int unit, const Format& f, const List& values = List{}) { fmt::write_unit(unit, f, values.items()); }

// The reason lines of the box, one FORMAT per write.
std::vector<const Format*> reasons(Int status, bool sqp) {
  // The SQP flag matters for the iteration limit alone, which SQP words as flowsheet passes. The
  // pointers refer to constants of this file and stay valid after the return.
  switch (static_cast<OptStatus>(status)) {
    case OptStatus::kMaxIterations: return {sqp ? &kWhy3Sqp : &kWhy3};
    case OptStatus::kZeroTolerance: return {&kWhy8};
    case OptStatus::kLineSearch: return {&kWhy12a, &kWhy12b};
    case OptStatus::kUphill: return {&kWhy14};
    case OptStatus::kNoFeasiblePoint: return {&kWhy15, &kWhyBounds};
    case OptStatus::kInconsistent: return {&kWhy16};
    case OptStatus::kWorkspace: return {&kWhy17};
    case OptStatus::kMeq: return {&kWhy18};
    case OptStatus::kQpNotConverged: return {&kWhy19};
    case OptStatus::kQpInfeasible: return {&kWhy20, &kWhyBounds};
    case OptStatus::kQpInput: return {&kWhy21};
    case OptStatus::kOptIterations: return {&kWhy22};
    case OptStatus::kBoundsInverted: return {&kWhy23};
    case OptStatus::kMassBalance: return {&kWhy98};
    case OptStatus::kStillViolated: return {&kWhy99};
    // A status without a text gives an empty list, and the box is then printed with its head and
    // foot alone.
    default: return {};
  }
}

MethodClass method_class(const Int* m) {
  // The method name is compared as three packed words, so all three must match: COMP followed by
  // other words than LEX and a blank one is not the Complex method.
  const auto is = [&](const char* a, const char* b, const char* c) {
    return m[0] == pack_word(a) && m[1] == pack_word(b) && m[2] == pack_word(c);
  };
  if (is("SQP", "", "")) return MethodClass::kSqp;
  if (is("COMP", "LEX", "") || is("BOBY", "QA", "")) return MethodClass::kSearch;
  return MethodClass::kOther;
}

// ERR/TOL of one variable.
Real err_over_tol(Real err, Real x, Real tol, Real RMISS) {
  // Starts from the no-ratio value; the tests below replace it, and their order decides which case
  // wins.
  Real r = kNoTolerance;
  // A negative tolerance is relative to x: tol -0.001 at x 200 gives 0.2, and an error of 0.1 then
  // gives the ratio 0.5. At x 0 a relative tolerance becomes 0 and no ratio is formed.
  const Real eff = tol < 0.0 ? std::abs(tol * x) : tol;
  // The sign of the error is kept, so a ratio can be negative.
  if (eff != 0.0 && err != RMISS && x != RMISS) r = err / eff;
  // Comes after the division so that an exact match shows 0 even when the tolerance is zero.
  if (err == 0.0) r = 0.0;
  // When neither error nor value was ever given there is nothing to report as unconverged, so 0 is
  // shown; when just one is missing, the 1.0e6 stays.
  if (err == RMISS && x == RMISS) r = 0.0;
  return r;
}

// Everything a variable row shows.
struct Row {
  Int i = 0;
  Int kind = 0;
  Int code = 0, row = 0, iatt = 0, isub = 0;
  Words4 name = blank4();
  Words2 sid = blank2(), sub = blank2(), comp = blank2(), attr = blank2(), elem = blank2();
  std::string desc;
  Int uclass = 0;
  Real newx = 0.0, gx = 0.0, x = 0.0, errtol = 0.0;
  Int flag = kBlank;
};

// Read access to the variable tables for one call. It holds a reference to the arguments, so they
// must outlive it. Rows and words count from 1: row 3, word 2 of a table 10 words wide is at index
// 21.
struct Context {
  const OpthisArgs& a;
  Real RMISS;
  Int IMISS;
  Int context;
  // Rows come from the host's entries: one that is no row of its table
  // reads as none.
  Int t1(Int row, Int word) const { return rpt::table_row_ok(row, *a.LT1) ? a.T1[(row - 1) * *a.LT1 + word - 1] : 0; }
  const Int* t2(Int row, Int word) const {
    // Four zero words are enough for the longest read made through t2, a 4-word name or unit
    // label; a longer read would need a larger array here.
    static const Int kZero[4] = {};
    return rpt::table_row_ok(row, *a.LT2) ? a.T2 + (row - 1) * *a.LT2 + word - 1 : kZero;
  }
  Words4 name_of(Int row) const {
    Words4 w{};
    // For a row outside the table this copies the zeros of t2, which the loop below turns into
    // blanks, so callers get a blank name without testing the row.
    std::memcpy(w.data(), t2(row, rpt::vt2::kName), sizeof w);
    for (auto& v : w)
      if (v == 0) v = kBlank;
    return w;
  }
  std::string description(Int row) const {
    // HVA_VARLBL gets the tables directly and not through the checks of t1 and t2, so a missing
    // row has to be stopped here.
    if (row <= 0) return {};
    char name[89], desc[89];
    Int nname = 0, ndesc = 0, iflag = 0, kind = 0, w14 = 0, r = row;
    const Int iopt = 0, len = 89;
    HVA_VARLBL(a.T1, a.LT1, a.T3, a.T2, a.LT2, a.T6, &r, name, desc, &nname, &ndesc, &iflag, &kind, &w14, &iopt, &len);
    // The returned length is clamped to the buffer, so a negative or too large count cannot make
    // the string reach outside desc.
    return std::string(desc, static_cast<std::size_t>(std::clamp<Int>(ndesc, 0, 89)));
  }
};

void fill_tear(const Context& c, Int T, Row& r) {
  // Fills the identifiers of a tear-stream variable along two paths: the descriptor table at T
  // gives its entry, substream and identifier group, and the variable code gives name, unit class
  // and possibly a component. What cannot be found stays blank.
  const OpthisArgs& a = c.a;
  // IMISS in subnum means no substream was read; the substream lookup below is then skipped.
  Int entry = 0, subnum = c.IMISS, group = 0;
  // The table's place follows from the counts the host passes: counts
  // other than the block's put it, or a group offset, outside the pool,
  // where nothing is read.
  if (T > 0 && rpt::in_pool(T + cvb_descriptor_word(r.i, 1), HDM_DSC_WIDTH)) {
    entry = rpt::pool_i(T + cvb_descriptor_word(r.i, HDM_DSC_ENTRY));
    subnum = rpt::pool_i(T + cvb_descriptor_word(r.i, HDM_DSC_SUBSTREAM));
    const Int off = rpt::pool_i(T + cvb_descriptor_word(r.i, HDM_DSC_GROUP));
    // The offset is limited to the pool size before it enters the sum, which keeps a wild value
    // out of the address arithmetic.
    if (off > 0 && off <= HDM_POOL_SIZE) group = T + cvb_group_word(a.N, off, 1);
    // The start alone being in the pool is not enough: all HDM_GRP_WIDTH words of the group are
    // read below.
    if (!rpt::in_pool(group, HDM_GRP_WIDTH)) group = 0;
  }
  // The descriptor's entry number is checked against nent before it indexes the host's vector; row
  // 0 makes t1 return 0 as the stream.
  const Int row = entry >= 1 && entry <= a.nent ? a.entries(entry) : 0;
  Int stream = c.t1(row, rpt::vt1::kStream);
  Int w1 = 0, w2 = 0;
  HSS_GETSID(&stream, r.sid.data(), &w1, &w2);
  if (subnum < c.IMISS) {
    Int n1 = 0, n2 = 0, loc = 0, n3 = 0;
    // The stream must be located first, because HSS_PID takes the location and the substream
    // number to give the ID. A location of 0 leaves the ID blank.
    HSS_LOCATS(&stream, &n1, &n2, &loc, &n3);
    if (loc > 0) HSS_PID(&loc, &subnum, r.sub.data());
  }
  Int gclass = 0;
  if (group > 0) {
    auto word = [&](Int k) { return rpt::pool_i(group + k - 1); };
    r.comp = {word(HDM_GRP_COMPONENT), word(HDM_GRP_COMPONENT + 1)};
    r.attr = {word(HDM_GRP_ATTRIBUTE), word(HDM_GRP_ATTRIBUTE + 1)};
    r.elem = {word(HDM_GRP_ELEMENT), word(HDM_GRP_ELEMENT + 1)};
    gclass = word(HDM_GRP_UCLASS);
  }
  // Attribute and element are the identifier group's alone: without a
  // group they stay blank. Of the IDs HVA_VARIDS gives only a non-blank
  // component ID is taken.
  Words4 sids = blank4(), aids = blank4();
  Words2 cid = blank2();
  const Int one = 1;
  HVA_VARIDS(&r.code, &r.uclass, r.name.data(), sids.data(), aids.data(), cid.data(), &one);
  // Runs after the group's identifiers were stored, so a component found from the code replaces
  // the group's, while a blank one does not wipe it out.
  if (!blank(cid.data(), 2)) r.comp = cid;
  // The unit class of the variable code comes first; the group's class serves only when the code
  // gives 0.
  if (r.uclass == 0) r.uclass = gclass;
}

// A value in report units, or RMISS as it was.
Real converted(Int uclass, Real v, Real RMISS, Words3& label) {
  // The missing marker must not go through a unit conversion, or later comparisons with RMISS
  // would no longer recognise it. The label is left untouched in this case.
  if (v == RMISS) return v;
  Real out = v;
  const Int opt0 = 0;
  HRP_RCONV1(&uclass, &v, &out, label.data(), &opt0, rpt::initv_int(), nullptr);
  return out;
}

// One call of the writer, one member per part of the report.
class Opthis {
 public:
  // Members are initialised in the order they are declared, and several depend on earlier ones:
  // mclass_ on method_, sqp_ on mclass_, and c_ on RMISS_ and IMISS_. Keep the declarations in
  // that order.
  explicit Opthis(const OpthisArgs& a)
      : a_(a),
        N_(a.N),
        NTEAR_(a.N - a.NDEC),
        RMISS_(rmiss()),
        IMISS_(imiss()),
        full_(rpt::full_style()),
        summary_(rpt::summary_written()),
        level_(a.results(kResultsReportLevel)),
        method_(a.ident + (rpt::kIdMethod - 1)),
        mclass_(method_class(method_)),
        sqp_(mclass_ == MethodClass::kSqp),
        br_(a.block),
        c_{.a = a, .RMISS = RMISS_, .IMISS = IMISS_, .context = 0} {}

  bool method_block();
  void objective() const;
  void constraints() const;
  void variables();
  void defined_variables() const;

 private:
  bool converged() const { return a_.status == static_cast<Int>(OptStatus::kConverged); }
  Int method_lines() const;
  void method_summary(bool equal) const;
  std::vector<Row> collect_rows() const;
  void full_row(const Row& r,
                bool print,
                int pass,
                Int nrows,
                Int& position,
                Int& table_status,
                Int& vposition,
                Int& vstatus,
                rpt::Scratch& area) const;
  void compact_row(const Row& r) const;
  void terminal_row(const Row& r, bool& head) const;

  // Held by reference: the object must not outlive the arguments given to the constructor, and
  // method_ points into their identity vector too.
  const OpthisArgs& a_;
  // NTEAR_ is N - NDEC, the number of tear equations. Constraint k sits at position NTEAR_ + k in
  // the vectors indexed by function; with N 5 and NDEC 3, the first constraint is at 3.
  const Int N_, NTEAR_;
  const Real RMISS_;
  const Int IMISS_;
  const bool full_, summary_;
  const Int level_;
  const Int* method_;
  const MethodClass mclass_;
  const bool sqp_;
  const rpt::BlockRecord br_;
  Context c_;
};

// The lines the method block keeps on one page.
Int Opthis::method_lines() const {
  const bool equal = a_.total == a_.lastloop;
  // For example, an SQP block with unequal counts that ended at kNoFeasiblePoint keeps 4 + 1 + 9 +
  // 2 = 16 lines.
  Int count = (equal ? kMethodLines : kMethodLines + 1) + (sqp_ ? 1 : 0);
  if (!converged()) count += kBoxLines;
  // Status 7 keeps one line more although its box has no reason line:
  // the count is kept as documented (an extra line kept only moves a
  // page break).
  if (a_.status == static_cast<Int>(OptStatus::kInfeasible) || a_.status == static_cast<Int>(OptStatus::kLineSearch)) {
    count += 1;
  }
  if (a_.status == static_cast<Int>(OptStatus::kNoFeasiblePoint) ||
      a_.status == static_cast<Int>(OptStatus::kQpInfeasible)) {
    // kBoxLines already allows for one reason line; these two statuses add the two lines of
    // kWhyBounds.
    count += 2;
  }
  return count;
}

void Opthis::method_summary(bool equal) const {
  OptsumArgs o{.ISTAT = a_.status,
               .IDENT = a_.ident,
               .C1 = a_.total,
               .C2 = a_.lastloop,
               .C3 = IMISS_,
               .C4 = IMISS_,
               .MCLASS = static_cast<Int>(mclass_),
               .OBJ = &a_.objective,
               .BLOCK = a_.block};
  // SQP counts flowsheet passes and iterations separately, so it fills all four places. With equal
  // counts C1 carries count2 as well; otherwise C1 is marked missing. Other methods leave C3 and
  // C4 missing.
  if (sqp_) {
    o.C1 = equal ? a_.count2 : IMISS_;
    o.C2 = a_.count2;
    o.C3 = a_.total;
    o.C4 = a_.lastloop;
  }
  CVB_OPTSUM(o);
}

// 2. Method, status and counts, the summary, the box of a block not
// converged. False when nothing else is to be written (bounds inverted).
// The compact style prints none of it but stores the same status record,
// so that the results summary does not depend on the report style.
bool Opthis::method_block() {
  const bool equal = a_.total == a_.lastloop;
  if (!full_) {
    if (summary_) method_summary(equal);
    // The compact style goes on for every status, including inverted bounds; only the full style
    // can stop the report here.
    return true;
  }
  // Comes before the first write, so that a page break falls ahead of the whole block and not
  // between the method line and the box.
  rpt::keep(method_lines(), a_.header);
  std::array<Int, 4> text{};
  pack_words(converged() ? "CONVERGED" : "NOT CONVERGED", text.data(), 4);
  put(a_.unit, kMethodLine, List{}.add(method_[0]).add(method_[1]).add(method_[2]).add(std::span<const Int>(text)));
  if (sqp_ && !equal) {
    put(a_.unit, kSqpUnequal, List{}.add(a_.total).add(a_.count2).add(a_.lastloop));
  } else if (sqp_) {
    put(a_.unit, kSqpEqual, List{}.add(a_.count2).add(a_.total));
  } else if (!equal) {
    put(a_.unit, kOtherUnequal, List{}.add(a_.total).add(a_.lastloop));
  } else {
    put(a_.unit, kOtherEqual, List{}.add(a_.total));
  }
  if (summary_) method_summary(equal);
  if (!converged()) {
    put(a_.unit, kBoxHead);
    for (const Format* f : reasons(a_.status, sqp_)) put(a_.unit, *f);
    put(a_.unit, kBoxFoot);
    // Returned after the box is closed and the status record stored, so the reader still gets the
    // reason although no values follow.
    if (a_.status == static_cast<Int>(OptStatus::kBoundsInverted)) return false;
  }
  return true;
}

// 3. Objective.
void Opthis::objective() const {
  if (full_ || level_ >= kLevelKeyRows) put(a_.unit, kObjective, List{}.add(a_.objective));
}

// 4. Constraints, with their summary rows; the compact style stores the
// rows and prints nothing.
void Opthis::constraints() const {
  // Neither printing nor storing means no work at all; the status words in the host's flags are
  // then left as they came.
  if (!full_ && !summary_) return;
  Int position = kPosFirst;
  Int table_status = 0;
  const Int w7 = br_.w(HDM_CNV_NTEAR);
  for (Int k = 1; k <= a_.NCON; ++k) {
    // A reference into the host's vector: the normalised word below is kept there after the call,
    // not just printed.
    Int& word = a_.flags(NTEAR_ + k);
    // Whatever is not one of the three known words becomes VIOL, so an unset or unexpected status
    // shows as violated rather than as satisfied.
    if (word != pack_word("CVGD") && word != pack_word("INAC") && word != pack_word("ACT")) word = pack_word("VIOL");
    Words3 name = blank3();
    // Identifier rows N - w7 + 1 on, 3 words of each: a w7 below 0 would
    // put them past the N + NCON rows of the table.
    const Int row = w7 >= 0 && a_.lnames >= 3 ? N_ - w7 + k : 0;
    // The row check covers the table's width and rpt::readable the three words actually copied; if
    // either fails, the name stays blank and the constraint is still reported.
    if (row >= 1 && a_.names != nullptr && rpt::table_row_ok(row, a_.lnames) &&
        rpt::readable(a_.names + (row - 1) * a_.lnames, 3))
      std::memcpy(name.data(), a_.names + (row - 1) * a_.lnames, sizeof name);
    for (auto& w : name)
      if (w == 0) w = kBlank;
    const Real err = a_.ERR(NTEAR_ + k);
    if (full_) rpt::keep(1, a_.header);
    if (summary_) {
      // CVB_CONSUM position 14 is a word count (NIDENT), read only for kind
      // -4: these rows pass 0, not the second identity vector.
      Real fourth = RMISS_;
      if (br_.found() && br_.w(HDM_CNV_NOREAL4) == kFourthRealCode) {
        const Int w = rpt::pool_i(br_.S() + br_.w(HDM_CNV_W22) + 2);
        // Start of the stored values within the area at Q, counted from 1. With w 2, NDEC 3 and
        // NCON 2 it is 18 + 6 + 17 + 8 = 49, so constraint 1 is read at Q + 48 and constraint 2 at
        // Q + 49.
        const Int Y = (w + 4) * a_.NDEC + a_.NCON * (w + 1) + 17 + 4 * w;
        fourth = rpt::pool_r(br_.Q() + Y + k - 2);
      }
      if (k == a_.NCON) position = kPosLast;
      // Tested after the last-row case on purpose: with a single constraint both conditions hold,
      // and the only-row mark has to win.
      if (a_.NCON == 1) position = kPosOnly;
      CVB_CONSUM({.KIND = kSumConstraints,
                  .NROWS = a_.NCON,
                  .NAME = name.data(),
                  .NNAME = 3,
                  .R5 = err,
                  .R6 = *rpt::initv_real(),
                  .R7 = *rpt::initv_real(),
                  .R8 = fourth,
                  .TEXT = rpt::initv_int(),
                  .FLAG = word,
                  .TEXT8 = rpt::initv_int(),
                  .IPOS = position,
                  .IDENT = a_.ident,
                  .NIDENT = 0,
                  .LDESC = *rpt::initv_int(),
                  .ISTAT = &table_status,
                  .BLOCK = a_.block});
      position += 1;
    }
    if (full_) put(a_.unit, kConstraint, List{}.add(k).add(std::span<const Int>(name)).add(err).add(word));
  }
  if (!full_) return;
  rpt::keep(1, a_.header);
  // The title of the variable section is written here, also when there are no constraints, so in
  // the full style variables() has to follow this method directly.
  put(a_.unit, kFinalValues);
}

// Every variable's row: its identifiers, values and ERR/TOL.
std::vector<Row> Opthis::collect_rows() const {
  // A block without a record gives 0, which fill_tear takes as no descriptor table; its tear rows
  // then lack the stream identifiers.
  const Int T = br_.found() ? br_.descriptor_table(a_.nent, a_.NDEC, N_, a_.NCON) : 0;
  const Int w44 = br_.w(HDM_CNV_NCALC);
  std::vector<Row> rows;
  Int nvaried = 0, ncalc = 0;
  // The order of the variables is kept and r.i is the printed number, so a skipped variable leaves
  // a gap in the numbering instead of renumbering the rest.
  for (Int i = 1; i <= N_; ++i) {
    Row r;
    r.i = i;
    r.code = a_.codes(i);
    Int absc = rpt::magnitude(r.code);
    Real rr = 0.0;
    r.kind = HVA_IVTDEC(&absc, &rr, &r.iatt, &r.isub);
    r.newx = a_.NEWX(i);
    r.x = a_.X(i);
    if (is_tear(r.kind) || r.kind == kKindCalcTear) {
      // ERR and FLAGS hold tear equations only up to NTEAR_; beyond that the same positions belong
      // to constraints, so the row takes error 0 and a blank flag.
      const Real err = i <= NTEAR_ ? a_.ERR(i) : 0.0;
      // The error is G(X) - X, so adding x gives G(X) back: error 0.5 at x 10 shows 10.5. With x
      // missing, the sum would mix the marker into a number.
      r.gx = r.x == RMISS_ ? err : err + r.x;
      r.errtol = err_over_tol(err, r.x, a_.TOL(i), RMISS_);
      r.flag = i <= NTEAR_ ? a_.flags(i) : kBlank;
    }
    if (is_tear(r.kind)) {
      fill_tear(c_, T, r);
    } else if (r.kind == kKindVaried) {
      ++nvaried;
      // For block kinds above 2 the varied variables are the last NDEC entries: with 10 entries
      // and NDEC 3, the second varied variable is entry 9. Otherwise entry and variable number
      // agree.
      const Int at = a_.kind > 2 ? a_.nent - a_.NDEC + nvaried : i;
      r.row = at >= 1 && at <= a_.nent ? a_.entries(at) : 0;
      r.gx = full_ ? r.newx : 0.0;
    } else if (r.kind == kKindCalcTear) {
      ++ncalc;
      // Calculator tears lie just before the varied entries: with 10 entries, NDEC 3 and w44 2
      // they are entries 6 and 7. Their entries may carry a sign, which is dropped to get the row.
      const Int at = a_.nent - a_.NDEC - w44 + ncalc;
      r.row = at >= 1 && at <= a_.nent ? rpt::magnitude(a_.entries(at)) : 0;
    } else {
      continue;  // no such kind in an optimization block
    }
    if (!is_tear(r.kind)) {
      // Tear-stream rows got their name and unit class from fill_tear; the other kinds take them
      // from the tables by row, and row 0 gives blanks and class 0.
      r.desc = c_.description(r.row);
      r.name = c_.name_of(r.row);
      r.uclass = c_.t1(r.row, rpt::vt1::kUnitClass);
    }
    rows.push_back(r);
  }
  return rows;
}

// A row of the full style in report units, and its summary row; without
// `print` (the compact style) the summary row alone.
// Its summary rows pass NIDENT 0, as the constraint rows do (see there).
void Opthis::full_row(const Row& r,
                      bool print,
                      int pass,
                      Int nrows,
                      Int& position,
                      Int& table_status,
                      Int& vposition,
                      Int& vstatus,
                      rpt::Scratch& area) const {
  if (print) rpt::keep(1, a_.header);
  Words3 label = blank3();
  Real value = converted(r.uclass, r.kind == kKindVaried ? r.newx : r.gx, RMISS_, label);
  Real x = converted(r.uclass, r.x, RMISS_, label);
  // The bounds write their unit label into a separate place, so they cannot fill in the label of a
  // row whose own values are missing.
  Words3 ignore = blank3();
  const Real lo = converted(r.uclass, a_.XMIN(r.i), RMISS_, ignore);
  const Real hi = converted(r.uclass, a_.XMAX(r.i), RMISS_, ignore);
  // A missing scale counts as 1. The missing marker itself is not multiplied, for the same reason
  // that it is not converted.
  const Real s = a_.scale(r.i) == RMISS_ ? 1.0 : a_.scale(r.i);
  if (value != RMISS_) value *= s;
  if (x != RMISS_) x *= s;
  // Runs on the converted and scaled numbers, which are passed by address; what HSS_MOLMAS leaves
  // in them is both printed and stored.
  if (r.kind == kKindVaried && (r.code < 0 || r.iatt == 31 || (r.iatt == 3 && r.isub == 15))) {
    Int stream = c_.t1(r.row, rpt::vt1::kStream);
    const Int dir = 1;
    Real work = 0.0;
    const Int* comp = c_.t2(r.row, rpt::vt2::kComponent);
    if (value != RMISS_) HSS_MOLMAS(&value, &r.code, &stream, comp, &dir, &r.iatt, &r.isub, &work);
    if (x != RMISS_) HSS_MOLMAS(&x, &r.code, &stream, comp, &dir, &r.iatt, &r.isub, &work);
  }
  // Padded to a fixed width because the A edit descriptor prints as many characters as the text
  // has; a shorter text would shift the columns after it.
  const std::string desc = rpt::pad(r.desc.substr(0, std::min(r.desc.size(), kDescChars)), kDescChars);
  if (print && is_tear(r.kind)) {
    put(a_.unit, kTearRow,
        List{}
            .add(r.i)
            .add(std::span<const Int>(r.name))
            .add(std::span<const Int>(r.sid))
            .add(std::span<const Int>(r.sub))
            .add(std::span<const Int>(r.comp))
            .add(std::span<const Int>(r.attr))
            .add(std::span<const Int>(r.elem))
            .add(std::span<const Int>(label))
            .add(value)
            .add(x)
            .add(r.errtol)
            .add(r.flag));
  } else if (print && r.kind == kKindVaried) {
    put(a_.unit, kVariedRow,
        List{}
            .add(r.i)
            .add(std::span<const Int>(r.name))
            .add(std::string_view(desc))
            .add(std::span<const Int>(label))
            .add(value)
            .add(x));
  } else if (print) {
    put(a_.unit, kCalcRow,
        List{}
            .add(r.i)
            .add(std::span<const Int>(r.name))
            .add(std::string_view(desc))
            .add(std::span<const Int>(label))
            .add(value)
            .add(x)
            .add(r.errtol)
            .add(r.flag));
  }

  // Printing is done by now, so a summary area that could not be taken costs the stored rows but
  // not the report.
  if (!summary_ || !area.taken()) return;
  const Int d = area.loc();
  // One area serves all rows and is overwritten by each, so its contents are valid only for the
  // CVB_CONSUM call of the same row.
  rpt::pool_i(d) = r.i;
  // Clears words 2 to 11 to missing before they are filled, so nothing of the previous row
  // remains.
  for (Int w = 1; w < kSumWords; ++w) rpt::pool_i(d + w) = IMISS_;
  if (is_tear(r.kind)) {
    const std::array<const Words2*, 5> ids{&r.sid, &r.sub, &r.comp, &r.attr, &r.elem};
    for (std::size_t j = 0; j < ids.size(); ++j) {
      // The five identifiers take two words each: the stream ID goes to d + 1 and d + 2, the
      // element to d + 9 and d + 10, the last words of the area.
      rpt::pool_i(d + 1 + 2 * static_cast<Int>(j)) = (*ids[j])[0];
      rpt::pool_i(d + 2 + 2 * static_cast<Int>(j)) = (*ids[j])[1];
    }
  } else {
    pack_words(rpt::pad(r.desc.substr(0, std::min(r.desc.size(), kSumDescChars)), kSumDescChars), rpt::pool_ptr(d + 1),
               10);
  }
  if (r.kind == kKindVaried) {
    Int pos = vposition;
    // Varied rows keep a counter of their own, since calculator-tear rows of another summary table
    // are mixed with them in the same pass. With NDEC 3, a counter of 2 marks the last row.
    if (a_.NDEC == vposition + 1) pos = kPosLast;
    if (a_.NDEC == 1) pos = kPosOnly;
    // A bound that is not given marks nothing (RMISS - 1.0E-6 would
    // put every value below it "on" a missing lower bound).
    const bool at_hi = hi != RMISS_ && value > hi - kBoundMargin;
    // The upper bound is tested first below, so a variable within the margin of both bounds is
    // flagged as at the upper one.
    const bool at_lo = lo != RMISS_ && value < lo + kBoundMargin;
    const Int bound = at_hi ? kFlagUpperBound : at_lo ? kFlagLowerBound : kFlagFree;
    CVB_CONSUM({.KIND = kSumVaried,
                .NROWS = a_.NDEC,
                .NAME = r.name.data(),
                .NNAME = 4,
                .R5 = value,
                .R6 = x,
                .R7 = lo,
                .R8 = hi,
                .TEXT = label.data(),
                .FLAG = bound,
                .TEXT8 = rpt::initv_int(),
                .IPOS = pos,
                .IDENT = a_.ident,
                .NIDENT = 0,
                .LDESC = *rpt::initv_int(),
                .ISTAT = &vstatus,
                .BLOCK = a_.block});
    vposition = pos + 1;
  } else {
    Int pos = position;
    if (nrows == 1) {
      pos = kPosOnly;
    } else if (position + 1 == nrows) {
      pos = kPosLast;
    }
    // The sign of the kind separates the two tables: positive for the tear-stream rows of pass 1,
    // negative for the calculator tears of pass 2.
    CVB_CONSUM({.KIND = pass == 1 ? kSumOptTears : -kSumOptTears,
                .NROWS = nrows,
                .NAME = r.name.data(),
                .NNAME = 4,
                .R5 = value,
                .R6 = x,
                .R7 = r.errtol,
                .R8 = *rpt::initv_real(),
                .TEXT = label.data(),
                .FLAG = r.flag,
                .TEXT8 = rpt::initv_int(),
                .IPOS = pos,
                .IDENT = a_.ident,
                .NIDENT = 0,
                .LDESC = d,
                .ISTAT = &table_status,
                .BLOCK = a_.block});
    position = pos + 1;
  }
}

// A row of the compact style, in internal units.
void Opthis::compact_row(const Row& r) const {
  // Padded as in full_row, so that the numbers after the description stay in their columns.
  const std::string desc = rpt::pad(r.desc.substr(0, std::min(r.desc.size(), kDescChars)), kDescChars);
  if (is_tear(r.kind)) {
    put(a_.unit, kCompactTearRow,
        List{}
            .add(r.i)
            .add(std::span<const Int>(r.name))
            .add(r.kind)
            .add(std::span<const Int>(r.sid))
            .add(std::span<const Int>(r.sub))
            .add(std::span<const Int>(r.comp))
            .add(std::span<const Int>(r.attr))
            .add(std::span<const Int>(r.elem))
            .add(r.newx)
            .add(r.gx)
            .add(r.x)
            .add(r.errtol)
            .add(r.flag));
  } else if (r.kind == kKindCalcTear) {
    put(a_.unit, kCompactCalcRow,
        List{}
            .add(r.i)
            .add(std::span<const Int>(r.name))
            .add(kKindCalcTear)
            .add(std::string_view(desc))
            .add(r.newx)
            .add(r.gx)
            .add(r.x)
            .add(r.errtol)
            .add(r.flag));
  } else {
    put(a_.unit, kCompactVariedRow,
        List{}
            .add(r.i)
            .add(std::span<const Int>(r.name))
            .add(kKindVaried)
            .add(std::string_view(desc))
            .add(r.newx)
            .add(r.x));
  }
}

// The terminal echo of a varied variable or one still off.
void Opthis::terminal_row(const Row& r, bool& head) const {
  // The flag belongs to the caller and lasts over both passes, so the terminal gets one heading
  // however many rows are echoed, and none when no row is.
  if (!head) {
    head = true;
    terminal(kTermHead);
  }
  if (r.kind == kKindVaried) {
    terminal(kTermVaried, List{}.add(std::span<const Int>(r.name)).add(kKindVaried).add(r.newx).add(r.x));
  } else {
    terminal(kTermRow,
             List{}.add(std::span<const Int>(r.name)).add(r.kind).add(r.newx).add(r.gx).add(r.x).add(r.errtol));
  }
}

// 5. The variables of the two passes: the tear-stream variables, then the
// varied and calculator-tear variables.
void Opthis::variables() {
  c_.context = HHI_STKPEEK();
  const std::vector<Row> rows = collect_rows();
  rpt::Scratch area;
  // Taken once for both passes; without it full_row returns before it stores anything.
  if (summary_) area.take(kSumWords);
  // The compact style lists variables only when there are more functions than constraints, that
  // is, when tear equations remain among them.
  const bool compact_rows = !full_ && a_.M > a_.NCON;
  const Int term = a_.termlevel;
  // A terminal level given for the block decides; only a missing one falls back to the default
  // print level. The report level plays no part, so rows can be echoed that are not in the report.
  const bool echo = compact_rows && ((term != IMISS_ && term >= kTerminalEcho) ||
                                     (term == IMISS_ && default_print_level() >= kTerminalEcho));
  bool term_head = false;
  const Int w7 = br_.w(HDM_CNV_NTEAR), w8 = br_.w(HDM_CNV_W8), w44 = br_.w(HDM_CNV_NCALC);

  for (int pass = 1; pass <= 2; ++pass) {
    // Heading and counters restart with each pass, as each pass has its own heading and summary
    // table. A pass without rows prints no heading.
    bool headed = false;
    Int position = kPosFirst, table_status = 0;
    Int vposition = kPosFirst, vstatus = 0;
    // The number of summary rows of this pass, from which full_row finds the last one. Varied
    // variables are not in it; they are counted by NDEC.
    const Int nrows = pass == 1 ? w7 + w8 - w44 : w44;
    for (const Row& r : rows) {
      if ((pass == 1) != is_tear(r.kind)) continue;
      const bool flagged = r.flag == pack_word("*");
      if (full_) {
        if (!headed) {
          headed = true;
          put(a_.unit, pass == 1 ? kTearHead : kVariedHead);
          position = kPosFirst;
        }
        full_row(r, true, pass, nrows, position, table_status, vposition, vstatus, area);
      } else {
        // The compact style calls full_row without printing, so the stored summary values are in
        // report units in both styles.
        if (summary_) full_row(r, false, pass, nrows, position, table_status, vposition, vstatus, area);
        if (compact_rows &&
            (level_ >= kLevelAllRows || (level_ == kLevelKeyRows && (r.kind == kKindVaried || flagged)))) {
          if (!headed) {
            headed = true;
            put(a_.unit, pass == 1 ? kCompactTearHead : kCompactVariedHead);
          }
          compact_row(r);
        }
      }
      // Outside the branch on the style, but echo is set only for the compact style, so the full
      // style writes nothing to the terminal here.
      if (echo && (r.kind == kKindVaried || flagged)) terminal_row(r, term_head);
    }
  }
}

// 8. Defined variables.
void Opthis::defined_variables() const {
  const Int D = br_.found() ? br_.defined_count() : 0;
  // Nothing is written, not even a heading, without defined variables. The compact style needs
  // level 6, as these are not among the key rows.
  if (D <= 0 || !(full_ || level_ >= kLevelAllRows)) return;
  put(a_.unit, full_ ? kDefHead : kCompactDefHead);
  for (Int j = 1; j <= D; ++j) {
    const Int row = br_.defined_row(j);
    const Words4 name = c_.name_of(row);
    Words4 unit = blank4();
    // A unit class of 0 means no unit, so the column stays blank even if the table holds a label.
    if (row > 0 && c_.t1(row, rpt::vt1::kUnitClass) != 0) {
      std::memcpy(unit.data(), c_.t2(row, rpt::vt2::kUnitLabel), sizeof unit);
    }
    for (auto& w : unit)
      if (w == 0) w = kBlank;
    const std::string d0 = c_.description(row);
    const std::string desc = rpt::pad(d0.substr(0, std::min(d0.size(), kDescChars)), kDescChars);
    const Real v = br_.defined_value(j);
    if (full_) {
      // The numbering goes on after the block's own variables: with N 8 the first defined variable
      // is 9. Three of the four label words are printed, as the format gives the unit 12
      // characters.
      put(a_.unit, kDefRow,
          List{}
              .add(N_ + j)
              .add(std::span<const Int>(name))
              .add(std::string_view(desc))
              .add(std::span<const Int>(unit).subspan(0, 3))
              .add(v));
    } else {
      // Here the unit column has 16 characters, so all four label words are passed; a shorter span
      // would shift the value into the wrong edit descriptor.
      put(a_.unit, kCompactDefRow,
          List{}
              .add(N_ + j)
              .add(std::span<const Int>(name))
              .add(std::string_view(desc))
              .add(std::span<const Int>(unit))
              .add(v));
    }
  }
}

}  // namespace

void CVB_OPTHIS(const OpthisArgs& a) {
  // The vectors' lengths come from these counts: counts that contradict
  // each other leave nothing that could be printed truthfully.
  if (a.N < 0 || a.NDEC < 0 || a.NDEC > a.N || a.NCON < 0 || a.M < 0 || a.nent < 0) return;
  // Built only after the check, because the constructor derives NTEAR_ from N and NDEC and later
  // methods use it as an offset without testing it again.
  Opthis w(a);
  // False means that the bounds were inverted and the box already says so; no objective,
  // constraints or variables are then printed or stored.
  if (!w.method_block()) return;
  w.objective();
  w.constraints();
  w.variables();
  w.defined_variables();
}

}  // namespace cvb
