// The 52 arguments of an optimization block's report writer (CVB_IPHR,
// CVB_CMPLXR, CVB_BOBYQAR), filled from a typed description of the
// block's final state, as writer_call does for a convergence block.
#ifndef CVBHOST_FLOWSHEET_OPT_WRITER_CALL_H
#define CVBHOST_FLOWSHEET_OPT_WRITER_CALL_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/flowsheet/flowsheet.h"

namespace cvbhost {

// The final state of an optimization block and what the writer prints of
// its method. Values are per place of X (the tears, then the decisions)
// and of ERR (the tear errors, then the constraint values).
struct OptRunDesc {
  std::int64_t status = 1;    // the writers' status: 1 the optimum, 3 the limit, else the kernel's ISTAT
  std::int64_t total = 5;     // the total count (slot 16 of the convergence vector is this + 1)
  std::int64_t lastloop = 5;  // the count of the last loop (slot 38)
  std::int64_t report_level = 4;
  bool minimised = true;       // false: the kernel minimised the negated objective
  bool history_table = false;  // the SQP writer's iteration history
  std::int64_t kept = 0;       // its iterations
  std::int64_t m = -1;         // function values: tear errors, then constraints (-1: the constraints)
  // The kernel's vectors (padded with zeros, RPARAM with RMISS).
  std::vector<std::int64_t> iparam, iwork;
  std::vector<double> rparam, rwork;
  std::int64_t kiw = 0;
  // Empty: X = 10 i, ERR = 0.001 i for a tear and 0 for a constraint,
  // NEW X = X + ERR, TOL 0.01, bounds 0 and 1000, flags blank.
  std::vector<double> x, err, newx, tol, xmin, xmax;
  std::vector<std::string> flags;  // up to 4 characters each ("ACT")
  double obj = 0.0;                // the objective as the kernel minimised it
};

// The 52 arguments of one writer call, owned here.
struct OptWriterCall {
  std::int64_t block = 0, a0 = 0;
  std::vector<std::int64_t> ires, ident, ident2, iconv, iparam, entries, conrw, codes, flags, iwork, header;
  std::int64_t nvar = 0, ncon = 0, n = 0, kiw = 0, ndec = 0, m = 0, lcids = 4, ncent = 0;
  Tables t;  // the flowsheet's tables
  std::int64_t cids = 0;
  std::vector<double> rparam, newx, x, err, tol, xmin, xmax, scale, rwork;
  double obj = 0.0;

  // The writers' status and counts, in the slots they read.
  void set_status(std::int64_t s) { ires[4] = s; }
  void set_total(std::int64_t count) { iconv[15] = count + 1; }
  void set_lastloop(std::int64_t count) { iconv[37] = count; }

  // A table's pool position as the pointer a writer takes (a word of
  // zeros when the flowsheet has no such table).
  std::int64_t* table(std::int64_t pos);

  // Calls a writer with the 52 arguments.
  template <class F>
  void call(F writer) {
    writer(&block, ires.data(), &a0, ident.data(), ident2.data(), iconv.data(), &a0, iparam.data(), &a0, entries.data(),
           &nvar, conrw.data(), &ncon, codes.data(), flags.data(), &n, iwork.data(), &kiw, rparam.data(), &a0,
           newx.data(), x.data(), err.data(), tol.data(), xmin.data(), xmax.data(), scale.data(), rwork.data(), &a0,
           table(t.t1), &t.lt1, table(t.t3), table(t.t2), &t.lt2, table(t.t6), table(t.spec), &t.lspec, &t.spec3,
           table(t.spec), &t.lspec, &a0, header.data(), &obj, &a0, &a0, &ndec, &m, &a0, &lcids, &a0, table(cids),
           &ncent);
  }
};

// The writer arguments of optimization block `id` of the flowsheet built
// last.
OptWriterCall opt_writer_call(const std::string& id, const OptRunDesc& run);

}  // namespace cvbhost

#endif  // CVBHOST_FLOWSHEET_OPT_WRITER_CALL_H
