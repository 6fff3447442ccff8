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
#include "report/convergence/cbk.h"
#include "report/convergence/report_host.h"
#include "report/optimization/optsum.h"

namespace cvb {

namespace {

// Method block.
constexpr Format kMethodLine{"(5X,'METHOD: ',3A4,2X,'STATUS: ',6A4)"};
constexpr Format kNewtonEqual{"(5X,'TOTAL NUMBER OF ITERATIONS: ',I5/5X,'NUMBER OF FLOWSHEET PASSES: ',I5)"};
constexpr Format kNewtonUnequal{
    "(5X,'TOTAL NUMBER OF FLOWSHEET PASSES: ',I5/5X,'NUMBER OF ITERATIONS ON LAST OUTER LOOP: ',I5/5X,"
    "'NUMBER OF FLOWSHEET PASSES ON LAST OUTER LOOP: ',I5)"};
constexpr Format kOtherEqual{"(5X,'TOTAL NUMBER OF ITERATIONS: ',I5)"};
constexpr Format kOtherUnequal{"(5X,'TOTAL NUMBER OF ITERATIONS: ',I5/5X,'NUMBER OF ITERATIONS ON LAST OUTER LOOP: ',I5)"};

// Box.
constexpr Format kBoxWarn{"(/5X,71('*'))"};
constexpr Format kBoxNever{"(/5X,71('*')/5X,'*',69X,'*'/5X,'*',5X,'BLOCK NEVER EXECUTED',44X,'*')"};
constexpr Format kBoxNot{"(/5X,71('*')/5X,'*',69X,'*'/5X,'*',5X,'BLOCK NOT CONVERGED',45X,'*')"};
constexpr Format kBoxFoot{"(5X,'*',69X,'*'/5X,71('*')/)"};
constexpr Format kFinalValues{"(/26X,'*** FINAL VALUES ***'/)"};
constexpr Format kWhy98{"(5X,'*',69X,'*'/5X,'*',5X,'STREAMS CROSSING THE CONVERGENCE LOOP N','OT IN MASS BALANCE',7X,'*')"};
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
constexpr Format kCompactTearRow{"(5X,I4,2X,4A4,'(',I1,')',5(1X,2A4),1X,4(1X,G15.8),1X,A4)"};
constexpr Format kCompactSpecRow{"(5X,I4,2X,2A4,1X,2A4,'(',I1,')',1X,A,4(G15.8,1X),1X,A4)"};
constexpr Format kSpecLineIter{"(6X,'SPEC',I4,' ERROR = ',G12.5,' OLD X = ',G12.5,' NEW X = ',G12.5)"};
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
constexpr Format kCompactDefRow{"(5X,I4,2X,4A4,'(0)',1X,A,1X,4A4,16X,1X,G15.8)"};

constexpr Format kTraceNote{"(/5X,'T - SIGNIFIES COMPONENT IS A TRACE COMPONENT')"};

constexpr Real kNoTolerance = 1.0e6;
constexpr std::size_t kDescChars = 40;
constexpr std::size_t kHierChars = 25;
constexpr std::size_t kCompactDescChars = 45;     // spec rows: values start under NEW X
constexpr std::size_t kCompactDefDescChars = 44;  // defined rows: the unit under its dashes
constexpr Int kSummaryWords = 18;  // summary descriptor words per variable
constexpr Int kFmtOption = 11;

enum class Status : Int {
  kConverged = 1,
  kMaxIterations = 3,
  kOutsideBounds = 4,
  kSmallStep = 5,
  kNewtonIterations = 6,
  kInfeasible = 7,
  kZeroTolerance = 8,
  kNotChanging = 11,
  kFunctionNotChanging = 12,
  kNotMonotonic = 13,
  kBoundsInverted = 23,
  kLineSearch = 24,
  kMinimumStep = 25,
  kWarnings = 98,
};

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

bool blank(const Int* w, Int n) {
  for (Int k = 0; k < n; ++k) {
    if (w[k] != pack_word("") && w[k] != 0) return false;
  }
  return true;
}

// Everything one row shows.
struct Row {
  Int i = 0;
  Int kind = 0;
  Words4 name = blank4();   // 16-character name
  Words2 name8 = blank2();  // 8-character name (spec pass)
  std::string hier;         // stream, spec or calculator as the hierarchy names it
  Words2 sid = blank2();    // stream ID
  Words2 sub = blank2(), comp = blank2(), attr = blank2(), elem = blank2();
  Words2 owner8 = blank2();
  std::string desc;
  Words3 unit = blank3();
  Real gx = 0.0, errtol = 0.0, value = 0.0, prev = 0.0;
  Words3 cell_value = blank3(), cell_prev = blank3(), cell_errtol = blank3();
  Int flag = 0;
};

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
  if (err == RMISS && x == RMISS) return 0.0;
  if (err == 0.0) return 0.0;
  Real eff = tol;
  bool base_missing = false;
  if (tol < 0.0) {
    // A relative tolerance: of X, or of the error when X is 0.
    const Real base = x == 0.0 ? err : x;
    base_missing = base == RMISS;
    eff = base_missing ? 0.0 : std::abs(tol * base);
  }
  if (eff != 0.0 && err != RMISS && !base_missing) return err / eff;
  return kNoTolerance;
}

std::string text_of(const char* buf, Int n) {
  return std::string(buf, static_cast<std::size_t>(std::clamp<Int>(n, 0, 89)));
}

// The last part of a hierarchy name, as an 8-character ID.
Words2 last_id(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::string id = dot == std::string::npos ? name : name.substr(dot + 1);
  Words2 w{};
  pack_words(id.substr(0, std::min<std::size_t>(id.size(), 8)), w.data(), 2);
  return w;
}

struct Context {
  const CbkhisArgs& a;
  const rpt::BlockRecord& br;
  Int T = 0;       // descriptor table
  Int ctx = 0;     // hierarchy context
  Real RMISS = 0.0;
  Int IMISS = 0;
  Int t1(Int row, Int word) const { return a.T1[(row - 1) * *a.LT1 + word - 1]; }
  const Int* t2(Int row, Int word) const { return a.T2 + (row - 1) * *a.LT2 + word - 1; }
};

void fill_tear(const Context& c, Row& r, Int code, Int row, Int iatt, Int isub) {
  const CbkhisArgs& a = c.a;
  Int uclass = 0;
  Words4 sids = blank4(), aids = blank4();
  Words2 cid = blank2();
  const Int one = 1;
  HVA_VARIDS(&code, &uclass, r.name.data(), sids.data(), aids.data(), cid.data(), &one);
  Int stream = row > 0 ? c.t1(row, 1) : 0;
  r.hier = rpt::fit(rpt::hier_name(c.ctx, stream), kHierChars);
  Int sloc = 0, w1 = 0, w2 = 0;
  HSS_GETSID(&stream, r.sid.data(), &w1, &w2);
  if (r.hier.empty()) r.hier = rpt::trim_right(unpack_words(r.sid.data(), 2));

  // The block record's descriptor: substream number and identifier group.
  Int subnum = c.IMISS;
  Int group = 0;
  if (c.br.found() && c.T > 0) {
    subnum = rpt::pool_i(c.T + 3 * r.i - 2);
    const Int off = rpt::pool_i(c.T + 3 * r.i - 1);
    if (off != 0) group = c.T + 3 * a.N + off;
  }
  if (subnum != c.IMISS) {
    Int ww1 = 0, ww2 = 0, ww3 = 0;
    HSS_LOCATS(&stream, &ww1, &ww2, &sloc, &ww3);
    if (sloc > 0) HSS_PID(&sloc, &subnum, r.sub.data());
  }
  if (group > 0) {
    r.comp = {rpt::pool_i(group), rpt::pool_i(group + 1)};
    r.attr = {rpt::pool_i(group + 2), rpt::pool_i(group + 3)};
    r.elem = {rpt::pool_i(group + 4), rpt::pool_i(group + 5)};
    if (uclass == 0) uclass = rpt::pool_i(group + 6);
  } else {
    r.attr = {aids[0], aids[1]};
    r.elem = {aids[2], aids[3]};
  }
  if (!blank(cid.data(), 2)) r.comp = cid;

  // Values in report units; component flows go to mass basis first.
  const Real s = a.scale(r.i) == c.RMISS ? 1.0 : a.scale(r.i);
  Real value = r.gx == c.RMISS ? c.RMISS : r.gx * s;
  Real prev = a.X(r.i) == c.RMISS ? c.RMISS : a.X(r.i) * s;
  if (iatt == 31 || (iatt == 3 && isub == 15)) {
    Int comp_no = row > 0 ? c.t2(row, 8)[0] : 0;
    Int dir = 1;
    Real work = 0.0;
    if (value != c.RMISS) HSS_MOLMAS(&value, &code, &stream, &comp_no, &dir, &iatt, &isub, &work);
    if (prev != c.RMISS) HSS_MOLMAS(&prev, &code, &stream, &comp_no, &dir, &iatt, &isub, &work);
  }
  const Int opt0 = 0;
  HRP_RCONV1(&uclass, &value, &r.value, r.unit.data(), &opt0, rpt::initv_int(), r.cell_value.data());
  HRP_RCONV1(&uclass, &prev, &r.prev, r.unit.data(), &opt0, rpt::initv_int(), r.cell_prev.data());
}

void fill_spec(const Context& c, Row& r, Int code, Int row) {
  const CbkhisArgs& a = c.a;
  if (row > 0) {
    std::memcpy(r.name.data(), c.t2(row, 4), 4 * sizeof(Int));
    std::memcpy(r.name8.data(), c.t2(row, 2), 2 * sizeof(Int));
    for (auto& w : r.name) if (w == 0) w = pack_word("");
    for (auto& w : r.name8) if (w == 0) w = pack_word("");
    char name[89], desc[89];
    Int nname = 0, ndesc = 0, iflag = 0, kind = 0, w14 = 0;
    Int vrow = row;
    const Int iopt = 0;
    const Int len = 89;
    HVA_VARLBL(a.T1, a.LT1, a.T3, a.T2, a.LT2, a.T6, &vrow, reinterpret_cast<Int*>(name),
               reinterpret_cast<Int*>(desc), &nname, &ndesc, &iflag, &kind, &w14, &iopt, &len);
    r.desc = rpt::fit(text_of(desc, ndesc), kDescChars);
    Int owner = c.t2(row, 1)[0];
    const std::string hier = owner != 0 ? rpt::hier_name(c.ctx, owner) : std::string();
    r.hier = rpt::fit(hier, kHierChars);
    r.owner8 = last_id(hier);
  }
  Int uclass = row > 0 ? c.t1(row, 10) : 0;
  const Real s = a.scale(r.i) == c.RMISS ? 1.0 : a.scale(r.i);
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
  char buf[160];
  fmt::write_internal(buf, 160, 1, 1, f, values.items());
  return std::string(buf, std::min<std::size_t>(width, 160));
}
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

}  // namespace

void CVB_CBKHIS(const CbkhisArgs& a) {
  const Int N = a.N;
  const Real RMISS = rmiss();
  const Int IMISS = imiss();
  const bool full = rpt::full_style();
  const bool summary = rpt::summary_written();
  const Int* method = a.ident + (rpt::kIdMethod - 1);
  const bool newton = rpt::is_newton(method);
  const Int level = a.results(1);
  const Int T = pack_word("T");
  const Int STAR = pack_word("*");
  const Int BLANK = pack_word("");
  const rpt::BlockRecord br(a.block);

  // 1. Flags: only "T" and "*" survive; a block that never iterated has
  // every testable variable unconverged.
  bool any_trace = false;
  for (Int i = 1; i <= N; ++i) {
    Int& f = a.flags(i);
    if (f != T && f != STAR) f = BLANK;
    if (a.total < 1 && f != T) f = STAR;
    if (f == T) any_trace = true;
  }

  // 2. Method block (full style).
  if (full) {
    const bool equal = a.total == a.lastloop;
    Int count = newton ? (equal ? 8 : 13) : (equal ? 3 : 8);
    if (a.status == 98) {
      count += 6;
    } else if (a.status == 7) {
      count += 9;
    } else if (a.status != 1) {
      count += 8;
    }
    rpt::keep(count, a.header);
    std::array<Int, 6> text{};
    pack_words(a.status == 1 ? "CONVERGED" : a.status == 98 ? "CONVERGED WITH WARNINGS" : "NOT CONVERGED",
               text.data(), 6);
    put(a.unit, kMethodLine, List{}.add(method[0]).add(method[1]).add(method[2]).add(std::span<const Int>(text)));
    if (newton) {
      if (equal) {
        put(a.unit, kNewtonEqual, List{}.add(a.newton).add(a.total));
      } else {
        put(a.unit, kNewtonUnequal, List{}.add(a.total).add(a.newton).add(a.lastloop));
      }
    } else if (equal) {
      put(a.unit, kOtherEqual, List{}.add(a.total));
    } else {
      put(a.unit, kOtherUnequal, List{}.add(a.total).add(a.lastloop));
    }
    if (summary) {
      OptsumArgs o{.status = a.status, .ident = a.ident, .c1 = IMISS, .c2 = IMISS, .c3 = IMISS, .c4 = IMISS,
                   .mclass = static_cast<Int>(newton ? MethodClass::kNewton : MethodClass::kOther),
                   .objective = rpt::initv_real(), .block = a.block};
      if (newton && equal) {
        o.c1 = a.newton;
        o.c3 = a.total;
      } else if (newton) {
        o.c2 = a.lastloop;
        o.c3 = a.total;
        o.c4 = a.newton;
      } else {
        o.c1 = a.total;
        if (!equal) o.c2 = a.lastloop;
      }
      CVB_OPTSUM(o);
    }
    rpt::keep(4, a.header);
    if (a.status != 1) {
      if (a.status == 98) {
        put(a.unit, kBoxWarn);
      } else if (a.status == -IMISS) {
        put(a.unit, kBoxNever);
      } else {
        put(a.unit, kBoxNot);
      }
      if (a.status != -IMISS) {
        if (const Format* why = reason(a.status, newton)) put(a.unit, *why);
      }
      put(a.unit, kBoxFoot);
    }
    put(a.unit, kFinalValues);
  }

  // 3. The rows of the two passes.
  Context c{.a = a, .br = br};
  c.ctx = HHI_STKPEEK();
  c.RMISS = RMISS;
  c.IMISS = IMISS;
  std::vector<Row> rows;
  Int ndec = 0;
  std::vector<Int> kinds(static_cast<std::size_t>(std::max<Int>(N, 0)));
  std::vector<std::array<Int, 3>> decoded(kinds.size());
  for (Int i = 1; i <= N; ++i) {
    Int code = a.codes(i);
    Real r = 0.0;
    Int iatt = 0, isub = 0;
    const Int kind = HVA_IVTDEC(&code, &r, &iatt, &isub);
    kinds[static_cast<std::size_t>(i - 1)] = kind;
    decoded[static_cast<std::size_t>(i - 1)] = {static_cast<Int>(r + 0.1), iatt, isub};
    if (kind == 3) ++ndec;
  }
  if (br.found()) c.T = br.descriptor_table(a.nvar, ndec, N, a.nspec);
  for (Int i = 1; i <= N; ++i) {
    const Int kind = kinds[static_cast<std::size_t>(i - 1)];
    if (kind < 1 || kind > 4) continue;
    if (kind >= 3 && a.nspec < 1) continue;
    const auto [row, iatt, isub] = decoded[static_cast<std::size_t>(i - 1)];
    Row r;
    r.i = i;
    r.kind = kind;
    r.flag = a.flags(i);
    r.gx = a.X(i) == RMISS ? a.ERR(i) : a.X(i) + a.ERR(i);
    r.errtol = err_over_tol(a.ERR(i), a.X(i), a.TOL(i));
    if (kind <= 2) {
      fill_tear(c, r, a.codes(i), row, iatt, isub);
    } else {
      fill_spec(c, r, a.codes(i), row);
    }
    r.cell_value = cell(r.value);
    r.cell_prev = cell(r.prev);
    r.cell_errtol = cell(r.errtol);
    rows.push_back(r);
  }

  rpt::Scratch area;
  if (summary) area.take(kSummaryWords * std::max<Int>(N, 1));

  bool term_head = false;
  const Int term = a.termlevel;
  const bool echo = (term != IMISS && term >= 5) || (term == IMISS && default_print_level() >= 5);

  for (int pass = 1; pass <= 2; ++pass) {
    std::vector<const Row*> these;
    for (const Row& r : rows) {
      if ((pass == 1) == (r.kind <= 2)) these.push_back(&r);
    }
    if (these.empty()) continue;

    bool headed = false;
    bool any_attr = false;
    std::size_t sw = 6, cw = 10, dw = 20;
    for (const Row* r : these) {
      if (!blank(r->attr.data(), 2)) any_attr = true;
      if (pass == 1) sw = std::max(sw, r->hier.size());
      if (pass == 2) {
        cw = std::max(cw, r->hier.size());
        dw = std::max(dw, r->desc.size());
      }
    }
    Int position = these.size() == 1 ? -2 : 0;
    Int table_status = 0;
    Int spec_no = 0;
    for (std::size_t k = 0; k < these.size(); ++k) {
      const Row& r = *these[k];
      const bool flagged = r.flag != BLANK && r.flag != T;
      if (r.kind == 3) ++spec_no;
      if (full) {
        if (!headed) {
          headed = true;
          if (pass == 1) {
            // The stream column is as wide as the longest stream name.
            const std::string fill(sw - 6, ' '), dash(sw - 6, '-');
            const std::size_t w1 = sw + 25;
            head_lines(a.unit, piece(kTearTitle1, List{}.add(std::string_view(fill)), w1) +
                                   piece(any_attr ? kTearTitle2Attr : kTearTitle2),
                       piece(kTearDash1, List{}.add(std::string_view(dash)), w1) +
                           piece(any_attr ? kTearDash2Attr : kTearDash2));
          } else {
            // The padding widens the titles to the row's columns, which
            // are two blanks apart where the titles are one.
            const std::string f1(cw - 9, ' '), f2(dw - 19, ' ');
            const std::string d1 = std::string(cw - 10, '-') + " ", d2 = std::string(dw - 20, '-') + " ";
            const std::size_t w1 = cw + dw + 20;
            put(a.unit, kHeadLine, List{}.add(" "));
            const std::string t0 = piece(kSpecTitle0);
            put(a.unit, kHeadLine, List{}.add(std::string_view(t0)));
            const std::string titles =
                piece(kSpecTitle1, List{}.add(std::string_view(f1)).add(std::string_view(f2)), w1) +
                piece(kSpecTitle2);
            const std::string dashes =
                piece(kSpecDash1, List{}.add(std::string_view(d1)).add(std::string_view(d2)), w1) +
                piece(kSpecDash2);
            put(a.unit, kHeadLine, List{}.add(std::string_view(titles)));
            put(a.unit, kHeadLine, List{}.add(std::string_view(dashes)));
          }
        }
        rpt::keep(1, a.header);
        const std::string hier = rpt::pad(r.hier, pass == 1 ? sw : cw);
        if (pass == 1) {
          List l;
          l.add(r.i).add(std::span<const Int>(r.name)).add(std::string_view(hier));
          l.add(std::span<const Int>(r.sub)).add(std::span<const Int>(r.comp));
          if (any_attr) l.add(std::span<const Int>(r.attr)).add(std::span<const Int>(r.elem));
          l.add(std::span<const Int>(r.unit)).add(std::span<const Int>(r.cell_value));
          l.add(std::span<const Int>(r.cell_prev)).add(std::span<const Int>(r.cell_errtol)).add(r.flag);
          put(a.unit, any_attr ? kTearRowAttr : kTearRow, l);
        } else {
          const std::string desc = rpt::pad(r.desc, dw);
          List l;
          l.add(r.i).add(std::span<const Int>(r.name8)).add(std::string_view(hier)).add(std::string_view(desc));
          l.add(std::span<const Int>(r.unit)).add(std::span<const Int>(r.cell_value));
          l.add(std::span<const Int>(r.cell_prev)).add(std::span<const Int>(r.cell_errtol)).add(r.flag);
          put(a.unit, kSpecRow, l);
        }
      } else if (level == 4 && r.kind == 3) {
        if (a.status == 2) {
          put(a.unit, kSpecLineIter, List{}.add(spec_no).add(a.ERR(r.i)).add(a.X(r.i)).add(a.NEWX(r.i)));
        } else {
          put(a.unit, kSpecLine, List{}.add(spec_no).add(a.ERR(r.i)).add(a.NEWX(r.i)));
        }
      } else if (level >= 6 || (level == 5 && flagged)) {
        if (!headed) {
          headed = true;
          put(a.unit, pass == 1 ? kCompactTearHead : kCompactSpecHead);
        }
        List l;
        if (pass == 1) {
          l.add(r.i).add(std::span<const Int>(r.name)).add(r.kind).add(std::span<const Int>(r.sid));
          l.add(std::span<const Int>(r.sub)).add(std::span<const Int>(r.comp));
          l.add(std::span<const Int>(r.attr)).add(std::span<const Int>(r.elem));
          l.add(a.NEWX(r.i)).add(r.gx).add(a.X(r.i)).add(r.errtol).add(r.flag);
          put(a.unit, kCompactTearRow, l);
        } else {
          const std::string desc = rpt::pad(r.desc, kCompactDescChars);
          l.add(r.i).add(std::span<const Int>(r.name8)).add(std::span<const Int>(r.owner8)).add(r.kind);
          l.add(std::string_view(desc)).add(a.NEWX(r.i)).add(r.gx).add(a.X(r.i)).add(r.errtol).add(r.flag);
          put(a.unit, kCompactSpecRow, l);
        }
      }

      // 6. Terminal echo of the variables still off.
      if (echo && flagged) {
        if (!term_head) {
          term_head = true;
          terminal(kTermHead);
        }
        terminal(kTermRow, List{}.add(std::span<const Int>(r.name)).add(r.kind).add(a.NEWX(r.i)).add(r.gx)
                               .add(a.X(r.i)).add(r.errtol));
      }

      // 7. The summary row.
      if (summary && area.taken()) {
        const Int d = area.loc() + kSummaryWords * (r.i - 1);
        for (Int w = 0; w < kSummaryWords; ++w) rpt::pool_i(d + w) = BLANK;
        rpt::pool_i(d) = r.i;
        if (pass == 1) {
          pack_words(rpt::pad(r.hier, kHierChars), rpt::pool_ptr(d + 1), 7);
          const std::array<const Words2*, 4> ids{&r.sub, &r.comp, &r.attr, &r.elem};
          for (std::size_t j = 0; j < ids.size(); ++j) {
            rpt::pool_i(d + 8 + 2 * static_cast<Int>(j)) = (*ids[j])[0];
            rpt::pool_i(d + 9 + 2 * static_cast<Int>(j)) = (*ids[j])[1];
          }
        } else {
          pack_words(rpt::pad(r.desc, kDescChars), rpt::pool_ptr(d + 1), 10);
          pack_words(rpt::pad(r.hier, kHierChars), rpt::pool_ptr(d + 11), 7);
        }
        if (these.size() > 1 && k + 1 == these.size()) position = -1;
        CVB_CONSUM({.kind = pass == 1 ? 4 : -4, .nrows = static_cast<Int>(these.size()), .name = r.name.data(),
                    .nname = 4, .r5 = r.value, .r6 = r.prev, .r7 = r.errtol, .r8 = *rpt::initv_real(),
                    .text = r.unit.data(), .flag = r.flag, .text8 = rpt::initv_int(), .position = position,
                    .ident = a.ident, .nident = 0, .desc = d, .status = &table_status, .block = a.block});
        position = static_cast<Int>(k) + 1;
      }
    }
  }

  // 8. Defined variables.
  const Int D = br.found() ? br.defined_count() : 0;
  if (D > 0 && (full || level >= 6)) {
    put(a.unit, full ? kDefHead : kCompactDefHead);
    for (Int j = 1; j <= D; ++j) {
      Int row = br.defined_row(j);
      Words4 name = blank4(), unit = blank4();
      std::string desc;
      if (row > 0) {
        std::memcpy(name.data(), a.T2 + (row - 1) * *a.LT2 + 3, 4 * sizeof(Int));
        if (a.T1[(row - 1) * *a.LT1 + 9] != 0) std::memcpy(unit.data(), a.T2 + (row - 1) * *a.LT2 + 12, 4 * sizeof(Int));
        for (auto& w : name) if (w == 0) w = BLANK;
        for (auto& w : unit) if (w == 0) w = BLANK;
        char nbuf[89], dbuf[89];
        Int nname = 0, ndesc = 0, iflag = 0, kind = 0, w14 = 0;
        const Int iopt = 0;
        const Int len = 89;
        HVA_VARLBL(a.T1, a.LT1, a.T3, a.T2, a.LT2, a.T6, &row, reinterpret_cast<Int*>(nbuf),
                   reinterpret_cast<Int*>(dbuf), &nname, &ndesc, &iflag, &kind, &w14, &iopt, &len);
        desc = rpt::fit(text_of(dbuf, ndesc), kDescChars);
      }
      const Real v = br.defined_value(j);
      if (full) {
        rpt::keep(1, a.header);
        const std::string d = rpt::pad(desc, kDescChars);
        const Words3 vc = cell(v);
        put(a.unit, kDefRow, List{}.add(N + j).add(std::span<const Int>(name)).add(std::string_view(d))
                            .add(std::span<const Int>(unit).subspan(0, 3)).add(std::span<const Int>(vc)));
      } else {
        const std::string d = rpt::pad(desc, kCompactDefDescChars);
        put(a.unit, kCompactDefRow, List{}.add(N + j).add(std::span<const Int>(name)).add(std::string_view(d))
                                   .add(std::span<const Int>(unit)).add(v));
      }
    }
  }

  // 9. Trace footnote.
  if (full && any_trace) {
    rpt::keep(2, a.header);
    put(a.unit, kTraceNote);
  }
}

}  // namespace cvb
