// The one status table: every kernel family's ISTAT values, their texts
// and the ones the loop ends on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "cvb/converge.hpp"
#include "loop/status_text.h"

namespace {

using cvb::Method;

TEST(StatusTable, OneRowPerFamilyAndValueEachWithAText) {
  std::set<std::pair<cvb::KernelFamily, std::int64_t>> seen;
  for (const cvb::StatusRow& r : cvb::status_table()) {
    // The key is the pair, so a number may recur across families, as 11 does for kSingleSpec and
    // kNewtonLoop; emplace reports false when the same family repeats one.
    EXPECT_TRUE(seen.emplace(r.family, r.ISTAT).second) << "ISTAT " << r.ISTAT << " twice in a family";
    // This must stop the test on null, since the next line builds a std::string from the pointer.
    ASSERT_NE(r.text, nullptr);
    EXPECT_FALSE(std::string(r.text).empty());
  }
}

struct TextCase {
  Method method;
  std::int64_t ISTAT;
  const char* text;  // null: no meaning in that family
};

class StatusText : public ::testing::TestWithParam<TextCase> {};

TEST_P(StatusText, ByMethodAndIstat) {
  const TextCase& c = GetParam();
  const char* t = cvb::status_text(c.method, c.ISTAT);
  // A pair without a meaning has to give a null pointer; an empty text would fail here.
  if (c.text == nullptr) {
    EXPECT_EQ(t, nullptr);
  } else {
    // Stops before the string comparison, so a missing row is reported as a null text and not as a
    // mismatch.
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, c.text);
  }
}

// The same number means different things in different families; the
// methods of one family share its rows.
INSTANTIATE_TEST_SUITE_P(
    Families,
    StatusText,
    ::testing::Values(TextCase{Method::kMultivar, 11, "no improvement possible"},
                      TextCase{Method::kSecant, 11, "the manipulated variable is not changing"},
                      TextCase{Method::kHalving, 13, "the spec function does not change sign between the bounds"},
                      TextCase{Method::kBracket, 13, "the spec function does not change sign between the bounds"},
                      TextCase{Method::kBroydenSpecs, 25, "predicted step below the minimum with variables at bounds"},
                      TextCase{Method::kNewton, 11, "a function value that is not finite"},
                      TextCase{Method::kBroyden, 3, nullptr},
                      TextCase{Method::kWegstein, 0, nullptr},
                      TextCase{Method::kMultivar, -1, nullptr}));

TEST(StatusTable, TheLoopEndsOnTheSearchStopsAndTheMinimumStepOnly) {
  std::set<std::pair<cvb::KernelFamily, std::int64_t>> ends;
  for (const cvb::StatusRow& r : cvb::status_table()) {
    // Collects the rows flagged as ending the loop, whatever their text says.
    if (r.ends) ends.emplace(r.family, r.ISTAT);
  }
  using F = cvb::KernelFamily;
  // The comparison is of whole sets, so it fails both when one of these rows loses its flag and
  // when another row gains it. A new ending status therefore has to be added here too. Number 11
  // is listed for two families because each has its own row.
  const std::set<std::pair<F, std::int64_t>> expected{{F::kSingleSpec, 3},  {F::kSingleSpec, 7},  {F::kSingleSpec, 11},
                                                      {F::kSingleSpec, 12}, {F::kSingleSpec, 13}, {F::kBroyden, 25},
                                                      {F::kNewtonLoop, 11}};
  EXPECT_EQ(ends, expected);
}

}  // namespace
