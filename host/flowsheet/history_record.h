// What the host keeps of a convergence block's iterations and hands its
// report writer: the 54 writer arguments of a built block, filled from a
// typed description of its final state and its stored iterations.
//
// History arrays (writer arguments 43 to 54). H stored iterations (slot 40
// of the convergence vector is H + 1), row length R (argument 47) >= H:
//   43 HTVAL  value of kept tear variable t at iteration j: (t - 1) R + j
//   44 NTHIS  slot 1 the number NTH of kept tear variables; slots 2 to
//             NTH + 1 the number in X of kept tear variable t
//   45 HTERR  its error, same layout
//   46 HTRAT  its ERR/TOL, same layout
//   47 LHIST  slot 1 R
//   48 HSVAL  varied variable of spec i at iteration j: (i - 1) R + j
//   49 HSERR  the spec's error; 50 HSRAT its ERR/TOL
//   51 HMAXR  per iteration the largest ERR/TOL of the tear variables
//   52 HMAXV  per iteration the number in X of the variable that had it,
//             as a real (0: none)
//   53 HMAXE  per variable number in X: its tear-stream entry (the position
//             in the variable entries, argument 10; 0 none)
//   54 IHMODE slot 1 the history mode: 0 the last element of the plot
//             request list is the summary request (printed requests come
//             before it); 1 a list of one element is printed and stored;
//             2 as 1, and the histories cover the N variables of X
//
// Plot request record (one per element of the request list, slot 39 of
// the convergence vector; placed by build()): slot 1 the code, a product of
// the primes 2, 3, 5, 7, 11, 13, 17; slot 8 tables; slot 9 plots; slot 10
// the id of a list of 0/1 marks, one per kept tear variable, selecting the
// value histories; slot 11 the same for the error and ERR/TOL histories;
// slot 13 a list of marks, one per design spec (no list: all are shown).
//
// Table option of the defined-variable history: word 20 of the block
// record (1 prints the table), or slot 3 of HDM_RPTGLB for every block.
#ifndef CVBHOST_FLOWSHEET_HISTORY_RECORD_H
#define CVBHOST_FLOWSHEET_HISTORY_RECORD_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/flowsheet/flowsheet.h"

namespace cvbhost {

inline constexpr std::int64_t kBlockTableOption = 20;  // block record word

// One stored iteration.
struct IterationDesc {
  std::vector<double> spec_value, spec_error, spec_ratio;  // per spec
  std::vector<double> tear_value, tear_error, tear_ratio;  // per kept tear variable
  double max_ratio = 0.0;                                  // largest ERR/TOL of the tear variables
  std::string max_var;                                     // the variable that had it ("" none)
};

// The final state of a block and what the writer prints of its method.
struct BlockRunDesc {
  std::int64_t status = 1;
  std::int64_t iterations = 0;  // total (slot 16 of the convergence vector is this + 1)
  std::int64_t lastloop = -1;   // iterations on the last outer loop (-1: the total)
  std::int64_t newton = 0;      // Newton iterations on the last outer loop
  std::int64_t report_level = 4;
  std::vector<std::int64_t> iparam = std::vector<std::int64_t>(20, 0);
  std::vector<double> rparam;  // 60 slots; missing (RMISS) unless set
  // Per variable of X; empty: X = 10 i, ERR = 0.001 i, NEW X = X + ERR,
  // TOL 0.01, bounds 0 and 1000, scale missing, flags blank.
  std::vector<double> x, err, newx, tol, xmin, xmax;
  std::vector<std::string> flags;
  std::vector<std::string> kept;  // names of the tear variables whose history is kept
  std::vector<IterationDesc> history;
  std::int64_t mode = 0;      // history mode (argument 54)
  bool table_option = false;  // print the defined-variable history
};

// The 54 arguments of one writer call, owned here.
struct WriterCall {
  std::int64_t block = 0, a0 = 0;
  std::vector<std::int64_t> ires, ident, ident2, iconv, iparam, entries, spec_rows, codes, flags, inewt, header;
  std::int64_t nvar = 0, nspec = 0, n = 0;
  std::vector<double> rparam, newx, x, err, tol, xmin, xmax, scale;
  std::int64_t t1 = 0, lt1 = 0, t3 = 0, t2 = 0, lt2 = 0, t6 = 0, spec = 0, lspec = 0, spec3 = 0;
  std::vector<double> htval, hterr, htrat, hsval, hserr, hsrat, hmaxr, hmaxv;
  std::vector<std::int64_t> nthis, hmaxe;
  std::int64_t lhist = 1, mode = 0;

  // A table's pool position as the pointer a writer takes (a word of
  // zeros when the flowsheet has no such table).
  std::int64_t* table(std::int64_t pos) { return pos > 0 ? word(pos) : &a0; }

  // Calls a writer with the 54 arguments.
  template <class F>
  void call(F writer) {
    writer(&block, ires.data(), &a0, ident.data(), ident2.data(), iconv.data(), &a0, iparam.data(), &a0, entries.data(),
           &nvar, spec_rows.data(), &nspec, codes.data(), flags.data(), &n, inewt.data(), &a0, rparam.data(), &a0,
           newx.data(), x.data(), err.data(), tol.data(), xmin.data(), xmax.data(), scale.data(), &a0, &a0, table(t1),
           &lt1, table(t3), table(t2), &lt2, table(t6), &a0, &a0, &a0, table(spec), &lspec, &spec3, header.data(),
           htval.data(), nthis.data(), hterr.data(), htrat.data(), &lhist, hsval.data(), hserr.data(), hsrat.data(),
           hmaxr.data(), hmaxv.data(), hmaxe.data(), &mode);
  }
};

// The writer arguments of convergence block `id` of the flowsheet built
// last. Unknown variable names throw std::invalid_argument.
WriterCall writer_call(const std::string& id, const BlockRunDesc& run);

}  // namespace cvbhost

#endif  // CVBHOST_FLOWSHEET_HISTORY_RECORD_H
