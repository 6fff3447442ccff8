/*
 * Forwards the bound argument struct; the counts must be readable pointers.
 */
#include "exports/opt_writer_binding.h"

extern "C" void CVB_IPHR(CVB_OPT_WRITER_PARAMETERS) noexcept { cvb::CVB_IPHR(CVB_OPT_WRITER_BIND); }
