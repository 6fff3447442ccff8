// The one place where either loop evaluates a point: every flowsheet pass
// of every method goes through an Evaluation, so what must see each pass
// (the pass count, a memo of points, difference stages run side by side)
// lives here and nowhere else.
#ifndef CVB_LOOP_EVALUATION_H
#define CVB_LOOP_EVALUATION_H

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "loop/thread_pool.h"

namespace cvb::loop {

// The caller's evaluation of many points at once: f[k] (sized, zeroed)
// and objective[k] at x[k].
using EvaluationBatch = std::function<
    void(std::span<const std::vector<double>> x, std::span<std::vector<double>> f, std::span<double> objective)>;

// How the points of a stage are evaluated ahead: by the caller's batch
// when it has one, else by `workers` concurrent calls of the model (1:
// nothing ahead, every point when it is asked for).
struct EvaluationAhead {
  int workers = 1;
  EvaluationBatch batch;
};

class Evaluation {
 public:
  // The model: fills f at x and returns the objective (0 for equations).
  using Model = std::function<double(std::span<const double> x, std::span<double> f)>;
  using Batch = EvaluationBatch;
  using Ahead = EvaluationAhead;

  // The model is the caller's: it must outlive the Evaluation (its state,
  // if any, stays in the caller's object). With `memo`, a repeat of the
  // last point is served without a pass (the optimization loop); the
  // equation loop goes without it, since it judges a method that hands
  // back the same point by the passes it spends on it.
  explicit Evaluation(const Model& model, bool memo = false, Ahead ahead = {})
      : model_(model), use_memo_(memo), ahead_(std::move(ahead)) {}

  // One pass at x. The pass counts before the model runs: a pass the model
  // refuses (it throws cvb::StopRun) counts too. The point of the last
  // completed pass, asked for again bit for bit (the SQP block's base point
  // before its differences, a final point), is served from the memo
  // without a pass: passes count real evaluations. A point evaluated ahead
  // is served when it is asked for bit for bit, and counts then, as it
  // would have had it been evaluated then (a refusal it met is raised
  // then).
  double operator()(std::span<const double> x, std::span<double> f) {
    if (use_memo_ && memo_.holds(x, f.size())) return memo_.serve(f);
    memo_.forget();
    if (auto at = find_ahead(x, f.size()); at != stage_.end()) {
      Point p = std::move(*at);
      stage_.erase(at);
      ++passes_;
      if (p.failure) std::rethrow_exception(p.failure);
      std::copy(p.f.begin(), p.f.end(), f.begin());
      if (use_memo_) memo_.keep(x, f, p.objective);
      return p.objective;
    }
    ++passes_;
    const double objective = model_(x, f);
    if (use_memo_) memo_.keep(x, f, objective);
    return objective;
  }

  // The kernel starts a stage whose points do not depend on each other's
  // values: evaluate them together (at most `room` of them, the passes
  // left), m values each. Points of an earlier stage not asked for are
  // dropped then. Nothing happens without points, workers or a batch.
  void ahead(const std::vector<std::vector<double>>& points, std::size_t m, int room) {
    if (points.empty()) return;
    unused_ += static_cast<int>(stage_.size());
    stage_.clear();
    if (ahead_.workers <= 1 && !ahead_.batch) return;
    for (const std::vector<double>& x : points) {
      if (static_cast<int>(stage_.size()) >= room) break;
      if (use_memo_ && memo_.holds(x, m)) continue;
      stage_.push_back(Point{x, std::vector<double>(m, 0.0), 0.0, nullptr});
    }
    if (stage_.empty()) return;
    if (ahead_.batch) {
      run_batch();
    } else {
      if (!pool_) pool_ = std::make_unique<ThreadPool>(ahead_.workers);
      pool_->run(stage_.size(), [this](std::size_t k) {
        Point& p = stage_[k];
        const StageLock nested(nested_runs_);
        try {
          p.objective = model_(p.x, p.f);
        } catch (...) {
          p.failure = std::current_exception();
        }
      });
    }
  }

  // Whether ahead() does anything: without workers or a batch the loop
  // does not even compute a stage's points (a pass takes no storage).
  bool evaluates_ahead() const { return ahead_.workers > 1 || static_cast<bool>(ahead_.batch); }

  int passes() const { return passes_; }
  // Evaluations made ahead that the kernel never asked for (not in
  // passes()).
  int unused() const { return unused_ + static_cast<int>(stage_.size()); }

 private:
  struct Point {
    std::vector<double> x, f;
    double objective = 0.0;
    std::exception_ptr failure;  // what the evaluation raised
  };

  static bool same(std::span<const double> a, std::span<const double> b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size_bytes()) == 0;
  }

  std::vector<Point>::iterator find_ahead(std::span<const double> x, std::size_t m) {
    return std::find_if(stage_.begin(), stage_.end(), [&](const Point& p) { return p.f.size() == m && same(p.x, x); });
  }

  // A batch that raises evaluated none of its points: the first keeps what
  // it raised (the run meets it there, as it would have), the others are
  // evaluated when asked for.
  void run_batch() {
    std::vector<std::vector<double>> xs, fs;
    std::vector<double> objective(stage_.size(), 0.0);
    for (Point& p : stage_) {
      xs.push_back(p.x);
      fs.push_back(p.f);
    }
    try {
      ahead_.batch(xs, fs, objective);
    } catch (...) {
      stage_.front().failure = std::current_exception();
      stage_.resize(1);
      return;
    }
    std::vector<Point> kept;
    for (std::size_t k = 0; k < stage_.size(); ++k) {
      // A batch that resized a value vector gave no value there: that
      // point is evaluated when it is asked for.
      if (fs[k].size() != stage_[k].f.size()) {
        ++unused_;
        continue;
      }
      stage_[k].f = std::move(fs[k]);
      stage_[k].objective = objective[k];
      kept.push_back(std::move(stage_[k]));
    }
    stage_ = std::move(kept);
  }

  // The last completed pass.
  class Memo {
   public:
    bool holds(std::span<const double> x, std::size_t m) const { return valid_ && m == f_.size() && same(x, x_); }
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
  const Ahead ahead_;
  int passes_ = 0;
  int unused_ = 0;
  Memo memo_;
  std::vector<Point> stage_;  // the stage evaluated ahead, not yet asked for
  std::unique_ptr<ThreadPool> pool_;
  std::recursive_mutex nested_runs_;  // runs nested in the stage's points take it in turn
};

}  // namespace cvb::loop

#endif  // CVB_LOOP_EVALUATION_H
