// Test fixtures: a freshly reset reference host and readers of its output
// channels.
#ifndef CVB_TESTS_SUPPORT_HOST_FIXTURE_H
#define CVB_TESTS_SUPPORT_HOST_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cvb/host.h"
#include "cvb/refhost.h"

namespace cvbtest {

// Everything on a channel since the last reset, as one string.
std::string output(int channel);

// The channel's records, one element per record.
std::vector<std::string> lines(int channel);

// `text` padded with blanks to 80 columns (how a record of the message and
// terminal buffers must look).
std::string record80(std::string_view text);

// Record k (1-based) of HDM_MSGBUF / HDM_MAXWRT, all 80 columns.
std::string msgbuf_record(int k);
std::string maxwrt_record(int k);

double rmiss();
std::int64_t imiss();

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { cvbhost_reset(); }
};

}  // namespace cvbtest

#endif  // CVB_TESTS_SUPPORT_HOST_FIXTURE_H
