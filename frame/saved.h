// The routines' saved state (one struct each, at file scope in the
// routine's file) registered once, so that a run of the kernels that starts
// while another is under way on the same thread (nested in an evaluation)
// can put the outer run's state aside for its length and give it back:
// the kernels keep their one struct per routine and their protocol.
#ifndef CVB_FRAME_SAVED_H
#define CVB_FRAME_SAVED_H

#include <any>

#include "format/types.h"

namespace cvb {

struct SavedEntry {
  void* state;
  std::any (*save)(const void* state);
  void (*restore)(void* state, const std::any& copy);
};
bool register_saved_entry(const SavedEntry& e);

// Registers `state` (a routine's saved struct, an exported block). Returns
// true, for a file-scope initialiser beside the struct.
template <class T>
bool register_saved(T& state) {
  return register_saved_entry({&state, [](const void* p) { return std::any(*static_cast<const T*>(p)); },
                               [](void* p, const std::any& a) { *static_cast<T*>(p) = std::any_cast<const T&>(a); }});
}

// Puts a copy of every registered state aside, on a stack.
void push_saved();
// Gives back the states put aside last; nothing when none are.
void pop_saved();
// CVB_NESTED: MODE 1 push_saved, MODE 2 pop_saved, others nothing.
void nested_run(Int MODE);

}  // namespace cvb

#endif  // CVB_FRAME_SAVED_H
