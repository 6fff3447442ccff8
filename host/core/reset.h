// Reset hooks of the reference host: each piece with state of its own
// registers a function that cvbhost_reset() calls, so that adding a piece
// needs no edit elsewhere.
#ifndef CVBHOST_CORE_RESET_H
#define CVBHOST_CORE_RESET_H

#include <functional>
#include <memory>
#include <vector>

namespace cvbhost {

using ResetFn = void (*)();

// Runs `fn` once now and registers it to run on every cvbhost_reset(), in
// registration order after the blocks and channels are reset. Returns true (for use as a
// namespace-scope initializer).
bool register_reset(ResetFn fn);

// State a host service carries from one call to the next (a solver's model
// under way, the random generator): registered once, it is put aside for
// a run nested in another's evaluation and given back after it
// (cvbhost_nested). Returns true, for a namespace-scope initializer.
struct NestedHooks {
  std::function<void()> put_aside, give_back;
};
bool register_nested_hooks(NestedHooks hooks);
template <class T>
bool register_nested(T& state) {
  auto aside = std::make_shared<std::vector<T>>();
  return register_nested_hooks({[&state, aside] { aside->push_back(state); },
                                [&state, aside] {
                                  if (aside->empty()) return;
                                  state = std::move(aside->back());
                                  aside->pop_back();
                                }});
}

}  // namespace cvbhost

#endif  // CVBHOST_CORE_RESET_H
