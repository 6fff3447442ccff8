// Report section of an optimization block solved by the Complex method:
// names, the two method parameters, status and final values, the status
// records and a data set naming the varied variables, the results-library
// call and the defined variables. The method keeps no iteration history.
#include <algorithm>

#include "frame/output.h"
#include "optimize/complex/optcpx_layout.h"
#include "report/common/report_host.h"
#include "report/common/summary.h"
#include "report/convergence/history.h"
#include "report/optimization/opt_writer.h"

namespace cvb {

namespace {

constexpr Format kParams{"(7X,'MAXIT= ',I4,' NPOINT = ',I4)"};
constexpr Int kEntryWords = 14;  // per varied variable: "VARY", its number, its label
constexpr Int kPiecesStored = 6;

// The varied-variable data set: its column count, the heading pieces of
// each variable, and the list that joins them.
void varied_data_set(const OptWriterArgs& a) {
  const Int NDEC = std::max<Int>(a.NDEC, 0);
  rpt::Scratch area(kEntryWords * NDEC);
  if (!area.taken()) return;
  const Int blank = pack_word("");
  for (Int j = 1; j <= NDEC; ++j) {
    const Int e = area.loc() + kEntryWords * (j - 1);
    for (Int w = 0; w < kEntryWords; ++w) rpt::pool_i(e + w) = blank;
    rpt::pool_i(e) = pack_word("VARY");
    const Int option = 1;
    Int n = j;
    HDM_NUM2CH(&n, &option, rpt::pool_ptr(e + 1));
    const Int at = a.NVAR - NDEC + j;
    const VariedLabel l = varied_label(a, at >= 1 && at <= a.NVAR ? a.ENTRY(at) : 0);
    std::copy(std::begin(l.words), std::end(l.words), rpt::pool_ptr(e + 2));
  }

  const Int ida = sum::count_set("NCOL", NDEC);
  const Int idb = sum::heading_properties_set(kPiecesStored);
  const Int L = sum::new_list();
  sum::lset(L);
  sum::text(sum::kJoined, "(");
  sum::id_ref(sum::kPlain, idb);
  sum::text(sum::kPlain, "&");
  sum::id_ref(sum::kJoined, ida);
  sum::text(sum::kPlain, ")");
  sum::end();

  opt_data_set_head(a);
  for (Int j = 1; j <= NDEC; ++j) {
    const Int e = area.loc() + kEntryWords * (j - 1);
    for (Int p = 0; p < kPiecesStored; ++p) {
      const Int at = e + 2 * p;
      // A piece whose first word is blank is stored as the missing real.
      if (rpt::pool_i(at) == blank) {
        sum::real(sum::kPlain, rmiss());
      } else {
        sum::words(sum::kChar, rpt::pool_ptr(at), 8);
      }
    }
  }
  sum::text(sum::kPlain, ")");
  sum::end();
}

}  // namespace

void CVB_CMPLXR(const OptWriterArgs& a) {
  if (!opt_counts_agree(a)) return;
  opt_names(a, a.NCON);

  // Two lines kept together for the one that follows: the count the host
  // is documented to receive.
  rpt::keep(2, a.HEADER);
  const Int NPOINT = a.IPARAM(kCpxNpoint) >= imiss() ? a.N + 2 : a.IPARAM(kCpxNpoint);
  report(kParams, List{}.add(a.IPARAM(kCpxMaxit)).add(NPOINT));

  opt_final_values(a, a.lastloop(), *rpt::initv_int());

  if (rpt::summary_written()) {
    opt_status_records(a);
    varied_data_set(a);
  }
  if (rpt::results_library_called()) opt_results_library(a, 1, 3);
  CVB_DEFHIS(a.BLOCK, a.HEADER, a.table(kVTAB1), a.table(kLVTAB1));
}

}  // namespace cvb
