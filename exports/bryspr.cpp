/*
 * Exports the writer with C linkage; an exception escaping it terminates.
 */
#include "exports/writer_binding.h"

extern "C" void CVB_BRYSPR(CVB_WRITER_PARAMETERS) noexcept { cvb::CVB_BRYSPR(CVB_WRITER_BIND); }
