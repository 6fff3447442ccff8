/*
 * Copies the reference host's output channels, message buffers and missing-value markers into
 * plain values that tests can compare.
 */
#include "host_fixture.h"

#include <sstream>

namespace cvbtest {

std::string output(int channel) {
  const char* s = cvbhost_output(channel);
  return s != nullptr ? std::string(s) : std::string();
}

std::vector<std::string> lines(int channel) {
  std::vector<std::string> out;
  std::istringstream in(output(channel));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string record80(std::string_view text) {
  std::string s(text);
  // Longer text is cut to 80 columns as well.
  s.resize(80, ' ');
  return s;
}

// The explicit length keeps trailing blanks; k = 1 reads element 0.
std::string msgbuf_record(int k) { return std::string(HDM_MSGBUF[k - 1], 80); }
std::string maxwrt_record(int k) { return std::string(HDM_MAXWRT[k - 1], 80); }

double rmiss() { return HDM_RGLOB[0]; }
std::int64_t imiss() { return HDM_IGLOB[7]; }

}  // namespace cvbtest
