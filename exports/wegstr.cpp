/*
 * Binds the shared writer parameter list and forwards it whole.
 */
#include "exports/writer_binding.h"

extern "C" void CVB_WEGSTR(CVB_WRITER_PARAMETERS) noexcept { cvb::CVB_WEGSTR(CVB_WRITER_BIND); }
