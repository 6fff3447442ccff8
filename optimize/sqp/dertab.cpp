// Derivative tables of the SQP block after a new search direction: the
// perturbed variables, the function values at each perturbed point and,
// at higher levels, the derivative matrix in user units and as the
// library sees it. Each line goes to the trace unit and the second trace
// unit.
#include <algorithm>
#include <string>
#include <vector>

#include "cvb/host.h"
#include "frame/output.h"
#include "frame/values.h"
#include "optimize/sqp/optiph_layout.h"
#include "optimize/sqp/sqp.h"

namespace cvb {

namespace {

constexpr Format kVarHead{
    "(/'   INDEPENDENT VARIABLES DURING GRADIENT CALCULATION',' AT ITERATION NO.',I4//"
    "'                          LOWER        UPPER        ','BASE        PERTURBED     SCALED     PERT VALUE'/"
    "'   #  VARIABLE            BOUND        BOUND        ','VALUE         VALUE        VALUE       SCALED'/"
    "'  --  --------------   ------------ ------------ ---','--------- ------------ ------------ ------------')"};
constexpr Format kVarRow{"(I4,2X,4A4,7G13.6)"};
constexpr Format kValuesHead{"(//'   CONSTRAINT VALUES DURING DERIVATIVE CALCULATIONS',' (IN USER UNITS)')"};
constexpr Format kBlockFirst{"(/'                        OBJECTIVE    ','CONSTRAINT VALUES ')"};
constexpr Format kBlockNext{"(' ')"};
constexpr Format kNamesStart{"('   #  VARIABLE')"};
constexpr Format kName12{"(3A4)"};
constexpr Format kBaseValue{"('      BASE VALUE      ',8G13.6)"};
constexpr Format kPrice{"('      SHADOW PRICE    ',8G13.6)"};
constexpr Format kPriceFirst{"('      SHADOW PRICE    ',13X,7G13.6)"};
constexpr Format kValueRow{"(I4,2X,4A4,8G13.6)"};
constexpr Format kDerScaled{
    "(/'   #  CONSTRAINT       ',A,'    BASE      ','CALCULATED DERIVATIVES (INTERNALLY SCALED)'/"
    "'                       ',A,'    VALUE',5(2X,I10,$,1X))"};
constexpr Format kDerUser{
    "(/'   #  CONSTRAINT       ',A,'    BASE      ','CALCULATED DERIVATIVES (IN USER UNITS)'/"
    "'                       ',A,'    VALUE',5(2X,I10,$,1X))"};
constexpr Format kDerDash{"('  --  --------------   ------------ ------------',5(1X,A12),$)"};
constexpr Format kBaseVar{"('      BASE VARIABLE VALUE ',22X,5G13.6,$)"};
constexpr Format kPertVar{"('      PERT VARIABLE VALUE ',22X,5G13.6,$)"};
constexpr Format kObjRow{"('      MINIMIZE OBJECTIVE FUNCTION  ',6G13.6,$)"};
constexpr Format kFnRow{"(I4,A1,1X,4A4,7G13.6)"};
constexpr Format kText{"(A)"};

constexpr Int kValueColumns = 7;  // functions per block of the values table
constexpr Int kDerColumns = 5;    // variables per block of the derivative tables

// Lines whose FORMAT keeps the record open are written here as whole
// records: each is the complete line of its table.
void write_line(const Format& f, const List& l) {
  for (const std::string& r : fmt::render(f, l)) trace_write_both(kText, List{std::string_view(r)});
}

struct Tables {
  const DertabArgs& a;

  Int desc(Int row, Int word) const { return sqp::descriptor_word(a.IVDESC, a.LDESC, word, row); }
  void add_name(List& l, Int row, Int words) const {
    for (Int w = 0; w < words; ++w) l.add(desc(row, sqp::kDescName + w));
  }
  Int fn_row(Int i) const { return i <= a.P.NTEAR ? i : a.P.N - a.P.NTEAR + i; }
  Real kind_factor(Int i) const { return i > a.P.NTEAR ? 1.0 : sqp::tear_kind_factor(a.KIND(i)); }
  void ab(Int row, Real& A, Real& B) const { CVB_GETRAB(desc(row, sqp::kDescUnits), A, B); }
  Real var_user(Int i, Real y) const {
    Real A = 1.0, B = 0.0;
    ab(i, A, B);
    return (y * a.P.XS(i) * kind_factor(i) - B) / A;
  }
  // Function i (scaled value y) in user units: a tear error as a
  // difference, a constraint as a value.
  Real fn_user(Int i, Real y) const {
    Real A = 1.0, B = 0.0;
    ab(fn_row(i), A, B);
    const Real v = y * a.P.FS(i) * kind_factor(i);
    return i <= a.P.NTEAR ? v / A : (v - B) / A;
  }
  Real price(Int i) const {
    Real A = 1.0, B = 0.0;
    ab(fn_row(i), A, B);
    return a.P.FS(i) != 0.0 ? A * a.P.OBJSCALE * a.LAM(i) / a.P.FS(i) : 0.0;
  }
};

}  // namespace

void CVB_DERTAB(const DertabArgs& a) {
  const Int N = a.P.N;
  const Int M = a.P.M;
  const Tables t{a};

  trace_write_both(kVarHead, List{a.ITER});
  for (Int i = 1; i <= N; ++i) {
    List l;
    l.add(i);
    t.add_name(l, i, sqp::kDescNameWords);
    l.add(t.var_user(i, a.P.X(i) + a.P.DXL(i)))
        .add(t.var_user(i, a.P.X(i) + a.P.DXU(i)))
        .add(t.var_user(i, a.P.X(i)))
        .add(t.var_user(i, a.XPT(i)))
        .add(a.P.X(i))
        .add(a.XPT(i));
    trace_write_both(kVarRow, l);
    Real A = 1.0, B = 0.0;
    t.ab(i, A, B);
    a.RSCR(i) = a.P.XS(i) != 0.0 ? A / a.P.XS(i) : 0.0;
  }

  const Int iter = a.ITER, n = N, m = M, nt = a.P.NTEAR, ld = a.P.LD, unit2 = trace2_unit(), ldesc = a.LDESC;
  HUM_DERPRU(&iter, &n, &m, &nt, &ld, a.P.X.data(), a.P.F.data(), a.P.DXL.data(), a.P.DXU.data(), a.P.XS.data(),
             a.P.FS.data(), a.FPT.data(), &unit2, &ldesc, a.IVDESC.data());

  // Function values at the perturbed points, seven functions a block; the
  // first block opens with the objective.
  trace_write_both(kValuesHead);
  const std::string dash12(12, '-');
  for (Int first = 1, block = 1; first <= M || block == 1; first += kValueColumns, ++block) {
    const Int last = std::min(M, first + kValueColumns - 1);
    const bool with_obj = block == 1;
    trace_write_both(with_obj ? kBlockFirst : kBlockNext);
    std::string names = fmt::render(kNamesStart).front();
    names.resize(22, ' ');
    std::string dashes = "  --  --------------  ";
    if (with_obj) {
      names += std::string(13, ' ');
      dashes += " " + dash12;
    }
    for (Int i = first; i <= last; ++i) {
      List nl;
      t.add_name(nl, t.fn_row(i), 3);
      names += " " + fmt::render(kName12, nl).front();
      dashes += " " + dash12;
    }
    trace_write_both(kText, List{std::string_view(names)});
    trace_write_both(kText, List{std::string_view(dashes)});
    List base, prices;
    if (with_obj) base.add(a.P.FOBJ * a.P.OBJSCALE);
    for (Int i = first; i <= last; ++i) {
      base.add(t.fn_user(i, a.P.F(i)));
      prices.add(t.price(i));
    }
    trace_write_both(kBaseValue, base);
    trace_write_both(with_obj ? kPriceFirst : kPrice, prices);
    for (Int j = 1; j <= N; ++j) {
      List row;
      row.add(j);
      t.add_name(row, j, sqp::kDescNameWords);
      if (with_obj) row.add(a.OBJP(j) * a.P.OBJSCALE);
      for (Int i = first; i <= last; ++i) row.add(t.fn_user(i, a.FPT(i, j)));
      trace_write_both(kValueRow, row);
    }
    if (M == 0) break;
  }

  // The derivative matrix, in user units (level 7) and as the library
  // sees it (level 8), five variables a block.
  const bool weights = a.KALG == 3;
  const std::string cap1 = weights ? " CONSTRAINT " : "   SHADOW   ";
  const std::string cap2 = weights ? "   WEIGHT   " : "   PRICE    ";
  for (int pass = 0; pass < 2; ++pass) {
    const bool user = pass == 0;
    if (!tracing(&a.LEVEL, user ? sqp::kTracePoints : sqp::kTraceDetail)) continue;
    for (Int first = 1; first <= N; first += kDerColumns) {
      const Int last = std::min(N, first + kDerColumns - 1);
      List head;
      head.add(std::string_view(cap1)).add(std::string_view(cap2));
      for (Int j = first; j <= last; ++j) head.add(j);
      write_line(user ? kDerUser : kDerScaled, head);
      List dash;
      for (Int j = first; j <= last; ++j) dash.add(std::string_view(dash12));
      write_line(kDerDash, dash);
      List bv, pv, obj;
      for (Int j = first; j <= last; ++j) {
        bv.add(user ? t.var_user(j, a.P.X(j)) : a.P.X(j));
        pv.add(user ? t.var_user(j, a.XPT(j)) : a.XPT(j));
      }
      write_line(kBaseVar, bv);
      write_line(kPertVar, pv);
      obj.add(user ? a.P.FOBJ * a.P.OBJSCALE : a.P.FOBJ);
      for (Int j = first; j <= last; ++j) {
        obj.add(user ? a.GRAD(j) * a.P.OBJSCALE * a.RSCR(j) / t.kind_factor(j) : a.GRAD(j));
      }
      write_line(kObjRow, obj);
      for (Int i = 1; i <= M; ++i) {
        List row;
        row.add(i).add(i > M - a.NINEQ ? std::string_view(">") : std::string_view(" "));
        t.add_name(row, t.fn_row(i), sqp::kDescNameWords);
        row.add(user ? t.price(i) : a.LAM(i)).add(user ? t.fn_user(i, a.P.F(i)) : a.P.F(i));
        for (Int j = first; j <= last; ++j) {
          // dF/dx in user units: the function's factor over the variable's
          // (RSCR(j) = A / XS(j) for variable j).
          Real A = 1.0, B = 0.0;
          t.ab(t.fn_row(i), A, B);
          const Real d = a.JAC(i, j);
          row.add(user ? d * a.P.FS(i) * t.kind_factor(i) / A * a.RSCR(j) / t.kind_factor(j) : d);
        }
        write_line(kFnRow, row);
      }
    }
  }
}

}  // namespace cvb
