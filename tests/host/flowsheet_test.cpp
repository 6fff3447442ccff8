// Flowsheet services of the reference host: names in flat and
// hierarchical flowsheets, streams, mole/mass conversion, variable codes
// and labels, and the block record as the report writers read it.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "cvb/block_layout.h"
#include "cvb/host.h"
#include "cvb/refhost.h"
#include "flowsheet_fixture.h"
#include "host/flowsheet/flowsheet.h"
#include "host_fixture.h"
#include "words.h"

namespace {

using cvbtest::HostTest;
using cvbtest::text_of_words;

std::string name_of(int64_t context, int64_t object, int64_t len = 89) {
  std::string buf(static_cast<std::size_t>(len), 'x');
  HHI_GETNAME(&context, &object, buf.data(), &len);
  return buf;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string qualid(int64_t id) {
  int64_t w[HDM_QUALID_WORDS], nw = -1;
  HDM_QUALID(&id, w, &nw);
  return trimmed(text_of_words(w, static_cast<int>(nw)));
}

class FlowsheetTest : public HostTest {};

TEST_F(FlowsheetTest, FlatNamesArePlainIds) {
  cvbhost::build(cvbtest::example_flowsheet());
  const int64_t top = HHI_TOPCNTR(), m1 = -1, one = 1;
  EXPECT_EQ(HHI_COUNT(&top, &m1, &one), 0);
  EXPECT_EQ(HHI_STKPEEK(), top);
  const int64_t s1 = cvbhost::stream_id("S1"), mix = cvbhost::block_id("MIX1"), c1 = cvbhost::block_id("C-1");
  const std::string n = name_of(top, s1);
  EXPECT_EQ(n, "S1" + std::string(87, ' '));  // blank-filled to the buffer's end
  EXPECT_EQ(trimmed(name_of(0, mix)), "MIX1");
  EXPECT_EQ(HHI_BLKCNTR(&mix), top);
  EXPECT_EQ(qualid(c1), "C-1");
  EXPECT_EQ(HDM_FHRDIR(&c1), 0);
  EXPECT_EQ(trimmed(name_of(top, top)), "");
  EXPECT_EQ(trimmed(name_of(top, 987654)), "");  // unknown object
}

TEST_F(FlowsheetTest, HierarchicalNamesAreSeenFromTheirContext) {
  cvbhost::build(cvbtest::example_flowsheet(true));
  const int64_t top = HHI_TOPCNTR(), m1 = -1, one = 1;
  const int64_t h1 = cvbhost::level_id("H1"), h2 = cvbhost::level_id("H1.H2");
  EXPECT_EQ(HHI_COUNT(&top, &m1, &one), 2);
  EXPECT_EQ(HHI_COUNT(&h1, &m1, &one), 1);
  const int64_t mix = cvbhost::block_id("MIX1"), s1 = cvbhost::stream_id("S1");
  EXPECT_EQ(HHI_BLKCNTR(&mix), h2);
  int64_t mix_number = 1;  // MIX1 is the first block described
  EXPECT_EQ(HHI_BLKCNTR(&mix_number), h2);
  int64_t calc_number = 2;
  EXPECT_EQ(HHI_BLKCNTR(&calc_number), h1);
  struct Case {
    int64_t context, object;
    const char* name;
  } cases[] = {
      {top, mix, "H1.H2.MIX1"}, {0, mix, "H1.H2.MIX1"}, {h1, mix, "H2.MIX1"},
      {h2, mix, "MIX1"},        {h2, s1, "H1.S1"},  // outside the context: the full name
      {top, h2, "H1.H2"},       {h1, h2, "H2"},         {h2, h2, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trimmed(name_of(c.context, c.object)), c.name) << c.name;
  EXPECT_EQ(name_of(top, mix, 6), "2.MIX1");  // too long for the buffer: the last characters
  EXPECT_EQ(qualid(mix), "H1.H2.MIX1");
  const int64_t c1 = cvbhost::block_id("C-1");
  EXPECT_EQ(qualid(HDM_FHRDIR(&c1)), "H1.C-1");
  cvbhost::enter("H1");
  EXPECT_EQ(HHI_STKPEEK(), h1);
  EXPECT_THROW(cvbhost::enter("H9"), std::invalid_argument);
}

TEST_F(FlowsheetTest, StreamsAndSubstreams) {
  cvbhost::build(cvbtest::example_flowsheet());
  int64_t s2 = cvbhost::stream_id("S2"), w1, w2, loc, w3;
  HSS_LOCATS(&s2, &w1, &w2, &loc, &w3);
  ASSERT_GT(loc, 0);
  EXPECT_EQ(w1, 2);
  EXPECT_EQ(w2, 2);
  EXPECT_EQ(HSS_NPHASE(&loc), 2);
  int64_t sid[2], a, b;
  HSS_GETSID(&s2, sid, &a, &b);
  EXPECT_EQ(text_of_words(sid, 2), "S2      ");
  EXPECT_EQ(text_of_words(&HDM_POOL[loc + 4].i, 2), "S2      ");  // the ID at R + 5
  int64_t pid[2];
  for (int64_t k : {int64_t{1}, int64_t{2}, int64_t{3}, HDM_IGLOB[7]}) {
    HSS_PID(&loc, &k, pid);
    EXPECT_EQ(text_of_words(pid, 2), k == 1 ? "MIXED   " : k == 2 ? "CISOLID " : "        ") << k;
  }
  int64_t bad = 424242, badloc = 17;
  HSS_LOCATS(&bad, &w1, &w2, &loc, &w3);
  EXPECT_EQ(loc, 0);
  EXPECT_EQ(HSS_NPHASE(&badloc), 0);
}

TEST_F(FlowsheetTest, MoleMassConversionBothWays) {
  cvbhost::build(cvbtest::example_flowsheet());
  const int64_t s1 = cvbhost::stream_id("S1"), s2 = cvbhost::stream_id("S2");
  const int64_t code = cvbhost::variable_code("S1 ETHANOL");
  struct Case {
    int64_t stream, comp, code, att, sub;
    double factor;  // mass / mole; 1 when left as it is
  } cases[] = {
      {s1, 2, code, 31, 0, 46.07},  // ETHANOL
      {s1, 1, 1, 3, 15, 18.015},    // flow with sub-code 15
      {s2, 2, 1, 31, 0, 60.08},     // SAND: counted over the substreams
      {s1, 2, -5, 0, 0, 46.07},     // a negative code converts too
      {s1, 2, 1, 1, 0, 1.0},        // a temperature is no component flow
      {s1, 0, 1, 31, 0, 1.0},       // no component
      {s1, 3, 1, 31, 0, 1.0},       // beyond the stream's components
      {999, 1, 1, 31, 0, 1.0},      // unknown stream
  };
  for (const auto& c : cases) {
    double v = 2.0, work = 0.0;
    const int64_t to_mass = 1, to_mole = -1;
    HSS_MOLMAS(&v, &c.code, &c.stream, &c.comp, &to_mass, &c.att, &c.sub, &work);
    EXPECT_DOUBLE_EQ(v, 2.0 * c.factor);
    EXPECT_DOUBLE_EQ(work, c.factor);
    HSS_MOLMAS(&v, &c.code, &c.stream, &c.comp, &to_mole, &c.att, &c.sub, &work);
    EXPECT_DOUBLE_EQ(v, 2.0);
  }
  double miss = HDM_RGLOB[0], work;
  const int64_t one = 1, two = 2, att = 31, sub = 0;
  HSS_MOLMAS(&miss, &code, &s1, &two, &one, &att, &sub, &work);
  EXPECT_EQ(miss, HDM_RGLOB[0]);
}

TEST_F(FlowsheetTest, VariableCodesDecodeIntoKindAttributeAndRow) {
  cvbhost::build(cvbtest::example_flowsheet());
  struct Case {
    const char* name;
    int64_t kind, att, row;
  } cases[] = {{"S1 WATER", 1, 32, 1},
               {"S1 ETHANOL", 1, 31, 2},
               {"S2 TEMP", 2, 1, 3},
               {"CALC1 X", 4, 0, 4},
               {"MIX1 DUTY", 3, 7, 5}};
  for (const auto& c : cases) {
    const int64_t code = cvbhost::variable_code(c.name), neg = -code;
    double r = 0;
    int64_t att = -1, sub = -1;
    EXPECT_EQ(HVA_IVTDEC(&code, &r, &att, &sub), c.kind) << c.name;
    EXPECT_EQ(att, c.att);
    EXPECT_EQ(sub, 0);
    EXPECT_EQ(r, static_cast<double>(c.row));
    EXPECT_EQ(HVA_IVTDEC(&neg, &r, &att, &sub), c.kind);  // taken as its absolute value
  }
  for (int64_t junk : {int64_t{0}, int64_t{17}, int64_t{5000000000LL}, INT64_MIN}) {
    double r;
    int64_t att, sub;
    EXPECT_EQ(HVA_IVTDEC(&junk, &r, &att, &sub), 0) << junk;
  }
  const int64_t flow = 3 * HVA_CODE_KIND + 3 * HVA_CODE_ATTR + 15 * HVA_CODE_SUB + 7;
  double r;
  int64_t att, sub;
  EXPECT_EQ(HVA_IVTDEC(&flow, &r, &att, &sub), 3);
  EXPECT_EQ(att, 3);
  EXPECT_EQ(sub, 15);
}

TEST_F(FlowsheetTest, IdentifyingWordsLabelsAndDescriptions) {
  cvbhost::build(cvbtest::example_flowsheet());
  const int64_t code = cvbhost::variable_code("S1 WATER"), one = 1;
  int64_t uc, name[4], sids[4], aids[4], cid[2];
  HVA_VARIDS(&code, &uc, name, sids, aids, cid, &one);
  EXPECT_EQ(uc, CVBHOST_UNIT_MOLE_FLOW);
  EXPECT_EQ(text_of_words(name, 4), "S1 WATER        ");
  EXPECT_EQ(text_of_words(sids, 4), "S1      MIXED   ");
  EXPECT_EQ(text_of_words(aids, 4), "MOLEFLOW        ");
  EXPECT_EQ(text_of_words(cid, 2), "WATER   ");
  const int64_t stale = code + 1;  // row 2's row number with row 1's kind and attribute
  HVA_VARIDS(&stale, &uc, name, sids, aids, cid, &one);
  EXPECT_EQ(uc, 0);
  EXPECT_EQ(text_of_words(name, 4), std::string(16, ' '));

  const cvbhost::Tables& t = cvbhost::tables();
  int64_t row = cvbhost::variable_row("MIX1 DUTY"), nn, nd, flag, kind, w14, iopt = 0, len = 89;
  char lab[89], desc[89];
  HVA_VARLBL(cvbhost::word(t.t1), &t.lt1, cvbhost::word(t.t3), cvbhost::word(t.t2), &t.lt2, cvbhost::word(t.t6), &row,
             lab, desc, &nn, &nd, &flag, &kind, &w14, &iopt, &len);
  EXPECT_EQ(trimmed(std::string(lab, 89)), "MIXER DUTY");
  EXPECT_EQ(nn, 10);
  EXPECT_EQ(trimmed(std::string(desc, 89)), "HEAT DUTY OF THE MIXER MIX1, VARIED TO MEET THE OUTLET TEMPERATURE");
  EXPECT_EQ(nd, 66);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(kind, 3);
  // Buffer length 1: word-packed, the label in 12 words, the description in 10.
  int64_t wl[12], wd[10], len1 = 1;
  row = -cvbhost::variable_row("S2 TEMP");  // an entry's sign is ignored
  HVA_VARLBL(cvbhost::word(t.t1), &t.lt1, cvbhost::word(t.t3), cvbhost::word(t.t2), &t.lt2, cvbhost::word(t.t6), &row,
             wl, wd, &nn, &nd, &flag, &kind, &w14, &iopt, &len1);
  EXPECT_EQ(trimmed(text_of_words(wl, 12)), "S2 TEMP");
  EXPECT_EQ(trimmed(text_of_words(wd, 10)), "S2 TEMP");  // no description: the label
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(kind, 2);
}

TEST_F(FlowsheetTest, BlockRecordReadsAsTheWritersReadIt) {
  cvbhost::build(cvbtest::example_flowsheet());
  const cvbhost::BuiltBlock& b = cvbhost::convergence_block("C-1");
  ASSERT_NE(b.id, 0);
  const auto P = [](int64_t pos) -> cvb_word& { return HDM_POOL[pos - 1]; };
  int64_t L, Q, len;
  HDM_LOCATM(&b.id, &L, &Q, &len);
  ASSERT_GT(L, 0);
  ASSERT_GT(Q, 0);
  const int64_t S = L + P(L + 9).i;
  const auto w = [&](int64_t j) { return P(S + j).i; };
  const int64_t N = 5, NDEC = 1, NCON = 1, NENT = static_cast<int64_t>(b.entries.size());
  EXPECT_EQ(b.n_tear, 4);
  EXPECT_EQ(w(7) + w(8) - w(44), 3);  // the tear-stream variables
  EXPECT_EQ(w(44), 1);
  EXPECT_EQ(w(28), b.id);
  // Entries: the two tear streams, the calculator tear, the varied variable.
  ASSERT_EQ(NENT, 4);
  EXPECT_GT(b.entries[0], 0);
  EXPECT_EQ(b.entries[2], -cvbhost::variable_row("CALC1 X"));
  EXPECT_EQ(b.entries[3], cvbhost::variable_row("MIX1 DUTY"));
  EXPECT_EQ(b.entries[NENT - NDEC - w(44)], b.entries[2]);  // kind 4 row: entry NENT - NDEC - w44 + 1
  // Descriptors: variable 3 (S2 TEMP) leads to stream S2 through its entry.
  const int64_t T = S + 2 * w(1) + w(24) + w(22) + w(12) + w(19) + w(3) + w(7) + 4 * w(8) + (w(3) + w(8)) * w(2) +
                    w(2) + NENT + NDEC + N + NCON;
  ASSERT_GT(T, S + w(48) + w(47));  // the descriptors do not overlap the lists
  const cvbhost::Tables& t = cvbhost::tables();
  const auto row_stream = [&](int64_t i) {
    const int64_t entry = P(T + 3 * i - 3).i;
    const int64_t r = b.entries[entry - 1];
    return P(t.t1 + (r - 1) * t.lt1).i;
  };
  EXPECT_EQ(row_stream(1), cvbhost::stream_id("S1"));
  EXPECT_EQ(row_stream(3), cvbhost::stream_id("S2"));
  EXPECT_EQ(P(T + 3 * 1 - 2).i, 1);             // substream MIXED
  EXPECT_EQ(P(T + 3 * 3 - 2).i, HDM_IGLOB[7]);  // S2 TEMP: no substream
  const int64_t g2 = T + 3 * N + P(T + 3 * 2 - 1).i;
  EXPECT_EQ(text_of_words(&P(g2).i, 6), "ETHANOL MASSFLOW        ");
  EXPECT_EQ(P(g2 + 6).i, CVBHOST_UNIT_MASS_FLOW);
  // Defined variable values by iteration, found through slot 2 of HDM_PERTB.
  const int64_t D = w(47) + w(49);
  ASSERT_EQ(D, 1);
  EXPECT_EQ(P(S + w(48)).i, cvbhost::variable_row("CALC1 Y"));
  for (int64_t it : {int64_t{1}, int64_t{2}}) {
    HDM_PERTB[1] = it;
    const int64_t V = (HDM_PERTB[1] - 1) * D + P(S + w(48) - 1).i;
    EXPECT_EQ(P(Q + V + 1 - 2).r, it == 1 ? 1.5 : 2.5);
  }
  // The identity area, the block's name object and its ID.
  const int64_t Dpos = L + P(L + 7).i;
  EXPECT_EQ(text_of_words(&P(Dpos + 16).i, 3), "BROYDEN     ");
  EXPECT_EQ(text_of_words(&b.identity[0], 2), "C-1     ");
  EXPECT_EQ(text_of_words(&P(HDM_BLKID(&b.number)).i, 2), "C-1     ");
  const int64_t R = HDM_LOCATI(&P(S + 28).i);
  EXPECT_EQ(P(R + 31).i, b.id);
  // Own tolerances and trace thresholds of the tear streams.
  const int64_t tl = L + P(L + HDM_BLK_TOLS - 1).i;
  ASSERT_EQ(P(tl).i, 1);
  EXPECT_EQ(P(tl + 1).i, cvbhost::stream_id("S1"));
  EXPECT_EQ(P(tl + 2).r, 1.0E-3);
  const int64_t tr = L + P(L + HDM_BLK_TRACE - 1).i;
  ASSERT_EQ(P(tr).i, 3);  // one per substream: S1 has one, S2 two
  EXPECT_EQ(P(tr + 3).r, 2.0E-5);
  // The spec's name in the names table and in the spec table.
  EXPECT_EQ(text_of_words(&P(b.names + (N - b.n_tear + 1 - 1) * b.lnames).i, 3), "DS1         ");
  const int64_t srow = b.spec_rows[0];
  EXPECT_EQ(P(t.spec + (srow - 1) * t.lspec + 15).i, cvbhost::spec_id("DS1"));
  // Variable table 1: word 16 of the calculator tear is minus its block number.
  const int64_t calc_row = cvbhost::variable_row("CALC1 X");
  const int64_t owner_number = -P(t.t1 + (calc_row - 1) * t.lt1 + 15).i;
  EXPECT_EQ(text_of_words(&P(HDM_BLKID(&owner_number)).i, 2), "CALC1   ");
  EXPECT_EQ(text_of_words(&P(t.t2 + (calc_row - 1) * t.lt2 + 1).i, 2), "X       ");
}

// The names of cvb/block_layout.h against the record's table of offsets:
// every word of the table's sum a different prime, so that a wrong or
// missing word shows in the sum.
TEST(BlockLayout, NamesMatchTheTableOfOffsets) {
  cvb_word area[64] = {};
  const int64_t w1 = 2, w2 = 3, w3 = 5, w7 = 7, w8 = 11, w12 = 13, w19 = 17, w22 = 19, w24 = 23;
  area[1].i = w1;
  area[2].i = w2;
  area[3].i = w3;
  area[7].i = w7;
  area[8].i = w8;
  area[12].i = w12;
  area[19].i = w19;
  area[22].i = w22;
  area[24].i = w24;
  area[28].i = 97;  // not in the sum
  const int64_t NENT = 29, NDEC = 31, N = 37, NCON = 41;
  EXPECT_EQ(cvb_descriptor_offset(area, NENT, NDEC, N, NCON),
            2 * w1 + w24 + w22 + w12 + w19 + w3 + w7 + 4 * w8 + (w3 + w8) * w2 + w2 + NENT + NDEC + N + NCON);
  EXPECT_EQ(cvb_conv_word(area, HDM_CNV_OWNID), 97);
  // Variable i's three words at T + 3i - 3 to T + 3i - 1.
  EXPECT_EQ(cvb_descriptor_word(1, HDM_DSC_ENTRY), 0);
  EXPECT_EQ(cvb_descriptor_word(4, HDM_DSC_SUBSTREAM), 3 * 4 - 2);
  EXPECT_EQ(cvb_descriptor_word(4, HDM_DSC_GROUP), 3 * 4 - 1);
  // The group at T + 3N + c: words 0-1 component, 2-3 attribute, 4-5
  // element, 6 the unit class.
  EXPECT_EQ(cvb_group_word(5, 8, HDM_GRP_COMPONENT), 15 + 8);
  EXPECT_EQ(cvb_group_word(5, 8, HDM_GRP_ATTRIBUTE), 15 + 8 + 2);
  EXPECT_EQ(cvb_group_word(5, 8, HDM_GRP_ELEMENT), 15 + 8 + 4);
  EXPECT_EQ(cvb_group_word(5, 8, HDM_GRP_UCLASS), 15 + 8 + 6);
}

TEST_F(FlowsheetTest, PlotRequestsAndPlotOptionsAreRecords) {
  cvbhost::FlowsheetDesc d = cvbtest::example_flowsheet();
  d.convergence[0].plots = {{6, true, false, {1, 0, 1}, {}, {1}}, {35, false, true, {}, {}, {}}};
  cvbhost::build(d);
  const cvbhost::BuiltBlock& b = cvbhost::convergence_block("C-1");
  EXPECT_EQ(b.convergence[2], 2);   // tear streams
  EXPECT_EQ(b.convergence[7], 4);   // NTEAR
  EXPECT_EQ(b.convergence[17], 3);  // kind
  const int64_t list = b.convergence[38];
  ASSERT_EQ(HDM_LENTHI(&list), 2);
  const int64_t first = HDM_POOL[HDM_LOCATI(&list) - 1].i, second = HDM_POOL[HDM_LOCATI(&list)].i;
  const auto slot = [](int64_t id, int k) { return HDM_POOL[HDM_LOCATI(&id) + k - 2].i; };
  EXPECT_EQ(slot(first, 1), 6);
  EXPECT_EQ(slot(first, 8), 1);
  EXPECT_EQ(slot(first, 9), 0);
  EXPECT_EQ(slot(slot(first, 10), 3), 1);
  EXPECT_EQ(HDM_LENTHI(&HDM_POOL[HDM_LOCATI(&first) + 12 - 1].i), 1);  // slot 13: one mark per spec
  EXPECT_EQ(slot(second, 1), 35);
  EXPECT_EQ(slot(second, 10), 0);
  EXPECT_EQ(cvbhost::convergence_block("C-1").convergence[38], list);
  cvbhost::build(cvbtest::example_flowsheet());
  EXPECT_EQ(cvbhost::convergence_block("C-1").convergence[38], HDM_IGLOB[7]);  // no requests

  cvbhost_set_plot_options(1, 0, 1);
  const int64_t options = HDM_OPTIONS_ID;
  const int64_t plot = HDM_POOL[HDM_LOCATI(&options) + HDM_OPT_PLOT - 2].i;
  EXPECT_EQ(slot(plot, 1), 1);
  EXPECT_EQ(slot(plot, 2), 0);
  EXPECT_EQ(slot(plot, 3), 1);
}

TEST_F(FlowsheetTest, BadDescriptionsPlaceNothingAndRebuildsGiveBackTheirWords) {
  cvbhost::build(cvbtest::example_flowsheet());
  const int64_t used = cvbhost_pool_used();
  cvbhost::build(cvbtest::example_flowsheet(true));
  cvbhost::build(cvbtest::example_flowsheet());
  EXPECT_EQ(cvbhost_pool_used(), used);
  struct Case {
    const char* what;
    void (*spoil)(cvbhost::FlowsheetDesc&);
  } cases[] = {
      {"unknown stream", [](cvbhost::FlowsheetDesc& d) { d.variables[0].stream = "S9"; }},
      {"unknown component", [](cvbhost::FlowsheetDesc& d) { d.variables[0].component = "GOLD"; }},
      {"unknown owner", [](cvbhost::FlowsheetDesc& d) { d.variables[3].owner = "NOBODY"; }},
      {"unknown variable", [](cvbhost::FlowsheetDesc& d) { d.convergence[0].variables.push_back("ZZ"); }},
      {"tear stream without variable",
       [](cvbhost::FlowsheetDesc& d) {
         d.convergence[0].tears.push_back({"S2", 0, {}});
         d.convergence[0].variables = {"S1 WATER"};
       }},
      {"attribute out of range", [](cvbhost::FlowsheetDesc& d) { d.variables[1].attr = 100; }},
      {"twice", [](cvbhost::FlowsheetDesc& d) { d.streams.push_back(d.streams[0]); }},
      {"bad level", [](cvbhost::FlowsheetDesc& d) { d.blocks[0].level = "H1..H2"; }},
  };
  for (const auto& c : cases) {
    cvbhost::FlowsheetDesc d = cvbtest::example_flowsheet();
    c.spoil(d);
    EXPECT_ANY_THROW(cvbhost::build(d)) << c.what;
  }
  EXPECT_NE(cvbhost::convergence_block("C-1").id, 0);  // the last good flowsheet stands
}

}  // namespace
