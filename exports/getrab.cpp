/*
 * Dereferences all three pointers before the call, so none may be null.
 */
#include "cvb/cvb.h"
#include "optimize/sqp/sqp.h"

extern "C" void CVB_GETRAB(const int64_t* ID, double* A, double* B) noexcept { cvb::CVB_GETRAB(*ID, *A, *B); }
