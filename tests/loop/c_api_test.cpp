// The C loop (cvb/loop.h): a table of problems through cvb_converge for
// every method, the pass limit on problems without a solution, a callback
// that stops the run, runs that leave nothing behind, and a bad-input row
// per argument and entry point.
#include "cvb/loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"

namespace {

using Fun = std::function<void(const double* x, double* f)>;

// One row of the table that `run` turns into a `cvb_converge` call. `lo` and `hi` go together:
// `run` tests just `lo` for being empty and then hands over both pointers, so a row fills both,
// each as long as `x0`, or neither.
struct Problem {
  std::string name;
  int method;
  std::vector<double> x0, lo, hi;  // empty bounds: none
  // Gets bare pointers without a length, so a function must itself know how many unknowns its row
  // has.
  Fun fun;
  // Positive, so the convergence test can compare |F| with it directly. A row whose method cannot
  // reach 1e-9 passes its own value.
  double tol = 1e-9;
  int nspec = CVB_NSPEC_BY_METHOD;
};

// A caller's context: the problem's function, a call count, and a call at
// which the function asks to stop (0: never).
struct Context {
  // Borrowed, not owned: `run` points it at the `fun` inside the Problem, which therefore has to
  // outlive the run.
  const Fun* fun = nullptr;
  int calls = 0;
  // Compared after `calls` has gone up, so the first call is number 1 and the default 0 never
  // matches.
  int stop_at = 0;
  std::vector<double> last_x;
  std::vector<std::vector<double>> points;  // of every call
};

// The evaluation callback for runs in one thread. It records the point before evaluating it, so a
// point at which it asks to stop is also in `points` and `last_x`. It writes to the context on
// every call without a lock, so it must not be shared by workers.
int equations(int64_t n, const double* x, double* f, void* user) {
  auto* c = static_cast<Context*>(user);
  ++c->calls;
  c->last_x.assign(x, x + n);
  c->points.push_back(c->last_x);
  (*c->fun)(x, f);
  // With `stop_at` = 2 the first call returns 0 and the second returns 1, after F has been filled
  // in.
  return c->calls == c->stop_at ? 1 : 0;
}

// Tear problems are fixed points x = g(x): F = g(x) - x.
void tears_linear(const double* x, double* f) {
  // Solution x1 = 10/7, x2 = 6/7: 0.5 * 6/7 + 1 = 10/7 and 0.25 * 10/7 + 0.5 = 6/7. Both slopes of
  // g are below 1, so plain substitution also closes in on it.
  f[0] = 0.5 * x[1] + 1.0 - x[0];
  f[1] = 0.25 * x[0] + 0.5 - x[1];
}
void tears_trig(const double* x, double* f) {
  // Sine and cosine stay within 1 and are scaled by 0.5, so g lands in [0, 1] for x1 and [-0.3,
  // 0.7] for x2, well inside the bounds of ±10 that the table gives.
  f[0] = 0.5 * std::cos(x[1]) + 0.5 - x[0];
  f[1] = 0.5 * std::sin(x[0]) + 0.2 - x[1];
}
// On the table's bounds [0, 2] the value runs from -2 to 2, which gives the bracketing methods the
// sign change they need around 1.4142.
void one_spec_sqrt2(const double* x, double* f) { f[0] = x[0] * x[0] - 2.0; }
// The root is ln 3, about 1.0986. On [0, 3] the value goes from -2 to about 17.1, so the sign
// changes here too, but far less evenly than for the square.
void one_spec_exp(const double* x, double* f) { f[0] = std::exp(x[0]) - 3.0; }
// Has two roots, (1, 1) and (-1, -1), both inside the table's bounds of ±5. The tests check the
// residual and not a fixed x, so either one is accepted.
void specs_circle(const double* x, double* f) {
  f[0] = x[0] * x[0] + x[1] * x[1] - 2.0;
  f[1] = x[0] - x[1];
}
// The product must be 0.1 and the sum 1.1, so the roots are (1, 0.1) and (0.1, 1). Each has a
// component exactly on the upper bound of 1 that the table sets, so a method must be able to reach
// a bound and not just come near it.
void specs_powell(const double* x, double* f) {  // Powell's badly scaled pair, mildly
  f[0] = 10.0 * x[0] * x[1] - 1.0;
  f[1] = x[0] + x[1] - 1.1;
}

// Pairs each method with problems of the kind it accepts: tear methods with fixed points, one-spec
// methods with a single unknown, specs methods with pairs. A wrong pairing would be refused as a
// bad argument. Names must be unique within a method, because `problem_name` builds the test name
// from the two.
std::vector<Problem> problems() {
  std::vector<Problem> v;
  for (int m : {CVB_METHOD_DIRECT, CVB_METHOD_WEGSTEIN, CVB_METHOD_BROYDEN, CVB_METHOD_NEWTON}) {
    v.push_back({"linear", m, {0.0, 0.0}, {}, {}, tears_linear});
    v.push_back({"trig", m, {0.0, 0.0}, {-10, -10}, {10, 10}, tears_trig});
  }
  for (int m : {CVB_METHOD_SECANT, CVB_METHOD_BRACKET, CVB_METHOD_HALVING}) {
    v.push_back({"sqrt2", m, {1.0}, {0.0}, {2.0}, one_spec_sqrt2});
    v.push_back({"exp", m, {0.5}, {0.0}, {3.0}, one_spec_exp});
  }
  for (int m : {CVB_METHOD_BROYDEN_SPECS, CVB_METHOD_MULTIVAR}) {
    // The specs-only Broyden method counts a step below 1e-5 relative as
    // not moving: its tolerance must not ask for less.
    const double tol = m == CVB_METHOD_BROYDEN_SPECS ? 1e-6 : 1e-9;
    v.push_back({"circle", m, {0.5, 0.5}, {-5, -5}, {5, 5}, specs_circle, tol});
    v.push_back({"powell", m, {0.2, 0.8}, {0, 0}, {1, 1}, specs_powell, tol});
  }
  // Broyden with every variable a spec, and with tears and a spec together.
  Problem specs{"circle_specs", CVB_METHOD_BROYDEN, {0.5, 0.5}, {-5, -5}, {5, 5}, specs_circle};
  // Broyden takes tears as well as specs, so the count is given here instead of being left to the
  // method. Both unknowns are specs, and specs need both bounds.
  specs.nspec = 2;
  v.push_back(specs);
  // Putting x1 = 0.5 x2 + 1 into x1 x2 = 1 gives x2 = sqrt(3) - 1, about 0.732, and x1 about
  // 1.366, inside the bounds.
  Problem mixed{"tear_and_spec", CVB_METHOD_BROYDEN, {0.0, 0.5}, {-10, 0}, {10, 2}, [](const double* x, double* f) {
                  f[0] = 0.5 * x[1] + 1.0 - x[0];  // tear: x1 = 0.5 x2 + 1
                  f[1] = x[0] * x[1] - 1.0;        // spec: x1 x2 = 1
                }};
  // One spec out of two unknowns: the tear comes first and the spec last, so the order of f[0] and
  // f[1] above matters.
  mixed.nspec = 1;
  v.push_back(mixed);
  return v;
}

// Runs p; opt is filled from p unless the caller passes its own.
int run(const Problem& p, Context* ctx, std::vector<double>* x, cvb_result* res, cvb_options* given = nullptr) {
  // Works on a local copy, so the caller's options are not changed. Method, nspec and tolerance
  // are taken from the problem even when options are given; settings such as the pass limit,
  // history buffers and progress callback come through from the caller.
  cvb_options opt;
  cvb_options_init(&opt);
  if (given != nullptr) opt = *given;
  opt.method = p.method;
  opt.nspec = p.nspec;
  opt.tol_all = p.tol;
  // Without bounds in the problem the pointers stay as they were: null from the init call, or
  // whatever the caller's options hold.
  if (!p.lo.empty()) {
    opt.xmin = p.lo.data();
    opt.xmax = p.hi.data();
  }
  // Keeps a pointer into `p`, so `ctx->fun` is valid no longer than the problem is.
  ctx->fun = &p.fun;
  *x = p.x0;
  // The start values were copied into `x`, and the loop writes its result over them there. `p`
  // stays as it was and can be run again.
  return cvb_converge(equations, ctx, static_cast<int64_t>(x->size()), x->data(), &opt, res);
}

// googletest allows only letters, digits and underscores in a parameter name, so the hyphen in a
// method name is replaced: "broyden-specs" with "circle" becomes "broyden_specs_circle".
std::string problem_name(const ::testing::TestParamInfo<Problem>& info) {
  std::string s = std::string(cvb_method_name(info.param.method)) + "_" + info.param.name;
  for (char& ch : s) {
    if (ch == '-') ch = '_';
  }
  return s;
}

class CApiProblemTest : public ::testing::TestWithParam<Problem> {
 protected:
  void SetUp() override { cvbhost_reset(); }
};

TEST_P(CApiProblemTest, ConvergesToARootWithinItsTolerance) {
  const Problem& p = GetParam();
  Context ctx;
  std::vector<double> x;
  cvb_result res;
  const int rc = run(p, &ctx, &x, &res);
  ASSERT_EQ(rc, CVB_CONVERGED) << res.message << " after " << res.passes << " passes";
  EXPECT_EQ(res.stop, CVB_CONVERGED);
  EXPECT_EQ(res.converged, 1);
  EXPECT_EQ(res.passes, ctx.calls);
  // This is the largest error divided by its tolerance, so 1.0 is the edge of convergence for any
  // tolerance in the table.
  EXPECT_LE(res.max_err_tol, 1.0);
  EXPECT_STREQ(res.message, "every error within its tolerance");
  // The method's status code with its text, and its own iterations only
  // where it counts them apart from the passes.
  EXPECT_EQ(res.istat_text, cvb_status_text(p.method, res.istat));
  // Newton also spends passes on the points for its Jacobian, so it must report fewer iterations
  // than passes. The other methods report -1, meaning no count of their own.
  if (p.method == CVB_METHOD_NEWTON) {
    EXPECT_GE(res.iterations, 1);
    EXPECT_LT(res.iterations, res.passes);
  } else {
    EXPECT_EQ(res.iterations, -1);
  }
  // x is the last point evaluated, and F there is within the tolerance.
  EXPECT_EQ(x, ctx.last_x);
  // F is computed afresh from the returned x, outside the loop, so the check does not rest on the
  // errors the loop reports about itself.
  std::vector<double> f(x.size());
  p.fun(x.data(), f.data());
  for (double fi : f) EXPECT_LE(std::abs(fi), p.tol);
}

TEST_P(CApiProblemTest, ACallbackThatReturnsNonZeroStopsTheRunThere) {
  const Problem& p = GetParam();
  Context ctx;
  // The second call is the earliest stop that leaves a completed point to fall back on, which is
  // what the check of x against `points[0]` needs.
  ctx.stop_at = 2;
  std::vector<double> x;
  cvb_result res;
  EXPECT_EQ(run(p, &ctx, &x, &res), CVB_CALLBACK_STOPPED);
  EXPECT_EQ(res.stop, CVB_CALLBACK_STOPPED);
  EXPECT_EQ(res.converged, 0);
  EXPECT_EQ(ctx.calls, 2);
  EXPECT_EQ(res.passes, 2);
  EXPECT_EQ(x, ctx.points[0]);  // the last point with values, not the refused one
  EXPECT_STREQ(res.message, "the evaluation asked to stop");
}

// A run after a full run and after a stopped one: every bit the same, so
// no kernel state or host setting of a run reaches the next.
TEST_P(CApiProblemTest, RunsInOneProgramLeaveNothingBehind) {
  const Problem& p = GetParam();
  // Room for 200 passes of at most two unknowns, above the default limit of 100 passes. The part a
  // run does not fill stays zero in both buffers, so they can be compared whole.
  std::vector<double> hist1(200 * 2), hist2(200 * 2);
  // Each full run gets a fresh context and fresh options, so the loop's own state is the one thing
  // that could carry over between two of them.
  auto full = [&](std::vector<double>* hist, std::vector<double>* x, cvb_result* res) {
    Context ctx;
    cvb_options opt;
    cvb_options_init(&opt);
    opt.history_size = 200;
    opt.history_x = hist->data();
    run(p, &ctx, x, res, &opt);
  };
  std::vector<double> x1, x2, xs;
  cvb_result r1, r2, rs;
  full(&hist1, &x1, &r1);
  Context stopped;
  // The run in between is cut off at its third call, so it ends in the middle of a method's work
  // and not after an orderly finish.
  stopped.stop_at = 3;
  run(p, &stopped, &xs, &rs);
  full(&hist2, &x2, &r2);
  EXPECT_EQ(r1.passes, r2.passes);
  EXPECT_EQ(r1.istat, r2.istat);
  EXPECT_EQ(x1, x2);
  EXPECT_EQ(hist1, hist2);
  EXPECT_STREQ(r1.message, r2.message);
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, CApiProblemTest, ::testing::ValuesIn(problems()), problem_name);

// Problems without a root, and a function that gives only NaN: whatever
// the method does, the loop ends within the pass limit and calls the
// function once a pass.
class CApiPassLimitTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { cvbhost_reset(); }
};

// `run` still sets the tolerance to 1e-9 here, while the pass limit comes from the options passed
// in. The bounds are given for every method because some refuse to start without them.
TEST_P(CApiPassLimitTest, NoMoreEvaluationsThanThePassLimit) {
  const int m = GetParam();
  const bool one = m == CVB_METHOD_SECANT || m == CVB_METHOD_BRACKET || m == CVB_METHOD_HALVING;
  // Each component is at least 1 everywhere, so no point can meet the tolerance and a converged
  // result would be wrong.
  const Fun no_root = [one](const double* x, double* f) {
    f[0] = x[0] * x[0] + 1.0;
    if (!one) f[1] = 1.0 + std::abs(x[1]);
  };
  // Comparisons with NaN are false, so a loop that waits for some comparison to come true would
  // not end by itself. The pass limit has to end it.
  const Fun nan = [one](const double*, double* f) {
    f[0] = std::nan("");
    if (!one) f[1] = std::nan("");
  };
  for (const auto& [what, fun] : {std::pair{"no root", no_root}, std::pair{"NaN", nan}}) {
    // A limit of 1 allows the start point and nothing more; 40 leaves a method room to give up by
    // itself first.
    for (int limit : {1, 2, 7, 40}) {
      SCOPED_TRACE(std::string(what) + ", limit " + std::to_string(limit));
      Problem p{"no_root", m, one ? std::vector<double>{0.5} : std::vector<double>{0.5, 0.5}, {}, {}, fun};
      p.lo.assign(p.x0.size(), -3.0);
      p.hi.assign(p.x0.size(), 3.0);
      Context ctx;
      cvb_options opt;
      cvb_options_init(&opt);
      opt.max_passes = limit;
      std::vector<double> x;
      cvb_result res;
      const int rc = run(p, &ctx, &x, &res, &opt);
      // Either ending is right, since a method may see that it is stuck before the limit. What
      // must not come back is convergence, a bad argument or a callback stop.
      EXPECT_TRUE(rc == CVB_PASS_LIMIT || rc == CVB_METHOD_STOPPED) << rc << ": " << res.message;
      EXPECT_LE(ctx.calls, limit);
      EXPECT_EQ(res.passes, ctx.calls);
      // Only this ending promises the full count; a method that gave up may have used fewer calls.
      if (rc == CVB_PASS_LIMIT) {
        EXPECT_EQ(ctx.calls, limit);
        EXPECT_STREQ(res.message, "pass limit reached");
      }
    }
  }
}

// The end of the range is excluded, so the ids run from 0 to `CVB_METHOD_COUNT` - 1. A method
// added below that constant is tested without a change here, but the flag `one` in the test must
// know it if it takes a single unknown.
INSTANTIATE_TEST_SUITE_P(EveryMethod,
                         CApiPassLimitTest,
                         ::testing::Range(0, static_cast<int>(CVB_METHOD_COUNT)),
                         [](const auto& param_info) {
                           std::string s = cvb_method_name(param_info.param);
                           for (char& ch : s) {
                             if (ch == '-') ch = '_';
                           }
                           return s;
                         });

class CApiTest : public cvbtest::HostTest {};

TEST_F(CApiTest, DirectSubstitutionStopsExactlyAtThePassLimit) {
  // Each step leaves 0.99 of the distance to 1, so after seven passes the error is still about
  // 0.0094, far above 1e-9, and nothing but the limit can end the run.
  Problem p{"slow", CVB_METHOD_DIRECT, {0.0}, {}, {}, [](const double* x, double* f) { f[0] = 0.01 * (1.0 - x[0]); }};
  Context ctx;
  cvb_options opt;
  cvb_options_init(&opt);
  opt.max_passes = 7;
  std::vector<double> x;
  cvb_result res;
  EXPECT_EQ(run(p, &ctx, &x, &res, &opt), CVB_PASS_LIMIT);
  EXPECT_EQ(ctx.calls, 7);
  EXPECT_EQ(res.passes, 7);
  EXPECT_EQ(res.igo, 1);
  // Unknowns are counted from 1 here, as in the messages that name X1.
  EXPECT_EQ(res.worst, 1);
  EXPECT_DOUBLE_EQ(x[0], 1.0 - std::pow(0.99, 6));  // the seventh point evaluated
}

// Notes each pass number it is given in the vector passed as `progress_user`, then asks to stop at
// pass 3. The push comes first, so the stopping pass is noted as well.
int stop_on_third(int64_t pass, int64_t, const double*, const double*, double, void* user) {
  static_cast<std::vector<int64_t>*>(user)->push_back(pass);
  return pass == 3 ? 1 : 0;
}

// The buffers keep the last passes, oldest first (issue 34).
TEST_F(CApiTest, HistoryBuffersKeepTheLastPassesAndProgressCanStopTheRun) {
  // Each step halves the distance to 1: x1 goes 0, 0.5, 0.75 and x2 goes 2, 1.5, 1.25, while F
  // shrinks from 0.5 to 0.25 to 0.125. These are all exact in binary, so the vectors below can be
  // compared with ==.
  Problem p{"slow", CVB_METHOD_DIRECT, {0.0, 2.0}, {}, {}, [](const double* x, double* f) {
              f[0] = 0.5 * (1.0 - x[0]);
              f[1] = 0.5 * (1.0 - x[1]);
            }};
  // Two passes of two unknowns take four values for x and for F, stored pass after pass; the error
  // takes one value per pass. The fill of -1 would show a slot that was not written.
  std::vector<double> hx(4, -1.0), hf(4, -1.0), he(2, -1.0);
  std::vector<int64_t> seen;
  cvb_options opt;
  cvb_options_init(&opt);
  opt.history_size = 2;
  opt.history_x = hx.data();
  opt.history_f = hf.data();
  opt.history_err = he.data();
  opt.progress = stop_on_third;
  opt.progress_user = &seen;
  Context ctx;
  std::vector<double> x;
  cvb_result res;
  EXPECT_EQ(run(p, &ctx, &x, &res, &opt), CVB_CALLBACK_STOPPED);
  EXPECT_STREQ(res.message, "the progress callback asked to stop");
  EXPECT_EQ(seen, (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(ctx.calls, 3);
  // A stop from the progress callback comes after the pass is complete, so pass 3 counts, is in
  // the history and gives the final x. A stop from the evaluation instead falls back to the point
  // before.
  EXPECT_EQ(res.passes, 3);
  EXPECT_EQ(res.history_len, 2);
  // Passes 2 and 3 of the three.
  EXPECT_EQ(hx, (std::vector<double>{0.5, 1.5, 0.75, 1.25}));
  EXPECT_EQ(hf, (std::vector<double>{0.25, -0.25, 0.125, -0.125}));
  EXPECT_DOUBLE_EQ(he[0], 0.25 / 1e-9);
  EXPECT_DOUBLE_EQ(he[1], 0.125 / 1e-9);
  EXPECT_EQ(x, (std::vector<double>{0.75, 1.25}));
}

// A batch of k points, through the problem's function, last point first;
// it refuses the batch that holds point `refuse_at` of the calls (0: none).
struct BatchContext {
  const Fun* fun = nullptr;
  int batches = 0;
  // Number of the batch to refuse, counted from 1. `batches` goes up before the comparison, so 0
  // refuses none.
  int refuse_batch = 0;
};

// What workers call side by side: no shared state beyond the pure function.
int equations_concurrent(int64_t, const double* x, double* f, void* user) {
  (*static_cast<Context*>(user)->fun)(x, f);
  return 0;
}

int equations_batch(int64_t k, int64_t n, const double* x, double* f, void* user) {
  auto* c = static_cast<BatchContext*>(user);
  // Returns before any F is written, so the caller has no values from a refused batch.
  if (++c->batches == c->refuse_batch) return 1;
  // Runs from p = k - 1 down to 0. With k = 3 and n = 4 the offsets are 8, 4 and 0. Each result
  // goes to the slot of its own point, so the order of evaluation must not show in the run.
  for (int64_t p = k; p-- > 0;) (*c->fun)(x + p * n, f + p * n);
  return 0;
}

TEST_F(CApiTest, BatchAndWorkersGiveTheOnePointAtATimeRun) {
  // A ring in which each unknown depends on the next and the last on the first. It captures and
  // changes nothing, so several workers can call it at once.
  auto tears4 = [](const double* x, double* f) {
    for (int i = 0; i < 4; ++i) f[i] = 0.4 * std::cos(x[(i + 1) % 4]) + 0.1 * i - x[i];
  };
  const Fun fun = tears4;
  // Runs the same Newton problem with one thing changed by `setup`, and returns the points it
  // passed through. `setup` is a plain function pointer, so the lambdas given to it cannot capture
  // and get the batch context as an argument.
  auto run_with = [&](void (*setup)(cvb_options&, BatchContext*), BatchContext* bc, cvb_result* res) {
    double x[4] = {0, 0, 0, 0};
    std::vector<double> hx(400);
    cvb_options opt;
    cvb_options_init(&opt);
    opt.method = CVB_METHOD_NEWTON;
    opt.tol_all = 1e-12;
    opt.history_size = 100;
    opt.history_x = hx.data();
    setup(opt, bc);
    Context ctx;
    ctx.fun = &fun;
    // equations records every call in ctx: not safe to call from workers.
    cvb_converge(opt.workers > 1 ? equations_concurrent : equations, &ctx, 4, x, &opt, res);
    // Cuts the buffer of 100 passes to those recorded, four values each, so a difference in length
    // shows a difference in passes and unfilled slots are not compared.
    hx.resize(static_cast<std::size_t>(res->history_len) * 4);
    return hx;
  };
  cvb_result seq, thr, bat, refused;
  BatchContext bc{&fun};
  const auto hseq = run_with([](cvb_options&, BatchContext*) {}, nullptr, &seq);
  const auto hthr = run_with([](cvb_options& o, BatchContext*) { o.workers = 3; }, nullptr, &thr);
  const auto hbat = run_with(
      [](cvb_options& o, BatchContext* c) {
        o.batch = equations_batch;
        o.batch_user = c;
      },
      &bc, &bat);
  ASSERT_EQ(seq.stop, CVB_CONVERGED);
  for (const cvb_result* r : {&thr, &bat}) {
    EXPECT_EQ(r->stop, seq.stop);
    EXPECT_EQ(r->passes, seq.passes);
    EXPECT_EQ(r->iterations, seq.iterations);
    EXPECT_EQ(r->unused_evaluations, 0);
  }
  // An empty history would make the byte comparisons below pass without testing anything. The size
  // checks also keep `memcmp` from reading past the shorter buffer.
  ASSERT_FALSE(hseq.empty());
  ASSERT_EQ(hthr.size(), hseq.size());
  // Compares bytes, which is stricter than ==: it also tells 0.0 from -0.0.
  EXPECT_EQ(std::memcmp(hseq.data(), hthr.data(), hseq.size() * sizeof(double)), 0);
  ASSERT_EQ(hbat.size(), hseq.size());
  EXPECT_EQ(std::memcmp(hseq.data(), hbat.data(), hseq.size() * sizeof(double)), 0);
  EXPECT_EQ(bc.batches, seq.iterations);  // one batch per Jacobian
  // A batch that returns non-zero stops the run at its stage's first point.
  BatchContext stop{&fun, 0, 2};
  // The first batch goes through and the second is refused, so this needs a problem that takes
  // Newton at least two iterations.
  run_with(
      [](cvb_options& o, BatchContext* c) {
        o.batch = equations_batch;
        o.batch_user = c;
      },
      &stop, &refused);
  EXPECT_EQ(refused.stop, CVB_CALLBACK_STOPPED);
  EXPECT_STREQ(refused.message, "the evaluation asked to stop");
}

TEST_F(CApiTest, NullOptionsTakeTheDefaultsAndNullResultIsAllowed) {
  Problem p{"linear", CVB_METHOD_BROYDEN, {0.0, 0.0}, {}, {}, tears_linear};
  Context ctx;
  ctx.fun = &p.fun;
  std::vector<double> x = p.x0;
  // Called directly and not through `run`, which always passes options. The method in `p`
  // therefore plays no part, and the default one solves the problem.
  EXPECT_EQ(cvb_converge(equations, &ctx, 2, x.data(), nullptr, nullptr), CVB_CONVERGED);
  // The default tolerance is around 1e-6 and not the table's 1e-9, so the known solution is
  // matched only to 1e-5.
  EXPECT_NEAR(x[0], 10.0 / 7.0, 1e-5);
  EXPECT_NEAR(x[1], 6.0 / 7.0, 1e-5);
}

// Runs from two threads at once are serialised: each gets what it gets
// alone.
TEST_F(CApiTest, RunsFromTwoThreadsGetWhatEachGetsAlone) {
  const Problem a{"circle", CVB_METHOD_MULTIVAR, {0.5, 0.5}, {-5, -5}, {5, 5}, specs_circle};
  const Problem b{"trig", CVB_METHOD_BROYDEN, {0.0, 0.0}, {-10, -10}, {10, 10}, tears_trig};
  std::vector<double> xa, xb, ta, tb;
  cvb_result ra, rb;
  Context ca, cb;
  // The two reference runs are made one after the other before any thread starts; each threaded
  // run is then held to them.
  run(a, &ca, &xa, &ra);
  run(b, &cb, &xb, &rb);
  // Repeated because one round may happen not to overlap. `run` copies the start values into `ta`
  // and `tb` again, so no round starts from the last one's result.
  for (int k = 0; k < 20; ++k) {
    Context c1, c2;
    cvb_result r1, r2;
    std::thread t1([&] { run(a, &c1, &ta, &r1); });
    std::thread t2([&] { run(b, &c2, &tb, &r2); });
    // Both joins must come before the comparisons, which read what the threads wrote. Each thread
    // has its own context, x and result, so the library is all that they share.
    t1.join();
    t2.join();
    ASSERT_EQ(ta, xa);
    ASSERT_EQ(tb, xb);
    ASSERT_EQ(r1.passes, ra.passes);
    ASSERT_EQ(r2.passes, rb.passes);
  }
}

// One row per bad argument: nothing is evaluated, x stays, and the message
// says what is wrong.
struct BadRow {
  std::string name;
  // Breaks one thing in a set of arguments that is otherwise valid. The two flags are there
  // because the function and x are not part of the options.
  std::function<void(cvb_options&, int64_t& n, bool& null_fun, bool& null_x)> spoil;
  std::string message;
};

// Counts its calls in the int behind `user`, so a test can show that it was not called. It leaves
// F unset.
int never(int64_t, const double*, double*, void* user) {
  ++*static_cast<int*>(user);
  return 0;
}

TEST_F(CApiTest, BadArgumentsEvaluateNothingAndSayWhatIsWrong) {
  // Static, so that the lambdas in the table can use these without capturing them, and so that the
  // bound and tolerance pointers put in the options stay valid.
  static const double nan = std::nan("");
  static const double lo_hi[2] = {1.0, 0.0}, zero_tol[2] = {1e-6, 0.0}, lo[2] = {0.0, 0.0}, hi[2] = {1.0, 1.0},
                      nan_lo[2] = {nan, 0.0};
  // Messages are compared in full, so a change of wording in the library must be repeated here.
  // The "method" row relies on 9 not being the id of a method.
  const std::vector<BadRow> rows = {
      {"null function", [](auto&, auto&, bool& f, bool&) { f = true; }, "cvb_converge: the function is NULL"},
      {"null x", [](auto&, auto&, bool&, bool& x) { x = true; }, "cvb_converge: the start point x is NULL"},
      {"n zero", [](auto&, int64_t& n, bool&, bool&) { n = 0; }, "cvb_converge: n must be at least 1 (got 0)"},
      {"n negative", [](auto&, int64_t& n, bool&, bool&) { n = -3; }, "cvb_converge: n must be at least 1 (got -3)"},
      {"method", [](cvb_options& o, auto&, bool&, bool&) { o.method = 9; }, "cvb_converge: unknown method 9"},
      {"method negative", [](cvb_options& o, auto&, bool&, bool&) { o.method = -1; },
       "cvb_converge: unknown method -1"},
      {"nspec", [](cvb_options& o, auto&, bool&, bool&) { o.nspec = 3; },
       "cvb_converge: nspec 3 is not between 0 and n = 2"},
      {"max_passes", [](cvb_options& o, auto&, bool&, bool&) { o.max_passes = 0; },
       "cvb_converge: max_passes 0 is not between 1 and 10000000"},
      {"diag_level", [](cvb_options& o, auto&, bool&, bool&) { o.diag_level = 11; },
       "cvb_converge: diag_level 11 is not between 0 and 10"},
      {"wait", [](cvb_options& o, auto&, bool&, bool&) { o.wait = 0; }, "cvb_converge: wait must be at least 1"},
      {"accel_every", [](cvb_options& o, auto&, bool&, bool&) { o.accel_every = 0; },
       "cvb_converge: accel_every must be at least 1"},
      {"q", [](cvb_options& o, auto&, bool&, bool&) { o.qmin = 1.0; }, "cvb_converge: qmin must not be above qmax"},
      {"max_step", [](cvb_options& o, auto&, bool&, bool&) { o.max_step = nan; },
       "cvb_converge: max_step must be above 0"},
      {"first_step", [](cvb_options& o, auto&, bool&, bool&) { o.first_step = -0.1; },
       "cvb_converge: first_step must be above 0"},
      {"tol_all", [](cvb_options& o, auto&, bool&, bool&) { o.tol_all = 0.0; },
       "cvb_converge: tol_all must not be zero or NaN"},
      {"tol vector", [](cvb_options& o, auto&, bool&, bool&) { o.tol = zero_tol; },
       "cvb_converge: tolerance of X2 is zero or NaN"},
      {"history_size", [](cvb_options& o, auto&, bool&, bool&) { o.history_size = -1; },
       "cvb_converge: history_size must not be negative"},
      {"bounds inverted",
       [](cvb_options& o, auto&, bool&, bool&) {
         o.xmin = lo_hi;
         o.xmax = hi;
       },
       "cvb_converge: bounds of X1 not in order"},
      {"bound NaN", [](cvb_options& o, auto&, bool&, bool&) { o.xmin = nan_lo; },
       "cvb_converge: bounds of X1 not in order"},
      {"bounds equal",
       [](cvb_options& o, auto&, bool&, bool&) {
         // The same array serves as both bounds, which makes them equal: a range of zero width is
         // refused, not taken as a fixed variable.
         o.xmin = lo;
         o.xmax = lo;
       },
       "cvb_converge: bounds of X1 not in order"},
      {"one-spec method, two variables", [](cvb_options& o, auto&, bool&, bool&) { o.method = CVB_METHOD_SECANT; },
       "cvb_converge: secant converges one design spec"},
      {"tear method with specs",
       [](cvb_options& o, auto&, bool&, bool&) {
         // nspec 1 is within the range for n = 2, so it is the method's own restriction that
         // refuses it.
         o.method = CVB_METHOD_DIRECT;
         o.nspec = 1;
       },
       "cvb_converge: direct converges tear streams only"},
      {"specs method with tears",
       [](cvb_options& o, auto&, bool&, bool&) {
         // One spec out of two unknowns leaves one tear, which this method cannot take.
         o.method = CVB_METHOD_BROYDEN_SPECS;
         o.nspec = 1;
       },
       "cvb_converge: broyden-specs converges design specs only"},
      {"spec method without bounds", [](cvb_options& o, auto&, bool&, bool&) { o.method = CVB_METHOD_BROYDEN_SPECS; },
       "cvb_converge: design-spec variable X1 has no lower and upper bound: broyden-specs needs both bounds on "
       "every design-spec variable (multivar needs none)"},
      {"spec method with one bound",
       [](cvb_options& o, auto&, bool&, bool&) {
         // `xmax` stays null from the init call, so the upper bound alone is missing and the
         // message must name just that one.
         o.method = CVB_METHOD_BROYDEN;
         o.nspec = 2;
         o.xmin = lo;
       },
       "cvb_converge: design-spec variable X1 has no upper bound: broyden needs both bounds on every "
       "design-spec variable (multivar needs none)"},
      {"workers", [](cvb_options& o, auto&, bool&, bool&) { o.workers = -1; },
       "cvb_converge: workers -1 is not between 0 and 1024"},
      {"reserved", [](cvb_options& o, auto&, bool&, bool&) { o.reserved[3] = 1; },
       "cvb_converge: the reserved words must be 0 (fill the options with cvb_options_init)"},
  };
  for (const BadRow& r : rows) {
    SCOPED_TRACE(r.name);
    cvb_options opt;
    // Filled anew for each row, so what one row spoils does not reach the next and each message
    // comes from its own fault.
    cvb_options_init(&opt);
    int64_t n = 2;
    bool null_fun = false, null_x = false;
    r.spoil(opt, n, null_fun, null_x);
    double x[2] = {0.5, 0.7};
    int calls = 0;
    cvb_result res;
    const int rc = cvb_converge(null_fun ? nullptr : never, &calls, n, null_x ? nullptr : x, &opt, &res);
    EXPECT_EQ(rc, CVB_BAD_ARGUMENT);
    EXPECT_EQ(res.stop, CVB_BAD_ARGUMENT);
    EXPECT_EQ(res.passes, 0);
    EXPECT_EQ(calls, 0);
    // The start values must be exactly as set, so == is right here. A refused call must not have
    // written to x.
    EXPECT_EQ(x[0], 0.5);
    EXPECT_EQ(x[1], 0.7);
    EXPECT_EQ(std::string(res.message), r.message);
    // Without a result struct the status is still returned.
    EXPECT_EQ(cvb_converge(null_fun ? nullptr : never, &calls, n, null_x ? nullptr : x, &opt, nullptr),
              CVB_BAD_ARGUMENT);
  }
}

TEST_F(CApiTest, AStartOutsideItsBoundsOrNaNIsRefused) {
  static const double lo[1] = {0.0}, hi[1] = {1.0};
  cvb_options opt;
  cvb_options_init(&opt);
  // This method takes one design spec with both bounds. They are given in order, so the start
  // value is the one thing wrong.
  opt.method = CVB_METHOD_SECANT;
  opt.xmin = lo;
  opt.xmax = hi;
  // NaN needs a check of its own: it is neither below 0 nor above 1, so a plain comparison with
  // the bounds would let it through.
  for (const auto& [start, message] : {std::pair{2.0, "cvb_converge: start of X1 outside its bounds"},
                                       std::pair{std::nan(""), "cvb_converge: start of X1 is NaN"}}) {
    double x[1] = {start};
    int calls = 0;
    cvb_result res;
    EXPECT_EQ(cvb_converge(never, &calls, 1, x, &opt, &res), CVB_BAD_ARGUMENT);
    EXPECT_STREQ(res.message, message);
    EXPECT_EQ(calls, 0);
  }
}

TEST_F(CApiTest, InfiniteBoundsAreNoBounds) {
  // `HUGE_VAL` is infinity in IEEE arithmetic. The arrays themselves are not null, so this covers
  // bounds that are given but limit nothing.
  static const double lo[2] = {-HUGE_VAL, -HUGE_VAL}, hi[2] = {HUGE_VAL, HUGE_VAL};
  Problem p{"linear", CVB_METHOD_BROYDEN, {0.0, 0.0}, {lo[0], lo[1]}, {hi[0], hi[1]}, tears_linear};
  Context ctx;
  std::vector<double> x;
  cvb_result res;
  EXPECT_EQ(run(p, &ctx, &x, &res), CVB_CONVERGED) << res.message;
}

TEST_F(CApiTest, OptionsInitFillsTheDefaultsAndTakesNull) {
  cvb_options opt;
  // Fills the struct with ones first, so a field the init call skipped would show: integers would
  // read -1, pointers would not be null and doubles would be NaN.
  std::memset(&opt, 0xff, sizeof opt);
  cvb_options_init(&opt);
  EXPECT_EQ(opt.method, CVB_METHOD_MULTIVAR);
  EXPECT_EQ(opt.nspec, CVB_NSPEC_BY_METHOD);
  EXPECT_EQ(opt.max_passes, 100);
  EXPECT_EQ(opt.diag_level, 4);
  EXPECT_EQ(opt.tol_all, -1.0E-6);
  EXPECT_EQ(opt.xmin, nullptr);
  EXPECT_EQ(opt.tol, nullptr);
  EXPECT_EQ(opt.progress, nullptr);
  EXPECT_EQ(opt.history_size, 0);
  EXPECT_EQ(opt.history_x, nullptr);
  for (int64_t w : opt.reserved) EXPECT_EQ(w, 0);
  cvb_options_init(nullptr);  // nothing to fill, no crash
}

TEST_F(CApiTest, StatusTextReadsTheOneTableAndRefusesUnknownMethods) {
  // The same code can belong to different methods, so a lookup needs the method and the code
  // together.
  EXPECT_STREQ(cvb_status_text(CVB_METHOD_MULTIVAR, 14), "iteration limit of the solver reached");
  EXPECT_STREQ(cvb_status_text(CVB_METHOD_BRACKET, 13), "the spec function does not change sign between the bounds");
  EXPECT_STREQ(cvb_status_text(CVB_METHOD_BROYDEN_SPECS, 11), "the variables are not changing");
  EXPECT_EQ(cvb_status_text(CVB_METHOD_DIRECT, 0), nullptr);     // no ISTAT of its own
  EXPECT_EQ(cvb_status_text(CVB_METHOD_MULTIVAR, 99), nullptr);  // no such value
  EXPECT_EQ(cvb_status_text(-1, 0), nullptr);
  EXPECT_EQ(cvb_status_text(CVB_METHOD_COUNT, 0), nullptr);
  EXPECT_STREQ(cvb_method_name(CVB_METHOD_BROYDEN_SPECS), "broyden-specs");
  // `CVB_METHOD_COUNT` is one past the last id and -1 one before the first, so the two calls test
  // both ends of the range.
  EXPECT_EQ(cvb_method_name(CVB_METHOD_COUNT), nullptr);
  EXPECT_EQ(cvb_method_name(-1), nullptr);
}

TEST_F(CApiTest, AMethodThatGivesUpSaysWhyWithTheKernelsStatus) {
  // No sign change between the bounds: the halving search stops on 13.
  Problem p{"no_root", CVB_METHOD_HALVING, {0.5}, {0.0}, {1.0}, [](const double* x, double* f) { f[0] = 1.0 + x[0]; }};
  Context ctx;
  std::vector<double> x;
  cvb_result res;
  // The function goes from 1 to 2 over the bounds, so there is no root to halve towards, and the
  // method ends the run itself before the pass limit does.
  EXPECT_EQ(run(p, &ctx, &x, &res), CVB_METHOD_STOPPED);
  EXPECT_EQ(res.istat, 13);
  // The message is compared as text, but `istat_text` by address: it must be the very string that
  // `cvb_status_text` returns.
  EXPECT_STREQ(res.message, cvb_status_text(CVB_METHOD_HALVING, 13));
  EXPECT_EQ(res.istat_text, cvb_status_text(CVB_METHOD_HALVING, 13));
}

}  // namespace
