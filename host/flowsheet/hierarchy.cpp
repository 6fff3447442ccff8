// Hierarchy services and the object names of the data manager: display
// names are the IDs of the levels below the context and the object's own
// ID joined by "."; a flat flowsheet names everything by its plain ID.
#include <algorithm>
#include <string>
#include <vector>

#include "cvb/host.h"
#include "host/data/text.h"
#include "host/flowsheet/model.h"

namespace cvbhost {

namespace {

// The chain of levels from the top (exclusive) down to `level` (inclusive).
std::vector<Id> chain(Id level) {
  std::vector<Id> c;
  const Model& m = model();
  for (Id l = level; l != 0 && l != m.top;) {
    c.insert(c.begin(), l);
    const Object* o = object(l);
    if (o == nullptr) break;
    l = o->level;
  }
  return c;
}

std::string join(const std::vector<Id>& levels, std::size_t from) {
  std::string s;
  for (std::size_t k = from; k < levels.size(); ++k) {
    if (!s.empty()) s += '.';
    s += object(levels[k])->name;
  }
  return s;
}

}  // namespace

std::string level_path(Id level) { return join(chain(level), 0); }

std::string display_name(Id context, Id id) {
  const Object* o = object(id);
  if (o == nullptr) return {};
  const Model& m = model();
  if (context == 0) context = m.top;
  // The levels above the object, and the object itself when it is a level.
  std::vector<Id> path = chain(o->type == HDM_OBJ_LEVEL ? id : o->level);
  const std::vector<Id> ctx = chain(context);
  std::size_t from = 0;
  if (ctx.size() <= path.size() && std::equal(ctx.begin(), ctx.end(), path.begin())) from = ctx.size();
  std::string name = join(path, from);
  if (o->type != HDM_OBJ_LEVEL) name += (name.empty() ? "" : ".") + o->name;
  return name;
}

}  // namespace cvbhost

extern "C" {

int64_t HHI_TOPCNTR(void) { return cvbhost::model().top; }

int64_t HHI_COUNT(const int64_t* TOP, const int64_t* DEPTH, const int64_t*) {
  using namespace cvbhost;
  const Model& m = model();
  const Id top = *TOP == 0 ? m.top : *TOP;
  const std::size_t top_depth = chain(top).size();
  int64_t n = 0;
  for (const auto& [path, id] : m.levels) {
    if (id == top) continue;
    const std::vector<Id> c = chain(id);
    // Below TOP: TOP's chain is a prefix; DEPTH -1 counts every depth.
    bool below = c.size() > top_depth;
    for (std::size_t k = 0; below && k < top_depth; ++k) below = c[k] == chain(top)[k];
    if (below && (*DEPTH < 0 || static_cast<int64_t>(c.size() - top_depth) <= *DEPTH)) ++n;
  }
  return n;
}

int64_t HHI_STKPEEK(void) { return cvbhost::model().context; }

int64_t HHI_BLKCNTR(const int64_t* BLOCK) {
  using namespace cvbhost;
  const Model& m = model();
  Id id = *BLOCK;
  if (id >= 1 && id <= static_cast<int64_t>(m.block_numbers.size()))
    id = m.block_numbers[static_cast<std::size_t>(id - 1)];
  const Object* o = object(id);
  return o != nullptr && o->type == HDM_OBJ_BLOCK ? o->level : 0;
}

void HHI_GETNAME(const int64_t* CONTEXT, const int64_t* OBJECT, char* NAME, const int64_t* LEN) {
  cvbhost::fill_buffer(NAME, *LEN, cvbhost::display_name(*CONTEXT, *OBJECT), true);
}

void HDM_QUALID(const int64_t* ID, int64_t* W, int64_t* NW) {
  using namespace cvbhost;
  const Object* o = object(*ID);
  if (o == nullptr) {
    *NW = 0;
    return;
  }
  std::string q = display_name(model().top, *ID);
  if (q.size() > 4 * HDM_QUALID_WORDS) q = q.substr(q.size() - 4 * HDM_QUALID_WORDS);
  *NW = (static_cast<int64_t>(q.size()) + 3) / 4;
  pack_words(q, W, *NW);
}

int64_t HDM_FHRDIR(const int64_t* ID) {
  using namespace cvbhost;
  const Object* o = object(*ID);
  if (o == nullptr || o->type != HDM_OBJ_BLOCK) return 0;
  return model().levels.size() > 1 ? *ID : 0;  // a flat flowsheet has no directories
}

int64_t HDM_BLKID(const int64_t* NUMBER) {
  using namespace cvbhost;
  const Model& m = model();
  if (*NUMBER < 1 || *NUMBER > static_cast<int64_t>(m.block_numbers.size())) return 0;
  const Id id = m.block_numbers[static_cast<std::size_t>(*NUMBER - 1)];
  return HDM_LOCATI(&id) + HDM_REC_ID - 1;
}

}  // extern "C"
