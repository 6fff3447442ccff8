// Difference stages evaluated ahead on workers or by a batch: the run is
// the sequential run bit for bit (iterates, values, counts, statuses).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "cvb/converge.hpp"
#include "cvb/optimize.hpp"

namespace {

constexpr int kN = 5;

// A tear system x = g(x), F = g(x) - x: safe to call from many threads.
void tears(std::span<const double> x, std::span<double> f) {
  for (int i = 0; i < kN; ++i) {
    const double next = x[(i + 1) % kN];
    f[i] = 0.5 * std::cos(next) + 0.3 * x[i] * x[i] / (1.0 + x[i] * x[i]) + 0.1 * i - x[i];
  }
}

cvb::Block tear_block(cvb::Method m) {
  cvb::Block b;
  b.method = m;
  for (int i = 0; i < kN; ++i) b.vars.push_back({"S" + std::to_string(i), "", 0.0, 1e-10, -10.0, 10.0, false});
  return b;
}

bool bits_equal(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

void expect_same_run(const cvb::Outcome& seq, const cvb::Outcome& par) {
  EXPECT_EQ(seq.stop, par.stop);
  EXPECT_EQ(seq.message, par.message);
  EXPECT_EQ(seq.istat, par.istat);
  EXPECT_EQ(seq.igo, par.igo);
  EXPECT_EQ(seq.passes, par.passes);
  EXPECT_EQ(seq.iterations, par.iterations);
  EXPECT_TRUE(bits_equal(seq.x, par.x));
  EXPECT_TRUE(bits_equal(seq.f, par.f));
  EXPECT_TRUE(bits_equal(seq.next_x, par.next_x));
  ASSERT_EQ(seq.history.size(), par.history.size());
  for (std::size_t k = 0; k < seq.history.size(); ++k) {
    EXPECT_TRUE(bits_equal(seq.history[k].x, par.history[k].x)) << "pass " << k + 1;
    EXPECT_TRUE(bits_equal(seq.history[k].f, par.history[k].f)) << "pass " << k + 1;
  }
}

// How the stages are evaluated ahead.
enum class Ahead { kThreads, kBatch };

struct StageCase {
  const char* name;
  cvb::Method method;
  int max_passes;
  int stop_at;  // the evaluation refuses this pass (0: never)
};

class ConvergeStageTest : public ::testing::TestWithParam<std::tuple<StageCase, Ahead>> {};

TEST_P(ConvergeStageTest, ParallelRunIsTheSequentialRun) {
  const auto& [c, ahead] = GetParam();
  cvb::Block b = tear_block(c.method);
  b.max_passes = c.max_passes;
  int calls = 0;
  const cvb::Outcome seq = cvb::converge(b, [&](std::span<const double> x, std::span<double> f) {
    if (++calls == c.stop_at) throw cvb::StopRun{};
    tears(x, f);
  });
  // The parallel run refuses the point the sequential run refused, however
  // its calls are ordered.
  const std::vector<double> refused = c.stop_at > 0 ? seq.next_x : std::vector<double>{};
  auto model = [&refused](std::span<const double> x, std::span<double> f) {
    if (!refused.empty() && std::memcmp(x.data(), refused.data(), refused.size() * sizeof(double)) == 0) {
      throw cvb::StopRun{};
    }
    tears(x, f);
  };
  if (c.stop_at > 0) {
    ASSERT_EQ(seq.stop, cvb::Stop::kCallbackStopped);
  }
  cvb::Block p = b;
  if (ahead == Ahead::kThreads) {
    p.workers = 4;
  } else {
    // In reverse order: the values must reach the method by point.
    p.batch = [&](std::span<const std::vector<double>> X, std::span<std::vector<double>> F) {
      for (std::size_t k = X.size(); k-- > 0;) model(X[k], F[k]);
    };
  }
  const cvb::Outcome par = cvb::converge(p, model);
  if (c.stop_at > 0 && ahead == Ahead::kBatch) {
    // A batch that refuses cannot say which point: the run stops where
    // the method asks for the first point of that stage, the sequential
    // run up to there.
    EXPECT_EQ(par.stop, cvb::Stop::kCallbackStopped);
    ASSERT_LT(par.history.size(), seq.history.size());
    for (std::size_t k = 0; k < par.history.size(); ++k) {
      EXPECT_TRUE(bits_equal(seq.history[k].x, par.history[k].x)) << "pass " << k + 1;
    }
    EXPECT_TRUE(bits_equal(par.next_x, seq.history[par.history.size()].x));
    EXPECT_EQ(par.passes, static_cast<int>(par.history.size()) + 1);
    return;
  }
  expect_same_run(seq, par);
  EXPECT_EQ(seq.unused_evaluations, 0);
  // Nothing is evaluated ahead of the passes left, so only a refusal
  // inside a stage leaves points unused (the batch that refused evaluated
  // none).
  EXPECT_EQ(par.unused_evaluations > 0, c.stop_at > 0 && ahead == Ahead::kThreads);
}

const StageCase kStageCases[] = {
    {"NewtonConverges", cvb::Method::kNewton, 200, 0},
    {"NewtonPassLimitInsideAStage", cvb::Method::kNewton, 9, 0},
    {"NewtonRefusalInsideAStage", cvb::Method::kNewton, 200, 10},
};

INSTANTIATE_TEST_SUITE_P(Loop,
                         ConvergeStageTest,
                         ::testing::Combine(::testing::ValuesIn(kStageCases),
                                            ::testing::Values(Ahead::kThreads, Ahead::kBatch)),
                         [](const auto& param_info) {
                           return std::string(std::get<0>(param_info.param).name) +
                                  (std::get<1>(param_info.param) == Ahead::kThreads ? "Threads" : "Batch");
                         });

// The workers really overlap: every difference point of a stage waits
// until another is under way (or gives up after a while, and the test
// fails).
TEST(ConvergeWorkersTest, DifferencePointsRunAtOnce) {
  cvb::Block b = tear_block(cvb::Method::kNewton);
  b.workers = 3;
  std::atomic<int> in_flight{0}, overlapped{0};
  const cvb::Outcome out = cvb::converge(b, [&](std::span<const double> x, std::span<double> f) {
    const int now = ++in_flight;
    if (now > 1) ++overlapped;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (now == 1 && in_flight.load() == 1 && overlapped.load() == 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
    tears(x, f);
    --in_flight;
  });
  EXPECT_TRUE(out.converged);
  EXPECT_GT(overlapped.load(), 0);
}

TEST(ConvergeWorkersTest, ExceptionFromAWorkerReachesTheCaller) {
  cvb::Block b = tear_block(cvb::Method::kNewton);
  b.workers = 4;
  std::atomic<int> calls{0};
  EXPECT_THROW(cvb::converge(b,
                             [&](std::span<const double> x, std::span<double> f) {
                               if (++calls == 3) throw std::runtime_error("flowsheet failed");
                               tears(x, f);
                             }),
               std::runtime_error);
}

TEST(ConvergeWorkersTest, WorkersBelowOneAreRefused) {
  cvb::Block b = tear_block(cvb::Method::kNewton);
  b.workers = 0;
  const cvb::Outcome out = cvb::converge(b, tears);
  EXPECT_EQ(out.stop, cvb::Stop::kBadArgument);
  EXPECT_EQ(out.passes, 0);
}

}  // namespace

namespace {

// An evaluation that converges an inner block (a design spec) before it
// gives its values, as a flowsheet with a nested block does.
void tears_with_inner_block(std::span<const double> x, std::span<double> f) {
  cvb::Block inner;
  inner.method = cvb::Method::kSecant;
  inner.vars = {{"SPEC", "", 1.0, 1e-12, 0.0, 10.0, true}};
  const double target = 2.0 + x[0] * x[0];
  const cvb::Outcome in =
      cvb::converge(inner, [target](std::span<const double> s, std::span<double> e) { e[0] = s[0] * s[0] - target; });
  tears(x, f);
  f[0] += 0.01 * (in.x[0] - std::sqrt(target));  // zero when the inner block converged exactly
}

TEST(ConvergeWorkersTest, RunsNestedInWorkersGoAheadAndGiveTheSequentialRun) {
  cvb::Block b = tear_block(cvb::Method::kNewton);
  const cvb::Outcome seq = cvb::converge(b, tears_with_inner_block);
  b.workers = 4;
  const cvb::Outcome par = cvb::converge(b, tears_with_inner_block);
  ASSERT_TRUE(seq.converged);
  expect_same_run(seq, par);
}

}  // namespace
