// CVB_SECANI: one design spec by the secant method. Slot 4 of IPARAM picks
// the bracketing variant (2) or the plain method (anything else).
#include "equations/secani.h"

#include <cstdint>

#include "equations/single_spec_layout.h"

namespace cvb {

void CVB_SECANI(const SpecArgs& a) {
  // Only the low 32 bits of the method word are significant.
  const auto METHOD = static_cast<std::int32_t>(a.IPARAM(spec_param::kMethod));
  if (METHOD == spec_param::kBracketingMethod) {
    CVB_MODSEC(a);
  } else {
    CVB_SECANT(a);
  }
}

const char* to_string(SpecStatus s) {
  switch (s) {
    case SpecStatus::kNormal: return "normal secant step";
    case SpecStatus::kNewPoint: return "new point";
    case SpecStatus::kMaxIterations: return "maximum iterations reached";
    case SpecStatus::kOutsideBounds: return "solution outside the bounds";
    case SpecStatus::kInfeasible: return "infeasible, absolute error minimised";
    case SpecStatus::kNotChanging: return "variable not changing";
    case SpecStatus::kFlatOrBounds: return "spec function not changing or bounds wrong";
    case SpecStatus::kNoSignChange: return "no sign change between the bounds";
  }
  return "unknown status";
}

}  // namespace cvb
