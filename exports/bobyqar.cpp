/*
 * Binds the 52 C arguments into one struct for the namespaced writer.
 */
#include "exports/opt_writer_binding.h"

extern "C" void CVB_BOBYQAR(CVB_OPT_WRITER_PARAMETERS) noexcept { cvb::CVB_BOBYQAR(CVB_OPT_WRITER_BIND); }
