// One iteration history as a data set of the results summary: its
// identifier sets (points, columns, properties, names), the list set that
// joins them, and the values point by point.
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "report/common/hisdst.h"
#include "report/common/report_host.h"
#include "report/common/summary.h"

namespace cvb {

namespace {

// Indexed by the history kind H, 0 to 8, so the order is fixed and the range check in CVB_HISDST
// has to follow the size of this array. Kinds 2 and 7 share a name, as do 5 and 6.
constexpr std::array<std::string_view, 9> kHistoryNames{"SECANT  ", "IHDSPC  ", "IHTSV2  ", "IHTSER  ", "IHTSERT ",
                                                        "IHMXET  ", "IHMXET  ", "IHTSV2  ", "HISVGP  "};

void data_set(const HisdstArgs& a, Int L) {
  sum::text(sum::kPlain, "DSET");
  sum::text(sum::kPlain, "CONVERGENCE");
  sum::method_path(a.ident + (rpt::kIdMethod - 1));
  // A zero result leaves no path to write, so the 8-character block ID of the identity vector
  // stands in.
  Int dir = HDM_FHRDIR(&a.block);
  if (dir != 0) {
    sum::block_path(dir);
  } else {
    sum::words(sum::kPlain, a.ident + (rpt::kIdBlock - 1), 8);
  }
  sum::text(sum::kPlain, kHistoryNames[static_cast<std::size_t>(a.H)]);
  sum::list_ref(L);
  sum::text(sum::kPlain, "(");
  // A point is three runs over the curves: with two curves it reads mark 1, mark 2, identifier 1,
  // identifier 2, value 1, value 2. With no points the parentheses stay empty.
  for (Int j = 1; j <= a.npoint; ++j) {
    for (Int c = 1; c <= a.ncurve; ++c) sum::integer(sum::kPlain, a.cflags(c) != 1 ? 1 : 0);
    for (Int c = 1; c <= a.ncurve; ++c) sum::words(sum::kChar, a.ids + 2 * (c - 1), 8);
    // Curves are columns of Y, ldy apart: with ldy 50, point 3 of curve 2 is Y[52].
    for (Int c = 1; c <= a.ncurve; ++c) sum::real(sum::kPlain, a.Y[(c - 1) * a.ldy + j - 1]);
  }
  sum::text(sum::kPlain, ")");
  sum::end();
}

}  // namespace

void CVB_HISDST(const HisdstArgs& a) {
  if (a.H < 0 || a.H > 8 || a.npoint < 0 || a.ncurve < 0) return;
  // The error histories of the tear streams share the list set of the
  // variables written just before them.
  if (a.H == 3 || a.H == 4 || (a.H == 1 && a.first == 0)) {
    data_set(a, rpt::sum_current_list());
    return;
  }
  std::vector<Int> ids;
  // The order of the pushes is the order of the references in the list set below.
  ids.push_back(sum::count_set("NPOINT ", a.npoint));
  if (a.H != 6 && a.H != 7) {
    const Int ncol = a.ncurve + 1;
    ids.push_back(sum::count_set("NCOL", ncol - 1));
    // Three curves ask for 4 headings; eight would give 9 and are held at 6.
    ids.push_back(sum::heading_properties_set(std::min<Int>(ncol, 6)));
    ids.push_back(sum::label_properties_set());
  }
  Int id = sum::idset();
  sum::text(sum::kKeyword, "PROPERTIES");
  sum::integer(sum::kFirst, a.H == 7 ? 263 : 131);
  sum::text(sum::kClose, "*1");
  sum::end();
  ids.push_back(id);
  if (a.H == 1 || a.H == 2 || a.H == 8) {
    id = sum::idset();
    sum::text(sum::kKeyword, a.H == 1 ? "SPECNAME" : a.H == 2 ? "STRID" : "VARGPID");
    sum::text(sum::kJoined, "(");
    for (Int i = 1; i <= a.nnames; ++i) sum::words(sum::kChar, a.names + 2 * (i - 1), 8);
    sum::text(sum::kPlain, ")");
    sum::end();
    ids.push_back(id);
  }
  const Int L = sum::new_list();
  sum::lset(L);
  sum::text(sum::kJoined, "(");
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) sum::text(sum::kPlain, "&");
    // The last reference takes kClose, so a set added later must be pushed before this loop.
    sum::id_ref(i + 1 == ids.size() ? sum::kClose : sum::kPlain, ids[i]);
  }
  sum::end();
  data_set(a, L);
}

}  // namespace cvb
