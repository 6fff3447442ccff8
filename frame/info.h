// The slots of INFO, the block information vector every kernel takes and
// hands whole to the message gate.
#ifndef CVB_FRAME_INFO_H
#define CVB_FRAME_INFO_H

#include "format/types.h"

namespace cvb::info {

inline constexpr Int kDiagnosticLevel = 1;  // messages up to it, traces from a kernel's threshold
inline constexpr Int kPass = 6;             // pass indicator: below 2 the kernel starts afresh
inline constexpr Int kTerminalLevel = 18;   // the optimizers' terminal trace level
inline constexpr Int kFreshPass = 0;        // a value of kPass that starts afresh

}  // namespace cvb::info

#endif  // CVB_FRAME_INFO_H
