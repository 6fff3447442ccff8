// Progress printer of the Complex method: the first-call line, the solution
// table, the table of the complex and the iteration line, on the trace unit
// and the terminal as the caller's two flags say.
#include "optimize/complex/optpr.h"

#include <algorithm>
#include <limits>

#include "cvb/cvb.h"
#include "frame/output.h"

namespace cvb {

namespace {

constexpr Format kFirstCall{"(/6X,'FIRST CALL TO COMPLEX METHOD OPTIMIZATION')"};
constexpr Format kIndependent{"(/6X,'INDEPENDENT VARIABLES:')"};
constexpr Format kColumns{"(7X,'VARIABLE',4X,'LOWER BOUND',4X,'UPPER BOUND',10X,'VALUE')"};
constexpr Format kValueLine{"(12X,I4,2X,6G15.5/1(8X,6G15.5))"};
constexpr Format kDependent{"(/6X,'DEPENDENT VARIABLES:')"};
constexpr Format kObjective{"(/6X,'OBJECTIVE FUNCTION:',1X,G15.5)"};
constexpr Format kSimplex{"(/6X,'VARIABLES IN SIMPLEX (CENTROID IS VERTEX',I3,')')"};
constexpr Format kVertexRow{"(/6X,'VERTEX = ',1X,I2,4(12X,I2))"};
constexpr Format kVarRow{"(6X,'VAR ',I3,2X,G12.5,4(2X,G12.5))"};
constexpr Format kConRow{"(6X,'CON ',I3,2X,G12.5,4(2X,G12.5))"};
constexpr Format kObjRow{"(6X,'OBJ.',5X,G12.5,4(2X,G12.5))"};
constexpr Format kIterLine{"(/6X,'ITERATION',I4,' ENTERING VERTEX',I3,' FDEV =',G12.4,' FMIN =',G12.4)"};

// Columns of the complex table per block.
constexpr Int kColumnsPerBlock = 5;

struct Out {
  bool to_trace;
  bool to_terminal;
  void operator()(const Format& f, const List& values = {}) const {
    if (to_trace) trace_write(f, values);
    if (to_terminal) terminal(f, values);
  }
};

void solution(const OptprArgs& a, const Out& out) {
  out(kIndependent);
  out(kColumns);
  for (Int i = 1; i <= a.N; ++i) out(kValueLine, List{i, a.XMIN(i), a.XMAX(i), a.X(i)});
  if (a.M > 0) {
    out(kDependent);
    out(kColumns);
    for (Int i = 1; i <= a.M; ++i) out(kValueLine, List{i, a.FLOW(i), a.FHIGH(i), a.F(i)});
  }
  out(kObjective, List{a.FOBJ});
}

// Columns 1..K are the vertices, column K+1 the centroid. The centroid has
// no constraint or objective values, so those rows end at the last vertex
// of the block and are left out of a block that holds the centroid alone.
void complex_table(const OptprArgs& a) {
  const Int K = a.K;
  trace_write(kSimplex, List{K + 1});
  for (Int first = 1; first <= K + 1; first += kColumnsPerBlock) {
    const Int last = std::min(first + kColumnsPerBlock - 1, K + 1);
    const Int last_vertex = std::min(last, K);
    List numbers;
    for (Int j = first; j <= last; ++j) numbers.add(j);
    trace_write(kVertexRow, numbers);
    for (Int i = 1; i <= a.N; ++i) {
      List row{i};
      for (Int j = first; j <= last; ++j) row.add(j <= K ? a.V(i, j) : a.C(i));
      trace_write(kVarRow, row);
    }
    if (last_vertex < first) continue;
    for (Int i = 1; i <= a.M; ++i) {
      List row{i};
      for (Int j = first; j <= last_vertex; ++j) row.add(a.G(i, j));
      trace_write(kConRow, row);
    }
    List objectives;
    for (Int j = first; j <= last_vertex; ++j) objectives.add(a.FV(j));
    trace_write(kObjRow, objectives);
  }
}

}  // namespace

void CVB_OPTPR(const OptprArgs& a) {
  const Out out{a.ITRACE != 0, a.ITERM != 0};
  switch (static_cast<OptprMode>(a.MODE)) {
    case OptprMode::kFirstCall:
      if (a.ITRACE != 0) trace_write(kFirstCall);
      break;
    case OptprMode::kSolution: solution(a, out); break;
    case OptprMode::kComplex:
      // No vectors hold that many vertices, and the column count K + 1
      // and its blocks would overflow.
      if (a.ITRACE != 0 && a.K < std::numeric_limits<Int>::max() - kColumnsPerBlock) complex_table(a);
      break;
    case OptprMode::kIteration:
      out(kIterLine, List{CVB_OPCPX1.ITER, CVB_OPCPX1.IWORST, CVB_OPCPX1.FDEV, CVB_OPCPX1.FMIN});
      break;
  }
}

}  // namespace cvb
