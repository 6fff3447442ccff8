/*
 * Calls the namespaced writer with the C arguments bound by macro.
 */
#include "exports/writer_binding.h"

extern "C" void CVB_MLTVRR(CVB_WRITER_PARAMETERS) noexcept { cvb::CVB_MLTVRR(CVB_WRITER_BIND); }
