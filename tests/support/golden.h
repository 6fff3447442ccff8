// Whole report sections compared with approved files
// tests/golden/<writer>/<case>.txt, line by line. On a mismatch the failure
// shows the first differing line with a column ruler under it and the
// actual text goes to <case>.actual.txt beside the golden file;
// CVB_UPDATE_GOLDEN=1 rewrites the golden files instead (review them).
#ifndef CVB_TESTS_SUPPORT_GOLDEN_H
#define CVB_TESTS_SUPPORT_GOLDEN_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace cvbtest {

::testing::AssertionResult matches_golden(const std::string& writer,
                                          const std::string& name,
                                          const std::vector<std::string>& lines);

}  // namespace cvbtest

#endif  // CVB_TESTS_SUPPORT_GOLDEN_H
