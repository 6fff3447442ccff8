// The Complex method's running values, shared with hosts that read them.
#include <cstddef>

#include "cvb/cvb.h"

extern "C" {
CVB_API cvb_opcpx1 CVB_OPCPX1{};
}

static_assert(sizeof(cvb_opcpx1) == 6 * 8, "CVB_OPCPX1 is six 8-byte words");
static_assert(offsetof(cvb_opcpx1, FDEV) == 0 * 8, "word 1");
static_assert(offsetof(cvb_opcpx1, FMIN) == 1 * 8, "word 2");
static_assert(offsetof(cvb_opcpx1, IWORST) == 2 * 8, "word 3");
static_assert(offsetof(cvb_opcpx1, ITER) == 3 * 8, "word 4");
static_assert(offsetof(cvb_opcpx1, IVERT) == 4 * 8, "word 5");
static_assert(offsetof(cvb_opcpx1, NMOVE) == 5 * 8, "word 6");
