#include "host/math/blas_threads.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

#include "cvb/refhost.h"

namespace cvbhost::blas {

namespace {

using GetThreads = int (*)();
using SetThreads = void (*)(int);
using Shutdown = int (*)();

// The threaded BLAS's controls, looked up in the process (whatever BLAS the
// program was linked with); null under one that has none.
struct Controls {
  GetThreads get = nullptr;
  SetThreads set = nullptr;
  Shutdown shutdown = nullptr;
  bool user_count = false;  // the program set the count through the environment
};

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

const Controls& controls() {
  static const Controls c = [] {
    Controls k;
    k.get = reinterpret_cast<GetThreads>(dlsym(RTLD_DEFAULT, "openblas_get_num_threads"));
    k.set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
    k.shutdown = reinterpret_cast<Shutdown>(dlsym(RTLD_DEFAULT, "blas_thread_shutdown_"));
    if (k.get == nullptr || k.set == nullptr) k.get = nullptr, k.set = nullptr;
    k.user_count = env_set("OPENBLAS_NUM_THREADS") || env_set("GOTO_NUM_THREADS") || env_set("OMP_NUM_THREADS");
    return k;
  }();
  return c;
}

int count_from_env() {
  const char* v = std::getenv("CVB_BLAS_THREADS");
  if (v == nullptr) return 0;
  const long n = std::strtol(v, nullptr, 10);
  return n > 0 && n < 4096 ? static_cast<int>(n) : 0;
}

// The library's count; 0 = the default (1, or the program's own count when
// it set one in the environment).
std::atomic<int> g_count{count_from_env()};
// Scopes open on this thread (an inner one leaves the count alone).
thread_local int t_depth = 0;

int library_count() {
  const int n = g_count.load(std::memory_order_relaxed);
  if (n > 0) return n;
  return controls().user_count ? 0 : 1;
}

}  // namespace

ThreadScope::ThreadScope() {
  if (t_depth++ > 0) return;
  const Controls& c = controls();
  if (c.set == nullptr) return;
  const int want = library_count();
  if (want == 0) return;
  const int now = c.get();
  if (now == want) return;
  c.set(want);
  restore_ = now;
}

ThreadScope::~ThreadScope() {
  --t_depth;
  if (restore_ > 0) controls().set(restore_);
}

}  // namespace cvbhost::blas

extern "C" void cvbhost_set_blas_threads(int64_t n) {
  cvbhost::blas::g_count.store(n > 0 && n < 4096 ? static_cast<int>(n) : 0, std::memory_order_relaxed);
}

extern "C" int64_t cvbhost_blas_threads(void) {
  const cvbhost::blas::Controls& c = cvbhost::blas::controls();
  if (c.get == nullptr) return 1;
  const int n = cvbhost::blas::library_count();
  return n > 0 ? n : c.get();
}

extern "C" int cvbhost_release_blas_threads(void) {
  const cvbhost::blas::Controls& c = cvbhost::blas::controls();
  if (c.shutdown == nullptr || c.user_count) return 0;
  c.shutdown();
  return 1;
}
