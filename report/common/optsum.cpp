// The "OPT_STAT" data set of a block: its status as text, the counts its
// method has and, for the optimizers, the objective. The data set is left
// open on purpose; the next writer's records begin with END.
#include "report/common/optsum.h"

#include <array>
#include <string_view>
#include <vector>

#include "frame/text.h"
#include "frame/values.h"
#include "report/common/block_status.h"
#include "report/common/report_host.h"
#include "report/common/summary.h"

namespace cvb {

namespace {

// One entry of a PROPERTIES set: a code and the tag written straight after it. The tag is only a
// view, so it has to point at text that outlives the table, as the literals below do.
struct Property {
  Int code;
  std::string_view tag;
};

// The entries run in the order of the values CVB_OPTSUM writes in its closing switch: here the
// status text, C1 to C4, then the objective. The order is not the same for each class: C2 stands
// under 267 here but under 266 in the other tables. A change to a table therefore needs the
// matching change in that switch.
constexpr std::array kSqp{Property{131, "*6"}, Property{265, "*1"}, Property{267, "*1"},
                          Property{222, "*1"}, Property{266, "*1"}, Property{260, "*2"}};
constexpr std::array kSearch{Property{131, "*6"}, Property{265, "*1"}, Property{266, "*1"}, Property{260, "*2"}};
constexpr std::array kNewton{Property{131, "*6"}, Property{265, "*1"}, Property{266, "*1"}, Property{267, "*1"}};
constexpr std::array kOther{Property{131, "*6"}, Property{265, "*1"}, Property{266, "*1"}};

// Stored with one trailing blank: 14 characters, as the texts beside it
// are counted.
constexpr std::string_view kNotConverged = "NOT CONVERGED ";
// Two parts of one message, each written as its own element. kInconsistent stores just this pair,
// while kQpInfeasible puts a line of its own ahead of it.
constexpr std::string_view kInconsistent1 = "CONSTRAINTS MAY BE INCONSISTENT OR VARIABLE BOUNDS";
constexpr std::string_view kInconsistent2 = "AND/OR NLIMIT/MAX-STEP SETTINGS MAY BE TOO RESTRICTIVE";

// The status texts, one element each; trailing blanks belong to them.
std::vector<std::string_view> optimizer_texts(Int status, bool sqp) {
  using S = OptStatus;
  // A status that matches no case leaves the switch and is sorted by the tests after it, so the
  // named cases win over the blank and missing-value tests.
  switch (static_cast<S>(status)) {
    case S::kConverged: return {"OK"};
    case S::kMaxIterations:
      return {sqp ? "EXCEEDED MAXIMUM NUMBER OF FLOWSHEET PASSES " : "EXCEEDED MAXIMUM NUMBER OF ITERATIONS   "};
    case S::kZeroTolerance: return {"ZERO TOL-SPEC FOR CONSTRAINT(S) "};
    case S::kLineSearch: return {"LINE SRCH FAILED LAST ITN. SOLN MAY NOT BE OPTIMAL"};
    case S::kUphill: return {"AN UPHILL SEARCH DIRECTION PREDICTED"};
    case S::kNoFeasiblePoint: return {"NO FEASIBLE POINT FOUND TO QUADRATIC"};
    case S::kInconsistent: return {kInconsistent1, kInconsistent2};
    case S::kWorkspace: return {"WORKSPACE TOO SMALL "};
    case S::kMeq: return {"INTERNAL ERROR, N, AND M INCONSISTENT WITH MEQ"};
    case S::kQpNotConverged: return {"QUADRATIC SUBPROBLEM NOT CONVERGED  "};
    case S::kQpInfeasible:
      return {"QUADRATIC SUBPROB INFEAS, CONSTR MAY BE INCONSISTENT", kInconsistent1, kInconsistent2};
    case S::kQpInput: return {"INTERNAL ERROR. ERROR IN INPUT TO QPSOL "};
    case S::kOptIterations: return {"EXCEEDED MAXIMUM NUMBER OF OPTIMIZATION ITERATIONS  "};
    case S::kBoundsInverted: return {"UPPER BOUND IS BELOW LOWER BOUND"};
    default: break;
  }
  if (status == pack_word("")) return {"CONVERGED"};
  if (status == -imiss()) return {"NEVER EXECUTED"};
  return {kNotConverged};
}

// Serves the kNewton and kOther classes; the newton flag changes only the iteration-limit text.
// There is no separate test for the blank word as in optimizer_texts: a status outside the cases
// ends as never executed or not converged. The returned views point at static text, so they stay
// valid after the return, and a new text must be static too.
std::vector<std::string_view> equation_texts(Int status, bool newton) {
  using S = BlockStatus;
  switch (static_cast<S>(status)) {
    case S::kConverged: return {"OK"};
    case S::kMaxIterations:
      return {newton ? "EXCEEDED MAXIMUM NUMBER OF FLOWSHEET PASSES" : "EXCEEDED MAXIMUM NUMBER OF ITERATIONS"};
    case S::kOutsideBounds: return {"SOLUTION OUTSIDE BOUNDS ON VARIABLE"};
    case S::kSmallStep: return {"LINE SEARCH ENDED WITH TOO SMALL STEP"};
    case S::kNewtonIterations: return {"EXCEEDED MAXIMUM NUMBER OF NEWTON ITERATIONS"};
    case S::kInfeasible: return {"SOLUTION OUTSIDE BOUNDS ON MANIPULATED VARIABLE"};
    case S::kZeroTolerance: return {"ZERO TOL-SPEC FOR DESIGN-SPEC(S)"};
    case S::kNotChanging: return {"MANIPULATED VARIABLE NOT CHANGING"};
    case S::kFunctionNotChanging: return {"DESIGN-SPEC FUNCTION NOT CHANGING"};
    case S::kNotMonotonic: return {"SOLUTION OUTSIDE BOUNDS OR FUNCTION NOT MONOTONIC"};
    // As the status box has them: 23 the inverted bounds, 25 the minimum
    // step (storing the minimum step under 23 would contradict the report).
    case S::kBoundsInverted: return {"UPPER BOUND IS BELOW LOWER BOUND"};
    case S::kMinimumStep: return {"PREDICTED STEP LESS THAN MINIMUM STEP"};
    case S::kLineSearch: return {"EXCEEDED MAXIMUM LINE SEARCH ITERATIONS"};
    case S::kWarnings: return {"CONVERGED WITH WARNINGS"};
    default: break;
  }
  if (status == -imiss()) return {"NEVER EXECUTED"};
  return {kNotConverged};
}

}  // namespace

// Chooses the property table and the status texts by method class, then writes three records in
// order of dependence: the property set, the list set that refers to it by id, and the data set
// that refers to the list. IDENT must reach slot 19, where the method name ends.
void CVB_OPTSUM(const OptsumArgs& a) {
  // MethodClass has Int as its fixed underlying type, so a number outside its enumerators survives
  // the cast and reaches the default branches.
  const MethodClass mc = static_cast<MethodClass>(a.MCLASS);
  std::span<const Property> props = kOther;
  std::vector<std::string_view> texts;
  switch (mc) {
    case MethodClass::kSqp:
      props = kSqp;
      texts = optimizer_texts(a.ISTAT, true);
      break;
    case MethodClass::kSearch:
      props = kSearch;
      texts = optimizer_texts(a.ISTAT, false);
      break;
    case MethodClass::kNewton:
      props = kNewton;
      texts = equation_texts(a.ISTAT, true);
      break;
    // props keeps its initial kOther here and in the default branch, which fits the C1 and C2 that
    // both write at the end.
    case MethodClass::kOther: texts = equation_texts(a.ISTAT, false); break;
    default:
      // A class outside the table: the blank word is OK, the rest by the
      // never-executed rule.
      if (a.ISTAT == pack_word("")) {
        texts = {"OK"};
      } else if (a.ISTAT == -imiss()) {
        texts = {"NEVER EXECUTED"};
      } else {
        texts = {kNotConverged};
      }
      break;
  }

  // An optimizer's objective that the host did not pass is stored as the
  // missing value rather than read.
  const Real objective = a.OBJ != nullptr ? *a.OBJ : rmiss();

  // Ends the data set an earlier writer left open; it has to come before the new id set begins.
  sum::end();
  const Int n = sum::idset();
  sum::text(sum::kKeyword, "PROPERTIES");
  sum::text(sum::kJoined, "(");
  for (const Property& p : props) {
    sum::integer(sum::kPlain, p.code);
    sum::text(sum::kPlain, p.tag);
  }
  sum::text(sum::kPlain, ")");
  sum::end();

  const Int L = sum::new_list();
  sum::lset(L);
  sum::text(sum::kJoined, "(");
  // The list holds a single set, so its one reference is also the last and carries kClose.
  sum::id_ref(sum::kClose, n);
  sum::end();

  sum::text(sum::kPlain, "DSET");
  sum::text(sum::kPlain, "CONVERGENCE");
  sum::method_path(a.IDENT + (rpt::kIdMethod - 1));
  sum::block_path(a.BLOCK);
  sum::text(sum::kPlain, "OPT_STAT");
  // The list number is read back from the shared counter and not taken from L, so no other list
  // should be started between lset and this line.
  sum::list_ref(rpt::sum_current_list());
  sum::text(sum::kJoined, "(");
  // One to three elements go out before the counts. An SQP block with status kQpInfeasible writes
  // three texts, four counts and the objective, eight values in all.
  for (std::string_view t : texts) sum::text(sum::kChar, t);
  switch (mc) {
    case MethodClass::kSqp:
      for (Int c : {a.C1, a.C2, a.C3, a.C4}) sum::integer(sum::kPlain, c);
      sum::real(sum::kPlain, objective);
      break;
    case MethodClass::kSearch:
      sum::integer(sum::kPlain, a.C1);
      sum::integer(sum::kPlain, a.C2);
      sum::real(sum::kPlain, objective);
      break;
    case MethodClass::kNewton:
      for (Int c : {a.C1, a.C2, a.C3}) sum::integer(sum::kPlain, c);
      break;
    // Takes kOther and class numbers outside the enumeration alike; neither stores an objective.
    default:
      sum::integer(sum::kPlain, a.C1);
      sum::integer(sum::kPlain, a.C2);
      break;
  }
  // Closes only the value list. An end call here would be followed by the one that opens the next
  // writer's records.
  sum::text(sum::kPlain, ")");
}

}  // namespace cvb
