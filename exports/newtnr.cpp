/*
 * Bridges the C argument list to the writer in namespace cvb.
 */
#include "exports/writer_binding.h"

extern "C" void CVB_NEWTNR(CVB_WRITER_PARAMETERS) noexcept { cvb::CVB_NEWTNR(CVB_WRITER_BIND); }
