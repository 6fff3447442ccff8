#include "runner/cases.h"

namespace cvbrun {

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
    if (c->name() == name) return std::move(c);
  }
  return nullptr;
}

}  // namespace cvbrun
