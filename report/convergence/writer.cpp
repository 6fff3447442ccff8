// The order of work that the nine equation-solving report writers share:
// block names, parameter lines, status and final values, status records,
// history table, plot requests, defined variables and the summary request.
#include "report/convergence/writer.h"

#include <algorithm>
#include <string>

#include "equations/brynew_layout.h"
#include "frame/output.h"
#include "report/common/report_host.h"
#include "report/convergence/cbk.h"
#include "report/convergence/history.h"

namespace cvb {

namespace {

constexpr Format kPerturb1{"(5X,'PERTURBATION SIZE (% OF RANGE):  ',A,2X,G12.5)"};
constexpr Format kStepN{"(38X,A,2X,G12.5)"};
constexpr Format kMaxStep1{"(5X,'MAXIMUM STEP SIZE (% OF RANGE):  ',A,2X,G12.5)"};
constexpr Format kTearTol{"(5X,'WEGSTEIN PARAMETERS  TEAR-TOL:   ',G12.5)"};
constexpr Format kTearRatio{"(5X,'WEGSTEIN PARAMETERS  TEAR-RATIO: ',G12.5)"};
constexpr Format kQminQmax{"(26X,'QMIN:       ',G12.5/26X,'QMAX:       ',G12.5)"};

constexpr Int kBothKinds = 3;
constexpr Int kSummaryRequests = 1;  // history mode: a single request is printed too
constexpr Int kAllVariables = 2;     // history mode: the tear histories cover X

bool given(Real v) { return v < rmiss(); }

}  // namespace

VariableLabel variable_label(const WriterArgs& a, Int row) {
  char name[256], desc[256];
  Int nname = 0, ndesc = 0, iflag = 0, kind = 0, w14 = 0;
  const Int iopt = 0, len = 256;
  Int r = row;
  HVA_VARLBL(a.table(30), a.table(31), a.table(32), a.table(33), a.table(34), a.table(35), &r, name, desc, &nname,
             &ndesc, &iflag, &kind, &w14, &iopt, &len);
  const auto text = [](const char* b, Int n) {
    return std::string(b, static_cast<std::size_t>(std::clamp<Int>(n, 0, 256)));
  };
  return {text(name, nname), text(desc, ndesc)};
}

Int tear_item_area() { return rpt::name_work_area(); }
Int spec_item_area(const WriterArgs& a) { return rpt::name_work_area() + 2 * a.ntear_streams(); }

Int long_frame_count(const WriterArgs& a) {
  return (a.ntear_streams() / 5) * 4 + a.NSPEC / 5 + (a.kind() == kBothKinds ? 2 : 1) + 4;
}

Int short_frame_count(const WriterArgs& a) {
  return a.ntear_streams() / 5 + a.NSPEC / 5 + (a.kind() == kBothKinds ? 2 : 1);
}

// The vectors' lengths come from the counts and the name areas from the
// tear-stream count: counts that contradict each other, or spec rows that
// are no rows of the spec table, leave nothing that could be printed
// truthfully, so the section is not written.
bool counts_agree(const WriterArgs& a) {
  const Int T = a.ntear_streams();
  if (a.N < 0 || a.NVAR < 0 || a.NSPEC < 0 || a.NSPEC > a.N || a.NSPEC > a.NVAR) return false;
  if (T < 0 || T > std::max(a.N, a.NVAR)) return false;
  for (Int i = 1; i <= a.NSPEC; ++i) {
    if (!rpt::table_row_ok(a.SPECRW(i), a.width(40))) return false;
  }
  // The name lines are set in the host's work area, two words an item: a
  // position of 0 or at the pool's end holds none.
  return rpt::in_pool(rpt::name_work_area(), 2 * (T + a.NSPEC) + 2);
}

void write_block(const WriterArgs& a, const WriterMethod& m) {
  if (!counts_agree(a)) return;
  // 1. The block ID into slots 6 and 7 of the report header (the page
  // headings show it).
  const Slots<Int> header(a.HEADER);
  header(HRP_HDR_BLOCKID) = a.IDENT[rpt::kIdBlock - 1];
  header(HRP_HDR_BLOCKID + 1) = a.IDENT[rpt::kIdBlock];

  // 2. Block names.
  rpt::keep(m.frame_count, a.HEADER);
  const Int unit = report_unit();
  CVB_CBKNMS({.BLOCK = a.BLOCK,
              .KIND = a.kind(),
              .MODE = -2,
              .NVAR = a.NVAR,
              .ENTRY = a.ENTRY,
              .NSPEC = a.NSPEC,
              .SPECRW = a.SPECRW,
              .VTAB1 = a.table(30),
              .LVTAB1 = a.width(31),
              .VTAB2 = a.table(33),
              .LVTAB2 = a.width(34),
              .SPCTAB = a.table(39),
              .LSPCTB = a.width(40),
              .TRITEM = rpt::pool_ptr(tear_item_area()),
              .SPITEM = rpt::pool_ptr(spec_item_area(a)),
              .IUNIT = unit});

  // 3, 4. Parameter lines.
  rpt::keep(m.param_count, a.HEADER);
  if (m.parameters != nullptr) m.parameters(a);

  // 5. Status and final values.
  CVB_CBKHIS({.NEWX = a.NEWX,
              .X = a.X,
              .ERR = a.ERR,
              .N = a.N,
              .IUNIT = unit,
              .CODES = a.CODES,
              .IDENT = a.IDENT,
              .IDENT2 = a.IDENT2,
              .NTOTAL = a.iterations(),
              .ISTAT = a.status(),
              .KIND = a.kind(),
              .ENTRY = a.ENTRY,
              .NVAR = a.NVAR,
              .VTAB1 = a.table(30),
              .LVTAB1 = a.table(31),
              .VTAB3 = a.table(32),
              .VTAB2 = a.table(33),
              .LVTAB2 = a.table(34),
              .VTAB6 = a.table(35),
              .NSPEC = a.NSPEC,
              .FLAGS = a.FLAGS,
              .HEADER = a.HEADER,
              .SCALE = a.SCALE,
              .IRES = a.IRES,
              .TOL = a.TOL,
              .NLAST = a.lastloop(),
              .NNEWT = m.newton_count,
              .ITERM = a.IRES(18),
              .BLOCK = a.BLOCK,
              .SPCTAB = a.table(39),
              .LSPCTB = a.width(40)});

  // 6. Status records.
  if (rpt::summary_written()) {
    CVB_BLKSTS({.ident = a.IDENT,
                .method = a.IDENT + (rpt::kIdMethod - 1),
                .status = a.status(),
                .slot16 = a.IRES(16),
                .ntear = a.ntear_streams(),
                .block = a.BLOCK});
  }

  // 7. History table.
  if (a.ICONV(40) < 1) return;
  CVB_HISTAB(a);

  // 8. Plot requests.
  if (a.requests() == imiss()) return;
  const Int rows = a.IHMODE == kAllVariables ? a.N : a.NSPEC + a.kept_tears();
  if (rows < 1) return;
  rpt::Scratch tear_marks(std::max<Int>(a.kept_tears(), 1));
  rpt::Scratch row_marks(rows);
  if (!tear_marks.taken() || !row_marks.taken()) return;
  Int list = a.requests();
  const Int at = HDM_LOCATI(&list);
  const Int L = at > 0 ? HDM_LENTHI(&list) : 0;
  HistoryAreas areas{.tears = tear_marks.loc(), .rows = row_marks.loc(), .nrows = rows};
  const Int printed = (L < 2 && a.IHMODE >= kSummaryRequests) ? std::min<Int>(L, 1) : L - 1;
  for (Int e = 1; e <= printed; ++e) CVB_HISPLT(a, rpt::pool_i(at + e - 1), areas);
  CVB_DEFHIS(a.BLOCK, a.HEADER, a.T[0], a.T[1]);
  if (L >= 1) CVB_HISSUM(a, rpt::pool_i(at + L - 1), areas);
}

void spec_step_lines(const WriterArgs& a) {
  const Int n = a.NSPEC;
  if (n < 1) return;
  // The spec items that CVB_CBKNMS left: (spec, context) pairs.
  const Int items = spec_item_area(a);
  const bool hier = rpt::hierarchy_has_blocks();
  const auto name = [&](Int i) {
    const std::string s = rpt::hier_name(rpt::pool_i(items + 2 * i - 1), rpt::pool_i(items + 2 * i - 2));
    return hier ? s : rpt::pad(s, 8);
  };
  for (Int i = 1; i <= n; ++i) {
    const Real r = a.RPARAM(broyden_param::perturbation(i));
    const Real size = given(r) ? 100.0 * r : 1.0;
    const std::string s = name(i);
    report(i == 1 ? kPerturb1 : kStepN, List{}.add(std::string_view(s)).add(size));
  }
  rpt::keep(n, a.HEADER);
  for (Int i = 1; i <= n; ++i) {
    const Real r = a.RPARAM(broyden_param::largest_step(n, i));
    const Real step = given(r) ? 100.0 * r : 100.0;
    const std::string s = name(i);
    report(i == 1 ? kMaxStep1 : kStepN, List{}.add(std::string_view(s)).add(step));
  }
  const Real tear_tol = a.RPARAM(broyden_param::kTearTol);
  const Real tear_ratio = a.RPARAM(broyden_param::kTearRatio);
  if (given(tear_tol)) {
    rpt::keep(1, a.HEADER);
    report(kTearTol, List{}.add(tear_tol));
  }
  if (given(tear_ratio)) {
    rpt::keep(1, a.HEADER);
    report(kTearRatio, List{}.add(tear_ratio));
  }
  if (given(tear_tol) || given(tear_ratio)) {
    rpt::keep(2, a.HEADER);
    report(kQminQmax, List{}.add(a.RPARAM(broyden_param::kQMIN)).add(a.RPARAM(broyden_param::kQMAX)));
  }
}

}  // namespace cvb
