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

#include "frame/output.h"
#include "report/common/consum.h"
#include "report/convergence/cbk.h"
#include "report/common/report_host.h"
#include "report/optimization/opt.h"
#include "report/common/optsum.h"

namespace cvb {

namespace {

constexpr Format kMethodLine{"(5X,'METHOD: ',3A4,2X,'STATUS: ',4A4)"};
constexpr Format kSqpUnequal{
    "(5X,'TOTAL NUMBER OF FLOWSHEET PASSES: ',I5/5X,'NUMBER OF ITERATIONS ON LAST OUTER LOOP: ',I5/5X,"
    "'NUMBER OF FLOWSHEET PASSES ON LAST OUTER LOOP: ',I5)"};
constexpr Format kSqpEqual{"(5X,'TOTAL NUMBER OF ITERATIONS: ',I5/5X,'NUMBER OF FLOWSHEET PASSES: ',I5)"};
constexpr Format kOtherUnequal{
    "(5X,'TOTAL NUMBER OF ITERATIONS: ',I5/5X,'NUMBER OF ITERATIONS ON LAST OUTER LOOP: ',I5)"};
constexpr Format kOtherEqual{"(5X,'TOTAL NUMBER OF ITERATIONS: ',I5)"};

constexpr Format kBoxHead{"(/5X,71('*')/5X,'*',69X,'*'/5X,'*',5X,'BLOCK NOT CONVERGED',45X,'*'/5X,'*',69X,'*')"};
constexpr Format kBoxFoot{"(5X,'*',69X,'*'/5X,71('*')/)"};
constexpr Format kWhy3Sqp{"(5X,'*',5X,'EXCEEDED MAXIMUM NUMBER OF FLOWSHEET PASSES ',20X,'*')"};
constexpr Format kWhy3{"(5X,'*',5X,'EXCEEDED MAXIMUM NUMBER OF ITERATIONS',27X,'*')"};
constexpr Format kWhy8{"(5X,'*',5X,'ZERO TOL-SPEC FOR CONSTRAINT(S)',33X,'*')"};
constexpr Format kWhy12a{"(5X,'*',5X,'LINE SEARCH FAILED ON FINAL ITERATION',27X,'*')"};
constexpr Format kWhy12b{"(5X,'*',5X,'SOLUTION MAY NOT BE OPTIMAL',37X,'*')"};
constexpr Format kWhy14{"(5X,'*',5X,'AN UPHILL SEARCH DIRECTION PREDICTED',29X,'*')"};
constexpr Format kWhy15{"(5X,'*',5X,'NO FEASIBLE POINT FOUND TO QUADRATIC',' SUBPROBLEM',17X,'*')"};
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
constexpr Format kVariedRow{"(I4,2X,4A4,1X,A,1X,3A4,2(D13.7,2X))"};
constexpr Format kCalcRow{"(I4,2X,4A4,1X,A,1X,3A4,3(D13.7,2X),A1)"};

constexpr Format kCompactTearHead{
    "(/'VAR#',2X,'TEAR STREAM VAR ',4X,'STREAM  ',1X,'SUBSTREA',1X,'COMPONEN',1X,'ATTRIBUT',1X,'ELEMENT ',1X,"
    "5X,'NEW X',5X,1X,6X,'G(X)',5X,1X,7X,'X',7X,1X,3X,'ERR/TOL'/'----',2X,'---------------',4X,"
    "5(1X,'--------'),4(1X,'---------------'))"};
// The title of the second column reads as the dashes under it count:
// "VARIED/TEAR-VAR", 15 characters.
constexpr Format kCompactVariedHead{
    "(/'VAR#',2X,'VARIED/TEAR-VAR',4X,'VARIABLE DESCRIPTION',25X,5X,'NEW X',5X,1X,6X,'G(X)',5X,1X,7X,'X',7X,"
    "1X,3X,'ERR/TOL'/'----',2X,'---------------',5X,'------------------------------',14X,"
    "4(1X,'---------------'))"};
constexpr Format kCompactTearRow{"(I4,2X,4A4,'(',I1,')',5(1X,2A4),4(1X,G15.8),1X,A4)"};
constexpr Format kCompactCalcRow{"(I4,2X,4A4,'(',I1,')',1X,A,4(1X,G15.8),1X,A4)"};
constexpr Format kCompactVariedRow{"(I4,2X,4A4,'(',I1,')',1X,A,1X,G15.8,16X,G15.8)"};

constexpr Format kTermHead{"(/30X,'NEW X',8X,'G(X)',10X,'X',9X,'ERR/TOL')"};
constexpr Format kTermVaried{"(1X,5X,4A4,'(',I1,')',1X,G12.5,13X,G12.5)"};
constexpr Format kTermRow{"(1X,5X,4A4,'(',I1,')',4(1X,G12.5))"};

constexpr Format kDefHead{
    "(/'VAR#',2X,'DEFINED VARIABLE',1X,'VARIABLE DESCRIPTION',24X,3X,'UNIT',9X,'VALUE'/'----',2X,"
    "'----------------',1X,'-------------------------',20X,'-----------',1X,'-------------')"};
constexpr Format kDefRow{"(I4,2X,4A4,1X,A,1X,3A4,2(D13.7,2X))"};
constexpr Format kCompactDefHead{
    "(/'VAR#',2X,'DEFINED VARIABLE',4X,'VARIABLE DESCRIPTION',25X,5X,'UNIT',28X,'VALUE'/'----',2X,"
    "'---------------',5X,'------------------------------',14X,1X,'----------------',16X,'---------------')"};
constexpr Format kCompactDefRow{"(I4,2X,4A4,'(0)',1X,A,1X,4A4,16X,G15.8)"};

constexpr Real kNoTolerance = 1.0e6;
constexpr Real kBoundMargin = 1.0e-6;
constexpr std::size_t kDescChars = 44;    // printed part of a description
constexpr std::size_t kSumDescChars = 40; // stored part
constexpr Int kSumWords = 11;
constexpr Int kFourthRealCode = 10;       // w16: constraint rows keep a fourth real

enum class Status : Int {
  kConverged = 1,
  kMaxIterations = 3,
  kInfeasible = 7,
  kZeroTolerance = 8,
  kLineSearch = 12,
  kUphill = 14,
  kNoFeasiblePoint = 15,
  kInconsistent = 16,
  kWorkspace = 17,
  kMeq = 18,
  kQpNotConverged = 19,
  kQpInfeasible = 20,
  kQpInput = 21,
  kOptIterations = 22,
  kBoundsInverted = 23,
  kMassBalance = 98,
  kStillViolated = 99,
};

using Words2 = std::array<Int, 2>;
using Words3 = std::array<Int, 3>;
using Words4 = std::array<Int, 4>;
constexpr Int kBlank = pack_word("");
Words2 blank2() { return {kBlank, kBlank}; }
Words3 blank3() { return {kBlank, kBlank, kBlank}; }
Words4 blank4() { return {kBlank, kBlank, kBlank, kBlank}; }

bool blank(const Int* w, Int n) {
  for (Int k = 0; k < n; ++k) {
    if (w[k] != kBlank && w[k] != 0) return false;
  }
  return true;
}

void put(Int unit, const Format& f, const List& values = List{}) { fmt::write_unit(unit, f, values.items()); }

// The reason lines of the box, one FORMAT per write.
std::vector<const Format*> reasons(Int status, bool sqp) {
  switch (static_cast<Status>(status)) {
    case Status::kMaxIterations: return {sqp ? &kWhy3Sqp : &kWhy3};
    case Status::kZeroTolerance: return {&kWhy8};
    case Status::kLineSearch: return {&kWhy12a, &kWhy12b};
    case Status::kUphill: return {&kWhy14};
    case Status::kNoFeasiblePoint: return {&kWhy15, &kWhyBounds};
    case Status::kInconsistent: return {&kWhy16};
    case Status::kWorkspace: return {&kWhy17};
    case Status::kMeq: return {&kWhy18};
    case Status::kQpNotConverged: return {&kWhy19};
    case Status::kQpInfeasible: return {&kWhy20, &kWhyBounds};
    case Status::kQpInput: return {&kWhy21};
    case Status::kOptIterations: return {&kWhy22};
    case Status::kBoundsInverted: return {&kWhy23};
    case Status::kMassBalance: return {&kWhy98};
    case Status::kStillViolated: return {&kWhy99};
    default: return {};
  }
}

MethodClass method_class(const Int* m) {
  const auto is = [&](const char* a, const char* b, const char* c) {
    return m[0] == pack_word(a) && m[1] == pack_word(b) && m[2] == pack_word(c);
  };
  if (is("SQP", "", "")) return MethodClass::kSqp;
  if (is("COMP", "LEX", "") || is("BOBY", "QA", "")) return MethodClass::kSearch;
  return MethodClass::kOther;
}

// ERR/TOL of one variable.
Real err_over_tol(Real err, Real x, Real tol, Real RMISS) {
  Real r = kNoTolerance;
  const Real eff = tol < 0.0 ? std::abs(tol * x) : tol;
  if (eff != 0.0 && err != RMISS && x != RMISS) r = err / eff;
  if (err == 0.0) r = 0.0;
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

struct Context {
  const OpthisArgs& a;
  Real RMISS;
  Int IMISS;
  Int context;
  Int t1(Int row, Int word) const { return row > 0 ? a.T1[(row - 1) * *a.LT1 + word - 1] : 0; }
  const Int* t2(Int row, Int word) const {
    static const Int kZero[4] = {};
    return row > 0 ? a.T2 + (row - 1) * *a.LT2 + word - 1 : kZero;
  }
  Words4 name_of(Int row) const {
    Words4 w{};
    std::memcpy(w.data(), t2(row, 4), sizeof w);
    for (auto& v : w) if (v == 0) v = kBlank;
    return w;
  }
  std::string description(Int row) const {
    if (row <= 0) return {};
    char name[89], desc[89];
    Int nname = 0, ndesc = 0, iflag = 0, kind = 0, w14 = 0, r = row;
    const Int iopt = 0, len = 89;
    HVA_VARLBL(a.T1, a.LT1, a.T3, a.T2, a.LT2, a.T6, &r, name, desc, &nname, &ndesc, &iflag, &kind, &w14,
               &iopt, &len);
    return std::string(desc, static_cast<std::size_t>(std::clamp<Int>(ndesc, 0, 89)));
  }
};

void fill_tear(const Context& c, const rpt::BlockRecord& br, Int T, Row& r) {
  const OpthisArgs& a = c.a;
  Int entry = 0, subnum = c.IMISS, group = 0;
  if (T > 0) {
    entry = rpt::pool_i(T + 3 * r.i - 3);
    subnum = rpt::pool_i(T + 3 * r.i - 2);
    const Int off = rpt::pool_i(T + 3 * r.i - 1);
    if (off != 0) group = T + 3 * a.N + off;
  }
  (void)br;
  const Int row = entry >= 1 && entry <= a.nent ? a.entries(entry) : 0;
  Int stream = c.t1(row, 1);
  Int w1 = 0, w2 = 0;
  HSS_GETSID(&stream, r.sid.data(), &w1, &w2);
  if (subnum < c.IMISS) {
    Int n1 = 0, n2 = 0, loc = 0, n3 = 0;
    HSS_LOCATS(&stream, &n1, &n2, &loc, &n3);
    if (loc > 0) HSS_PID(&loc, &subnum, r.sub.data());
  }
  Int gclass = 0;
  if (group > 0) {
    r.comp = {rpt::pool_i(group), rpt::pool_i(group + 1)};
    r.attr = {rpt::pool_i(group + 2), rpt::pool_i(group + 3)};
    r.elem = {rpt::pool_i(group + 4), rpt::pool_i(group + 5)};
    gclass = rpt::pool_i(group + 6);
  }
  Words4 sids = blank4(), aids = blank4();
  Words2 cid = blank2();
  const Int one = 1;
  HVA_VARIDS(&r.code, &r.uclass, r.name.data(), sids.data(), aids.data(), cid.data(), &one);
  if (group == 0) {
    r.attr = {aids[0], aids[1]};
    r.elem = {aids[2], aids[3]};
  }
  if (!blank(cid.data(), 2)) r.comp = cid;
  if (r.uclass == 0) r.uclass = gclass;
}

// A value in report units, or RMISS as it was.
Real converted(Int uclass, Real v, Real RMISS, Words3& label) {
  if (v == RMISS) return v;
  Real out = v;
  const Int opt0 = 0;
  HRP_RCONV1(&uclass, &v, &out, label.data(), &opt0, rpt::initv_int(), nullptr);
  return out;
}

}  // namespace

void CVB_OPTHIS(const OpthisArgs& a) {
  const Int N = a.N;
  const Real RMISS = rmiss();
  const Int IMISS = imiss();
  const bool full = rpt::full_style();
  const bool summary = rpt::summary_written();
  const Int level = a.results(1);
  const Int* method = a.ident + (rpt::kIdMethod - 1);
  const MethodClass mclass = method_class(method);
  const bool sqp = mclass == MethodClass::kSqp;
  const rpt::BlockRecord br(a.block);
  const Int NTEAR = N - a.NDEC;
  const Int STAR = pack_word("*");

  // 2. Method block.
  if (full) {
    const bool equal = a.total == a.lastloop;
    Int count = (equal ? 3 : 4) + (sqp ? 1 : 0);
    if (a.status != 1) count += 9;
    if (a.status == 7 || a.status == 12) count += 1;
    if (a.status == 15 || a.status == 20) count += 2;
    rpt::keep(count, a.header);
    std::array<Int, 4> text{};
    pack_words(a.status == 1 ? "CONVERGED" : "NOT CONVERGED", text.data(), 4);
    put(a.unit, kMethodLine, List{}.add(method[0]).add(method[1]).add(method[2]).add(std::span<const Int>(text)));
    if (sqp && !equal) {
      put(a.unit, kSqpUnequal, List{}.add(a.total).add(a.count2).add(a.lastloop));
    } else if (sqp) {
      put(a.unit, kSqpEqual, List{}.add(a.count2).add(a.total));
    } else if (!equal) {
      put(a.unit, kOtherUnequal, List{}.add(a.total).add(a.lastloop));
    } else {
      put(a.unit, kOtherEqual, List{}.add(a.total));
    }
    if (summary) {
      OptsumArgs o{.ISTAT = a.status, .IDENT = a.ident, .C1 = a.total, .C2 = a.lastloop, .C3 = IMISS,
                   .C4 = IMISS, .MCLASS = static_cast<Int>(mclass), .OBJ = &a.objective,
                   .BLOCK = a.block};
      if (sqp) {
        o.C1 = equal ? a.count2 : IMISS;
        o.C2 = a.count2;
        o.C3 = a.total;
        o.C4 = a.lastloop;
      }
      CVB_OPTSUM(o);
    }
    if (a.status != 1) {
      put(a.unit, kBoxHead);
      for (const Format* f : reasons(a.status, sqp)) put(a.unit, *f);
      put(a.unit, kBoxFoot);
      if (a.status == static_cast<Int>(Status::kBoundsInverted)) return;
    }
  }

  // 3. Objective.
  if (full || level >= 5) put(a.unit, kObjective, List{}.add(a.objective));

  // 4. Constraints.
  if (full) {
    Int position = 0;
    Int table_status = 0;
    const Int w7 = br.w(7);
    for (Int k = 1; k <= a.NCON; ++k) {
      Int& word = a.flags(NTEAR + k);
      if (word != pack_word("CVGD") && word != pack_word("INAC") && word != pack_word("ACT")) word = pack_word("VIOL");
      Words3 name = blank3();
      const Int row = N - w7 + k;
      if (row >= 1 && a.names != nullptr) std::memcpy(name.data(), a.names + (row - 1) * a.lnames, sizeof name);
      for (auto& w : name) if (w == 0) w = kBlank;
      const Real err = a.ERR(NTEAR + k);
      rpt::keep(1, a.header);
      if (summary) {
        Real fourth = RMISS;
        if (br.found() && br.w(16) == kFourthRealCode) {
          const Int w = rpt::pool_i(br.S() + br.w(22) + 2);
          const Int Y = (w + 4) * a.NDEC + a.NCON * (w + 1) + 17 + 4 * w;
          fourth = rpt::pool_r(br.Q() + Y + k - 2);
        }
        if (k == a.NCON) position = -1;
        if (a.NCON == 1) position = -2;
        CVB_CONSUM({.KIND = 7, .NROWS = a.NCON, .NAME = name.data(), .NNAME = 3, .R5 = err,
                    .R6 = *rpt::initv_real(), .R7 = *rpt::initv_real(), .R8 = fourth, .TEXT = rpt::initv_int(),
                    .FLAG = word, .TEXT8 = rpt::initv_int(), .IPOS = position, .IDENT = a.ident, .NIDENT = 0,
                    .LDESC = *rpt::initv_int(), .ISTAT = &table_status, .BLOCK = a.block});
        position += 1;
      }
      put(a.unit, kConstraint, List{}.add(k).add(std::span<const Int>(name)).add(err).add(word));
    }
    rpt::keep(1, a.header);
    put(a.unit, kFinalValues);
  }

  // 5. The variables of the two passes.
  Context c{.a = a, .RMISS = RMISS, .IMISS = IMISS, .context = HHI_STKPEEK()};
  const Int T = br.found() ? br.descriptor_table(a.nent, a.NDEC, N, a.NCON) : 0;
  const Int w44 = br.w(44);
  std::vector<Row> rows;
  Int nvaried = 0, ncalc = 0;
  for (Int i = 1; i <= N; ++i) {
    Row r;
    r.i = i;
    r.code = a.codes(i);
    Int absc = std::abs(r.code);
    Real rr = 0.0;
    r.kind = HVA_IVTDEC(&absc, &rr, &r.iatt, &r.isub);
    r.newx = a.NEWX(i);
    r.x = a.X(i);
    if (r.kind == 1 || r.kind == 2 || r.kind == 4) {
      const Real err = i <= NTEAR ? a.ERR(i) : 0.0;
      r.gx = r.x == RMISS ? err : err + r.x;
      r.errtol = err_over_tol(err, r.x, a.TOL(i), RMISS);
      r.flag = i <= NTEAR ? a.flags(i) : kBlank;
    }
    if (r.kind == 1 || r.kind == 2) {
      fill_tear(c, br, T, r);
    } else if (r.kind == 3) {
      ++nvaried;
      const Int at = a.kind > 2 ? a.nent - a.NDEC + nvaried : i;
      r.row = at >= 1 && at <= a.nent ? a.entries(at) : 0;
      r.gx = full ? r.newx : 0.0;
    } else if (r.kind == 4) {
      ++ncalc;
      const Int at = a.nent - a.NDEC - w44 + ncalc;
      r.row = at >= 1 && at <= a.nent ? std::abs(a.entries(at)) : 0;
    } else {
      continue;  // no such kind in an optimization block
    }
    if (r.kind >= 3) {
      r.desc = c.description(r.row);
      r.name = c.name_of(r.row);
      r.uclass = c.t1(r.row, 10);
    }
    rows.push_back(r);
  }

  rpt::Scratch area;
  if (summary && full) area.take(kSumWords);
  const bool compact_rows = !full && a.M > a.NCON;
  const Int term = a.termlevel;
  const bool echo = compact_rows && ((term != IMISS && term >= 5) || (term == IMISS && default_print_level() >= 5));
  bool term_head = false;
  const Int w7 = br.w(7), w8 = br.w(8);

  for (int pass = 1; pass <= 2; ++pass) {
    bool headed = false;
    Int position = 0, table_status = 0;
    Int vposition = 0, vstatus = 0;
    const Int nrows = pass == 1 ? w7 + w8 - w44 : w44;
    for (const Row& r : rows) {
      if ((pass == 1) != (r.kind <= 2)) continue;
      const bool flagged = r.flag == STAR;
      if (full) {
        if (!headed) {
          headed = true;
          put(a.unit, pass == 1 ? kTearHead : kVariedHead);
          position = 0;
        }
        rpt::keep(1, a.header);
        Words3 label = blank3();
        Real value = converted(r.uclass, r.kind == 3 ? r.newx : r.gx, RMISS, label);
        Real x = converted(r.uclass, r.x, RMISS, label);
        Words3 ignore = blank3();
        const Real lo = converted(r.uclass, a.XMIN(r.i), RMISS, ignore);
        const Real hi = converted(r.uclass, a.XMAX(r.i), RMISS, ignore);
        const Real s = a.scale(r.i) == RMISS ? 1.0 : a.scale(r.i);
        if (value != RMISS) value *= s;
        if (x != RMISS) x *= s;
        if (r.kind == 3 && (r.code < 0 || r.iatt == 31 || (r.iatt == 3 && r.isub == 15))) {
          Int stream = c.t1(r.row, 1);
          const Int dir = 1;
          Real work = 0.0;
          if (value != RMISS) HSS_MOLMAS(&value, &r.code, &stream, c.t2(r.row, 8), &dir, &r.iatt, &r.isub, &work);
          if (x != RMISS) HSS_MOLMAS(&x, &r.code, &stream, c.t2(r.row, 8), &dir, &r.iatt, &r.isub, &work);
        }
        const std::string desc = rpt::pad(r.desc.substr(0, std::min(r.desc.size(), kDescChars)), kDescChars);
        if (r.kind <= 2) {
          put(a.unit, kTearRow,
              List{}.add(r.i).add(std::span<const Int>(r.name)).add(std::span<const Int>(r.sid))
                  .add(std::span<const Int>(r.sub)).add(std::span<const Int>(r.comp))
                  .add(std::span<const Int>(r.attr)).add(std::span<const Int>(r.elem))
                  .add(std::span<const Int>(label)).add(value).add(x).add(r.errtol).add(r.flag));
        } else if (r.kind == 3) {
          put(a.unit, kVariedRow, List{}.add(r.i).add(std::span<const Int>(r.name)).add(std::string_view(desc))
                                      .add(std::span<const Int>(label)).add(value).add(x));
        } else {
          put(a.unit, kCalcRow, List{}.add(r.i).add(std::span<const Int>(r.name)).add(std::string_view(desc))
                                    .add(std::span<const Int>(label)).add(value).add(x).add(r.errtol).add(r.flag));
        }

        // The summary row.
        if (summary && area.taken()) {
          const Int d = area.loc();
          rpt::pool_i(d) = r.i;
          for (Int w = 1; w < kSumWords; ++w) rpt::pool_i(d + w) = IMISS;
          if (r.kind <= 2) {
            const std::array<const Words2*, 5> ids{&r.sid, &r.sub, &r.comp, &r.attr, &r.elem};
            for (std::size_t j = 0; j < ids.size(); ++j) {
              rpt::pool_i(d + 1 + 2 * static_cast<Int>(j)) = (*ids[j])[0];
              rpt::pool_i(d + 2 + 2 * static_cast<Int>(j)) = (*ids[j])[1];
            }
          } else {
            pack_words(rpt::pad(r.desc.substr(0, std::min(r.desc.size(), kSumDescChars)), kSumDescChars),
                       rpt::pool_ptr(d + 1), 10);
          }
          if (r.kind == 3) {
            Int pos = vposition;
            if (a.NDEC == vposition + 1) pos = -1;
            if (a.NDEC == 1) pos = -2;
            // A bound that is not given marks nothing (RMISS - 1.0E-6 would
            // put every value below it "on" a missing lower bound).
            const bool at_hi = hi != RMISS && value > hi - kBoundMargin;
            const bool at_lo = lo != RMISS && value < lo + kBoundMargin;
            const Int bound = at_hi ? 5 : at_lo ? 4 : 1;
            CVB_CONSUM({.KIND = 9, .NROWS = a.NDEC, .NAME = r.name.data(), .NNAME = 4, .R5 = value, .R6 = x,
                        .R7 = lo, .R8 = hi, .TEXT = label.data(), .FLAG = bound, .TEXT8 = rpt::initv_int(),
                        .IPOS = pos, .IDENT = a.ident, .NIDENT = 0, .LDESC = *rpt::initv_int(),
                        .ISTAT = &vstatus, .BLOCK = a.block});
            vposition = pos + 1;
          } else {
            Int pos = position;
            if (nrows == 1) {
              pos = -2;
            } else if (position + 1 == nrows) {
              pos = -1;
            }
            CVB_CONSUM({.KIND = pass == 1 ? 8 : -8, .NROWS = nrows, .NAME = r.name.data(), .NNAME = 4,
                        .R5 = value, .R6 = x, .R7 = r.errtol, .R8 = *rpt::initv_real(), .TEXT = label.data(),
                        .FLAG = r.flag, .TEXT8 = rpt::initv_int(), .IPOS = pos, .IDENT = a.ident, .NIDENT = 0,
                        .LDESC = d, .ISTAT = &table_status, .BLOCK = a.block});
            position = pos + 1;
          }
        }
      } else if (compact_rows && (level >= 6 || (level == 5 && (r.kind == 3 || flagged)))) {
        if (!headed) {
          headed = true;
          put(a.unit, pass == 1 ? kCompactTearHead : kCompactVariedHead);
        }
        const std::string desc = rpt::pad(r.desc.substr(0, std::min(r.desc.size(), kDescChars)), kDescChars);
        if (r.kind <= 2) {
          put(a.unit, kCompactTearRow,
              List{}.add(r.i).add(std::span<const Int>(r.name)).add(r.kind).add(std::span<const Int>(r.sid))
                  .add(std::span<const Int>(r.sub)).add(std::span<const Int>(r.comp))
                  .add(std::span<const Int>(r.attr)).add(std::span<const Int>(r.elem))
                  .add(r.newx).add(r.gx).add(r.x).add(r.errtol).add(r.flag));
        } else if (r.kind == 4) {
          put(a.unit, kCompactCalcRow, List{}.add(r.i).add(std::span<const Int>(r.name)).add(Int{4})
                                           .add(std::string_view(desc)).add(r.newx).add(r.gx).add(r.x)
                                           .add(r.errtol).add(r.flag));
        } else {
          put(a.unit, kCompactVariedRow, List{}.add(r.i).add(std::span<const Int>(r.name)).add(Int{3})
                                             .add(std::string_view(desc)).add(r.newx).add(r.x));
        }
      }

      // The terminal echo of the varied variables and those still off.
      if (echo && (r.kind == 3 || flagged)) {
        if (!term_head) {
          term_head = true;
          terminal(kTermHead);
        }
        if (r.kind == 3) {
          terminal(kTermVaried, List{}.add(std::span<const Int>(r.name)).add(Int{3}).add(r.newx).add(r.x));
        } else {
          terminal(kTermRow, List{}.add(std::span<const Int>(r.name)).add(r.kind).add(r.newx).add(r.gx)
                                 .add(r.x).add(r.errtol));
        }
      }
    }
  }

  // 8. Defined variables.
  const Int D = br.found() ? br.defined_count() : 0;
  if (D > 0 && (full || level >= 6)) {
    put(a.unit, full ? kDefHead : kCompactDefHead);
    for (Int j = 1; j <= D; ++j) {
      const Int row = br.defined_row(j);
      const Words4 name = c.name_of(row);
      Words4 unit = blank4();
      if (row > 0 && c.t1(row, 10) != 0) std::memcpy(unit.data(), c.t2(row, 13), sizeof unit);
      for (auto& w : unit) if (w == 0) w = kBlank;
      const std::string d0 = c.description(row);
      const std::string desc = rpt::pad(d0.substr(0, std::min(d0.size(), kDescChars)), kDescChars);
      const Real v = br.defined_value(j);
      if (full) {
        rpt::keep(1, a.header);
        put(a.unit, kDefRow, List{}.add(N + j).add(std::span<const Int>(name)).add(std::string_view(desc))
                                 .add(std::span<const Int>(unit).subspan(0, 3)).add(v));
      } else {
        put(a.unit, kCompactDefRow, List{}.add(N + j).add(std::span<const Int>(name)).add(std::string_view(desc))
                                        .add(std::span<const Int>(unit)).add(v));
      }
    }
  }
}

}  // namespace cvb
