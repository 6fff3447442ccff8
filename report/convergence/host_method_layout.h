// The parameter slots of the methods a host runs itself (direct
// substitution, Wegstein, Newton): no kernel of the library reads them,
// their writers print them, the host fills them. Header-only, so that a
// host's loop names them without depending on the writers' code.
#ifndef CVB_REPORT_CONVERGENCE_HOST_METHOD_LAYOUT_H
#define CVB_REPORT_CONVERGENCE_HOST_METHOD_LAYOUT_H

#include "format/types.h"

namespace cvb {

namespace direct_param {
inline constexpr Int kMAXIT = 1;  // IPARAM
}  // namespace direct_param

namespace wegstein_param {
// IPARAM.
inline constexpr Int kMAXIT = 1;
inline constexpr Int kWAIT = 2;    // direct-substitution passes before accelerating
inline constexpr Int kNACCEL = 3;  // accelerate every this many passes (0: no line)
inline constexpr Int kNFOR = 4;    // accelerated passes in a row
inline constexpr Int kIparamSlots = 4;
// RPARAM: the bounds of the Wegstein factor.
inline constexpr Int kQMAX = 1;
inline constexpr Int kQMIN = 2;
}  // namespace wegstein_param

namespace newton_param {
// IPARAM.
inline constexpr Int kMaxPasses = 1;      // flowsheet passes
inline constexpr Int kWAIT = 2;           // with tear streams
inline constexpr Int kMaxIterations = 3;  // Newton iterations
}  // namespace newton_param

}  // namespace cvb

#endif  // CVB_REPORT_CONVERGENCE_HOST_METHOD_LAYOUT_H
