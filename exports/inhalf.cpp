/*
 * Forwards the C call, its arguments bound by the shared macros.
 */
#include "equations/inhalf.h"
#include "exports/spec_binding.h"

extern "C" void CVB_INHALF(CVB_SPEC_PARAMETERS) noexcept { cvb::CVB_INHALF(CVB_SPEC_BIND); }
