// The pool of the reference host as the other host pieces use it: record
// ids, integer and real records, the reserved areas. The C entry points
// (HDM_LOCATI, HDM_ALLOCI, ...) are thin layers over these.
#ifndef CVBHOST_DATA_POOL_H
#define CVBHOST_DATA_POOL_H

#include <cstdint>
#include <string_view>

#include "cvb/host.h"

namespace cvbhost {

using Id = std::int64_t;

// A fresh record id (ids are never reused within a run).
Id new_id();

// Gives `id` an integer / real record of n words (n >= 1), cleared to 0,
// and returns its pool position; 0 (after a message) when the pool cannot
// hold it or the id has one already.
std::int64_t make_int_record(Id id, std::int64_t n, bool scratch = false);
std::int64_t make_real_record(Id id, std::int64_t n, bool scratch = false);

// Drops both records of `id`.
void drop_records(Id id);

// Position / length of the records of `id` (0 when none).
std::int64_t int_position(Id id);
std::int64_t int_length(Id id);
std::int64_t real_position(Id id);
std::int64_t real_length(Id id);

// Pool word at 1-based position pos (the caller keeps pos in range).
inline cvb_word& pool(std::int64_t pos) { return HDM_POOL[pos - 1]; }

// Issues a host message on the messages channel in the header format of
// HDM_ERRPRT, followed by `lines`.
void host_message(std::string_view label, int level, int number, std::initializer_list<std::string_view> lines);

// Called by the pool's reset after the pool is emptied and the work area
// reserved (defined by the unit tables).
void install_units_tables();

}  // namespace cvbhost

#endif  // CVBHOST_DATA_POOL_H
