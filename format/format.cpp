// Placeholder renderer: writes each FORMAT's text as one record. Replaced by
// the real formatter.
#include "format/format.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "cvb/host.h"

namespace cvb::fmt {

Int write_internal(char* records, Int reclen, Int nrec, Int first, const Format& f,
                   std::span<const Value>) {
  if (first < 1 || first > nrec || reclen < 1) return 0;
  char* rec = records + (first - 1) * reclen;
  std::memset(rec, ' ', static_cast<std::size_t>(reclen));
  std::memcpy(rec, f.text.data(), std::min<std::size_t>(f.text.size(), static_cast<std::size_t>(reclen)));
  return 1;
}

void write_unit(Int unit, const Format& f, std::span<const Value>) {
  const Int len = static_cast<Int>(f.text.size());
  const Int advance = 1;
  HPF_WRITE(&unit, f.text.data(), &len, &advance);
}

bool check(const Format&, std::string*) { return true; }

}  // namespace cvb::fmt
