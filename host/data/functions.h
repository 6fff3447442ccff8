// The registry of functions found by name (HDM_FINDFUN, HDM_GETFNC,
// HDM_DOCALL). The results library's functions are built in (the table in
// functions.cpp: one line per function); tests and hosts add their own.
#ifndef CVBHOST_DATA_FUNCTIONS_H
#define CVBHOST_DATA_FUNCTIONS_H

#include <cstdint>
#include <string_view>

#include "cvb/host.h"

namespace cvbhost {

// Registers FUN of library LIB taking `nargs` arguments (replacing one of
// the same name) and returns its handle. Run-time registrations last until
// cvbhost_reset().
std::int64_t register_function(std::string_view lib, std::string_view fun, std::int64_t nargs, cvb_named_fn fn);

// The handle of FUN in LIB, 0 when unknown.
std::int64_t find_function(std::string_view lib, std::string_view fun);

}  // namespace cvbhost

#endif  // CVBHOST_DATA_FUNCTIONS_H
