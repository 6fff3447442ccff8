// Where records go: fixed-length internal records (blank fill, the first
// record, the end of the buffer) and units, where a trailing `$` keeps the
// line open for the next write.
#include <cstring>
#include <string>

#include "format/format.h"
#include "host_fixture.h"

namespace {

using cvb::Int;
using cvb::fmt::Format;
using cvb::fmt::List;
using cvbtest::HostTest;

class Destination : public HostTest {};

TEST_F(Destination, InternalRecordsAreBlankFilledToTheirLength) {
  cvb::fmt::Value v[] = {30};
  const Int n = cvb::fmt::write_internal(&HDM_MSGBUF[0][0], 80, 10, 1,
                                         Format{"(6X,'DESIGN-SPEC NOT CONVERGED IN',I4,' ITERATIONS')"}, v);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(cvbtest::msgbuf_record(1), cvbtest::record80("      DESIGN-SPEC NOT CONVERGED IN  30 ITERATIONS"));
}

TEST_F(Destination, InternalWritesStartAtTheGivenRecordAndStopAtTheLast) {
  // Four records of 6 between guards; the write starts at record 3.
  char buf[2 + 4 * 6 + 2];
  std::memset(buf, '#', sizeof buf);
  char* records = buf + 2;
  const List values{1, 2, 3, 4, 5};
  const Int n = cvb::fmt::write_internal(records, 6, 4, 3, Format{"('REC',I2,' TOO LONG')"}, values.items());
  EXPECT_EQ(n, 2);  // records 3 and 4; the other three are dropped
  EXPECT_EQ(std::string(buf, sizeof buf), std::string("##") + std::string(12, '#') + "REC 1 REC 2 ##");
  // A first record outside the file writes nothing.
  EXPECT_EQ(cvb::fmt::write_internal(records, 6, 4, 5, Format{"('X')"}, {}), 0);
  EXPECT_EQ(cvb::fmt::write_internal(records, 6, 4, 0, Format{"('X')"}, {}), 0);
  EXPECT_EQ(std::string(buf, sizeof buf), std::string("##") + std::string(12, '#') + "REC 1 REC 2 ##");
  // An empty record is all blanks.
  EXPECT_EQ(cvb::fmt::write_internal(records, 6, 4, 1, Format{"(/'B')"}, {}), 2);
  EXPECT_EQ(std::string(records, 12), "      B     ");
}

TEST_F(Destination, ABadFormatWritesOneMarkerRecord) {
  const Int n = cvb::fmt::write_internal(&HDM_MSGBUF[0][0], 80, 10, 1, Format{"(I4,'OPEN"}, {});
  EXPECT_EQ(n, 1);
  EXPECT_EQ(cvbtest::msgbuf_record(1),
            cvbtest::record80("*** FORMAT ERROR: column 5: literal without its closing apostrophe"));
  cvb::fmt::write_unit(CVBHOST_REPORT_UNIT, Format{"(Q)"}, {});
  EXPECT_EQ(cvbtest::output(CVBHOST_REPORT), "*** FORMAT ERROR: column 2: unexpected 'Q'\n");
}

TEST_F(Destination, UnitRecordsAndTheTrailingDollar) {
  const List one{1};
  cvb::fmt::write_unit(CVBHOST_TRACE_UNIT, Format{"('FIRST',I2,$)"}, one.items());
  cvb::fmt::write_unit(CVBHOST_TRACE_UNIT, Format{"(' SECOND'/'THIRD')"}, {});
  cvb::fmt::write_unit(CVBHOST_TRACE_UNIT, Format{"(5(2X,I2,$,1X))"}, one.items());  // `$` in a group: no effect
  cvb::fmt::write_unit(CVBHOST_TRACE_UNIT, Format{"('LAST')"}, {});
  EXPECT_EQ(cvbtest::output(CVBHOST_TRACE), "FIRST 1 SECOND\nTHIRD\n   1\nLAST\n");
}

}  // namespace
