/*
 * Forwards the C call to the namespaced writer, its arguments bound.
 */
#include "exports/writer_binding.h"

extern "C" void CVB_BRYDER(CVB_WRITER_PARAMETERS) noexcept { cvb::CVB_BRYDER(CVB_WRITER_BIND); }
