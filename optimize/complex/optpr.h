// Progress printer of the Complex method.
#ifndef CVB_OPTIMIZE_COMPLEX_OPTPR_H
#define CVB_OPTIMIZE_COMPLEX_OPTPR_H

#include "frame/slots.h"

namespace cvb {

enum class OptprMode : Int {
  kFirstCall = 1,  // the first-call line
  kSolution = 2,   // bounds, values, constraint values and objective
  kComplex = 3,    // the vertices and the centroid (trace only)
  kIteration = 4,  // the iteration line, from CVB_OPCPX1
};

struct OptprArgs {
  Int MODE;
  Int N;
  Slots<const Real> X;
  Int M;
  Slots<const Real> F;
  Slots<const Real> XMAX;
  Slots<const Real> XMIN;
  Slots<const Real> FHIGH;  // upper limits of the constraints
  Slots<const Real> FLOW;   // lower limits of the constraints
  Real FOBJ;
  Matrix<const Real> V;  // vertices, N x K
  Matrix<const Real> G;  // constraint values of the vertices, M x K
  Slots<const Real> FV;  // objective values of the vertices
  Slots<const Real> C;   // centroid
  Int K;
  Int ITRACE;  // non-zero: lines to the trace unit
  Int ITERM;   // non-zero: lines to the terminal
};

void CVB_OPTPR(const OptprArgs& a);

}  // namespace cvb

#endif  // CVB_OPTIMIZE_COMPLEX_OPTPR_H
