// Output channels of the reference host: in-memory records, optionally
// copied to a file, and the mapping of unit numbers to channels.
#ifndef CVBHOST_CORE_CHANNELS_H
#define CVBHOST_CORE_CHANNELS_H

#include <cstdint>
#include <string_view>

namespace cvbhost {

// Appends `text` to the open record of `channel`; ends it when `advance`.
void channel_write(int channel, std::string_view text, bool advance);

// Writes one whole record (ending any open record first).
void channel_record(int channel, std::string_view text);

// The channel that output to `unit` goes to.
int channel_of_unit(std::int64_t unit);

void reset_channels();

}  // namespace cvbhost

#endif  // CVBHOST_CORE_CHANNELS_H
