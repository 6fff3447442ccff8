/*
 * Forwards the caller's MODE, read by value, straight to nested_run.
 */
#include "cvb/cvb.h"
#include "frame/saved.h"

extern "C" void CVB_NESTED(const int64_t* MODE) noexcept { cvb::nested_run(*MODE); }
