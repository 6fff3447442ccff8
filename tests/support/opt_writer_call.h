// The 52 arguments of an optimization report writer for a convergence
// block of the flowsheet built last, owned here and filled from the final
// state of a run: X (the last point), ERR (tear errors, then constraint
// values), counts and the method's RPARAM with its history.
#ifndef CVB_TESTS_SUPPORT_OPT_WRITER_CALL_H
#define CVB_TESTS_SUPPORT_OPT_WRITER_CALL_H

#include <cstdint>
#include <string>
#include <vector>

#include "cvb/cvb.h"

namespace cvbtest {

struct OptWriterCall {
  std::int64_t block = 0, a0 = 0;
  std::vector<std::int64_t> ires, ident, ident2, iconv, iparam, entries, conrw, codes, flags, iwork, header;
  std::int64_t nvar = 0, ncon = 0, n = 0, kiw = 0, ndec = 0, m = 0, lcids = 4, ncent = 0;
  std::int64_t t1 = 0, lt1 = 0, t3 = 0, t2 = 0, lt2 = 0, t6 = 0, spec = 0, lspec = 0, spec3 = 0, cids = 0;
  std::vector<double> rparam, newx, x, err, tol, xmin, xmax, scale, rwork;
  double obj = 0.0;

  std::int64_t* table(std::int64_t pos);
  // Status, counts and styles, in the slots the writers read.
  void set_status(std::int64_t s) { ires[4] = s; }
  void set_total(std::int64_t iterations) { iconv[15] = iterations + 1; }
  void set_lastloop(std::int64_t v) { iconv[37] = v; }

  template <class F>
  void call(F writer) {
    writer(&block, ires.data(), &a0, ident.data(), ident2.data(), iconv.data(), &a0, iparam.data(), &a0, entries.data(),
           &nvar, conrw.data(), &ncon, codes.data(), flags.data(), &n, iwork.data(), &kiw, rparam.data(), &a0,
           newx.data(), x.data(), err.data(), tol.data(), xmin.data(), xmax.data(), scale.data(), rwork.data(), &a0,
           table(t1), &lt1, table(t3), table(t2), &lt2, table(t6), table(spec), &lspec, &spec3, table(spec), &lspec,
           &a0, header.data(), &obj, &a0, &a0, &ndec, &m, &a0, &lcids, &a0, table(cids), &ncent);
  }
};

// The writer arguments of block `id`: X = 10 i, ERR = 0.001 i (tear
// equations) and 0 (constraints), TOL 0.01, bounds 0 and 1000, scale
// missing, flags blank, status 1, M the constraints (`m` < 0) or m.
OptWriterCall opt_writer_call(const std::string& id, std::int64_t m = -1);

}  // namespace cvbtest

#endif  // CVB_TESTS_SUPPORT_OPT_WRITER_CALL_H
