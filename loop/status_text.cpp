/*
 * Turns a solver's numeric ISTAT into a line of text and a flag that ends the loop. A method is
 * first mapped to its kernel family, then the pair of family and number is looked up in one
 * constant table. Nothing here changes at run time, so the lookups need no set-up or order of
 * calls.
 */
#include "loop/status_text.h"

#include <array>

namespace cvb {

namespace {

using F = KernelFamily;
namespace mv = istat::multivar;
namespace sp = istat::spec;
namespace br = istat::broyden;

// The family is part of the key because numbers repeat: 11 has a row in four families, with a
// different text in each. Keep each pair unique, since the search stops at the first match. Rows
// that omit the last field get ends = false.
constexpr std::array kRows{
    StatusRow{F::kMultivar, mv::kConverged, "the solver converged by its own test"},
    StatusRow{F::kMultivar, mv::kEvaluate, "a new point to evaluate"},
    StatusRow{F::kMultivar, mv::kNoImprovement, "no improvement possible"},
    StatusRow{F::kMultivar, mv::kIterationLimit, "iteration limit of the solver reached"},
    StatusRow{F::kMultivar, mv::kOutsideBounds, "a start value outside its bounds"},
    StatusRow{F::kMultivar, mv::kZeroDiagonal, "zero diagonal element: the Jacobian is singular"},
    // 0 is the plain secant's ordinary step as well as its root finder's
    // convergence; interval halving leaves ISTAT as it came.
    StatusRow{F::kSingleSpec, sp::kNormal, "a normal step, or the root finder converged by its own test"},
    StatusRow{F::kSingleSpec, sp::kNewPoint, "a new point to evaluate"},
    // The search ends on these even where IGO stays 1 (no sign change, a
    // flat function, the limit).
    StatusRow{F::kSingleSpec, sp::kMaxIterations, "iteration limit reached", true},
    StatusRow{F::kSingleSpec, sp::kInfeasible, "infeasible: the absolute error was minimised instead", true},
    StatusRow{F::kSingleSpec, sp::kNotChanging, "the manipulated variable is not changing", true},
    StatusRow{F::kSingleSpec, sp::kFlatOrBounds, "the spec function is not changing, or the bounds are wrong", true},
    StatusRow{F::kSingleSpec, sp::kNoSignChange, "the spec function does not change sign between the bounds", true},
    StatusRow{F::kBroyden, br::kNewPoint, "a new point to evaluate"},
    StatusRow{F::kBroyden, br::kOutsideBounds, "solution outside the bounds"},
    StatusRow{F::kBroyden, br::kNotChanging, "the variables are not changing"},
    // Below the minimum step the point comes back unchanged: evaluating it
    // again cannot help.
    StatusRow{F::kBroyden, br::kMinimumStep, "predicted step below the minimum with variables at bounds", true},
    StatusRow{F::kNewtonLoop, istat::newton::kNotFinite, "a function value that is not finite", true},
};

}  // namespace

KernelFamily family_of(Method m) {
  switch (m) {
    case Method::kMultivar: return F::kMultivar;
    case Method::kSecant:
    case Method::kBracket:
    case Method::kHalving: return F::kSingleSpec;
    case Method::kBroyden:
    case Method::kBroydenSpecs: return F::kBroyden;
    case Method::kNewton: return F::kNewtonLoop;
    // No row carries kNone, so a lookup for these methods finds nothing, even for the ISTAT 0 that
    // the Wegstein driver sets.
    case Method::kDirect:
    case Method::kWegstein: return F::kNone;
  }
  // Reached only by a value that matches no enumerator; it is then treated as having no statuses.
  return F::kNone;
}

std::span<const StatusRow> status_table() { return kRows; }

// The result points into the constant table, so it stays valid and must not be freed.
const StatusRow* status_row(KernelFamily family, std::int64_t ISTAT) {
  for (const StatusRow& r : kRows) {
    if (r.family == family && r.ISTAT == ISTAT) return &r;
  }
  return nullptr;
}

// For example, kHalving with 3 maps to kSingleSpec and gives "iteration limit reached", while
// kBroyden with 3 has no row and gives null. Test the result before printing it.
const char* status_text(Method m, std::int64_t ISTAT) {
  const StatusRow* r = status_row(family_of(m), ISTAT);
  return r != nullptr ? r->text : nullptr;
}

}  // namespace cvb
