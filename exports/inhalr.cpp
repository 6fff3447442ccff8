/*
 * Gives C callers an unmangled entry to the namespaced writer.
 */
#include "exports/writer_binding.h"

extern "C" void CVB_INHALR(CVB_WRITER_PARAMETERS) noexcept { cvb::CVB_INHALR(CVB_WRITER_BIND); }
