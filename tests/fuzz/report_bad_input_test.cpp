// Bad input to the report exports: counts that contradict each other,
// locations outside the pool, extreme name-line settings. Each call must
// stay inside the vectors and the pool (the sanitizer build holds us to
// that), give back every scratch record and print nothing false.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "cvb/refhost.h"
#include "flowsheet_fixture.h"
#include "host/flowsheet/history_record.h"
#include "report_support.h"

namespace {

using cvbtest::ReportTest;
using Int = std::int64_t;
constexpr Int kMax = std::numeric_limits<Int>::max();
constexpr Int kMin = std::numeric_limits<Int>::min();
// Negative and equal to none of the positions in the case tables, where -1, -3 and kMin are cases
// of their own. The tests compare against it and allocate a record instead, so the value itself is
// never passed on as a location.
constexpr Int kScratch = -424242;  // a location that stands for a scratch record of the pool

// --- the nine equation writers over a block with tear streams and specs ---

using Writer = decltype(&CVB_WEGSTR);
// All the writers share the signature of CVB_WEGSTR, which is where Writer is taken from. The name
// becomes part of the gtest name, so it may hold only letters, digits and underscores.
struct NamedWriter {
  const char* name;
  Writer writer;
};
const NamedWriter kWriters[] = {{"wegstr", CVB_WEGSTR}, {"direcr", CVB_DIRECR}, {"secanr", CVB_SECANR},
                                {"inhalr", CVB_INHALR}, {"brystr", CVB_BRYSTR}, {"bryspr", CVB_BRYSPR},
                                {"bryder", CVB_BRYDER}, {"newtnr", CVB_NEWTNR}, {"mltvrr", CVB_MLTVRR}};

// One way to spoil a call that is otherwise well formed. The function pointer takes lambdas
// without captures only. A damage may change the call or, as the name-area rows do, a global that
// the writer reads.
struct WriterDamage {
  const char* name;
  void (*apply)(cvbhost::WriterCall&);
};

const WriterDamage kDamage[] = {
    {"nspec_above_n", [](cvbhost::WriterCall& c) { c.nspec = c.n + 3; }},
    {"nvar_below_nspec",
     [](cvbhost::WriterCall& c) {
       // nvar is taken from the old nspec, so this line must come before the increase. With nspec
       // 1 the call ends up with nvar 0 and nspec 3; the test for zero keeps nvar from turning
       // negative here.
       c.nvar = c.nspec > 0 ? c.nspec - 1 : 0;
       c.nspec += 2;
     }},
    {"negative_counts",
     [](cvbhost::WriterCall& c) {
       // The step that grows the vectors skips counts of zero or less, so the vectors keep the
       // size they were built with.
       c.n = -1;
       c.nvar = -5;
       c.nspec = -2;
     }},
    {"tear_count_negative", [](cvbhost::WriterCall& c) { c.iconv[2] = -1; }},
    {"tear_count_huge", [](cvbhost::WriterCall& c) { c.iconv[2] = 1000000; }},
    {"iteration_counter_min", [](cvbhost::WriterCall& c) { c.iconv[15] = kMin; }},
    {"iteration_counter_max", [](cvbhost::WriterCall& c) { c.iconv[15] = kMax; }},
    {"stored_iterations_huge", [](cvbhost::WriterCall& c) { c.iconv[39] = kMax; }},
    {"spec_row_zero",
     [](cvbhost::WriterCall& c) {
       for (auto& r : c.spec_rows) r = 0;
     }},
    {"spec_row_beyond_table",
     [](cvbhost::WriterCall& c) {
       for (auto& r : c.spec_rows) r = kMax;
     }},
    // The host's name work area (HDM_WORK slot 2) at 0 or at the pool's
    // end: the writers read past the pool (issue 30).
    {"name_area_zero", [](cvbhost::WriterCall&) { HDM_WORK[1] = 0; }},
    // Variable codes of IMISS decoded as a row number (issue 30).
    {"codes_imiss",
     [](cvbhost::WriterCall& c) {
       for (auto& k : c.codes) k = 2147483647;
     }},
    {"name_area_at_the_pool_end", [](cvbhost::WriterCall&) { HDM_WORK[1] = HDM_POOL_SIZE; }},
};

class WriterBadInput : public ReportTest, public ::testing::WithParamInterface<std::tuple<std::size_t, std::size_t>> {};

// The parameter is a pair of indexes, first into kWriters and then into kDamage. The body expects
// nothing of the output; its own part is that the writer returns, whatever the damage.
TEST_P(WriterBadInput, StaysInsideItsVectorsAndGivesBackItsRecords) {
  const auto [w, d] = GetParam();
  cvbhost::FlowsheetDesc desc = cvbtest::example_flowsheet();
  desc.convergence[0].kind = 3;
  cvbhost::build(desc);
  cvbhost::BlockRunDesc run;
  run.iparam.assign(20, 0);
  run.iparam[0] = 30;
  run.rparam.assign(60, cvbtest::rmiss());
  run.status = 3;
  run.iterations = 3;
  // Three iterations to match run.iterations, with errors and ratios that shrink as 1/j. At j = 2
  // the spec ratio is 5 and the tear ratios are 25 and -10, so max_ratio, also 25, agrees with the
  // largest of them.
  for (int j = 1; j <= 3; ++j) {
    cvbhost::IterationDesc it;
    it.spec_value = {1.0 * j};
    it.spec_error = {0.1 / j};
    it.spec_ratio = {10.0 / j};
    it.tear_value = {10.0 + j, 300.0 + j};
    it.tear_error = {0.5 / j, -2.0 / j};
    it.tear_ratio = {50.0 / j, -20.0 / j};
    it.max_ratio = 50.0 / j;
    it.max_var = "S1 WATER";
    run.history.push_back(it);
  }
  run.kept = {"S1 WATER", "S2 TEMP"};
  cvbhost::WriterCall call = cvbhost::writer_call("C-1", run);
  // Applied once the call is complete, so that filling it in cannot overwrite the damage, and
  // before the vectors are sized, so that they follow the damaged counts.
  kDamage[d].apply(call);
  // Vectors sized by the counts the call says, where those are larger.
  const auto grow = [](auto& v, Int n) {
    // Only lengthens, and fills new elements with zero. A count of n + 3 thus has real storage
    // behind it, and reading that far is no overrun by the test's own doing. The limit of 1000
    // keeps an extreme count from turning into a huge allocation.
    if (n > 0 && n < 1000 && static_cast<Int>(v.size()) < n) v.resize(static_cast<std::size_t>(n));
  };
  // Each vector is grown for all three counts, whichever of them a writer loops over, so it ends
  // at least as long as the largest count below 1000.
  for (Int n : {call.n, call.nvar, call.nspec}) {
    grow(call.newx, n), grow(call.x, n), grow(call.err, n), grow(call.tol, n), grow(call.xmin, n);
    grow(call.xmax, n), grow(call.scale, n), grow(call.codes, n), grow(call.flags, n);
    grow(call.entries, n), grow(call.spec_rows, n);
  }
  call.call(kWriters[w].writer);
  SUCCEED();
}

// Nine writers times thirteen damages give 117 tests. Both ranges come from the table sizes, so a
// new row in either table is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Writers,
                         WriterBadInput,
                         ::testing::Combine(::testing::Range<std::size_t>(0, std::size(kWriters)),
                                            ::testing::Range<std::size_t>(0, std::size(kDamage))),
                         [](const auto& p) {
                           // The std::string comes first because two plain char pointers cannot be
                           // added. A name reads like wegstr_nspec_above_n.
                           return std::string(kWriters[std::get<0>(p.param)].name) + "_" +
                                  kDamage[std::get<1>(p.param)].name;
                         });

// --- CVB_CBKNMS: counts, rows and modes from the host ---

struct BlockNamesCase {
  const char* name;
  // Relative to the block, so the cases hold whatever its size: -100 on a block of 3 entries gives
  // a count of -97.
  Int nvar_add, nspec_add;  // added to the block's own counts
  Int mode;
  // As 0 is taken to mean no change, the bad values are given as -1, kMin or kMax.
  Int entry, spec_row;  // 0: the block's own
};

class BlockNamesBadInput : public ReportTest, public ::testing::WithParamInterface<BlockNamesCase> {};

TEST_P(BlockNamesBadInput, ReadsOnlyItsTablesRows) {
  const BlockNamesCase& c = GetParam();
  cvbhost::FlowsheetDesc desc = cvbtest::example_flowsheet();
  desc.convergence[0].kind = 3;
  cvbhost::build(desc);
  const cvbhost::BuiltBlock& b = cvbhost::convergence_block("C-1");
  const cvbhost::Tables& t = cvbhost::tables();
  std::vector<Int> entries = b.entries, rows = b.spec_rows;
  // Eight spare slots cover the largest addition in the table, 4, and make the writes to element 0
  // below valid even for a block without entries or specs.
  entries.resize(entries.size() + 8, 0);
  rows.resize(rows.size() + 8, 1);
  if (c.entry != 0) entries[0] = c.entry;
  if (c.spec_row != 0) rows[0] = c.spec_row;
  // Counted from the block's own vectors, not from the padded copies; otherwise each case would
  // start 8 too high.
  const Int nv = static_cast<Int>(b.entries.size()) + c.nvar_add;
  const Int ns = static_cast<Int>(b.spec_rows.size()) + c.nspec_add;
  const Int kind = 3, mode = c.mode, unit = HDM_FILES[13], zero = 0;
  // Two words per entry and two to spare, sized after the padding so that counts raised by a case
  // still fit.
  std::vector<Int> tear_items(2 * entries.size() + 2), spec_items(2 * rows.size() + 2);
  CVB_CBKNMS(&b.id, &kind, &mode, &nv, entries.data(), &ns, rows.data(), cvbhost::word(t.t1), &t.lt1,
             cvbhost::word(t.t3), cvbhost::word(t.t2), &t.lt2, cvbhost::word(t.t6), &zero, &zero, &zero,
             cvbhost::word(t.spec), &t.lspec, &t.spec3, &zero, tear_items.data(), &zero, spec_items.data(), &unit);
  SUCCEED();
}

// Each case departs from the block in one respect only and leaves the rest at 0, with mode -2
// unless the mode is what is tested, so a failure points to a single argument.
INSTANTIATE_TEST_SUITE_P(Cbknms,
                         BlockNamesBadInput,
                         ::testing::Values(BlockNamesCase{"nspec_above_nvar", 0, 4, -2, 0, 0},
                                           BlockNamesCase{"negative_nvar", -100, 0, -2, 0, 0},
                                           BlockNamesCase{"mode_max", 0, 0, kMax, 0, 0},
                                           BlockNamesCase{"mode_min", 0, 0, kMin, 0, 0},
                                           BlockNamesCase{"entry_beyond_table", 0, 0, -2, kMax, 0},
                                           BlockNamesCase{"calculator_entry_min", 0, 0, -2, kMin, 0},
                                           BlockNamesCase{"spec_row_zero", 0, 0, -2, 0, -1},
                                           BlockNamesCase{"spec_row_beyond_table", 0, 0, -2, 0, kMax}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- CVB_CBKNMS2: where the lines go and how they are set ---

struct NamesCase {
  const char* name;
  Int loc;  // kScratch, or this position
  Int P, G;
  Int expect_lines;  // -1: any count; otherwise the count stored
};

class NamesBadInput : public ReportTest, public ::testing::WithParamInterface<NamesCase> {};

TEST_P(NamesBadInput, WritesOnlyInsideThePool) {
  const NamesCase& c = GetParam();
  cvbhost::build(cvbtest::example_flowsheet());
  std::vector<Int> items;
  // Five items named A to E, each a name word followed by a zero word: 10 words before the resize.
  for (int k = 0; k < 5; ++k) {
    const char name[2] = {static_cast<char>('A' + k), 0};
    items.push_back(cvbtest::w4(name));
    items.push_back(0);
  }
  items.resize(20, 0);  // room for 4-word items when G is negative
  // nlines starts at -7, which is no possible count, so the later check for zero or more also
  // shows that the routine stored a result. id stays 0 unless a record is allocated.
  Int n = 5, P = c.P, G = c.G, words = 64, id = 0, loc = 0, nlines = -7, unused = 0;
  if (c.loc == kScratch) {
    HDM_ALLOCI(&words, &id, &loc);
  } else {
    loc = c.loc;
  }
  // Read after any allocation, so that only the call under test can account for a change. It is
  // compared only for positions given by the case, since the place of a scratch record is the
  // allocator's choice.
  const Int before = HDM_POOL[HDM_POOL_SIZE - 1].i;
  CVB_CBKNMS2(items.data(), &n, &P, &unused, &loc, &nlines, &G);
  if (id != 0) HDM_ATFREE(&id);
  if (c.expect_lines >= 0) {
    EXPECT_EQ(nlines, c.expect_lines);
  }
  EXPECT_GE(nlines, 0);
  if (c.loc != kScratch) {
    EXPECT_EQ(HDM_POOL[HDM_POOL_SIZE - 1].i, before) << "the pool's last word was written";
  }
}

// Every position outside the pool must yield a count of 0, not an untouched -7. The extreme gaps
// and items per line go to a valid record, where any count of zero or more will do.
INSTANTIATE_TEST_SUITE_P(Cbknms2,
                         NamesBadInput,
                         ::testing::Values(NamesCase{"valid_record", kScratch, 2, 2, 2},
                                           NamesCase{"loc_zero", 0, 2, 2, 0},
                                           NamesCase{"loc_negative", -1, 2, 2, 0},
                                           NamesCase{"loc_min", kMin, 2, 2, 0},
                                           NamesCase{"loc_at_pool_end", HDM_POOL_SIZE, 2, 2, 0},
                                           NamesCase{"loc_beyond_pool", HDM_POOL_SIZE + 10, 2, 2, 0},
                                           NamesCase{"gap_min", kScratch, 2, kMin, -1},
                                           NamesCase{"gap_huge", kScratch, 2, 1000000000000, -1},
                                           NamesCase{"per_line_huge", kScratch, kMax, 2, -1},
                                           NamesCase{"per_line_min", kScratch, kMin, 2, -1},
                                           NamesCase{"both_huge", kScratch, kMax, kMax, -1}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- CVB_CONSUM: descriptor positions and counted texts ---

struct ConsumCase {
  const char* name;
  Int kind;
  Int ldesc;  // kScratch, or this position
  Int count;  // TEXT(1) of kind -2
};

class ConsumBadInput : public ReportTest, public ::testing::WithParamInterface<ConsumCase> {};

TEST_P(ConsumBadInput, ReadsOnlyInsideThePool) {
  const ConsumCase& c = GetParam();
  cvbhost::build(cvbtest::example_flowsheet());
  HDM_RPTGLB[11] = 2;
  const Int name[4] = {cvbtest::w4("R"), cvbtest::w4(""), cvbtest::w4(""), cvbtest::w4("")};
  // The first word is the count and three words of text follow, so the extreme counts of kind -2
  // claim something the array does not hold.
  const Int text[4] = {c.count, cvbtest::w4("AB"), cvbtest::w4("CD"), cvbtest::w4("EF")};
  const Int blank8[2] = {cvbtest::w4(""), cvbtest::w4("")};
  Int words = 64, id = 0, loc = c.ldesc;
  // Replaces the marker in loc with the position of a real record; the other cases keep the
  // position they were given.
  if (c.ldesc == kScratch) HDM_ALLOCI(&words, &id, &loc);
  const Int kind = c.kind, rows = 1, nname = 1, flag = 0, pos = -2, nident = 1;
  const double r = 1.0;
  Int status = 0, block = 1;
  std::vector<Int> ident(32, cvbtest::w4(""));
  CVB_CONSUM(&kind, &rows, name, &nname, &r, &r, &r, &r, text, &flag, blank8, &pos, ident.data(), &nident, &loc,
             &status, &block);
  if (id != 0) HDM_ATFREE(&id);
  SUCCEED();
}

// Some descriptors start at HDM_POOL_SIZE - 2 or - 1, others at the end or beyond, so both the
// start and the extent of a descriptor come into play. The kind -2 cases use position 1, which
// leaves the count as the only odd value.
INSTANTIATE_TEST_SUITE_P(Consum,
                         ConsumBadInput,
                         ::testing::Values(ConsumCase{"kind4_valid_record", 4, kScratch, 0},
                                           ConsumCase{"kind4_desc_zero", 4, 0, 0},
                                           ConsumCase{"kind4_desc_negative", 4, -1, 0},
                                           ConsumCase{"kind4_desc_min", 4, kMin, 0},
                                           ConsumCase{"kind4_desc_at_pool_end", 4, HDM_POOL_SIZE, 0},
                                           ConsumCase{"kindm4_desc_beyond_pool", -4, HDM_POOL_SIZE + 5, 0},
                                           ConsumCase{"kind5_desc_at_pool_end", 5, HDM_POOL_SIZE - 2, 0},
                                           ConsumCase{"kindm5_desc_at_pool_end", -5, HDM_POOL_SIZE, 0},
                                           ConsumCase{"kind8_desc_at_pool_end", 8, HDM_POOL_SIZE - 1, 0},
                                           ConsumCase{"kindm8_desc_huge", -8, kMax, 0},
                                           ConsumCase{"kind6_desc_negative", 6, -3, 0},
                                           ConsumCase{"kindm2_count_huge", -2, 1, kMax},
                                           ConsumCase{"kindm2_count_negative", -2, 1, -5},
                                           ConsumCase{"kindm2_count_min", -2, 1, kMin}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
