// The one place where either loop evaluates a point: every flowsheet pass
// of every method goes through an Evaluation, so what must see each pass
// (the pass count, a memo of points, difference stages run side by side)
// lives here and nowhere else.
#ifndef CVB_LOOP_EVALUATION_H
#define CVB_LOOP_EVALUATION_H

#include <algorithm>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

namespace cvb::loop {

class Evaluation {
 public:
  // The model: fills f at x and returns the objective (0 for equations).
  using Model = std::function<double(std::span<const double> x, std::span<double> f)>;

  // The model is the caller's: it must outlive the Evaluation (its state,
  // if any, stays in the caller's object). With `memo`, a repeat of the
  // last point is served without a pass (the optimization loop); the
  // equation loop goes without it, since it judges a method that hands
  // back the same point by the passes it spends on it.
  explicit Evaluation(const Model& model, bool memo = false) : model_(model), use_memo_(memo) {}

  // One pass at x. The pass counts before the model runs: a pass the model
  // refuses (it throws cvb::StopRun) counts too. The point of the last
  // completed pass, asked for again bit for bit (the SQP block's base point
  // before its differences, a final point), is served from the memo
  // without a pass: passes count real evaluations.
  double operator()(std::span<const double> x, std::span<double> f) {
    if (use_memo_ && memo_.holds(x, f.size())) return memo_.serve(f);
    memo_.forget();
    ++passes_;
    const double objective = model_(x, f);
    if (use_memo_) memo_.keep(x, f, objective);
    return objective;
  }

  int passes() const { return passes_; }

 private:
  // The last completed pass.
  class Memo {
   public:
    bool holds(std::span<const double> x, std::size_t m) const {
      return valid_ && x.size() == x_.size() && m == f_.size() && std::memcmp(x.data(), x_.data(), x.size_bytes()) == 0;
    }
    double serve(std::span<double> f) const {
      std::copy(f_.begin(), f_.end(), f.begin());
      return objective_;
    }
    void keep(std::span<const double> x, std::span<const double> f, double objective) {
      x_.assign(x.begin(), x.end());
      f_.assign(f.begin(), f.end());
      objective_ = objective;
      valid_ = true;
    }
    void forget() { valid_ = false; }

   private:
    std::vector<double> x_, f_;
    double objective_ = 0.0;
    bool valid_ = false;
  };

  const Model& model_;
  const bool use_memo_;
  int passes_ = 0;
  Memo memo_;
};

}  // namespace cvb::loop

#endif  // CVB_LOOP_EVALUATION_H
