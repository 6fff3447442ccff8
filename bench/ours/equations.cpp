// The equation-solving kernels on the one-variable problems and on the
// systems (every equation a design spec).
#include <initializer_list>

#include "bench/ours/drivers.h"
#include "bench/problems/problems.h"
#include "bench/problems/record.h"
#include "cvb/cvb.h"

namespace cvbbench {

void run_roots() {
  for (int k = 0; k < cvbb_root_count(); ++k) {
    for (const char* m : {"secant", "bracket", "halving"}) record_not_built("roots", cvbb_root_name(k), m);
  }
}

void run_systems() {
  for (int k = 0; k < cvbb_sys_count(); ++k) {
    for (const char* m : {"bryspc", "brynew-specs", "mltvar"}) record_not_built("systems", cvbb_sys_name(k), m);
  }
}

}  // namespace cvbbench
