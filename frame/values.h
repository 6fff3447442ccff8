// Accessors for the host values the library reads; the only place that
// knows their slots.
#ifndef CVB_FRAME_VALUES_H
#define CVB_FRAME_VALUES_H

#include "cvb/host.h"
#include "format/types.h"
#include "frame/info.h"

namespace cvb {

inline Real rmiss() { return HDM_RGLOB[0]; }  // slot 1 of HDM_RGLOB
inline Real rtiny() { return HDM_RGLOB[1]; }  // slot 2 of HDM_RGLOB
inline Real rglob(Int slot) { return HDM_RGLOB[slot - 1]; }
inline Int imiss() { return HDM_IGLOB[7]; }  // slot 8 of HDM_IGLOB
inline const Int* imiss_ref() { return &HDM_IGLOB[7]; }
inline Int chars_per_qualid_word() { return HDM_IGLOB[6]; }  // slot 7
inline Int default_print_level() { return HDM_IGLOB[48]; }   // slot 49

// Unit numbers are read from the low 32 bits of their slots.
inline Int trace_unit() { return static_cast<std::int32_t>(HDM_IGLOB[4]); }    // slot 5
inline Int report_unit() { return static_cast<std::int32_t>(HDM_FILES[13]); }  // slot 14
inline Int trace2_unit() { return HDM_FILES[36]; }                             // slot 37

// The optimizers' perturbation state (HDM_PERTB): slot 1 the variable
// perturbed, slot 2 the iteration count, slot 3 the kind of pass the
// returned point needs.
inline Int& perturbed_variable() { return HDM_PERTB[0]; }
inline Int& optimizer_iteration() { return HDM_PERTB[1]; }
inline Int& pass_kind() { return HDM_PERTB[2]; }
// Slot 1 of HIT_AFFNOD: the host's recalculation flag of affected nodes.
inline Int& affected_nodes_flag() { return HIT_AFFNOD[0]; }
// The units keyword table (slot 25 of HRP_HEAD).
inline Int units_keyword_table() { return HRP_HEAD[24]; }
// Slot 2 of HDM_IGLOB, handed on to the units services.
inline Int iglob_slot2() { return HDM_IGLOB[1]; }
// Word p of the pool (1-based), and whether p is a pool position.
inline bool pool_position(Int p) { return p >= 1 && p <= HDM_POOL_SIZE; }
inline cvb_word& pool_word(Int p) { return HDM_POOL[p - 1]; }

// Slot 1 of INFO: the block's diagnostic level.
inline Int diagnostic_level(const Int* INFO) { return INFO[info::kDiagnosticLevel - 1]; }
// The level that steers traces: a level left at IMISS is the default
// print level (slot 49 of HDM_IGLOB, 4 in the reference host), so that a
// block without a level does not trace everything.
inline Int trace_level(const Int* INFO) {
  return diagnostic_level(INFO) == imiss() ? default_print_level() : diagnostic_level(INFO);
}

// A real parameter is not given when it equals RMISS or, for the kernels
// whose description says "at or above", when it is not below RMISS.
inline bool is_rmiss(Real v) { return v == rmiss(); }
inline bool not_below_rmiss(Real v) { return v >= rmiss(); }

}  // namespace cvb

#endif  // CVB_FRAME_VALUES_H
