// The message protocol (gate, message buffer, HDM_ERRPRT), traces by the
// diagnostic level, report lines and terminal records, through the
// reference host.
#include <cstring>
#include <string>

#include "frame/output.h"
#include "host_fixture.h"

namespace {

using cvb::Int;
using cvb::List;
using cvb::MessageDef;
using cvbtest::HostTest;
using cvbtest::record80;

class Output : public HostTest {};

// After the label come the level and then the message number: this definition prints as MESSAGE 2,
// LEVEL 3 in the header line. Swapping them would also move the gate.
constexpr MessageDef kNotConverged{cvb::Label("SECANT"), 3, 2,
                                   cvb::Format{"(6X,'DESIGN-SPEC NOT CONVERGED IN',I4,' ITERATIONS')"}};
// The slash makes two records of one message, and each A1 takes a value of its own, so the caller
// passes four values for this format.
constexpr MessageDef kQuoted{cvb::Label("INHALF"), 4, 1,
                             cvb::Format{"(6X,'VARIABLE AT ',A1,G13.6,A1,' IS NOT CHANGING'/6X,'CHECK ',A)"}};

TEST_F(Output, AWantedMessageReachesTheMessagesChannelExactly) {
  // The first element is the diagnostic level. At 4 it is not below the message's level 3, so the
  // message passes the gate.
  const Int INFO[6] = {4, 0, 0, 0, 0, 1};
  cvb::issue(kNotConverged, INFO, List{30});
  EXPECT_EQ(cvbtest::msgbuf_record(1), record80("      DESIGN-SPEC NOT CONVERGED IN  30 ITERATIONS"));
  // The header line goes to the channel only: record 1 of the buffer already holds the text. The
  // blanks that fill the buffer record to 80 do not reach the channel.
  EXPECT_EQ(cvbtest::output(CVBHOST_MESSAGES),
            " ** ERROR IN SECANT (MESSAGE 2, LEVEL 3)\n"
            "      DESIGN-SPEC NOT CONVERGED IN  30 ITERATIONS\n");
}

TEST_F(Output, AOneCharacterFieldShowsTheMessageMarker) {
  const Int INFO[6] = {4};
  // The marker comes out as a double quote under A1. For 2.5, G13.6 gives six significant digits
  // in fixed form, 2.50000 in nine columns, followed by four blanks.
  cvb::issue(kQuoted, INFO, List{}.add(cvb::message_marker()).add(2.5).add(cvb::message_marker()).add("BOUNDS"));
  EXPECT_EQ(cvbtest::msgbuf_record(1), record80("      VARIABLE AT \"  2.50000    \" IS NOT CHANGING"));
  EXPECT_EQ(cvbtest::msgbuf_record(2), record80("      CHECK BOUNDS"));
  EXPECT_EQ(cvbtest::lines(CVBHOST_MESSAGES).size(), 3u);  // header and both records
}

TEST_F(Output, TheGateDecidesByTheDiagnosticLevel) {
  struct Case {
    Int diag;
    Int level;
    bool wanted;
  };
  // A message is wanted when the diagnostic level is at least its own level. The last two rows
  // leave the level unset, which still lets a level 4 message through.
  const Case cases[] = {{3, 3, true},
                        {2, 3, false},
                        {4, 4, true},
                        {3, 4, false},
                        {cvbtest::imiss(), 4, true},
                        {cvbtest::imiss(), 2, true}};
  for (const auto& c : cases) {
    // The reset drops the output of the previous case, so that empty() speaks for this one alone.
    // The buffer is filled afterwards, so any write by issue() replaces a 'Z'.
    cvbhost_reset();
    std::memset(HDM_MSGBUF, 'Z', sizeof HDM_MSGBUF);
    const Int INFO[6] = {c.diag};
    const MessageDef m{cvb::Label("BRYNEW"), c.level, 1, cvb::Format{"('ANY')"}};
    cvb::issue(m, INFO);
    EXPECT_EQ(cvbtest::output(CVBHOST_MESSAGES).empty(), !c.wanted) << c.diag << " " << c.level;
    // Unwanted: not a byte of the message buffer is written.
    EXPECT_EQ(cvbtest::msgbuf_record(1), c.wanted ? record80("ANY") : std::string(80, 'Z'));
  }
}

TEST_F(Output, AMessageOfSeveralWritesContinuesAtTheNextFreeRecord) {
  const Int INFO[6] = {4};
  {
    cvb::MessageWriter w(cvb::Label("OPTIPH"), 3, 7, INFO);
    ASSERT_TRUE(w);
    w.write(cvb::Format{"(6X,'FIRST'/6X,'SECOND')"});
    w.write(cvb::Format{"(6X,'THIRD',I3)"}, List{3});
  }  // issued here
  // The first write used records 1 and 2 through its slash, so the second one lands in record 3
  // instead of starting over at 1.
  EXPECT_EQ(cvbtest::msgbuf_record(3), record80("      THIRD  3"));
  EXPECT_EQ(cvbtest::output(CVBHOST_MESSAGES),
            " ** ERROR IN OPTIPH (MESSAGE 7, LEVEL 3)\n      FIRST\n      SECOND\n      THIRD  3\n");
}

TEST_F(Output, AMessageKeepsToTheTenRecordsOfTheBuffer) {
  const Int INFO[6] = {4};
  cvb::MessageWriter w(cvb::Label("OPTIPH"), 3, 1, INFO);
  // Four writes of three lines ask for 12 records and the buffer has 10. The fourth write finds
  // only record 10 free and keeps just its first line.
  for (int k = 1; k <= 4; ++k) w.write(cvb::Format{"('LINE',I3/'LINE',I3/'LINE',I3)"}, List{k, k, k});
  // Issued by hand, because w is still in scope when the output is read below.
  w.issue();
  const auto got = cvbtest::lines(CVBHOST_MESSAGES);
  // One header and ten records; got[0] is the header, so got[10] is the tenth record.
  ASSERT_EQ(got.size(), 11u);
  EXPECT_EQ(got[10], "LINE  4");
}

TEST_F(Output, TracesFollowTheDiagnosticLevel) {
  const cvb::Format f{"(6X,'STEP',I3)"};
  const Int at5[6] = {5}, at4[6] = {4}, unset[6] = {cvbtest::imiss()};
  cvb::trace(at5, 5, f, List{1});
  cvb::trace(at4, 5, f, List{2});
  cvb::trace(unset, 5, f, List{3});  // an unset level is the default print level, 4
  cvb::trace(unset, 4, f, List{4});
  EXPECT_EQ(cvbtest::output(CVBHOST_TRACE), "      STEP  1\n      STEP  4\n");
  EXPECT_TRUE(cvb::tracing(at5, 5));
  EXPECT_FALSE(cvb::tracing(at4, 5));
}

TEST_F(Output, ReportTerminalAndSecondTraceLines) {
  // The trailing `$` keeps the report line open, so the next report() call continues it and both
  // texts end up on one line.
  cvb::report(cvb::Format{"(1X,'REPORT',I2,$)"}, List{1});
  cvb::report(cvb::Format{"(' MORE')"});
  cvb::terminal(cvb::Format{"(' PASS',I4/' DONE')"}, List{12});
  cvb::trace_write_both(cvb::Format{"('BOTH')"});
  EXPECT_EQ(cvbtest::output(CVBHOST_REPORT), " REPORT 1 MORE\n");
  // Terminal records are left in the write buffer, blank-filled to 80, as well as being sent to
  // the terminal channel.
  EXPECT_EQ(cvbtest::maxwrt_record(1), record80(" PASS  12"));
  EXPECT_EQ(cvbtest::maxwrt_record(2), record80(" DONE"));
  EXPECT_EQ(cvbtest::output(CVBHOST_TERMINAL), " PASS  12\n DONE\n");
  EXPECT_EQ(cvbtest::output(CVBHOST_TRACE), "BOTH\n");
  EXPECT_EQ(cvbtest::output(CVBHOST_TRACE2), "BOTH\n");
}

}  // namespace
