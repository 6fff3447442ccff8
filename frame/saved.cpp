#include "frame/saved.h"

#include <vector>

namespace cvb {

namespace {

// The registry and the stack are the one mutable state outside the
// routines' own structs: what they hold is the routines' state itself.
std::vector<SavedEntry>& registry() {
  static std::vector<SavedEntry> r;
  return r;
}
std::vector<std::vector<std::any>>& put_aside() {
  static std::vector<std::vector<std::any>> s;
  return s;
}

}  // namespace

bool register_saved_entry(const SavedEntry& e) {
  registry().push_back(e);
  return true;
}

void push_saved() {
  std::vector<std::any> copies;
  copies.reserve(registry().size());
  for (const SavedEntry& e : registry()) copies.push_back(e.save(e.state));
  put_aside().push_back(std::move(copies));
}

void pop_saved() {
  if (put_aside().empty()) return;
  const std::vector<std::any>& copies = put_aside().back();
  for (std::size_t k = 0; k < copies.size() && k < registry().size(); ++k)
    registry()[k].restore(registry()[k].state, copies[k]);
  put_aside().pop_back();
}

void nested_run(Int MODE) {
  if (MODE == 1) push_saved();
  if (MODE == 2) pop_saved();
}

}  // namespace cvb
