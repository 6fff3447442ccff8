// The runner's convergence loop: evaluate the flowsheet at X, hand X and F
// to the block's kernel, judge convergence against the tolerances as a
// host does, repeat. Cases and methods plug into it; nothing here knows a
// particular flowsheet.
#ifndef CVBRUN_LOOP_H
#define CVBRUN_LOOP_H

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace cvbrun {

// One variable of a block: a tear-stream component flow (stream, component)
// or a manipulated variable of a design spec.
struct Variable {
  std::string stream;
  std::string component;
  double start = 0.0;
  double tol = -1.0E-6;  // negative: relative to the variable's magnitude
  double min = -1.0E35;
  double max = 1.0E35;
};

enum class Method { kDirect };

struct Block {
  std::string id;
  std::vector<Variable> vars;
  Method method = Method::kDirect;
  int max_passes = 100;
};

// Computes F at X: for a tear variable the calculated minus the assumed
// value, for a design spec its error.
using Evaluate = std::function<void(std::span<const double> X, std::span<double> F)>;

// Called after each flowsheet pass with the pass number and the largest
// |error| / tolerance of that pass.
using Progress = std::function<void(int pass, double max_err_tol, int worst)>;

struct Outcome {
  bool converged = false;
  int passes = 0;
  std::vector<double> x;   // the last point evaluated
  std::vector<double> f;   // its function values
  double max_err_tol = 0.0;
  int worst = 0;           // 0-based index of the variable with the largest ratio
};

// The absolute tolerance of variable i at X (a negative tolerance is
// relative to |X|, with a floor so that a zero flow still converges).
double absolute_tolerance(const Variable& v, double x);

// Largest |F(i)| / tolerance(i) and the index where it is reached.
double max_error_ratio(const Block& b, std::span<const double> x, std::span<const double> f, int* worst);

Outcome converge(const Block& b, const Evaluate& evaluate, const Progress& progress = {});

}  // namespace cvbrun

#endif  // CVBRUN_LOOP_H
