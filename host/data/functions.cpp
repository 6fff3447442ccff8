// Functions found by name: a registry of (library, function) names with
// the number of arguments each takes. A handle is a registry position
// counted from 1; 0 is no function, and a call with it does nothing.
#include "host/data/functions.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "cvb/refhost.h"
#include "host/core/reset.h"

namespace cvbhost {

namespace {

// Looks callbacks up by library and function name and forwards variadic pointer arguments to them.
// Searches and registrations trim both names first, so padded names from fixed-width buffers
// match. Calls turn the handle into an entry, gather the arguments into an array and pass that
// array to the callback. The registry is one shared vector that each reset refills with the
// built-in functions.
struct Entry {
  std::string lib;
  std::string fun;
  std::int64_t nargs;
  cvb_named_fn fn;
};

// The functions every run knows: add a line here to build one in.
const Entry kBuiltIn[] = {
    {"KORVALEN", "KV_ACNVGD", KV_ACNVGD_NARGS, KV_ACNVGD},
    {"KORVALEN", "KV_FORSUM", KV_FORSUM_NARGS, KV_FORSUM},
};

// Built on first use, so a registration made during another unit's static initialization finds a
// constructed vector.
std::vector<Entry>& registry() {
  static std::vector<Entry> r;
  return r;
}

// Run-time entries go and the built-ins take handles 1 and 2 again, so handles kept from before a
// reset must be looked up anew.
void reset_functions() { registry().assign(std::begin(kBuiltIn), std::end(kBuiltIn)); }

[[maybe_unused]] const bool g_registered = register_reset(reset_functions);

std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

// Only the first 4 bytes of each 8-byte word carry text: 2 words give at most 8 characters, 3
// words 12.
std::string unpacked(const std::int64_t* w, int nw) {
  std::string s;
  for (int k = 0; k < nw; ++k) {
    char c[8];
    std::memcpy(c, &w[k], 8);
    s.append(c, 4);
  }
  return trimmed(s);
}

// The pointer goes into the vector's storage, so a registration or reset can invalidate it.
const Entry* entry(const std::int64_t* h) {
  if (h == nullptr || *h < 1 || *h > static_cast<std::int64_t>(registry().size())) return nullptr;
  return &registry()[static_cast<std::size_t>(*h - 1)];
}

void call(const Entry& e, std::int64_t nread, va_list ap) {
  // Slots past nread stay null: with nread 30 and nargs 35 the callback gets 30 pointers and 5
  // nulls.
  std::vector<void*> args(static_cast<std::size_t>(nread > e.nargs ? nread : e.nargs), nullptr);
  for (std::int64_t k = 0; k < nread; ++k) args[static_cast<std::size_t>(k)] = va_arg(ap, void*);
  if (e.fn != nullptr) e.fn(args.data());
}

}  // namespace

std::int64_t register_function(std::string_view lib, std::string_view fun, std::int64_t nargs, cvb_named_fn fn) {
  const std::string l = trimmed(lib);
  const std::string f = trimmed(fun);
  auto& r = registry();
  for (std::size_t k = 0; k < r.size(); ++k) {
    if (r[k].lib == l && r[k].fun == f) {
      // Replacing in place keeps the handle that callers already hold.
      r[k] = Entry{l, f, nargs, fn};
      return static_cast<std::int64_t>(k + 1);
    }
  }
  r.push_back(Entry{l, f, nargs, fn});
  return static_cast<std::int64_t>(r.size());
}

std::int64_t find_function(std::string_view lib, std::string_view fun) {
  const std::string l = trimmed(lib);
  const std::string f = trimmed(fun);
  const auto& r = registry();
  for (std::size_t k = 0; k < r.size(); ++k)
    if (r[k].lib == l && r[k].fun == f) return static_cast<std::int64_t>(k + 1);
  return 0;
}

}  // namespace cvbhost

extern "C" {

void HDM_FINDFUN(const char* LIB, const char* FUN, int64_t* R, int64_t* H, const int64_t* LLIB, const int64_t* LFUN) {
  // A negative length counts as 0; cast directly, it would become a huge size.
  const auto ll = static_cast<std::size_t>(*LLIB > 0 ? *LLIB : 0);
  const auto lf = static_cast<std::size_t>(*LFUN > 0 ? *LFUN : 0);
  *H = cvbhost::find_function(std::string_view(LIB, ll), std::string_view(FUN, lf));
  const cvbhost::Entry* e = cvbhost::entry(H);
  *R = e != nullptr ? e->nargs : 0;
}

void HDM_GETFNC(const int64_t* LIBFUN, const int64_t* FUN, int64_t* H) {
  *H = cvbhost::find_function(cvbhost::unpacked(LIBFUN, 2), cvbhost::unpacked(FUN, 3));
}

void HDM_DOCALL(const int64_t* H, ...) {
  const cvbhost::Entry* e = cvbhost::entry(H);
  if (e == nullptr) return;
  va_list ap;
  va_start(ap, H);
  cvbhost::call(*e, e->nargs, ap);
  va_end(ap);
}

void HDM_DOCALL30(const int64_t* H, ...) {
  const cvbhost::Entry* e = cvbhost::entry(H);
  if (e == nullptr) return;
  va_list ap;
  va_start(ap, H);
  // Reads 30 pointers whatever nargs says, so the caller must pass that many.
  cvbhost::call(*e, 30, ap);
  va_end(ap);
}

int64_t cvbhost_register_function(const char* lib, const char* fun, int64_t nargs, void (*fn)(void* const* args)) {
  return cvbhost::register_function(lib, fun, nargs, fn);
}

}  // extern "C"
