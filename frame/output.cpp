// The four ways out of the library, each over the formatter: messages,
// traces, report lines and terminal records.
#include "frame/output.h"

#include <cstdio>
#include <cstdlib>

#include "cvb/host.h"
#include "frame/values.h"

namespace cvb {

namespace {

constexpr Int kMsgRecords = HDM_MSGBUF_RECORDS;
constexpr Int kMaxwrtRecords = HDM_MAXWRT_RECORDS;
constexpr Int kRecordLength = HDM_RECORD_LENGTH;

}  // namespace

// The gate takes its numbers by address, hence the locals zero and two. An answer other than 0
// means the message is wanted.
bool message_wanted(const Label& label, Int level, Int number, const Int* INFO) {
  const Int zero = 0;
  const Int two = 2;
  return HDM_IRRCHK(label.data(), &level, &number, INFO, imiss_ref(), &zero, &zero, &two) != 0;
}

Int message_marker() { return HDM_MSGAUX[15]; }

// The caller has set ISTAT and IGO before this: they hold whether or not
// the gate wants the message.
void issue(const MessageDef& m, const Int* INFO, std::span<const Value> values) {
  // A refused message returns here, before the buffer is written or HDM_ERRPRT is called.
  if (!message_wanted(m.label, m.level, m.number, INFO)) return;
  Int n = fmt::write_internal(&HDM_MSGBUF[0][0], kRecordLength, kMsgRecords, 1, m.format, values);
  HDM_ERRPRT(&n);
}

MessageWriter::MessageWriter(const Label& label, Int level, Int number, const Int* INFO)
    : wanted_(message_wanted(label, level, number, INFO)) {}

// Sends the message if the caller did not; after an explicit issue(), issued_ makes this call do
// nothing.
MessageWriter::~MessageWriter() { issue(); }

MessageWriter& MessageWriter::write(const Format& f, std::span<const Value> values) {
  // Each write starts after the last record filled: if the first returned 2, the next begins at
  // record 3. Once the buffer is full, further writes are dropped. HDM_MSGBUF is shared, so a call
  // of the free issue() between two writes would overwrite it from record 1.
  if (wanted_ && !issued_ && records_ < kMsgRecords) {
    records_ += fmt::write_internal(&HDM_MSGBUF[0][0], kRecordLength, kMsgRecords, records_ + 1, f, values);
  }
  return *this;
}

void MessageWriter::issue() {
  // A wanted message goes out even when nothing was written, with a count of 0.
  if (!wanted_ || issued_) return;
  issued_ = true;
  HDM_ERRPRT(&records_);
}

MessageLines::~MessageLines() { issue(); }

bool MessageLines::open(const Label& label, Int level, Int number, const Int* INFO) {
  // records_ is left alone, so the lines of earlier messages stay and new ones follow them.
  wanted_ = message_wanted(label, level, number, INFO);
  return wanted_;
}

MessageLines& MessageLines::write(const Format& f, std::span<const Value> values) {
  if (wanted_ && records_ < kMsgRecords) {
    records_ += fmt::write_internal(&HDM_MSGBUF[0][0], kRecordLength, kMsgRecords, records_ + 1, f, values);
  }
  return *this;
}

void MessageLines::issue() {
  if (records_ > 0) HDM_ERRPRT(&records_);
  // Back to the initial state: the destructor sends nothing more, and write() drops lines until
  // open() is called again.
  records_ = 0;
  wanted_ = false;
}

bool tracing(const Int* INFO, Int threshold) {
  // Without INFO there is no level to read, so nothing is traced.
  if (INFO == nullptr) return false;
  return trace_level(INFO) >= threshold;
}

void trace(const Int* INFO, Int threshold, const Format& f, std::span<const Value> values) {
  if (tracing(INFO, threshold)) trace_write(f, values);
}

void trace_write(const Format& f, std::span<const Value> values) { fmt::write_unit(trace_unit(), f, values); }

void trace_write_both(const Format& f, std::span<const Value> values) {
  fmt::write_unit(trace_unit(), f, values);
  fmt::write_unit(trace2_unit(), f, values);
}

void report(const Format& f, std::span<const Value> values) { fmt::write_unit(report_unit(), f, values); }

void terminal(const Format& f, std::span<const Value> values) {
  Int n = fmt::write_internal(&HDM_MAXWRT[0][0], kRecordLength, kMaxwrtRecords, 1, f, values);
  HDM_WRTTRM(&n);
}

}  // namespace cvb
