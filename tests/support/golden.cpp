/*
 * Compares a report section with its approved text and decides what is left on disk.
 * matches_golden either rewrites the approved file or reads it and stops at the first difference,
 * with ruler supplying the column numbers for the failure text. The .actual.txt file stays only
 * after a failure, since both successful paths delete it.
 */
#include "golden.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace cvbtest {

namespace {

// Builds two rows that number columns from 1, tens above and last digits below. Width 12 gives a 1
// over column 10 and 123456789012 underneath; at column 100 the tens digit wraps to 0.
std::string ruler(std::size_t width) {
  std::string tens, ones;
  for (std::size_t c = 1; c <= width; ++c) {
    tens += c % 10 == 0 ? static_cast<char>('0' + (c / 10) % 10) : ' ';
    ones += static_cast<char>('0' + c % 10);
  }
  return tens + "\n" + ones;
}

void write_lines(const std::filesystem::path& p, const std::vector<std::string>& lines) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  for (const auto& l : lines) out << l << '\n';
}

}  // namespace

::testing::AssertionResult matches_golden(const std::string& writer,
                                          const std::string& name,
                                          const std::vector<std::string>& lines) {
  const std::filesystem::path dir = std::filesystem::path(CVB_GOLDEN_DIR) / writer;
  const std::filesystem::path golden = dir / (name + ".txt");
  const std::filesystem::path actual = dir / (name + ".actual.txt");
  const char* update = std::getenv("CVB_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    write_lines(golden, lines);
    std::filesystem::remove(actual);
    return ::testing::AssertionSuccess() << "rewritten";
  }
  std::ifstream in(golden, std::ios::binary);
  if (!in) {
    write_lines(actual, lines);
    return ::testing::AssertionFailure() << "no golden file " << golden << "; the output is in " << actual;
  }
  std::vector<std::string> expected;
  for (std::string l; std::getline(in, l);) expected.push_back(l);
  // The longer side sets the count, so a missing or surplus line at the end shows up as a
  // difference against the placeholder.
  const std::size_t n = std::max(expected.size(), lines.size());
  for (std::size_t k = 0; k < n; ++k) {
    const std::string e = k < expected.size() ? expected[k] : "<no line>";
    const std::string a = k < lines.size() ? lines[k] : "<no line>";
    if (e == a) continue;
    write_lines(actual, lines);
    std::ostringstream msg;
    const std::string r = ruler(std::max(e.size(), a.size()));
    const std::size_t nl = r.find('\n');
    msg << golden.filename().string() << ": line " << (k + 1) << " differs (output in " << actual << ")\n"
        << "expected: " << e << "\n"
        << "actual:   " << a << "\n"
        << "          " << r.substr(0, nl) << "\n"
        << "          " << r.substr(nl + 1);
    return ::testing::AssertionFailure() << msg.str();
  }
  std::filesystem::remove(actual);
  return ::testing::AssertionSuccess();
}

}  // namespace cvbtest
