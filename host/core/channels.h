// Output channels of the reference host: in-memory records, optionally
// copied to a file, and the mapping of unit numbers to channels.
#ifndef CVBHOST_CORE_CHANNELS_H
#define CVBHOST_CORE_CHANNELS_H

#include <cstdint>
#include <string>
#include <string_view>

namespace cvbhost {

// Appends `text` to the open record of `channel`; ends it when `advance`.
void channel_write(int channel, std::string_view text, bool advance);

// Writes one whole record (ending any open record first).
void channel_record(int channel, std::string_view text);

// The channel that output to `unit` goes to.
int channel_of_unit(std::int64_t unit);

void reset_channels();

// A hook called as each record of `channel` is completed, before it is
// stored; the records it returns (each ended by '\n') are stored first.
// Hooks survive resets (the report pager counts lines through one).
using RecordHook = std::string (*)();
void set_record_hook(int channel, RecordHook hook);

}  // namespace cvbhost

#endif  // CVBHOST_CORE_CHANNELS_H
