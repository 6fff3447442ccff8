// The exported block of the BOBYQA optimizer's saved scalars, and the
// checks that its words sit where the host and the report writer read
// them.
#include <cstddef>

#include "cvb/cvb.h"

extern "C" {
// The empty braces zero the whole block before any code runs, so a reader that looks at it before
// the first optimizer call finds zeros. C linkage keeps the symbol name unmangled.
CVB_API cvb_bobyqa1_block CVB_BOBYQA1{};
}

namespace {

// Turns a one-based word number into a byte offset: word 1 gives 0 and word 19 gives (19 - 1) * 8
// = 144. The numbering must start at 1, since an unsigned slot of 0 would wrap around.
constexpr std::size_t word(std::size_t slot) { return (slot - 1) * 8; }

// The size check alone would still pass if two members of equal size changed places, so each
// member's offset is pinned below as well. A new member breaks the build here first.
static_assert(sizeof(cvb_bobyqa1_block) == 30 * 8);
static_assert(offsetof(cvb_bobyqa1_block, FCUR) == word(1));
static_assert(offsetof(cvb_bobyqa1_block, FBEG) == word(2));
static_assert(offsetof(cvb_bobyqa1_block, FOPT) == word(3));
static_assert(offsetof(cvb_bobyqa1_block, STEPA) == word(4));
static_assert(offsetof(cvb_bobyqa1_block, STEPB) == word(5));
static_assert(offsetof(cvb_bobyqa1_block, RHO) == word(6));
static_assert(offsetof(cvb_bobyqa1_block, DELTA) == word(7));
static_assert(offsetof(cvb_bobyqa1_block, DIFFA) == word(8));
static_assert(offsetof(cvb_bobyqa1_block, DIFFB) == word(9));
static_assert(offsetof(cvb_bobyqa1_block, DNORM) == word(10));
static_assert(offsetof(cvb_bobyqa1_block, DENOM) == word(11));
static_assert(offsetof(cvb_bobyqa1_block, BETA) == word(12));
static_assert(offsetof(cvb_bobyqa1_block, XOPTSQ) == word(13));
static_assert(offsetof(cvb_bobyqa1_block, FSAVE) == word(14));
static_assert(offsetof(cvb_bobyqa1_block, PSUM) == word(15));
static_assert(offsetof(cvb_bobyqa1_block, PFAC) == word(16));
static_assert(offsetof(cvb_bobyqa1_block, VQUAD) == word(17));
static_assert(offsetof(cvb_bobyqa1_block, FBASE) == word(18));
static_assert(offsetof(cvb_bobyqa1_block, NF) == word(19));
static_assert(offsetof(cvb_bobyqa1_block, NFM) == word(20));
static_assert(offsetof(cvb_bobyqa1_block, NFX) == word(21));
static_assert(offsetof(cvb_bobyqa1_block, KOPT) == word(22));
static_assert(offsetof(cvb_bobyqa1_block, KBASE) == word(23));
static_assert(offsetof(cvb_bobyqa1_block, KNEW) == word(24));
static_assert(offsetof(cvb_bobyqa1_block, NRESC) == word(25));
static_assert(offsetof(cvb_bobyqa1_block, NTRITS) == word(26));
static_assert(offsetof(cvb_bobyqa1_block, ITEST) == word(27));
static_assert(offsetof(cvb_bobyqa1_block, NFSAV) == word(28));
static_assert(offsetof(cvb_bobyqa1_block, LWSPAC) == word(29));
// Word 30 starts at byte 232, which leaves exactly the last 8 of the 240 bytes.
static_assert(offsetof(cvb_bobyqa1_block, LRESUM) == word(30));

}  // namespace
