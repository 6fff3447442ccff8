// Trace printer of the SQP block, to the trace unit and to the second
// trace unit: the iteration trace (mode 1) and the variable table with the
// search direction (mode 2), in user units.
#include <string>

#include "frame/output.h"
#include "frame/values.h"
#include "optimize/sqp/optiph_layout.h"
#include "optimize/sqp/sqp.h"

namespace cvb {

namespace {

constexpr Format kTableHead{
    "(/'   INDEPENDENT VARIABLES'/'   #  VARIABLE            LOWER        UPPER        ',"
    "'BASE        SEARCH          NEW      NEW SCALED'/'                          BOUND        BOUND        ',"
    "'VALUE      DIRECTION       VALUE       VALUE'/'  --  --------------   ------------ ------------ ---',"
    "'--------- ------------ ------------ ------------')"};
constexpr Format kTableRow{"(I4,2X,4A4,7G13.6)"};
constexpr Format kIteration{"(/6X,'ITERATION NUMBER : ',I5)"};
constexpr Format kPass{"(6X,'FLOWSHEET PASS   : ',I5)"};
constexpr Format kBase{"(6X,'BASE CALCULATION ')"};
constexpr Format kGradientFor{"(6X,'GRADIENT CALCULATION FOR VARIABLE #',I3,2X,4A4)"};
constexpr Format kInnerDuring{"(6X,'INNER WEGSTEIN ITERATION DURING LINE SEARCH')"};
constexpr Format kInnerAfter{"(6X,'INNER WEGSTEIN ITERATION AFTER LINE SEARCH')"};
constexpr Format kFinal{"(6X,'FINAL CONVERGENCE')"};
constexpr Format kUnscaledObj{"(6X,'UNSCALED OBJ. FUNC:  ',G13.6)"};
constexpr Format kUnscaledF{"(6X,'UNSCALED CONSTRAINTS:',8G13.6,$/1(27X,8G13.6,$))"};
constexpr Format kUnscaledX{"(6X,'UNSCALED VARIABLES:  ',8G13.6,$/1(27X,8G13.6,$))"};
constexpr Format kScaledObj{"(6X,'SCALED OBJ. FUNC:    ',G13.6)"};
constexpr Format kScaledF{"(6X,'SCALED CONSTRAINTS:  ',5G13.6,$/1(27X,5G13.6,$))"};
constexpr Format kScaledX{"(6X,'SCALED VARIABLES:    ',5G13.6,$/1(27X,5G13.6,$))"};

// Gives 0 for a row or word the table does not hold, so a function the host has not described
// still gets a trace line.
Int desc(const OpttrcArgs& a, Int row, Int word) { return sqp::descriptor_word(a.IVDESC, a.LDESC, word, row); }

// The kind factor of tear variable i (1 for other variables).
Real kind_factor(const OpttrcArgs& a, Int i) { return i > a.P.NTEAR ? 1.0 : sqp::tear_kind_factor(a.KIND(i)); }

// Adds four list items, one for each A4 of the 4A4 in kTableRow and kGradientFor. The row number
// has to be added before this call and any values after it.
void add_name(List& l, const OpttrcArgs& a, Int row) {
  for (Int w = 0; w < sqp::kDescNameWords; ++w) l.add(desc(a, row, sqp::kDescName + w));
}

}  // namespace

// Both modes convert through var_user, which undoes the scaling before the units. Mode 1 also
// overwrites RSCR, which needs at least max(M, N) slots.
void CVB_OPTTRC(const OpttrcArgs& a) {
  const Int N = a.P.N;
  const Int M = a.P.M;
  // Variable i in user units: (y v - B) / A, a difference y v / A.
  auto var_user = [&](Int i, Real y, bool difference) {
    Real A = 1.0, B = 0.0;
    CVB_GETRAB(desc(a, i, sqp::kDescUnits), A, B);
    // The scale comes off first, then the kind factor, because A and B apply to the unscaled
    // value. With X = 0.5, XS = 200, kind factor 1, A = 2 and B = 10, a value shows as (100 - 10)
    // / 2 = 45 and a difference as 100 / 2 = 50.
    const Real v = (a.scaled ? a.P.XS(i) : 1.0) * kind_factor(a, i);
    return difference ? y * v / A : (y * v - B) / A;
  };

  if (a.MODE == 2) {
    trace_write_both(kTableHead);
    for (Int i = 1; i <= N; ++i) {
      const Real x = a.P.X(i);
      List l;
      l.add(i);
      add_name(l, a, i);
      // DXL and DXU are distances from the base point, so the bounds are x plus each of them. The
      // order follows the table heading, and the last value stays scaled.
      l.add(var_user(i, x + a.P.DXL(i), false))
          .add(var_user(i, x + a.P.DXU(i), false))
          .add(var_user(i, x, false))
          .add(var_user(i, a.DIR(i), true))
          .add(var_user(i, x + a.DIR(i), false))
          .add(x + a.DIR(i));
      trace_write_both(kTableRow, l);
    }
    return;
  }

  trace_write_both(kIteration, List{a.ITER});
  trace_write_both(kPass, List{a.IC});
  switch (a.ITRTYP) {
    case 2:
      // An IPERT outside 1..N names no variable, so the point is traced as the base calculation
      // and no name is looked up.
      if (a.IPERT < 1 || a.IPERT > N) {
        trace_write_both(kBase);
      } else {
        List l;
        l.add(a.IPERT);
        add_name(l, a, a.IPERT);
        trace_write_both(kGradientFor, l);
      }
      break;
    case 3: trace_write_both(kInnerDuring); break;
    case 4: trace_write_both(kInnerAfter); break;
    case 5: trace_write_both(kFinal); break;
    default: break;
  }
  const Real fobj = a.scaled ? a.P.FOBJ * a.P.OBJSCALE : a.P.FOBJ;
  trace_write_both(kUnscaledObj, List{fobj});
  // The functions in user units, built in RSCR: a tear error by its
  // variable's row, a constraint by its own row N - NTEAR + i.
  for (Int i = 1; i <= M; ++i) {
    // With N = 5 and NTEAR = 2, function 3 is the first constraint and takes row 6, just past the
    // variables.
    const Int row = i <= a.P.NTEAR ? i : N - a.P.NTEAR + i;
    Real A = 1.0, B = 0.0;
    CVB_GETRAB(desc(a, row, sqp::kDescUnits), A, B);
    const Real y = a.P.F(i) * (a.scaled ? a.P.FS(i) : 1.0) * kind_factor(a, i);
    // A tear error is a difference of two values, so the offset B cancels; a constraint is a value
    // and needs it.
    a.RSCR(i) = i <= a.P.NTEAR ? y / A : (y - B) / A;
  }
  trace_write_both(kUnscaledF, List{}.add(a.RSCR.span(1, M)));
  // Refills the same scratch slots, so the functions must already be printed.
  for (Int i = 1; i <= N; ++i) a.RSCR(i) = var_user(i, a.P.X(i), false);
  trace_write_both(kUnscaledX, List{}.add(a.RSCR.span(1, N)));
  if (!tracing(&a.LEVEL, sqp::kTraceDetail)) return;
  trace_write_both(kScaledObj, List{a.P.FOBJ});
  // Only the scale is left out here; the kind factor still applies to tear variables.
  for (Int i = 1; i <= M; ++i) a.RSCR(i) = a.P.F(i) * kind_factor(a, i);
  trace_write_both(kScaledF, List{}.add(a.RSCR.span(1, M)));
  for (Int i = 1; i <= N; ++i) a.RSCR(i) = a.P.X(i) * kind_factor(a, i);
  trace_write_both(kScaledX, List{}.add(a.RSCR.span(1, N)));
}

}  // namespace cvb
