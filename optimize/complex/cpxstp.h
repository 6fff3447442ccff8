// The Complex method proper, driven by the state word IWORK(2).
#ifndef CVB_OPTIMIZE_COMPLEX_CPXSTP_H
#define CVB_OPTIMIZE_COMPLEX_CPXSTP_H

#include "frame/slots.h"

namespace cvb {

// Values of the state word IWORK(2) between calls.
enum class CpxState : Int {
  kStart = 0,       // first call of a pass
  kBase = 1,        // base point out for evaluation (after a restart)
  kVertex = 2,      // initial vertex out
  kReflected = 3,   // reflected point out
  kContracted = 4,  // contracted or restored point out
  kFailed = 10,     // restoration failed; the next call restarts
  kConverged = -1,
  kLimit = -2,    // iteration limit reached; a further call restarts
  kStopped = -4,  // stopped on the host's request (ISTAT 4); a further call without it restarts
};

struct CpxstpArgs {
  Real FOBJ;
  Int N;
  Slots<Real> X;
  Int M;
  Slots<const Real> F;
  Slots<const Real> XMIN;
  Slots<const Real> XMAX;
  Slots<const Real> GLOW;    // lower limits of the constraints
  Slots<const Real> GHIGH;   // upper limits of the constraints
  Slots<const Real> SPREAD;  // RPARAM(9): spread of the initial vertices, N
  Real RELTOL;
  Real ABSTOL;
  Int MAXIT;
  Int LEVEL;   // diagnostic level
  Int IPRINT;  // iterations between complex tables
  Real ALPHA;
  Real GAMMA;
  Real BETA;
  Slots<Real> C;   // centroid
  Matrix<Real> V;  // vertices, N x K
  Matrix<Real> G;  // constraint values of the vertices, M x K
  Slots<Real> FV;  // objective values of the vertices
  Int K;
  Int& STATE;  // IWORK(2)
  Slots<const Int> INFO;
  const void* UNUSED;  // the kernel's position 11, not read
};

void CVB_CPXSTP(const CpxstpArgs& a);

namespace for_testing::cpxstp {
void reset_saved_for_testing();
}  // namespace for_testing::cpxstp

}  // namespace cvb

#endif  // CVB_OPTIMIZE_COMPLEX_CPXSTP_H
