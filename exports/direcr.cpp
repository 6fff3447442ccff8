/*
 * C entry point that passes its bound arguments to the writer.
 */
#include "exports/writer_binding.h"

extern "C" void CVB_DIRECR(CVB_WRITER_PARAMETERS) noexcept { cvb::CVB_DIRECR(CVB_WRITER_BIND); }
