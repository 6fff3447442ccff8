// What every block writer's argument list starts with, for writer_call
// and opt_writer_call: the block, its results words (report level,
// status, terminal level missing), identity, a blank second identity and
// page header, the convergence vector, and the block's entry, row and code
// lists closed by a 0.
#ifndef CVBHOST_FLOWSHEET_WRITER_HEAD_H
#define CVBHOST_FLOWSHEET_WRITER_HEAD_H

#include <cstdint>
#include <string>
#include <vector>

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

// v(k), or d past the end of v.
inline double value_or(const std::vector<double>& v, std::size_t k, double d) { return k < v.size() ? v[k] : d; }

// The final values of count places of X: as the run gives them, or the
// defaults (X = 10 i, ERR = 0.001 i for the first nerr places and 0 after,
// NEWX = X + ERR, TOL 0.01, bounds 0 and 1000, no scale, no flag).
template <class Call, class Run>
void fill_final_values(Call& w, const Run& run, std::size_t count, std::int64_t nerr) {
  const auto pick = value_or;
  for (std::size_t k = 0; k < count; ++k) {
    const auto i = static_cast<std::int64_t>(k) + 1;
    const double x = pick(run.x, k, 10.0 * static_cast<double>(i));
    const double e = pick(run.err, k, i <= nerr ? 0.001 * static_cast<double>(i) : 0.0);
    w.x.push_back(x);
    w.err.push_back(e);
    w.newx.push_back(pick(run.newx, k, x + e));
    w.tol.push_back(pick(run.tol, k, 0.01));
    w.xmin.push_back(pick(run.xmin, k, 0.0));
    w.xmax.push_back(pick(run.xmax, k, 1000.0));
    w.scale.push_back(HDM_RGLOB[0]);  // RMISS
    w.flags.push_back(pack_word(k < run.flags.size() ? run.flags[k] : std::string()));
  }
}

}  // namespace cvbhost

#endif  // CVBHOST_FLOWSHEET_WRITER_HEAD_H
