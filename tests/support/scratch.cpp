#include "scratch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace cvbtest {

namespace {

// Set for the processes a test starts (a death test's child among them):
// they write into the folder of the process that made it.
constexpr const char* kInherited = "CVB_TEST_SCRATCH";

struct Scratch {
  std::string path;
  bool owned = false;
  Scratch() {
    if (const char* given = std::getenv(kInherited); given != nullptr && *given != '\0') {
      path = given;
      return;
    }
    std::string base = testing::TempDir();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string pattern = base + "/cvb-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror(("cannot make a folder like " + pattern).c_str());
      std::abort();
    }
    path = pattern;
    owned = true;
    setenv(kInherited, path.c_str(), 1);
  }
  ~Scratch() {
    if (!owned) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

const std::string& scratch_dir() {
  static const Scratch s;
  return s.path;
}

std::string scratch(const std::string& name) { return scratch_dir() + "/" + name; }

}  // namespace cvbtest
