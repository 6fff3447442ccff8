// What every block writer's argument list starts with, for writer_call
// and opt_writer_call: the block, its results words (report level,
// status, terminal level missing), identity, a blank second identity and
// page header, the convergence vector, and the block's entry, row and code
// lists closed by a 0.
#ifndef CVBHOST_FLOWSHEET_WRITER_HEAD_H
#define CVBHOST_FLOWSHEET_WRITER_HEAD_H

#include <cstdint>

#include "cvb/host.h"
#include "host/data/text.h"
#include "host/flowsheet/flowsheet.h"

namespace cvbhost {

inline constexpr std::size_t kWriterResults = 20, kWriterConv = 64, kWriterHeader = 32;

template <class Call>
void fill_writer_head(Call& w, const BuiltBlock& b, std::int64_t report_level, std::int64_t status) {
  w.block = b.id;
  w.n = static_cast<std::int64_t>(b.codes.size());
  w.nvar = static_cast<std::int64_t>(b.entries.size());
  w.ires.assign(kWriterResults, 0);
  w.ires[0] = report_level;
  w.ires[4] = status;
  w.ires[17] = HDM_IGLOB[7];  // terminal level missing
  w.ident = b.identity;
  w.ident2.assign(kWriterHeader, kBlankWord);
  w.iconv = b.convergence;
  w.iconv.resize(kWriterConv, 0);
  w.header.assign(kWriterHeader, kBlankWord);
  w.entries = b.entries;
  w.entries.push_back(0);
  w.codes = b.codes;
  w.codes.push_back(0);
}

}  // namespace cvbhost

#endif  // CVBHOST_FLOWSHEET_WRITER_HEAD_H
