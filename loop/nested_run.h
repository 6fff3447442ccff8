// A run that starts while another is under way on this thread (nested in
// its evaluation, holding the recursive run lock) puts the kernels' saved
// state aside for its length, so that the outer run goes on as it would
// alone whatever method the inner run uses: the kernels' state
// (CVB_NESTED) and what the reference host's services carry.
#ifndef CVB_LOOP_NESTED_RUN_H
#define CVB_LOOP_NESTED_RUN_H

#include <cstdint>

#include "cvb/cvb.h"
#include "cvb/refhost.h"

namespace cvb::loop {

class NestedRun {
 public:
  // Construct while holding run_lock(): the depth is the lock holder's.
  NestedRun() : nested_(depth()++ > 0) {
    if (nested_) {
      CVB_NESTED(&kPutAside);
      cvbhost_nested(kPutAside);
    }
  }
  ~NestedRun() {
    if (nested_) {
      cvbhost_nested(kGiveBack);
      CVB_NESTED(&kGiveBack);
    }
    --depth();
  }
  NestedRun(const NestedRun&) = delete;
  NestedRun& operator=(const NestedRun&) = delete;

 private:
  static constexpr std::int64_t kPutAside = 1, kGiveBack = 2;
  static int& depth() {
    static int d = 0;
    return d;
  }
  bool nested_;
};

}  // namespace cvb::loop

#endif  // CVB_LOOP_NESTED_RUN_H
