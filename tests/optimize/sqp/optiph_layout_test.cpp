// The SQP block's layouts against their table: every named offset for one
// set of sizes, and the views landing on them.
#include <gtest/gtest.h>

#include <vector>

#include "optimize/sqp/optiph_layout.h"

namespace {

using namespace cvb::sqp;
using cvb::Int;

// Pins the 1-based slot numbers that the layout functions compute for the SQP work vectors, then
// checks that the views read those slots. The first test compares each offset with a literal, so a
// change in any block's size shows up in the blocks placed after it. The second takes its expected
// slots from the same layouts, so it relies on the first for their absolute values.
struct Offset {
  const char* name;
  Int got;
  Int want;
};

// N = 3, NDEC = 2 (NTEAR = 1), M = 4, P = 5, C = 3, KIW = 40, KIW31 = 2.
TEST(SqpWorkAreas, OffsetsFollowTheTable) {
  // The arguments are N, M, NTEAR here, but NDEC, P, C for the history.
  const RworkLayout r = rwork_layout(3, 4, 1);
  const HistoryLayout h = history_layout(2, 5, 3);
  const IworkLayout w = iwork_layout(3, 1, 40, 2);
  const Offset table[] = {
      {"LJAC", r.LJAC, 1},
      {"LXB", r.LXB, 17},
      {"LDXU", r.LDXU, 21},
      {"LDXL", r.LDXL, 29},
      {"1.0E-6", r.LSMALL, 37},
      {"LXS", r.LXS, 45},
      {"LFS", r.LFS, 48},
      {"LFC", r.LFC, 52},
      {"LGRAD", r.LGRAD, 56},
      {"LFOBJ", r.LFOBJ, 60},
      {"LDIR", r.LDIR, 68},
      {"LHESS", r.LHESS, 72},
      {"HESS+", r.LHLIB, 88},
      {"LLAM", r.LLAM, 92},
      {"LRES", r.LRES, 96},
      {"LWEG", r.LWEG, 121},
      {"LWEG2", r.LWEG2, 122},
      {"LFERR", r.LFERR, 127},
      {"LFPT", r.LFPT, 132},
      {"LOBJP", r.LOBJP, 144},
      {"LXPT", r.LXPT, 147},
      {"LLIB", r.LLIB, 150},
      {"STEP", h.STEP, 13},
      {"SCALEDIV", h.SCALEDIV, 15},
      {"MAXSTEP", h.MAXSTEP, 17},
      {"XHIST", h.XHIST, 19},
      {"H1", h.H1, 31},
      {"H2", h.H2, 37},
      {"H3", h.H3, 43},
      {"H4", h.H4, 49},
      {"HC", h.HC, 55},
      {"HSP", h.HSP, 73},
      {"H6", h.H6, 76},
      {"RPARAM length", h.length, 81},
      {"flags", w.FIXED, 20},
      {"VF02AA iw", w.LIBW, 26},
      {"its length", w.LIBWN, 14},
      {"map", w.MAP, 41},
      {"groups", w.GROUP, 44},
      {"KTYP", w.KTYP, 51},
      {"IWORK length", w.length, 51},
  };
  // EXPECT rather than ASSERT, so one run lists every row that moved.
  for (const Offset& o : table) EXPECT_EQ(o.got, o.want) << o.name;
}

TEST(SqpWorkAreas, ViewsLandOnTheirSlots) {
  const Int N = 3, M = 4, NT = 1, D = 2, P = 5, C = 3;
  const RworkLayout r = rwork_layout(N, M, NT);
  // Ten words past LLIB's own slot, so the library part runs from 150 to 160.
  std::vector<double> rwork(static_cast<std::size_t>(r.LLIB + 10));
  for (std::size_t k = 0; k < rwork.size(); ++k) rwork[k] = static_cast<double>(k + 1);  // slot k holds k
  const RworkViews v =
      rwork_views({rwork.data(), static_cast<Int>(rwork.size())}, static_cast<Int>(rwork.size()), N, M, NT);
  // Stored by columns of M: two full columns, then row 2, gives slot 1 + 8 + 1 = 10.
  EXPECT_EQ(v.JAC(2, 3), r.LJAC + 2 * M + 1);
  EXPECT_EQ(v.OBJSCALE, r.LFOBJ + 1);
  EXPECT_EQ(v.STEP(2), r.LFOBJ + 1 + 2);
  // res counts from 0, unlike FERR below, whose index 1 is its first slot.
  EXPECT_EQ(v.res(10), r.LRES + 10);
  EXPECT_EQ(v.FERR(1), r.LFERR);
  EXPECT_EQ(v.FPT(4, 2), r.LFPT + M + 3);
  EXPECT_EQ(v.HLIB(N + 2), r.LLAM);  // the multipliers follow the N+1 words
  EXPECT_EQ(v.LIBN, 11);

  const HistoryLayout h = history_layout(D, P, C);
  std::vector<double> rparam(static_cast<std::size_t>(h.length));
  for (std::size_t k = 0; k < rparam.size(); ++k) rparam[k] = static_cast<double>(k + 1);
  const HistoryViews hv = history_views({rparam.data(), h.length}, D, P, C);
  EXPECT_EQ(hv.XHIST(2, 4), 13 + 3 * D + 3 * D + 2 - 1);  // j = 2 at k = 3
  EXPECT_EQ(hv.OBJ(5), h.H1 + 5);
  // The last constraint value, slot 55 + 15 + 2 = 72, just before HSP at 73.
  EXPECT_EQ(hv.CHIST(3, 6), h.HC + 5 * C + 3 - 1);
  EXPECT_EQ(hv.PRICE(3), h.HSP + 2);
  // COUNT also starts at 0, so index P is the last word, 76 + 5 = 81.
  EXPECT_EQ(hv.COUNT(5), h.length);
}

}  // namespace
