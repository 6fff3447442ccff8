// Driving the convergence-block report pieces through their exports for a
// block built from a typed flowsheet description, and reading what they
// wrote: report lines without page headings, summary records.
#ifndef CVB_TESTS_SUPPORT_REPORT_SUPPORT_H
#define CVB_TESTS_SUPPORT_REPORT_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/flowsheet/flowsheet.h"
#include "host_fixture.h"
#include "words.h"

namespace cvbtest {

// Report lines since the last clear, page headings left out, trailing
// blanks removed.
std::vector<std::string> report_lines();
// Summary records, one a line.
std::vector<std::string> summary_lines();

// A reset host; every scratch record a test's routines take is given back.
class ReportTest : public HostTest {
 protected:
  void TearDown() override;
};

// The writer-side state of one convergence block.
struct ReportBlock {
  explicit ReportBlock(const std::string& id);
  const cvbhost::BuiltBlock& b;
  const cvbhost::Tables& t;
  std::vector<std::int64_t> header;  // the report-header vector
  std::vector<std::int64_t> tear_items, spec_items;
  int64_t nvar() const { return static_cast<int64_t>(b.entries.size()); }
  int64_t nspec() const { return static_cast<int64_t>(b.spec_rows.size()); }

  // CVB_CBKNMS with the block's own tables.
  void names(std::int64_t kind, std::int64_t mode, std::int64_t unit);

  // The final values of the block's variables and the counts.
  struct Values {
    std::vector<double> newx, x, err, tol, scale;
    std::vector<std::int64_t> flags;
    std::vector<std::int64_t> results = std::vector<std::int64_t>(20, 0);
    std::int64_t status = 1, total = 5, lastloop = 5, newton = 0;
    std::int64_t term = 0;
    std::int64_t kind = 3;
  };
  // Values for every variable: X = 10 i, ERR = 0.001 i, TOL 0.01,
  // NEW X = X + ERR, scale RMISS, flags blank.
  Values values() const;
  void final_values(Values& v);
};

}  // namespace cvbtest

#endif  // CVB_TESTS_SUPPORT_REPORT_SUPPORT_H
