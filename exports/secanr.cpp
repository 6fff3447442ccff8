/*
 * Passes the report-writer arguments on as one typed struct.
 */
#include "exports/writer_binding.h"

extern "C" void CVB_SECANR(CVB_WRITER_PARAMETERS) noexcept { cvb::CVB_SECANR(CVB_WRITER_BIND); }
