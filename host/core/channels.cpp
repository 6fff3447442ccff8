/*
 * Collects output as records per channel in memory and hands it back as text, with an optional
 * copy to a file. HPF_WRITE maps a unit number to a channel and appends to that channel's open
 * record. When a write advances, end_record trims the record, puts the hook's lines before it and
 * passes the result to memory, the file and the terminal echo.
 */
#include "host/core/channels.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "cvb/host.h"
#include "cvb/refhost.h"

namespace cvbhost {

namespace {

struct Channel {
  std::string done;  // completed records, each with its newline
  std::string open;  // the record left open by `$`
  bool has_open = false;
  // Held apart from `done` so that the returned pointer stays good while more records are written;
  // the next cvbhost_output or a reset changes it.
  std::string shown;  // what cvbhost_output last returned
  std::FILE* copy = nullptr;
  int copy_error = 0;  // errno of the first write to the copy that failed
};

// Remembers the first failure of the copy's file (a full disk, /dev/full).
void copy_failed(Channel& c) {
  // EIO stands in when errno is 0, because 0 in copy_error means no failure.
  if (c.copy_error == 0) c.copy_error = errno != 0 ? errno : EIO;
}

Channel g_channels[CVBHOST_CHANNELS];
RecordHook g_hooks[CVBHOST_CHANNELS] = {};
bool g_echo_terminal = false;

std::string rtrim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

void end_record(int ch) {
  Channel& c = g_channels[ch];
  // Trimming waits until the record ends, so blanks between its parts survive: "AB  " left open,
  // then "C", gives "AB  C".
  const std::string line = (g_hooks[ch] != nullptr ? g_hooks[ch]() : std::string()) + rtrim(c.open) + "\n";
  c.done += line;
  if (c.copy != nullptr) {
    errno = 0;
    if (std::fputs(line.c_str(), c.copy) < 0 || std::fflush(c.copy) != 0) copy_failed(c);
  }
  if (ch == CVBHOST_TERMINAL && g_echo_terminal) {
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  }
  c.open.clear();
  c.has_open = false;
}

bool valid(int ch) { return ch >= 0 && ch < CVBHOST_CHANNELS; }

}  // namespace

void channel_write(int channel, std::string_view text, bool advance) {
  if (!valid(channel)) return;
  Channel& c = g_channels[channel];
  c.open.append(text);
  // Set even for empty text, so a record without characters still counts as a line.
  c.has_open = true;
  if (advance) end_record(channel);
}

void channel_record(int channel, std::string_view text) {
  if (!valid(channel)) return;
  if (g_channels[channel].has_open) end_record(channel);
  channel_write(channel, text, true);
}

void set_record_hook(int channel, RecordHook hook) {
  if (valid(channel)) g_hooks[channel] = hook;
}

int channel_of_unit(std::int64_t unit) {
  // The first match wins, and a unit that matches none goes to CVBHOST_STDOUT. The casts take the
  // low 32 bits, as report_unit() and trace_unit() do in the library.
  if (unit == static_cast<std::int32_t>(HDM_FILES[13])) return CVBHOST_REPORT;
  if (unit == static_cast<std::int32_t>(HDM_IGLOB[4])) return CVBHOST_TRACE;
  if (unit == HDM_FILES[36]) return CVBHOST_TRACE2;
  return CVBHOST_STDOUT;
}

void reset_channels() {
  for (auto& c : g_channels) {
    c.done.clear();
    c.open.clear();
    c.has_open = false;
    c.shown.clear();
    if (c.copy != nullptr) std::fclose(c.copy);
    c.copy = nullptr;
    c.copy_error = 0;
  }
  g_echo_terminal = false;
}

}  // namespace cvbhost

extern "C" {

void HPF_WRITE(const int64_t* UNIT, const char* TEXT, const int64_t* LEN, const int64_t* ADVANCE) {
  const std::size_t n = *LEN > 0 ? static_cast<std::size_t>(*LEN) : 0;
  cvbhost::channel_write(cvbhost::channel_of_unit(*UNIT), std::string_view(TEXT, n), *ADVANCE != 0);
}

const char* cvbhost_output(int channel) {
  using namespace cvbhost;
  if (!valid(channel)) return nullptr;
  Channel& c = g_channels[channel];
  c.shown = c.done;
  // The open record is shown as a line but stays open: no hook runs, and the next write continues
  // it.
  if (c.has_open) c.shown += rtrim(c.open) + "\n";
  return c.shown.c_str();
}

void cvbhost_clear_output(int channel) {
  using namespace cvbhost;
  if (!valid(channel)) return;
  g_channels[channel].done.clear();
  g_channels[channel].open.clear();
  g_channels[channel].has_open = false;
}

int cvbhost_output_to_file(int channel, const char* path) {
  using namespace cvbhost;
  if (!valid(channel)) return -1;
  Channel& c = g_channels[channel];
  if (c.copy != nullptr) {
    errno = 0;
    // A failed close counts as a failed write, reported below when path is null.
    if (std::fclose(c.copy) != 0) copy_failed(c);
  }
  c.copy = nullptr;
  const int failed = c.copy_error;
  c.copy_error = 0;
  if (path == nullptr) {
    errno = failed;
    return failed != 0 ? -1 : 0;
  }
  // Opening empties an existing file; only records ended from now on are copied.
  c.copy = std::fopen(path, "w");
  return c.copy != nullptr ? 0 : -1;
}

void cvbhost_echo_terminal(int on) { cvbhost::g_echo_terminal = on != 0; }

}  // extern "C"
