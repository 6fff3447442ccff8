// A fixture for the Broyden kernels' tests: one host call at a time, with
// the system's F at the current point.
#ifndef CVBTEST_BROYDEN_FIXTURE_H
#define CVBTEST_BROYDEN_FIXTURE_H

#include <cstdint>
#include <vector>

#include "broyden_loop.h"
#include "host_fixture.h"

namespace cvbtest {

class BroydenStepTest : public HostTest {
 protected:
  // One call with the system's F at x; x becomes the new point.
  static Call step(BroydenBlock& b, const System& s, std::vector<double>& x, std::int64_t ic) {
    std::vector<double> f(x.size());
    s.eval(x, f);
    std::vector<double> xmin = s.xmin, xmax = s.xmax;
    Call c{ic, {}, 1, 0};
    b.call(x, f, ic, xmin, xmax, s.tol, c.igo, c.istat);
    c.x = x;
    return c;
  }
};

}  // namespace cvbtest

#endif  // CVBTEST_BROYDEN_FIXTURE_H
