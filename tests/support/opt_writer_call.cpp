/*
 * Builds a self-contained argument set from a convergence block. Counts, table positions and
 * variable lists are copied out of the host's block and tables, and synthetic point data is
 * generated beside them. Tables stay as positions until OptWriterCall::call turns them into
 * pointers through table().
 */
#include "opt_writer_call.h"

#include <algorithm>

#include "cvb/host.h"
#include "host/flowsheet/flowsheet.h"
#include "host_fixture.h"
#include "words.h"

namespace cvbtest {

// A position of zero or below yields the address of a0, so an absent table still gives the writer
// a valid pointer.
std::int64_t* OptWriterCall::table(std::int64_t pos) { return pos > 0 ? cvbhost::word(pos) : &a0; }

OptWriterCall opt_writer_call(const std::string& id, std::int64_t m) {
  const cvbhost::BuiltBlock& b = cvbhost::convergence_block(id);
  const cvbhost::Tables& t = cvbhost::tables();
  OptWriterCall w;
  w.block = b.id;
  w.n = static_cast<std::int64_t>(b.codes.size());
  w.nvar = static_cast<std::int64_t>(b.entries.size());
  w.ncon = static_cast<std::int64_t>(b.spec_rows.size());
  w.ncent = w.ncon;
  w.ndec = b.n_dec;
  w.m = m < 0 ? w.ncon : m;
  w.ires.assign(20, 0);
  w.ires[0] = 4;
  w.ires[17] = HDM_IGLOB[7];
  w.ires[4] = 1;
  w.ident = b.identity;
  w.ident2.assign(32, w4(""));
  w.iconv = b.convergence;
  w.iconv.resize(64, 0);
  // Same slot as set_total, which stores iterations plus one: 6 means five iterations.
  w.iconv[15] = 6;
  w.iconv[27] = 1;  // minimised: shown as stored
  w.iconv[37] = 5;
  w.iparam.assign(20, 0);
  w.entries = b.entries;
  // The extra zero keeps data() usable for an empty list; nvar was counted without it.
  w.entries.push_back(0);
  w.conrw = b.spec_rows;
  w.conrw.push_back(0);
  w.codes = b.codes;
  w.codes.push_back(0);
  w.iwork.assign(64, 0);
  w.header.assign(32, w4(""));
  const std::int64_t ntear = w.n - w.ndec;
  // Covers an M above the constraint count: n = 3, ndec = 1, ncon = 1, m = 4 gives ntear = 2 and
  // nf = max(3, 2 + 4) = 6.
  const std::int64_t nf = std::max(w.n, ntear + std::max(w.ncon, w.m));
  for (std::int64_t i = 1; i <= nf; ++i) {
    const double x = 10.0 * static_cast<double>(i);
    w.x.push_back(x);
    w.err.push_back(i <= ntear ? 0.001 * static_cast<double>(i) : 0.0);
    w.newx.push_back(x + w.err.back());
    w.tol.push_back(0.01);
    w.xmin.push_back(0.0);
    w.xmax.push_back(1000.0);
    w.scale.push_back(rmiss());
    w.flags.push_back(w4(""));
  }
  w.rparam.assign(64, rmiss());
  w.rwork.assign(8, 0.0);
  w.t1 = t.t1;
  w.lt1 = t.lt1;
  w.t3 = t.t3;
  w.t2 = t.t2;
  w.lt2 = t.lt2;
  w.t6 = t.t6;
  w.spec = t.spec;
  w.lspec = t.lspec;
  w.spec3 = t.spec3;
  w.cids = b.names;
  w.lcids = b.lnames;
  return w;
}

}  // namespace cvbtest
