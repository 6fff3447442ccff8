#include "host/flowsheet/opt_writer_call.h"

#include <algorithm>

#include "cvb/host.h"
#include "host/data/pool.h"
#include "host/data/text.h"
#include "host/flowsheet/writer_head.h"

namespace cvbhost {

namespace {

// The least lengths of the kernel's vectors the writers may read.
constexpr std::size_t kIparam = 32, kRparam = 64, kRwork = 8, kIwork = 64;

// v, padded to at least `least` with `fill`.
template <class T>
std::vector<T> padded(const std::vector<T>& v, std::size_t least, T fill) {
  std::vector<T> out = v;
  if (out.size() < least) out.resize(least, fill);
  return out;
}

}  // namespace

std::int64_t* OptWriterCall::table(std::int64_t pos) { return pos > 0 ? word(pos) : &a0; }

OptWriterCall opt_writer_call(const std::string& id, const OptRunDesc& run) {
  const BuiltBlock& b = convergence_block(id);
  const double RMISS = HDM_RGLOB[0];
  OptWriterCall w;
  fill_writer_head(w, b, run.report_level, run.status);
  w.ncon = static_cast<std::int64_t>(b.spec_rows.size());
  w.ncent = w.ncon;
  w.ndec = b.n_dec;
  w.m = run.m < 0 ? w.ncon : run.m;
  w.set_total(run.total);
  w.iconv[27] = run.minimised ? 1 : 0;
  if (run.history_table) {
    w.iconv[32] = 1;
    w.iconv[35] = run.kept;
  }
  w.set_lastloop(run.lastloop);
  w.iparam = padded<std::int64_t>(run.iparam, kIparam, 0);
  w.rparam = padded<double>(run.rparam, kRparam, RMISS);
  w.rwork = padded<double>(run.rwork, kRwork, 0.0);
  w.iwork = padded<std::int64_t>(run.iwork, kIwork, 0);
  w.kiw = run.kiw;
  w.conrw = b.spec_rows;
  w.conrw.push_back(0);

  // Values: as given, or the defaults over every place of X and ERR.
  const std::int64_t ntear = w.n - w.ndec;
  const std::size_t nf =
      !run.x.empty() ? run.x.size() : static_cast<std::size_t>(std::max(w.n, ntear + std::max(w.ncon, w.m)));
  fill_final_values(w, run, nf, ntear);
  w.obj = run.obj;

  w.t = tables();
  w.cids = b.names;
  w.lcids = b.lnames;
  return w;
}

}  // namespace cvbhost
