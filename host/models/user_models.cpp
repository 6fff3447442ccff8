// User-model services of the reference host: the option flags that
// HUM_IUSRFL returns, the derivative hook HUM_DERPRU (it only counts its
// calls) and the flowsheet option word HIT_AFFNOD.
#include <array>
#include <cstring>

#include "cvb/host.h"
#include "cvb/refhost.h"
#include "host/core/reset.h"

extern "C" {
int64_t HIT_AFFNOD[HIT_AFFNOD_SIZE];
}

namespace cvbhost {
namespace {

constexpr int kUserFlags = 32;

struct UserModels {
  std::array<int64_t, kUserFlags + 1> flags{};  // flags[k]: option k
  int64_t derpru_calls = 0;
};

UserModels g_models;

void reset_user_models() {
  g_models = UserModels{};
  std::memset(HIT_AFFNOD, 0, sizeof HIT_AFFNOD);
  HIT_AFFNOD[0] = 1;  // recalculate the affected nodes
}

[[maybe_unused]] const bool g_registered = register_reset(reset_user_models);

}  // namespace
}  // namespace cvbhost

extern "C" {

int64_t HUM_IUSRFL(const int64_t* K) {
  const int64_t k = *K;
  return k >= 1 && k <= cvbhost::kUserFlags ? cvbhost::g_models.flags[static_cast<std::size_t>(k)] : 0;
}

void HUM_DERPRU(const int64_t*,
                const int64_t*,
                const int64_t*,
                const int64_t*,
                const int64_t*,
                const double*,
                const double*,
                const double*,
                const double*,
                const double*,
                const double*,
                const double*,
                const int64_t*,
                const int64_t*,
                const int64_t*) {
  ++cvbhost::g_models.derpru_calls;
}

void cvbhost_set_user_flag(int64_t k, int64_t value) {
  if (k >= 1 && k <= cvbhost::kUserFlags) cvbhost::g_models.flags[static_cast<std::size_t>(k)] = value;
}

int64_t cvbhost_derpru_calls(void) { return cvbhost::g_models.derpru_calls; }

}  // extern "C"
