// Word-packed text in the library: the packing of cvb/words.hpp, shared
// with the host, and the two-word routine labels of messages and traces.
#ifndef CVB_FRAME_TEXT_H
#define CVB_FRAME_TEXT_H

#include <array>
#include <string_view>

#include "cvb/words.hpp"
#include "format/types.h"

namespace cvb {

// A routine label of up to 8 characters, as the two words the gate takes.
struct Label {
  std::array<Int, 2> w{};
  constexpr Label() = default;
  constexpr explicit Label(std::string_view s)
      : w{pack_word(s.substr(0, s.size() < 4 ? s.size() : 4)),
          pack_word(s.size() > 4 ? s.substr(4) : std::string_view())} {}
  const Int* data() const { return w.data(); }
};

}  // namespace cvb

#endif  // CVB_FRAME_TEXT_H
