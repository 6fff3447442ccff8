/*
 * Hands the bound C arguments to the writer in namespace cvb.
 */
#include "exports/writer_binding.h"

extern "C" void CVB_BRYSTR(CVB_WRITER_PARAMETERS) noexcept { cvb::CVB_BRYSTR(CVB_WRITER_BIND); }
