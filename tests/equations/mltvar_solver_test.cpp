// The host solver called as a host's own code would: the shape check that
// the kernel (always N by N) cannot reach.
#include <vector>

#include "cvb/host.h"
#include "host_fixture.h"

namespace {

class MltvarSolverTest : public cvbtest::HostTest {};

TEST_F(MltvarSolverTest, FunctionAndUnknownCountsMustAgree) {
  struct Shape {
    std::int64_t nf, nv;
  };
  for (const Shape& s : {Shape{1, 2}, Shape{3, 2}}) {
    std::vector<std::int64_t> state(HMT_YSOLVE_NSTATE, 0);
    state[2] = 1;  // IC: start
    std::vector<double> param(HMT_YSOLVE_NPARAM, 0.0);
    std::vector<double> xc{0.5, 0.5, 0.0, 0.0}, w{1.0, 1.0}, xmax{1.0, 1.0}, xmin{0.0, 0.0};
    std::vector<double> fc{1.0, 1.0, 1.0}, xb(2), fb(2), p(2), u(2), v(2), h(4);
    HMT_YSOLVE(&s.nf, &s.nv, state.data(), param.data(), xc.data(), w.data(), xmax.data(), xmin.data(), fc.data(),
               xb.data(), fb.data(), p.data(), u.data(), v.data(), h.data());
    EXPECT_LT(state[0], 0) << s.nf << "x" << s.nv;
    EXPECT_EQ(state[1], -2) << s.nf << "x" << s.nv;
    EXPECT_EQ(xc[0], 0.5);  // the point is left as evaluated
  }
}

}  // namespace
