/*
 * Packs the C arguments into one struct for the namespaced writer.
 */
#include "exports/opt_writer_binding.h"

extern "C" void CVB_CMPLXR(CVB_OPT_WRITER_PARAMETERS) noexcept { cvb::CVB_CMPLXR(CVB_OPT_WRITER_BIND); }
