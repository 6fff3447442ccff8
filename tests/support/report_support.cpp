/*
 * Feeds a built convergence block to the report exports and reads back the report and summary
 * channels. ReportBlock refers to the host's own block and tables and adds the header and item
 * vectors that the exports take. A test builds the flowsheet first, then calls names or
 * final_values, then reads the lines.
 */
#include "report_support.h"

#include <sstream>

#include "cvb/block_layout.h"
#include "cvb/cvb.h"
#include "cvb/refhost.h"
#include "frame/slots.h"
#include "host_fixture.h"

namespace cvbtest {

std::vector<std::string> report_lines() {
  std::vector<std::string> out;
  const auto all = lines(CVBHOST_REPORT);
  for (std::size_t k = 0; k < all.size(); ++k) {
    // A page heading is its record and the empty record after it.
    if (all[k].find(" BLOCK:") <= 1 && all[k].find("PAGE") != std::string::npos) {
      // This step and the loop's own increment together pass over both records of the heading.
      ++k;
      continue;
    }
    out.push_back(all[k]);
  }
  return out;
}

std::vector<std::string> summary_lines() { return lines(CVBHOST_SUMMARY); }

void ReportTest::TearDown() { EXPECT_EQ(cvbhost_live_scratch(), 0) << "scratch records left taken"; }

// b and t are references into the host, so the built flowsheet has to outlive this object. The
// block's two identity words go into a header that is otherwise blank.
ReportBlock::ReportBlock(const std::string& id)
    : b(cvbhost::convergence_block(id)), t(cvbhost::tables()), header(32, w4("")) {
  const auto h = cvb::slots_of(header);
  h(HRP_HDR_BLOCKID) = b.identity[0];
  h(HRP_HDR_BLOCKID + 1) = b.identity[1];
  // Two words for each entry and two to spare, so the address stays valid for a block without
  // entries.
  tear_items.assign(2 * b.entries.size() + 2, 0);
  spec_items.assign(2 * b.spec_rows.size() + 2, 0);
}

void ReportBlock::names(std::int64_t kind, std::int64_t mode, std::int64_t unit) {
  const std::int64_t nv = nvar(), ns = nspec();
  const std::int64_t zero = 0;
  CVB_CBKNMS(&b.id, &kind, &mode, &nv, b.entries.data(), &ns, b.spec_rows.data(), cvbhost::word(t.t1), &t.lt1,
             cvbhost::word(t.t3), cvbhost::word(t.t2), &t.lt2, cvbhost::word(t.t6), &zero, &zero, &zero,
             cvbhost::word(t.spec), &t.lspec, &t.spec3, &zero, tear_items.data(), &zero, spec_items.data(), &unit);
}

// One value per element of codes. The third variable, for example, gets X = 30, ERR = 0.003 and
// NEW X = 30.003, so a printed number tells which variable it came from.
ReportBlock::Values ReportBlock::values() const {
  Values v;
  const std::size_t n = b.codes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double x = 10.0 * static_cast<double>(i + 1);
    const double e = 0.001 * static_cast<double>(i + 1);
    v.x.push_back(x);
    v.err.push_back(e);
    v.newx.push_back(x + e);
    v.tol.push_back(0.01);
    v.scale.push_back(rmiss());
    v.flags.push_back(w4(""));
  }
  return v;
}

void ReportBlock::final_values(Values& v) {
  // The count comes from x alone, so a test that resizes one per-variable vector of v must resize
  // the others too.
  const std::int64_t n = static_cast<std::int64_t>(v.x.size());
  const std::int64_t unit = HDM_FILES[13];
  const std::int64_t nv = nvar(), ns = nspec();
  const std::int64_t initv2 = 0;
  std::int64_t ident2[32] = {};
  CVB_CBKHIS(v.newx.data(), v.x.data(), v.err.data(), &n, &unit, b.codes.data(), b.identity.data(), ident2, &v.total,
             &v.status, &v.kind, b.entries.data(), &nv, cvbhost::word(t.t1), &t.lt1, cvbhost::word(t.t3),
             cvbhost::word(t.t2), &t.lt2, cvbhost::word(t.t6), &ns, v.flags.data(), header.data(), v.scale.data(),
             v.results.data(), v.tol.data(), &v.lastloop, &v.newton, &v.term, &b.id, cvbhost::word(t.spec), &t.lspec,
             &initv2);
}

}  // namespace cvbtest
