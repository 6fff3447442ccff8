/*
 * Turns case values into the run's report units and hands out the built-in cases. shown() is the
 * one place here that calls the host's conversion; shown_difference() and shown_text() build on
 * it, so numbers and labels agree. find_case() searches the list from all_cases(), whose cases are
 * made afresh on each call.
 */
#include "runner/cases.h"

#include <cstdio>

#include "cvb/host.h"
#include "host/data/text.h"

namespace cvbrun {

Shown shown(const ReportUnits& u, double x) {
  const std::int64_t cls = u.unit_class, option = 0, key = 0;
  const double internal = u.to_internal(x);
  double converted = internal;
  std::int64_t label[3], cell[3];
  HRP_RCONV1(&cls, &internal, &converted, label, &option, &key, cell);
  std::string text = cvbhost::unpack_words(label, 3);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return {converted, text};
}

Shown shown_difference(const ReportUnits& u, double dx) {
  // Subtracting the value at zero cancels the offset: 9 degrees Fahrenheit become 5 K, not 260.37
  // K.
  const Shown zero = shown(u, 0.0), at = shown(u, dx);
  return {at.value - zero.value, at.label};
}

std::string shown_text(const ReportUnits& u, double x, int decimals) {
  const Shown s = shown(u, x);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, s.value);
  return s.label.empty() ? std::string(buf) : std::string(buf) + " " + s.label;
}

std::vector<Method> one_spec_methods() {
  return {Method::kSecant,       Method::kBracket,  Method::kHalving,
          Method::kBroydenSpecs, Method::kMultivar, Method::kBroyden};
}

std::vector<std::unique_ptr<Case>> all_cases() {
  std::vector<std::unique_ptr<Case>> v;
  v.push_back(make_recycle_case());
  v.push_back(make_cavett_case());
  v.push_back(make_purity_case());
  v.push_back(make_two_specs_case());
  v.push_back(make_recycle_spec_case());
  v.push_back(make_recycle_spec_nested_case());
  return v;
}

std::unique_ptr<Case> find_case(const std::string& name) {
  for (auto& c : all_cases()) {
    // Moving the match out keeps it alive after the temporary list is destroyed.
    if (c->name() == name) return std::move(c);
  }
  return nullptr;
}

}  // namespace cvbrun
