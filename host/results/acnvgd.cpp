// KV_ACNVGD of the results library: are the tear variables within the
// tolerances handed to it? Reads the errors, values, tolerances and their
// count (arguments 1 to 4) and writes FLAG (argument 5); the other
// arguments of its 80 are not read.
#include <cmath>
#include <cstdint>

#include "cvb/host.h"

extern "C" void KV_ACNVGD(void* const* ARGS) {
  const auto* err = static_cast<const double*>(ARGS[0]);
  const auto* val = static_cast<const double*>(ARGS[1]);
  const auto* tol = static_cast<const double*>(ARGS[2]);
  const auto* count = static_cast<const int64_t*>(ARGS[3]);
  auto* flag = static_cast<int64_t*>(ARGS[4]);
  if (flag == nullptr) return;
  const int64_t n = count != nullptr ? *count : 0;
  if (n > 0 && (err == nullptr || val == nullptr || tol == nullptr)) {
    *flag = 0;
    return;
  }
  bool within = true;
  for (int64_t i = 0; i < n && within; ++i) {
    // A negative tolerance is relative to the variable's magnitude.
    const double t = tol[i] >= 0.0 ? tol[i] : std::fabs(tol[i] * val[i]);
    within = std::fabs(err[i]) <= t;  // false for a NaN error or tolerance
  }
  *flag = within ? 1 : 0;
}
