// What the C loops (cvb_converge, cvb_optimize) share at the C boundary:
// the message copied into the caller's result, the refusal of bad
// arguments, and the guard that keeps every exception on this side.
// Result is cvb_result or cvb_opt_result: both carry stop and message.
#ifndef CVB_LOOP_C_BOUNDARY_H
#define CVB_LOOP_C_BOUNDARY_H

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "cvb/loop.h"

namespace cvb::c_boundary {

// The options' workers: 0 or 1 is one call at a time; empty when sound.
inline std::string check_workers(std::int64_t workers) {
  constexpr std::int64_t kMaxWorkers = 1024;
  if (workers >= 0 && workers <= kMaxWorkers) return {};
  return "workers " + std::to_string(workers) + " is not between 0 and " + std::to_string(kMaxWorkers);
}

template <class Result>
void set_message(Result* res, const std::string& text) {
  if (res == nullptr) return;
  std::snprintf(res->message, sizeof res->message, "%s", text.c_str());
}

// routine is the C name that prefixes the message ("cvb_converge").
template <class Result>
int refuse(Result* res, const char* routine, const std::string& why) {
  if (res != nullptr) res->stop = CVB_BAD_ARGUMENT;
  set_message(res, std::string(routine) + ": " + why);
  return CVB_BAD_ARGUMENT;
}

// Runs body (which returns the status) and turns anything it throws into
// CVB_METHOD_STOPPED: out of memory, in effect.
template <class Result, class Body>
int guarded(Result* res, const char* routine, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    if (res != nullptr) res->stop = CVB_METHOD_STOPPED;
    set_message(res, std::string(routine) + ": " + e.what());
    return CVB_METHOD_STOPPED;
  } catch (...) {
    if (res != nullptr) res->stop = CVB_METHOD_STOPPED;
    set_message(res, std::string(routine) + ": an unknown error");
    return CVB_METHOD_STOPPED;
  }
}

}  // namespace cvb::c_boundary

#endif  // CVB_LOOP_C_BOUNDARY_H
