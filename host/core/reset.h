// Reset hooks of the reference host: each piece with state of its own
// registers a function that cvbhost_reset() calls, so that adding a piece
// needs no edit elsewhere.
#ifndef CVBHOST_CORE_RESET_H
#define CVBHOST_CORE_RESET_H

namespace cvbhost {

using ResetFn = void (*)();

// Runs `fn` once now and registers it to run on every cvbhost_reset(), in
// registration order after the blocks and channels are reset. Returns true (for use as a
// namespace-scope initializer).
bool register_reset(ResetFn fn);

}  // namespace cvbhost

#endif  // CVBHOST_CORE_RESET_H
