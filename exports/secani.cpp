/*
 * Forwards one design-spec call, its arguments bound by shared macros.
 */
#include "exports/spec_binding.h"

extern "C" void CVB_SECANI(CVB_SPEC_PARAMETERS) noexcept { cvb::CVB_SECANI(CVB_SPEC_BIND); }
