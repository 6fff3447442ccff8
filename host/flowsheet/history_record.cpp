// The writer arguments of a built convergence block: final values, method
// parameters and the stored iterations laid out as the writers read them
// (layout in history_record.h).
#include "host/flowsheet/history_record.h"

#include <algorithm>
#include <stdexcept>

#include "host/data/pool.h"
#include "host/data/text.h"
#include "host/flowsheet/model.h"
#include "host/flowsheet/writer_head.h"

namespace cvbhost {

namespace {

// Both parameter vectors are resized to exactly this length, so a short one is padded and a longer
// one is cut.
constexpr std::size_t kParams = 60;

// Turns the name into its row and searches the block's rows for it, since their order is the order
// of X. With rows {7, 3, 9}, a name on row 3 gives 2.
std::int64_t number_in_x(const BuiltBlock& b, const std::string& name) {
  const std::int64_t row = variable_row(name);
  for (std::size_t k = 0; k < b.rows.size(); ++k) {
    if (b.rows[k] == row) return static_cast<std::int64_t>(k) + 1;
  }
  // A variable that exists elsewhere in the flowsheet but not in this block ends here too.
  throw std::invalid_argument("not a variable of the block: " + name);
}

}  // namespace

WriterCall writer_call(const std::string& id, const BlockRunDesc& run) {
  const BuiltBlock& b = convergence_block(id);
  const Tables& t = tables();
  const double RMISS = HDM_RGLOB[0];
  WriterCall w;
  // Must come first: it sets w.n and sizes iconv to 64 slots, which the code below relies on when
  // it writes slots 16, 38 and 40.
  fill_writer_head(w, b, run.report_level, run.status);
  const std::int64_t N = w.n;
  const std::int64_t H = static_cast<std::int64_t>(run.history.size());
  w.nspec = static_cast<std::int64_t>(b.spec_rows.size());
  // Indexes are slot numbers less one. With 7 iterations and lastloop -1, slot 16 becomes 8 and
  // slot 38 becomes 7.
  w.iconv[15] = run.iterations + 1;
  w.iconv[37] = run.lastloop < 0 ? run.iterations : run.lastloop;
  w.iconv[39] = H + 1;
  w.iparam = run.iparam;
  w.iparam.resize(kParams, 0);
  w.rparam = run.rparam;
  w.rparam.resize(kParams, RMISS);
  w.spec_rows = b.spec_rows;
  // The closing 0 is not counted: nspec was taken from the block's own list.
  w.spec_rows.push_back(0);
  w.inewt.assign(kWriterResults, 0);
  w.inewt[6] = run.newton;

  // Final values.
  fill_final_values(w, run, static_cast<std::size_t>(N), N);
  const auto pick = value_or;
  // One element past the N values, so that each array has an element to point at even when N is 0.
  for (auto* v : {&w.x, &w.err, &w.newx, &w.tol, &w.xmin, &w.xmax, &w.scale}) v->push_back(0.0);
  w.flags.push_back(kBlankWord);

  // Tables.
  w.t1 = t.t1;
  w.lt1 = t.lt1;
  w.t3 = t.t3;
  w.t2 = t.t2;
  w.lt2 = t.lt2;
  w.t6 = t.t6;
  w.spec = t.spec;
  w.lspec = t.lspec;
  w.spec3 = t.spec3;

  // History.
  const std::int64_t R = std::max<std::int64_t>(H, 1);
  const std::int64_t NTH = static_cast<std::int64_t>(run.kept.size());
  // R is at least 1 even with no stored iteration, while slot 40 still reports the true H.
  w.lhist = R;
  w.mode = run.mode;
  w.nthis.assign(static_cast<std::size_t>(NTH + 1), 0);
  w.nthis[0] = NTH;
  for (std::int64_t k = 1; k <= NTH; ++k)
    w.nthis[static_cast<std::size_t>(k)] = number_in_x(b, run.kept[static_cast<std::size_t>(k - 1)]);
  // Room for `items` rows of R values, never less than one element: 3 items with R = 4 take 12, no
  // items take 1.
  const auto area = [&](std::int64_t items) {
    return std::vector<double>(static_cast<std::size_t>(std::max<std::int64_t>(items * R, 1)), 0.0);
  };
  w.htval = area(NTH);
  w.hterr = area(NTH);
  w.htrat = area(NTH);
  w.hsval = area(w.nspec);
  w.hserr = area(w.nspec);
  w.hsrat = area(w.nspec);
  w.hmaxr = area(1);
  w.hmaxv = area(1);
  for (std::int64_t j = 1; j <= H; ++j) {
    const IterationDesc& it = run.history[static_cast<std::size_t>(j - 1)];
    for (std::int64_t i = 1; i <= w.nspec; ++i) {
      // Zero-based form of (i - 1) R + j: with R = 5, spec 2 at iteration 3 lands at index 7. A
      // value the iteration does not give is stored as RMISS.
      const auto at = static_cast<std::size_t>((i - 1) * R + j - 1);
      const auto k = static_cast<std::size_t>(i - 1);
      w.hsval[at] = pick(it.spec_value, k, RMISS);
      w.hserr[at] = pick(it.spec_error, k, RMISS);
      w.hsrat[at] = pick(it.spec_ratio, k, RMISS);
    }
    for (std::int64_t s = 1; s <= NTH; ++s) {
      const auto at = static_cast<std::size_t>((s - 1) * R + j - 1);
      const auto k = static_cast<std::size_t>(s - 1);
      w.htval[at] = pick(it.tear_value, k, RMISS);
      w.hterr[at] = pick(it.tear_error, k, RMISS);
      w.htrat[at] = pick(it.tear_ratio, k, RMISS);
    }
    w.hmaxr[static_cast<std::size_t>(j - 1)] = it.max_ratio;
    // number_in_x throws on a name it cannot match, so "no variable" is turned into 0 before the
    // call.
    w.hmaxv[static_cast<std::size_t>(j - 1)] =
        it.max_var.empty() ? 0.0 : static_cast<double>(number_in_x(b, it.max_var));
  }
  // Each variable's tear-stream entry: its stream's entry, or its own
  // entry as a calculator tear.
  w.hmaxe.assign(static_cast<std::size_t>(N + 1), 0);
  // b.rows must hold at least N rows, N being the number of the block's codes. A variable without
  // a match keeps 0.
  for (std::int64_t i = 1; i <= N; ++i) {
    const std::int64_t row = b.rows[static_cast<std::size_t>(i - 1)];
    const VarRow* v = var_row(row);
    if (v == nullptr) continue;
    for (std::size_t e = 0; e < b.entries.size(); ++e) {
      const std::int64_t en = b.entries[e];
      // A negative entry is the negated row of a calculator tear, a positive one a row that stands
      // for its whole stream. With entries {12, -30}, variables on row 12's stream get 1, and row
      // 30, if not on that stream, gets 2.
      const bool calc = en < 0 && -en == row;
      const VarRow* ev = en > 0 ? var_row(en) : nullptr;
      // The test for stream 0 keeps two variables without a stream from matching each other. A
      // varied variable is left out even when it lies on the tear stream.
      const bool stream =
          en > 0 && ev != nullptr && v->stream != 0 && ev->stream == v->stream && v->desc.kind != VarKind::kVaried;
      if (calc || stream) {
        w.hmaxe[static_cast<std::size_t>(i - 1)] = static_cast<std::int64_t>(e) + 1;
        break;
      }
    }
  }

  // The defined-variable table option in the block record.
  if (run.table_option) {
    // Pool positions are 1-based, hence the - 1. The length check keeps the write inside the
    // block's record, which lives in the pool and not in w.
    const Id bid = b.id;
    const std::int64_t L = HDM_LOCATI(&bid);
    if (L > 0 && HDM_LENTHI(&bid) >= kBlockTableOption) pool(L + kBlockTableOption - 1).i = 1;
  }
  return w;
}

}  // namespace cvbhost
