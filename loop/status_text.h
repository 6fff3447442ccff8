// The kernels' ISTAT values in one table: per kernel family, what each
// value means in one line and whether the loop ends on it. The values are
// the enums of cvb/cvb.h; the drivers, the runner and the bindings
// (cvb::status_text, cvb::opt_status_text, the C loop's cvb_status_text
// and cvb_opt_status_text, Fortran's and Python's of the same names) all
// read this table; nothing else spells a status out.
#ifndef CVB_LOOP_STATUS_TEXT_H
#define CVB_LOOP_STATUS_TEXT_H

#include <cstdint>
#include <span>

#include "cvb/converge.hpp"
#include "cvb/cvb.h"
#include "cvb/optimize.hpp"

namespace cvb {

// Kernels that share their ISTAT values.
enum class KernelFamily {
  kMultivar,    // CVB_MLTVAR (cvb_mltvar_status)
  kSingleSpec,  // CVB_SECANI (plain and bracketing) and CVB_INHALF (cvb_spec_status)
  kBroyden,     // CVB_BRYNEW and CVB_BRYSPC (cvb_broyden_status)
  kNewtonLoop,  // the loop's own Newton steps
  kSqp,         // CVB_OPTIPH (cvb_optiph_status), whichever library
  kComplex,     // CVB_OPTCPX (cvb_optcpx_status)
  kBobyqa,      // CVB_OPTBQA (cvb_optbqa_status)
  kNone,        // direct substitution and Wegstein: no ISTAT of their own
};

KernelFamily family_of(Method m);
KernelFamily family_of(OptMethod m);

// Values the loops set themselves, beside the kernels' own.
inline constexpr std::int64_t kNewtonNotFinite = 11;       // a function value that is not finite
inline constexpr std::int64_t kComplexIterationLimit = 3;  // the kernel's state says its limit

struct StatusRow {
  KernelFamily family;
  std::int64_t ISTAT;
  const char* text;   // one line, lower case, no full stop
  bool ends = false;  // the loop stops on it even where the kernel leaves IGO 1
};

// Every row, family by family.
std::span<const StatusRow> status_table();
// The row of (family, ISTAT); null when the family gives ISTAT no meaning.
const StatusRow* status_row(KernelFamily family, std::int64_t ISTAT);

}  // namespace cvb

#endif  // CVB_LOOP_STATUS_TEXT_H
