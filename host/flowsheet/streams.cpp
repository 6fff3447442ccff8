// Stream services: stream records, substream IDs, and the mole/mass
// conversion of component flows through each component's molar mass.
#include <cmath>

#include "cvb/host.h"
#include "host/data/pool.h"
#include "host/data/text.h"
#include "host/flowsheet/model.h"

namespace cvbhost {
namespace {

// Null both for an unknown id and for an object of another type, so callers need a single test.
const Object* stream(Id id) {
  const Object* o = object(id);
  return o != nullptr && o->type == HDM_OBJ_STREAM ? o : nullptr;
}

// The stream whose record is at pool position loc.
const Object* stream_at(std::int64_t loc) {
  // HSS_LOCATS reports position 0 when there is no stream; handing that back here finds none
  // again.
  if (loc < 1) return nullptr;
  for (const auto& [name, id] : model().streams) {
    if (int_position(id) == loc) return stream(id);
  }
  return nullptr;
}

}  // namespace
}  // namespace cvbhost

extern "C" {

void HSS_LOCATS(const int64_t* STREAM, int64_t* W1, int64_t* W2, int64_t* LOC, int64_t* W3) {
  using namespace cvbhost;
  // LOC is set before the two counts because they are read from the record at that position.
  // Without a stream nothing is read from the pool and all four results are 0.
  const Object* s = stream(*STREAM);
  *LOC = s != nullptr ? int_position(*STREAM) : 0;
  *W1 = s != nullptr ? pool(*LOC + HDM_STR_NSUB - 1).i : 0;
  *W2 = s != nullptr ? pool(*LOC + HDM_STR_NCOMP - 1).i : 0;
  *W3 = s != nullptr ? *STREAM : 0;
}

// Counts the model's substreams, not the word in the stream's record.
int64_t HSS_NPHASE(const int64_t* LOC) {
  const cvbhost::Object* s = cvbhost::stream_at(*LOC);
  return s != nullptr ? static_cast<int64_t>(s->substreams.size()) : 0;
}

void HSS_GETSID(const int64_t* STREAM, int64_t* SID, int64_t* W1, int64_t* W2) {
  using namespace cvbhost;
  const Object* s = stream(*STREAM);
  pack_words(s != nullptr ? s->name : std::string(), SID, 2);
  *W1 = s != nullptr ? int_position(*STREAM) : 0;
  *W2 = s != nullptr ? static_cast<int64_t>(s->substreams.size()) : 0;
}

void HSS_PID(const int64_t* LOC, const int64_t* NSUB, int64_t* PID) {
  using namespace cvbhost;
  const Object* s = stream_at(*LOC);
  // NSUB is 1-based and is checked before it is used as an index; a bad position or number packs
  // an empty ID.
  const bool ok = s != nullptr && *NSUB >= 1 && *NSUB <= static_cast<int64_t>(s->substreams.size());
  pack_words(ok ? s->substreams[static_cast<std::size_t>(*NSUB - 1)].id : std::string(), PID, 2);
}

// WORK returns the factor applied to VALUE and stays 1 on every path that leaves VALUE alone.
void HSS_MOLMAS(double* VALUE,
                const int64_t* CODE,
                const int64_t* STREAM,
                const int64_t* COMP,
                const int64_t* DIR,
                const int64_t* IATT,
                const int64_t* ISUB,
                double* WORK) {
  using namespace cvbhost;
  *WORK = 1.0;
  const bool component_flow = *CODE < 0 || *IATT == 31 || (*IATT == 3 && *ISUB == 15);
  // Written as a negated "less than" so that a NaN is turned away along with values at or beyond
  // RMISS in size.
  if (!component_flow || !(std::fabs(*VALUE) < HDM_RGLOB[0])) return;
  const Object* s = stream(*STREAM);
  if (s == nullptr || *COMP < 1) return;
  // COMP runs on over the substreams: if the first has 3 components, COMP 5 becomes k = 2 in the
  // second. A number past the last component changes nothing.
  int64_t k = *COMP;
  for (const Substream& ss : s->substreams) {
    const int64_t n = static_cast<int64_t>(ss.components.size());
    if (k <= n) {
      const double mw = ss.components[static_cast<std::size_t>(k - 1)].molar_mass;
      // DIR -1 divides by the molar mass and any other value multiplies: with 18, a value of 36
      // becomes 2 or 648.
      if (!(mw > 0.0)) return;  // a component without a molar mass keeps its value
      *WORK = *DIR == -1 ? 1.0 / mw : mw;
      *VALUE *= *WORK;
      return;
    }
    k -= n;
  }
}

}  // extern "C"
