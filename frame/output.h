// The library's four ways out: messages (gate, message buffer, HDM_ERRPRT),
// diagnostic traces (trace unit, by the block's diagnostic level), report
// lines (report unit) and terminal records (HDM_MAXWRT, HDM_WRTTRM).
#ifndef CVB_FRAME_OUTPUT_H
#define CVB_FRAME_OUTPUT_H

#include "format/format.h"
#include "format/types.h"
#include "frame/text.h"

namespace cvb {

using fmt::Format;
using fmt::List;
using fmt::Value;

// A message of a routine: label, severity level (2, 3 or 4), number within
// the routine, FORMAT.
struct MessageDef {
  Label label;
  Int level;
  Int number;
  Format format;
};

// Whether the gate wants this message for the block (HDM_IRRCHK).
bool message_wanted(const Label& label, Int level, Int number, const Int* INFO);

// The whole protocol for a message of one write: the caller has already set
// ISTAT and IGO; the gate is asked; the FORMAT goes into HDM_MSGBUF from
// record 1, A1 fields taking the marker of HDM_MSGAUX slot 16 (pass
// message_marker() for them); HDM_ERRPRT gets the record count.
void issue(const MessageDef& m, const Int* INFO, std::span<const Value> values = {});
inline void issue(const MessageDef& m, const Int* INFO, const List& values) { issue(m, INFO, values.items()); }

// A message assembled from several writes, each from the next free record.
// Issued by issue() or when it goes out of scope.
class MessageWriter {
 public:
  MessageWriter(const Label& label, Int level, Int number, const Int* INFO);
  ~MessageWriter();
  MessageWriter(const MessageWriter&) = delete;
  MessageWriter& operator=(const MessageWriter&) = delete;
  explicit operator bool() const { return wanted_; }
  MessageWriter& write(const Format& f, std::span<const Value> values = {});
  MessageWriter& write(const Format& f, const List& values) { return write(f, values.items()); }
  void issue();

 private:
  bool wanted_ = false;
  bool issued_ = false;
  Int records_ = 0;
};

// The messages of one call written into the buffer one after another and
// issued by a single HDM_ERRPRT, for routines whose messages of a call go
// out together. Each message asks the gate for itself (the last one asked
// sets the codes the host shows); the lines of one it does not want are
// dropped. Issued by issue() or when it goes out of scope.
class MessageLines {
 public:
  MessageLines() = default;
  ~MessageLines();
  MessageLines(const MessageLines&) = delete;
  MessageLines& operator=(const MessageLines&) = delete;
  // Starts a message: true when the gate wants it.
  bool open(const Label& label, Int level, Int number, const Int* INFO);
  MessageLines& write(const Format& f, std::span<const Value> values = {});
  MessageLines& write(const Format& f, const List& values) { return write(f, values.items()); }
  void issue();  // HDM_ERRPRT with the records written, when there are any

 private:
  bool wanted_ = false;
  Int records_ = 0;
};

// The word whose first character the A1 fields of messages show (slot 16
// of HDM_MSGAUX): pass it as the value of each A1 field,
//   cvb::issue(kMsg, INFO, List{}.add(message_marker()).add(X).add(message_marker()));
Int message_marker();

// Trace: written to the trace unit when the block's diagnostic level (slot
// 1 of INFO) is at least `threshold`. A level left at IMISS is taken as
// the default print level (slot 49 of HDM_IGLOB), as for the print-level
// parameters, so that a block without a level does not trace everything.
bool tracing(const Int* INFO, Int threshold);
void trace(const Int* INFO, Int threshold, const Format& f, std::span<const Value> values = {});
inline void trace(const Int* INFO, Int threshold, const Format& f, const List& values) {
  trace(INFO, threshold, f, values.items());
}
// Unconditional write to the trace unit (callers that already tested).
void trace_write(const Format& f, std::span<const Value> values = {});
inline void trace_write(const Format& f, const List& values) { trace_write(f, values.items()); }

// The same line to the trace unit and to the second trace unit (slot 37 of
// HDM_FILES), for the traces that go to both.
void trace_write_both(const Format& f, std::span<const Value> values = {});
inline void trace_write_both(const Format& f, const List& values) { trace_write_both(f, values.items()); }

// Report lines on the report unit (slot 14 of HDM_FILES).
void report(const Format& f, std::span<const Value> values = {});
inline void report(const Format& f, const List& values) { report(f, values.items()); }

// Terminal records: internal write into HDM_MAXWRT from record 1, then
// HDM_WRTTRM with the record count.
void terminal(const Format& f, std::span<const Value> values = {});
inline void terminal(const Format& f, const List& values) { terminal(f, values.items()); }

}  // namespace cvb

#endif  // CVB_FRAME_OUTPUT_H
