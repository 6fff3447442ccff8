// The data manager's small shared blocks and their defaults.
#include <cstring>

#include "cvb/host.h"
#include "host/core/reset.h"

extern "C" {
int64_t HDM_SUMGLB[HDM_SUMGLB_SIZE];
int64_t HDM_RPTGLB[HDM_RPTGLB_SIZE];
cvb_word HDM_INITV[HDM_INITV_SIZE];
int64_t HDM_PERTB[HDM_PERTB_SIZE];
int64_t HDM_APPGLB[HDM_APPGLB_SIZE];
}

namespace cvbhost {
namespace {

void reset_data_blocks() {
  std::memset(HDM_SUMGLB, 0, sizeof HDM_SUMGLB);
  std::memset(HDM_RPTGLB, 0, sizeof HDM_RPTGLB);
  std::memset(HDM_INITV, 0, sizeof HDM_INITV);  // slot 1 the real 0.0, slot 2 the integer 0
  std::memset(HDM_PERTB, 0, sizeof HDM_PERTB);
  std::memset(HDM_APPGLB, 0, sizeof HDM_APPGLB);
  HDM_SUMGLB[2] = 1;  // next identifier number
  HDM_SUMGLB[3] = 1;  // next list number
  HDM_RPTGLB[0] = 1;  // full report style
  HDM_PERTB[1] = 1;   // iteration 1: where the defined-variable values of a description live
}

[[maybe_unused]] const bool g_registered = register_reset(reset_data_blocks);

}  // namespace
}  // namespace cvbhost
