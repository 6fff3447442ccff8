/*
 * Turns the status number a numerical kernel leaves in ISTAT into a sentence for the user. A
 * method is first mapped to its kernel family, then family and number together select a row of one
 * constant table. Both the flowsheet methods and the optimization methods go through that same
 * lookup. Where no row fits, the result is a null pointer, which callers have to test before using
 * the text. Nothing here changes at run time, so the functions need no order of calls.
 */
#include "loop/status_text.h"

#include <array>

namespace cvb {

namespace {

using F = KernelFamily;

// Rows are found by family and ISTAT together, so a number needs to be unique only within its
// family; of two rows with the same pair the first would win. The array takes its size from the
// rows, so a new status needs only a new row. Where a row gives no fourth value, StatusRow's own
// default applies.
constexpr std::array kRows{
    StatusRow{F::kMultivar, CVB_MLTVAR_CONVERGED, "the solver converged by its own test"},
    // Also the last status of a run the loop judged converged by the
    // tolerances: the text says what the kernel did, not what to do next.
    StatusRow{F::kMultivar, CVB_MLTVAR_NEW_POINT, "normal return with a new point"},
    StatusRow{F::kMultivar, CVB_MLTVAR_NO_IMPROVEMENT, "no improvement possible"},
    StatusRow{F::kMultivar, CVB_MLTVAR_MORE_UNKNOWNS, "more unknowns than functions"},
    StatusRow{F::kMultivar, CVB_MLTVAR_NOTHING_TO_VARY, "no variable to vary"},
    StatusRow{F::kMultivar, CVB_MLTVAR_ITERATION_LIMIT, "iteration limit of the solver reached"},
    StatusRow{F::kMultivar, CVB_MLTVAR_INVALID_ENTRY, "the call number IC is not valid on entry"},
    StatusRow{F::kMultivar, CVB_MLTVAR_OUTSIDE_BOUNDS, "a start value outside its bounds"},
    StatusRow{F::kMultivar, CVB_MLTVAR_ZERO_DIAGONAL, "zero diagonal element: the Jacobian is singular"},
    // 0 is the plain secant's ordinary step as well as its root finder's
    // convergence; interval halving leaves ISTAT as it came.
    StatusRow{F::kSingleSpec, CVB_SPEC_NORMAL, "a normal step, or the root finder converged by its own test"},
    StatusRow{F::kSingleSpec, CVB_SPEC_NEW_POINT, "normal return with a new point"},
    // The search ends on these even where IGO stays 1 (no sign change, a
    // flat function, the limit).
    StatusRow{F::kSingleSpec, CVB_SPEC_MAX_ITERATIONS, "iteration limit reached", true},
    StatusRow{F::kSingleSpec, CVB_SPEC_OUTSIDE_BOUNDS, "solution outside the bounds: a point at the bound comes back"},
    StatusRow{F::kSingleSpec, CVB_SPEC_INFEASIBLE, "infeasible: the absolute error was minimised instead", true},
    StatusRow{F::kSingleSpec, CVB_SPEC_NOT_CHANGING, "the manipulated variable is not changing", true},
    StatusRow{F::kSingleSpec, CVB_SPEC_FLAT_OR_BOUNDS, "the spec function is not changing, or the bounds are wrong",
              true},
    StatusRow{F::kSingleSpec, CVB_SPEC_NO_SIGN_CHANGE, "the spec function does not change sign between the bounds",
              true},
    StatusRow{F::kBroyden, CVB_BROYDEN_NEW_POINT, "normal return with a new point"},
    StatusRow{F::kBroyden, CVB_BROYDEN_OUTSIDE_BOUNDS, "solution outside the bounds"},
    StatusRow{F::kBroyden, CVB_BROYDEN_NOT_CHANGING, "the variables are not changing"},
    StatusRow{F::kBroyden, CVB_BROYDEN_BAD_BOUNDS, "the bounds are given wrongly"},
    // Below the minimum step the point comes back unchanged: evaluating it
    // again cannot help.
    StatusRow{F::kBroyden, CVB_BROYDEN_MINIMUM_STEP, "predicted step below the minimum with variables at bounds", true},
    StatusRow{F::kNewtonLoop, kNewtonNotFinite, "a function value that is not finite", true},
    StatusRow{F::kSqp, CVB_OPTIPH_CONVERGED, "optimum found (with every tear variable converged, where there are any)"},
    StatusRow{F::kSqp, CVB_OPTIPH_EVALUATE, "the block asks for another evaluation"},
    StatusRow{F::kSqp, CVB_OPTIPH_SEARCH_FAILED, "line search failed after the final tear iterations"},
    // The library's failures 4 to 11 come back as 14 to 21; the texts say
    // what the block's message for each says.
    StatusRow{F::kSqp, CVB_OPTIPH_UPHILL, "an uphill search direction was predicted"},
    StatusRow{F::kSqp, CVB_OPTIPH_BOUNDS_INVERTED,
              "no feasible point to the quadratic subproblem: constraints inconsistent or steps too restricted"},
    StatusRow{F::kSqp, CVB_OPTIPH_ARTIFICIAL_BOUND,
              "an artificial bound was active at the subproblem's solution: constraints may be inconsistent"},
    StatusRow{F::kSqp, CVB_OPTIPH_WORKSPACE, "workspace too small"},
    StatusRow{F::kSqp, CVB_OPTIPH_SIZES, "internal consistency error: the sizes do not agree"},
    StatusRow{F::kSqp, CVB_OPTIPH_QP_NOT_CONVERGED, "the quadratic subproblem did not converge"},
    StatusRow{F::kSqp, CVB_OPTIPH_QP_INFEASIBLE, "the quadratic subproblem cannot find a feasible point"},
    StatusRow{F::kSqp, CVB_OPTIPH_QP_INPUT, "internal consistency error in the input to the quadratic subproblem"},
    StatusRow{F::kSqp, CVB_OPTIPH_ITERATION_LIMIT, "iteration limit of the method reached"},
    StatusRow{F::kSqp, CVB_OPTIPH_LIBRARY_UNUSABLE, "the optimization library gave an answer the block cannot act on"},
    StatusRow{F::kSqp, CVB_OPTIPH_VIOLATED, "converged with constraints violated"},
    StatusRow{F::kSqp, CVB_OPTIPH_REFUSED, "the block refused its input"},
    StatusRow{F::kComplex, CVB_OPTCPX_CONVERGED, "the complex converged"},
    StatusRow{F::kComplex, kComplexIterationLimit, "iteration limit of the method reached"},
    StatusRow{F::kComplex, CVB_OPTCPX_STOPPED, "stopped on the host's request"},
    StatusRow{F::kComplex, CVB_OPTCPX_REFUSED, "no feasible start, or sizes out of range"},
    StatusRow{F::kBobyqa, CVB_OPTBQA_FINISHED, "the optimizer finished at its final point"},
    StatusRow{F::kBobyqa, CVB_OPTBQA_EVALUATE, "the method asks for another evaluation"},
    StatusRow{F::kBobyqa, CVB_OPTBQA_VIOLATED, "the penalty cycles are spent and a constraint is still violated"},
    StatusRow{F::kBobyqa, CVB_OPTBQA_REFUSED, "the method refused its input"},
};

}  // namespace

// Methods served by the same kernel share a family and so its texts: a status from kSecant,
// kBracket or kHalving is looked up among the kSingleSpec rows.
KernelFamily family_of(Method m) {
  switch (m) {
    case Method::kMultivar: return F::kMultivar;
    case Method::kSecant:
    case Method::kBracket:
    case Method::kHalving: return F::kSingleSpec;
    case Method::kBroyden:
    case Method::kBroydenSpecs: return F::kBroyden;
    case Method::kNewton: return F::kNewtonLoop;
    case Method::kDirect:
    // No row carries kNone, so status_text() returns null for these two methods whatever the
    // number.
    case Method::kWegstein: return F::kNone;
  }
  // A value outside the enumeration ends here and finds no text either.
  return F::kNone;
}

// The three SQP variants run one kernel, told apart by its KALG setting, so a status reads the
// same for each of them. A new method needs its case here, or its statuses stay without text.
KernelFamily family_of(OptMethod m) {
  switch (m) {
    case OptMethod::kSqp:
    case OptMethod::kSqpDgopt:
    case OptMethod::kSlp: return F::kSqp;
    case OptMethod::kComplex: return F::kComplex;
    case OptMethod::kBobyqa: return F::kBobyqa;
  }
  return F::kNone;
}

// A view of the table itself, not a copy; it stays valid for the whole run of the program.
std::span<const StatusRow> status_table() { return kRows; }

// A linear scan is enough for a table this short. The returned pointer refers into the constant
// table, so the caller must not free it.
const StatusRow* status_row(KernelFamily family, std::int64_t ISTAT) {
  for (const StatusRow& r : kRows) {
    if (r.family == family && r.ISTAT == ISTAT) return &r;
  }
  // An unknown number is an ordinary result, not an error: the caller chooses the fallback.
  return nullptr;
}

// The text is a string literal, so the pointer may be kept without copying.
const char* status_text(Method m, std::int64_t ISTAT) {
  const StatusRow* r = status_row(family_of(m), ISTAT);
  return r != nullptr ? r->text : nullptr;
}

// Null comes through here as well, and the optimization loop handles it in two ways:
// opt_why_stopped() builds a sentence containing the number, while finish() leaves istat_text
// empty.
const char* opt_status_text(OptMethod m, std::int64_t ISTAT) {
  const StatusRow* r = status_row(family_of(m), ISTAT);
  return r != nullptr ? r->text : nullptr;
}

}  // namespace cvb
