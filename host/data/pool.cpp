// The pool: records of integer and real words kept in HDM_POOL, found by
// record id, and the scratch records that routines take and give back.
// Free space is a first-fit list of segments; a request that does not fit
// is refused with a message, never placed over other records.
#include "host/data/pool.h"

#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "cvb/refhost.h"
#include "host/core/channels.h"
#include "host/core/reset.h"

extern "C" {
cvb_word HDM_POOL[HDM_POOL_SIZE];
int64_t HDM_WORK[HDM_WORK_SIZE];
}

namespace cvbhost {

namespace {

struct Records {
  std::int64_t int_pos = 0, int_len = 0;
  std::int64_t real_pos = 0, real_len = 0;
};

struct PoolState {
  std::int64_t limit = HDM_POOL_SIZE;         // words usable; a setting kept across resets
  std::map<std::int64_t, std::int64_t> free;  // free segments: position -> length
  std::unordered_map<Id, Records> records;
  std::unordered_set<Id> scratch;  // live scratch records
  std::int64_t used = 0;
  Id next_id = 1;
};

PoolState g_pool;

constexpr Id kFirstObjectId = 1000000;

std::int64_t take(std::int64_t n) {
  for (auto it = g_pool.free.begin(); it != g_pool.free.end(); ++it) {
    if (it->second < n) continue;
    const std::int64_t pos = it->first;
    const std::int64_t rest = it->second - n;
    g_pool.free.erase(it);
    if (rest > 0) g_pool.free.emplace(pos + n, rest);
    g_pool.used += n;
    std::memset(&HDM_POOL[pos - 1], 0, static_cast<std::size_t>(n) * sizeof(cvb_word));
    return pos;
  }
  return 0;
}

void give_back(std::int64_t pos, std::int64_t n) {
  if (pos <= 0 || n <= 0) return;
  g_pool.used -= n;
  auto it = g_pool.free.emplace(pos, n).first;
  // Join with the segment after, then with the one before.
  auto next = std::next(it);
  if (next != g_pool.free.end() && it->first + it->second == next->first) {
    it->second += next->second;
    g_pool.free.erase(next);
  }
  if (it != g_pool.free.begin()) {
    auto prev = std::prev(it);
    if (prev->first + prev->second == it->first) {
      prev->second += it->second;
      g_pool.free.erase(it);
    }
  }
}

std::int64_t make_record(Id id, std::int64_t n, bool real, bool scratch) {
  Records& r = g_pool.records[id];
  if ((real ? r.real_pos : r.int_pos) != 0 || n < 1) return 0;
  const std::int64_t pos = take(n);
  if (pos == 0) {
    const std::string need = "    A RECORD OF " + std::to_string(n) + " WORDS DOES NOT FIT IN THE POOL";
    const std::string have = "    (" + std::to_string(g_pool.used) + " OF " + std::to_string(g_pool.limit) +
                             " WORDS IN USE); NOTHING WAS ALLOCATED";
    host_message("HDM_POOL", 2, 1, {need, have});
    if (r.int_pos == 0 && r.real_pos == 0) g_pool.records.erase(id);
    return 0;
  }
  (real ? r.real_pos : r.int_pos) = pos;
  (real ? r.real_len : r.int_len) = n;
  if (scratch) g_pool.scratch.insert(id);
  return pos;
}

const Records* find(Id id) {
  auto it = g_pool.records.find(id);
  return it == g_pool.records.end() ? nullptr : &it->second;
}

void reset_pool() {
  // Not the whole pool: take() clears each record as it hands it out, so
  // only what a run uses is ever written, once (clearing all 8 MB here
  // cost a quarter of a small run's instructions, twice over: at start-up
  // and again at the runner's reset).
  std::memset(HDM_WORK, 0, sizeof HDM_WORK);
  g_pool.free.clear();
  g_pool.free.emplace(1, g_pool.limit);
  g_pool.records.clear();
  g_pool.scratch.clear();
  g_pool.used = 0;
  g_pool.next_id = 1;
  // The name-item work area that writers find at slot 2 of HDM_WORK (id 1).
  const Id work = new_id();
  HDM_WORK[1] = make_int_record(work, HDM_WORK_AREA_WORDS);
  // The run's option record (id 2) and its plot options (id 3).
  const Id options = new_id();
  const Id plot_options = new_id();
  const std::int64_t opos = make_int_record(options, HDM_OPTIONS_WORDS);
  make_int_record(plot_options, 3);
  pool(opos + HDM_OPT_PLOT - 1).i = plot_options;
  install_units_tables();
  // Every later id lies far above any count of blocks, so that a block's
  // number and a record id never meet (HHI_BLKCNTR takes either).
  g_pool.next_id = kFirstObjectId;
}

[[maybe_unused]] const bool g_registered = register_reset(reset_pool);

}  // namespace

Id new_id() { return g_pool.next_id++; }

std::int64_t make_int_record(Id id, std::int64_t n, bool scratch) { return make_record(id, n, false, scratch); }
std::int64_t make_real_record(Id id, std::int64_t n, bool scratch) { return make_record(id, n, true, scratch); }

void drop_records(Id id) {
  auto it = g_pool.records.find(id);
  if (it == g_pool.records.end()) return;
  give_back(it->second.int_pos, it->second.int_len);
  give_back(it->second.real_pos, it->second.real_len);
  g_pool.records.erase(it);
  g_pool.scratch.erase(id);
}

std::int64_t int_position(Id id) {
  const Records* r = find(id);
  return r ? r->int_pos : 0;
}
std::int64_t int_length(Id id) {
  const Records* r = find(id);
  return r ? r->int_len : 0;
}
std::int64_t real_position(Id id) {
  const Records* r = find(id);
  return r ? r->real_pos : 0;
}
std::int64_t real_length(Id id) {
  const Records* r = find(id);
  return r ? r->real_len : 0;
}

void host_message(std::string_view label, int level, int number, std::initializer_list<std::string_view> lines) {
  const char* sev = level == 1 ? "TERMINAL ERROR" : level == 2 ? "SEVERE ERROR" : level == 3 ? "ERROR" : "WARNING";
  channel_record(CVBHOST_MESSAGES, " ** " + std::string(sev) + " IN " + std::string(label) + " (MESSAGE " +
                                       std::to_string(number) + ", LEVEL " + std::to_string(level) + ")");
  for (std::string_view l : lines) channel_record(CVBHOST_MESSAGES, l);
}

}  // namespace cvbhost

extern "C" {

int64_t HDM_LOCATI(const int64_t* ID) { return cvbhost::int_position(*ID); }
int64_t HDM_LOCATR(const int64_t* ID) { return cvbhost::real_position(*ID); }
int64_t HDM_LENTHI(const int64_t* ID) { return cvbhost::int_length(*ID); }
int64_t HDM_LENTHR(const int64_t* ID) { return cvbhost::real_length(*ID); }

void HDM_LOCATM(const int64_t* ID, int64_t* LOC, int64_t* LOCR, int64_t* LEN) {
  *LOC = cvbhost::int_position(*ID);
  *LOCR = cvbhost::real_position(*ID);
  *LEN = cvbhost::int_length(*ID);
}

void HDM_ALLOCI(const int64_t* N, int64_t* ID, int64_t* LOC) {
  const cvbhost::Id id = cvbhost::new_id();
  const std::int64_t pos = cvbhost::make_int_record(id, *N < 1 ? 1 : *N, true);
  *ID = pos != 0 ? id : 0;
  *LOC = pos;
}

void HDM_ALLOCR(const int64_t* N, int64_t* ID, int64_t* LOC) {
  const cvbhost::Id id = cvbhost::new_id();
  const std::int64_t pos = cvbhost::make_real_record(id, *N < 1 ? 1 : *N, true);
  *ID = pos != 0 ? id : 0;
  *LOC = pos;
}

void HDM_ATFREE(const int64_t* ID) {
  // Only scratch records are given back here: a stray id must not free a
  // record of the flowsheet.
  if (cvbhost::g_pool.scratch.count(*ID) != 0) cvbhost::drop_records(*ID);
}

void cvbhost_set_pool_size(int64_t words) {
  constexpr int64_t kReserved = 8192;  // the work area and the units tables fit in this
  cvbhost::g_pool.limit = words <= 0 || words > HDM_POOL_SIZE ? HDM_POOL_SIZE : (words < kReserved ? kReserved : words);
}

void cvbhost_set_plot_options(int64_t f1, int64_t f2, int64_t f3) {
  const int64_t options = HDM_OPTIONS_ID;
  const int64_t id = cvbhost::pool(HDM_LOCATI(&options) + HDM_OPT_PLOT - 1).i;
  const int64_t pos = HDM_LOCATI(&id);
  cvbhost::pool(pos).i = f1;
  cvbhost::pool(pos + 1).i = f2;
  cvbhost::pool(pos + 2).i = f3;
}

int64_t cvbhost_pool_used(void) { return cvbhost::g_pool.used; }

int64_t cvbhost_live_scratch(void) { return static_cast<int64_t>(cvbhost::g_pool.scratch.size()); }

}  // extern "C"
