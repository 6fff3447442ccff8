// The shared blocks of the reference host, their defaults and the reset.
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "cvb/host.h"
#include "cvb/refhost.h"
#include "host/core/channels.h"
#include "host/core/reset.h"

extern "C" {
double HDM_RGLOB[HDM_RGLOB_SIZE];
int64_t HDM_IGLOB[HDM_IGLOB_SIZE];
int64_t HDM_FILES[HDM_FILES_SIZE];
}

namespace cvbhost {

namespace {

// Fixed default seed, so that runs repeat exactly.
constexpr std::uint64_t kRandomSeed = 20261222;
std::mt19937_64 g_random(kRandomSeed);

std::vector<ResetFn>& hooks() {
  static std::vector<ResetFn> h;
  return h;
}

void reset_blocks() {
  std::memset(HDM_RGLOB, 0, sizeof HDM_RGLOB);
  std::memset(HDM_IGLOB, 0, sizeof HDM_IGLOB);
  std::memset(HDM_FILES, 0, sizeof HDM_FILES);
  HDM_RGLOB[0] = 1.0E35;   // RMISS
  HDM_RGLOB[1] = 1.0E-30;  // RTINY
  HDM_RGLOB[5] = 1.0E5;    // slot 6: reference pressure, Pa
  HDM_RGLOB[7] = 1.0E6;    // slot 8: reference molar enthalpy, J/kmol
  HDM_IGLOB[4] = CVBHOST_TRACE_UNIT;
  HDM_IGLOB[6] = 4;           // characters per word of a qualified id
  HDM_IGLOB[7] = 2147483647;  // IMISS
  HDM_IGLOB[48] = 4;          // default print level
  HDM_FILES[13] = CVBHOST_REPORT_UNIT;
  HDM_FILES[36] = CVBHOST_TRACE2_UNIT;
  g_random.seed(kRandomSeed);
}

}  // namespace

bool register_reset(ResetFn fn) {
  fn();  // the piece starts from its defaults too
  hooks().push_back(fn);
  return true;
}

std::vector<NestedHooks>& nested_hooks() {
  static std::vector<NestedHooks> h;
  return h;
}

bool register_nested_hooks(NestedHooks h) {
  nested_hooks().push_back(std::move(h));
  return true;
}

// The generator's state is the run's: an inner run's draws must not change
// the outer run's.
[[maybe_unused]] const bool g_random_nested = register_nested(g_random);

}  // namespace cvbhost

extern "C" {

void cvbhost_reset(void) {
  cvbhost::reset_blocks();
  cvbhost::reset_channels();
  for (cvbhost::ResetFn fn : cvbhost::hooks()) fn();
}

void cvbhost_nested(int64_t mode) {
  for (const cvbhost::NestedHooks& h : cvbhost::nested_hooks()) {
    if (mode == 1) h.put_aside();
    if (mode == 2) h.give_back();
  }
}

void HPF_RANDOM(double* R) {
  // 53 random bits, shifted off 0 so that the value lies in (0, 1).
  const double u = static_cast<double>(cvbhost::g_random() >> 11) * 0x1.0p-53;
  *R = u > 0.0 ? u : 0x1.0p-54;
}

void cvbhost_set_random_seed(uint64_t seed) { cvbhost::g_random.seed(seed); }

// The one stop of the system ends a run that cannot go on: the process
// exits with status 1, so that a script running the host sees it failed.
void HPF_STOP(void) {
  std::fflush(nullptr);
  std::exit(1);
}

}  // extern "C"

namespace {
// Blocks carry their defaults before main() runs (a host that never calls
// cvbhost_reset() still sees RMISS and the units). Only the plain arrays:
// other pieces' state is initialised by its own definitions.
struct InitBlocks {
  InitBlocks() { cvbhost::reset_blocks(); }
} g_init_blocks;
}  // namespace
