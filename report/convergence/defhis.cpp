// The defined variables of a block by iteration: one table column per
// variable, in report units, and its data set of the results summary.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "report/common/hisdst.h"
#include "report/common/report_host.h"
#include "report/convergence/cbk.h"
#include "report/convergence/history.h"

namespace cvb {

namespace {

constexpr Int kHeadWords = 6;
constexpr Int kCellWords = 3;
constexpr Int kColumnsPerPage = 5;
constexpr Int kFmtOption = 11;
constexpr Int kDefinedHistory = 8;
// Method codes whose rows the block record counts differently.
constexpr Int kRowsFromZero = 10;
constexpr Int kRowsCounted1 = 11;
constexpr Int kRowsCounted2 = 12;
// The block's own table option (block record word 20) and the host's
// global one (slot 3 of HDM_RPTGLB); either at 1 prints the table.
constexpr Int kBlockTableOption = 20;
inline bool global_table_option() { return HDM_RPTGLB[2] == 1; }

}  // namespace

void CVB_DEFHIS(Int block, const Int* header, const Int* T1, const Int* LT1) {
  const rpt::BlockRecord br(block);
  if (!br.found()) return;
  const Int method = br.slot(HDM_BLK_METHOD);
  Int rows = 0;
  if (method == kRowsFromZero) {
    rows = br.slot(HDM_BLK_ROWS_M1) + 1;
  } else if (method == kRowsCounted1 || method == kRowsCounted2) {
    rows = br.slot(HDM_BLK_ROWS);
  } else {
    rows = br.slot(HDM_BLK_ROWS_P1) - 1;
  }
  const Int D = br.defined_count();
  if (rows < 1 || D < 1) return;
  // Values of row r (from 1) at word (r - 1) D + base + j - 1 of the real
  // record; rows that the record does not hold are missing.
  const Int base = br.defined_base();
  Int id = block;
  const Int nreal = HDM_LENTHR(&id);
  const auto value = [&](Int r, Int j) {
    const Int k = (r - 1) * D + base + j - 1;
    return (br.Q() > 0 && k >= 1 && k <= nreal) ? rpt::pool_r(br.Q() + k - 1) : rmiss();
  };

  rpt::Scratch heads(D * kHeadWords), cells(D * rows * kCellWords), rowlab(rows * kCellWords);
  if (!heads.taken() || !cells.taken() || !rowlab.taken()) return;
  std::vector<std::vector<Real>> Y(static_cast<std::size_t>(D));
  std::vector<Int> ids(static_cast<std::size_t>(2 * D), pack_word(""));
  for (Int j = 1; j <= D; ++j) {
    Int row = br.defined_row(j);
    // The label from the variable tables that the host keeps in the pool.
    char name[256], desc[256];
    Int nname = 0, ndesc = 0, iflag = 0, kind = 0, w14 = 0;
    const Int iopt = 0, len = 256, zero = 0;
    HVA_VARLBL(&zero, &zero, &zero, &zero, &zero, &zero, &row, name, desc, &nname, &ndesc, &iflag, &kind, &w14, &iopt,
               &len);
    const std::string label(name, static_cast<std::size_t>(std::clamp<Int>(nname, 0, 256)));
    pack_words(rpt::pad(label, 4 * kHeadWords), rpt::pool_ptr(heads.loc() + (j - 1) * kHeadWords), kHeadWords);
    pack_words(rpt::pad(rpt::fit(label, 8), 8), ids.data() + 2 * (j - 1), 2);
    // Report units by the variable's units code, word 10 of its row of the
    // first variable table.
    const Int ucode = (T1 != nullptr && LT1 != nullptr && *LT1 >= 10 && row > 0) ? T1[(row - 1) * *LT1 + 9] : 0;
    for (Int rr = 1; rr <= rows; ++rr) {
      Real v = value(rr, j);
      Real out = v;
      std::array<Int, 3> unit{};
      Int dir = 1, iset = 1, P = 0, Q = 0, nc = 0, w12 = 0, w13 = 0, w14b = 0;
      Real A = 1.0, B = 0.0;
      const Int iunit = HDM_IGLOB[4], iopt2 = HDM_IGLOB[1];
      HVA_AUUCNV(&v, &ucode, &out, unit.data(), &dir, &iset, &P, &Q, &A, &B, &nc, &w12, &w13, &w14b, &iunit, &iopt2);
      Y[static_cast<std::size_t>(j - 1)].push_back(out);
      const Int option = kFmtOption, key = 0;
      HDM_FMTCNV(&out, &option, &key, rpt::pool_ptr(cells.loc() + ((j - 1) * rows + rr - 1) * kCellWords));
    }
  }
  for (Int rr = 1; rr <= rows; ++rr) {
    const Int number = method == kRowsFromZero ? rr - 1 : rr;
    pack_words(rpt::pad(std::to_string(number), 12), rpt::pool_ptr(rowlab.loc() + (rr - 1) * kCellWords), kCellWords);
  }
  const std::string title = "DEFINED VARIABLE VALUES IN VARIABLE GROUPS";
  std::vector<Int> tw(title.size() / 4 + 1, pack_word(""));
  pack_words(title, tw.data(), static_cast<Int>(tw.size()));
  std::array<Int, kHeadWords> rowhd{};
  pack_words(rpt::pad("ITER NO.", 4 * kHeadWords), rowhd.data(), kHeadWords);
  const Int print = (br.slot(kBlockTableOption) == 1 || global_table_option()) ? 1 : 0;
  const Int ncpp = kColumnsPerPage, nwhead = kHeadWords, ntitle = static_cast<Int>(title.size());
  if (print != 0) rpt::page(0, 1, header);
  HRP_PRTAB1(&print, &ncpp, &rows, &D, &nwhead, rpt::pool_ptr(heads.loc()), rpt::pool_ptr(cells.loc()), header,
             tw.data(), &ntitle, rowhd.data(), rpt::pool_ptr(rowlab.loc()));

  if (rpt::summary_written()) {
    std::vector<Int> flags(static_cast<std::size_t>(D), 0);
    std::vector<Real> all;
    for (const auto& y : Y) all.insert(all.end(), y.begin(), y.end());
    // The block's identity vector, from its record.
    std::array<Int, 32> idv{};
    idv.fill(pack_word(""));
    const Int at = rpt::pool_i(br.L() + HDM_BLK_IDENT - 1) > 0 ? br.L() + rpt::pool_i(br.L() + HDM_BLK_IDENT - 1) : 0;
    if (at > 0) std::copy(rpt::pool_ptr(at), rpt::pool_ptr(at) + 19, idv.begin());
    CVB_HISDST({.H = kDefinedHistory,
                .npoint = rows,
                .ncurve = D,
                .cflags = {flags.data(), D},
                .ids = ids.data(),
                .names = ids.data(),
                .nnames = D,
                .Y = all.data(),
                .ldy = rows,
                .ident = idv.data(),
                .block = block,
                .first = 1});
  }
}

}  // namespace cvb
