// cvbrun's main driven in-process with its screen captured, and the small
// text helpers the runner tests read its outputs with. Header only: the
// runner tests alone link the runner.
#ifndef CVB_TESTS_SUPPORT_CLI_RUN_H
#define CVB_TESTS_SUPPORT_CLI_RUN_H

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/cli.h"
#include "scratch.h"

namespace cvbtest {

struct RunResult {
  int rc = 0;
  std::string out, err;
};

inline RunResult run(std::vector<std::string> args) {
  args.insert(args.begin(), "cvbrun");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  RunResult r;
  r.rc = cvbrun::main(static_cast<int>(argv.size()), argv.data());
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

// How often what stands in text, overlaps counted.
inline int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace cvbtest

#endif  // CVB_TESTS_SUPPORT_CLI_RUN_H
