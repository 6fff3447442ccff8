// Block names: tear streams with their tolerance and trace lines,
// calculator tears and specs, in the report and as progress lines.
#include <gtest/gtest.h>

#include "cvb/cvb.h"
#include "cvb/refhost.h"
#include "flowsheet_fixture.h"
#include "host_fixture.h"
#include "report_support.h"

namespace {

using cvbtest::HostTest;
using cvbtest::ReportBlock;

class NamesTest : public HostTest {};

TEST_F(NamesTest, Dump) {
  cvbhost::build(cvbtest::example_flowsheet());
  ReportBlock rb("C-1");
  rb.names(3, -2, HDM_FILES[13]);
  for (const auto& l : cvbtest::report_lines()) std::printf("[%s]\n", l.c_str());
  auto v = rb.values();
  rb.final_values(v);
  for (const auto& l : cvbtest::report_lines()) std::printf("[%s]\n", l.c_str());
}

}  // namespace
