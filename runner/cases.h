// The runner's built-in flowsheets.
#ifndef CVBRUN_CASES_H
#define CVBRUN_CASES_H

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cvb/converge.hpp"

namespace cvbrun {

using cvb::Block;
using cvb::Method;
using cvb::Variable;

// A flowsheet computed unit by unit around its convergence block.
class Case {
 public:
  virtual ~Case() = default;
  virtual std::string name() const = 0;
  virtual std::string description() const = 0;
  virtual std::vector<Method> methods() const = 0;  // the first is the default
  virtual Block block() const = 0;
  // One flowsheet pass at the block's variables X; F as the block wants it.
  virtual void evaluate(std::span<const double> X, std::span<double> F) = 0;
  // Lines describing the converged flowsheet (products, balances).
  virtual std::vector<std::string> results(std::span<const double> X) = 0;
  // The exact solution where one is known (empty otherwise), and how close
  // a converged block must come to it.
  virtual std::vector<double> known_solution() const { return {}; }
  virtual double solution_tolerance() const { return 0.0; }
};

std::vector<std::unique_ptr<Case>> all_cases();
std::unique_ptr<Case> find_case(const std::string& name);

std::unique_ptr<Case> make_recycle_case();
std::unique_ptr<Case> make_cavett_case();
std::unique_ptr<Case> make_purity_case();
std::unique_ptr<Case> make_two_specs_case();
std::unique_ptr<Case> make_recycle_spec_case();
std::unique_ptr<Case> make_recycle_spec_nested_case();


}  // namespace cvbrun

#endif  // CVBRUN_CASES_H
