// The one place where either loop evaluates a point: every flowsheet pass
// of every method goes through an Evaluation, so what must see each pass
// (the pass count, a memo of points, difference stages run side by side)
// lives here and nowhere else.
#ifndef CVB_LOOP_EVALUATION_H
#define CVB_LOOP_EVALUATION_H

#include <functional>
#include <span>

namespace cvb::loop {

class Evaluation {
 public:
  // The model: fills f at x and returns the objective (0 for equations).
  using Model = std::function<double(std::span<const double> x, std::span<double> f)>;

  // The model is the caller's: it must outlive the Evaluation (its state,
  // if any, stays in the caller's object).
  explicit Evaluation(const Model& model) : model_(model) {}

  // One pass at x. The pass counts before the model runs: a pass the model
  // refuses (it throws cvb::StopRun) counts too.
  double operator()(std::span<const double> x, std::span<double> f) {
    ++passes_;
    return model_(x, f);
  }

  int passes() const { return passes_; }

 private:
  const Model& model_;
  int passes_ = 0;
};

}  // namespace cvb::loop

#endif  // CVB_LOOP_EVALUATION_H
