// The message gate, the message and terminal buffers, and their output.
#include <cstring>
#include <string>
#include <string_view>

#include "cvb/host.h"
#include "cvb/refhost.h"
#include "host/core/channels.h"
#include "host/core/reset.h"

extern "C" {
char HDM_MSGBUF[HDM_MSGBUF_RECORDS][HDM_RECORD_LENGTH];
char HDM_MAXWRT[HDM_MAXWRT_RECORDS][HDM_RECORD_LENGTH];
int64_t HDM_MSGAUX[HDM_MSGAUX_SIZE];
}

namespace cvbhost {

namespace {

// What the gate last said yes to: HDM_ERRPRT names it in its header.
struct LastMessage {
  std::string label;
  std::int64_t level = 0;
  std::int64_t number = 0;
} g_last;

std::string label_text(const std::int64_t* w) {
  std::string s;
  for (int k = 0; k < 2; ++k) {
    char c[8];
    std::memcpy(c, &w[k], 8);
    s.append(c, 4);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

const char* severity(std::int64_t level) {
  switch (level) {
    case 1: return "TERMINAL ERROR";
    case 2: return "SEVERE ERROR";
    case 3: return "ERROR";
    case 4: return "WARNING";
    default: return "INFORMATION";
  }
}

void reset_messages() {
  std::memset(HDM_MSGBUF, ' ', sizeof HDM_MSGBUF);
  std::memset(HDM_MAXWRT, ' ', sizeof HDM_MAXWRT);
  std::memset(HDM_MSGAUX, 0, sizeof HDM_MSGAUX);
  HDM_MSGAUX[15] = CVBHOST_MESSAGE_MARKER_WORD;  // the marker of A1 fields
  g_last = LastMessage{};
}

[[maybe_unused]] const bool g_registered = register_reset(reset_messages);

}  // namespace

}  // namespace cvbhost

extern "C" {

int64_t HDM_IRRCHK(const int64_t* LABEL,
                   const int64_t* LEVEL,
                   const int64_t* MSGNO,
                   const int64_t* INFO,
                   const int64_t* IMISS,
                   const int64_t*,
                   const int64_t*,
                   const int64_t*) {
  // Wanted when the level is at most the block's diagnostic level; a level
  // that was never set (IMISS) counts as 4.
  std::int64_t diag = INFO != nullptr ? INFO[0] : 4;
  if (IMISS != nullptr && diag == *IMISS) diag = 4;
  if (*LEVEL > diag) return 0;
  cvbhost::g_last = {cvbhost::label_text(LABEL), *LEVEL, *MSGNO};
  return 1;
}

void HDM_ERRPRT(const int64_t* NLINES) {
  using namespace cvbhost;
  const std::int64_t n = *NLINES < 0 ? 0 : (*NLINES > HDM_MSGBUF_RECORDS ? HDM_MSGBUF_RECORDS : *NLINES);
  channel_record(CVBHOST_MESSAGES, " ** " + std::string(severity(g_last.level)) + " IN " + g_last.label + " (MESSAGE " +
                                       std::to_string(g_last.number) + ", LEVEL " + std::to_string(g_last.level) + ")");
  for (std::int64_t k = 0; k < n; ++k) {
    channel_record(CVBHOST_MESSAGES, std::string_view(HDM_MSGBUF[k], HDM_RECORD_LENGTH));
  }
}

void HDM_WRTTRM(const int64_t* NLINES) {
  using namespace cvbhost;
  const std::int64_t n = *NLINES < 0 ? 0 : (*NLINES > HDM_MAXWRT_RECORDS ? HDM_MAXWRT_RECORDS : *NLINES);
  for (std::int64_t k = 0; k < n; ++k) {
    channel_record(CVBHOST_TERMINAL, std::string_view(HDM_MAXWRT[k], HDM_RECORD_LENGTH));
  }
}

}  // extern "C"
