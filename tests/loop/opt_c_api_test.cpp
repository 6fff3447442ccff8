// The C optimization loop (cvb/loop.h): published problems through
// cvb_optimize for every method that takes them, a recycle whose tear is
// converged with the optimum, the pass limit, a model that stops the run,
// runs that leave nothing behind, multipliers that make the optimum
// stationary, and a bad-input row per argument.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cvb/loop.h"
#include "host_fixture.h"

namespace {

// The model: the objective, f filled (tears, equalities, inequalities).
using Model = std::function<double(const double* x, double* f)>;

// The vectors x0, lo and hi share one length, n, the number of variables. m counts every entry of
// f, tears included, so the inequalities number m - ntear - neq. Tears and equalities must end at
// 0, inequalities at 0 or above. The functions below fill this by position, so the order of the
// fields matters.
struct Problem {
  std::string name;
  std::vector<double> x0, lo, hi;
  int m = 0, neq = 0, ntear = 0;
  Model model;
  double fstar = 0.0;
};

// Hock and Schittkowski (1981), problems 71, 35, 39 and 43 (Rosen and
// Suzuki's), with their published optima.
Problem hs71() {
  return {"hs71",
          {1, 5, 5, 1},
          {1, 1, 1, 1},
          {5, 5, 5, 5},
          2,
          1,
          0,
          [](const double* x, double* f) {
            // The start (1, 5, 5, 1) breaks the equality: 1 + 25 + 25 + 1 - 40 = 12, while the
            // product constraint sits exactly at 0. The objective there is 16, below the optimum
            // of 17.014, so a method has to climb to become feasible.
            f[0] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] - 40.0;
            f[1] = x[0] * x[1] * x[2] * x[3] - 25.0;
            return x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2];
          },
          17.0140172891551};
}

Problem hs35() {
  return {"hs35",
          {0.5, 0.5, 0.5},
          {0, 0, 0},
          {10, 10, 10},
          1,
          0,
          0,
          [](const double* x, double* f) {
            // The start is feasible with f[0] = 1 and objective 2.25. The optimum (4/3, 7/9, 4/9)
            // uses the constraint up: 3 - 4/3 - 7/9 - 8/9 = 0.
            f[0] = 3 - x[0] - x[1] - 2 * x[2];
            return 9 - 8 * x[0] - 6 * x[1] - 4 * x[2] + 2 * x[0] * x[0] + 2 * x[1] * x[1] + x[2] * x[2] +
                   2 * x[0] * x[1] + 2 * x[0] * x[2];
          },
          1.0 / 9.0};
}

Problem hs39() {
  return {"hs39",
          {2, 2, 2, 2},
          {-10, -10, -10, -10},
          {10, 10, 10, 10},
          2,
          2,
          0,
          [](const double* x, double* f) {
            // Both are equalities, at -10 and -2 from the start (2, 2, 2, 2). At the optimum (1,
            // 1, 0, 0) each becomes 1 - 1 - 0 = 0 and the objective is -1.
            f[0] = x[1] - x[0] * x[0] * x[0] - x[2] * x[2];
            f[1] = x[0] * x[0] - x[1] - x[3] * x[3];
            return -x[0];
          },
          -1.0};
}

Problem rosen_suzuki() {
  return {"rosen_suzuki",
          {0, 0, 0, 0},
          {-5, -5, -5, -5},
          {5, 5, 5, 5},
          3,
          0,
          0,
          [](const double* x, double* f) {
            const double a = x[0], b = x[1], c = x[2], d = x[3];
            // The origin is feasible, with f = 8, 10, 5. At the optimum (0, 1, 2, -1) the first
            // and third constraints are at 0 and the second keeps a slack of 1; the objective is 1
            // + 8 + 1 - 5 - 42 - 7 = -44.
            f[0] = 8 - a * a - b * b - c * c - d * d - a + b - c + d;
            f[1] = 10 - a * a - 2 * b * b - c * c - 2 * d * d + a + d;
            f[2] = 5 - 2 * a * a - b * b - c * c - 2 * a + b + d;
            return a * a + b * b + 2 * c * c + d * d - 5 * a - 5 * b - 21 * c + 7 * d;
          },
          -44.0};
}

// A mixer and a splitter with a recycle: feed u and split s decided, the
// recycle t torn (x = t, u, s; f = the tear error, then p >= 2.8). At a
// converged tear the product p is u: the optimum is u = 2.8, s = 0.5, 0.824.
Problem recycle() {
  // Only the tear t may go without an upper bound; a decision variable with CVB_NO_BOUND is
  // refused, as the bad-argument table checks. The tear comes first in x and its error first in f.
  return {"recycle",
          {1.0, 2.0, 0.3},
          {0.0, 0.5, 0.1},
          {CVB_NO_BOUND, 5.0, 0.9},
          2,
          0,
          1,
          [](const double* x, double* f) {
            const double t = x[0], u = x[1], s = x[2], mix = u + t;
            // At the optimum t = 2.8, so mix = 5.6, the tear error is 0.5 * 5.6 - 2.8 = 0 and the
            // product is exactly 2.8. Without the product constraint the objective would prefer u
            // = 6 / 2.2, about 2.727, so the constraint is active and the optimum depends on the
            // tear being converged.
            f[0] = s * mix - t;
            f[1] = (1.0 - s) * mix - 2.8;
            return (u - 3.0) * (u - 3.0) + 0.1 * u * u + (s - 0.5) * (s - 0.5);
          },
          0.824};
}

// One test case. The problem is held as a plain function pointer, so rows() can compare it to
// leave out pairs, and each test builds its own fresh copy.
struct Row {
  Problem (*make)();
  int method;
  double ftol;  // relative closeness of the objective
};

// The caller's context: the model, a call count, a call at which the model
// asks to stop (0: never), and the last point it was given.
struct Context {
  // Borrowed from the Problem given to run(), which must outlive every call made with this
  // context.
  const Model* model = nullptr;
  int calls = 0;
  int stop_at = 0;
  std::vector<double> last_x;
};

// The callback handed to cvb_optimize; user is the Context. The call is counted before the stop
// test, so a refused call counts too, and last_x is recorded after it, so it keeps the last point
// that got values. Since calls is at least 1 here, stop_at = 0 never matches.
int model(int64_t n, const double* x, int64_t m, double* f, double* obj, void* user) {
  auto* c = static_cast<Context*>(user);
  ++c->calls;
  if (c->calls == c->stop_at) return 1;
  c->last_x.assign(x, x + n);
  // Any entry the model does not write is then 0 rather than whatever the buffer held.
  std::fill(f, f + m, 0.0);
  *obj = (*c->model)(x, f);
  return 0;
}

// The options a method needs on these problems: a squared penalty meets
// tight tolerances only after many cycles; the Complex method takes many
// small iterations on Rosen-Suzuki.
void fit(int method, cvb_opt_options* o) {
  // The default is 200 iterations. Methods not named in this function keep all their defaults.
  if (method == CVB_OPT_COMPLEX) o->max_iterations = 2000;
  if (method == CVB_OPT_BOBYQA) {
    // Looser than the defaults of 1e-6 for the constraints and 1e-7 for the objective, with 5000
    // passes in place of 2000.
    o->tol_con = 1e-4;
    o->objective_tol = 1e-6;
    o->max_passes = 5000;
  }
}

// Solves p from its own start point. Options in given replace the fitted ones whole, so a caller
// that passes them must call fit() itself if the method needs it. The method, equality and tear
// counts and bounds are then taken from the arguments, whatever given holds. The work is done on a
// copy: given is not changed, but its output buffers are still the caller's and get filled.
int run(const Problem& p,
        int method,
        Context* ctx,
        std::vector<double>* x,
        cvb_opt_result* res,
        cvb_opt_options* given = nullptr) {
  cvb_opt_options opt;
  cvb_opt_options_init(&opt);
  fit(method, &opt);
  if (given != nullptr) opt = *given;
  opt.method = method;
  opt.neq = p.neq;
  opt.ntear = p.ntear;
  // These point into p's vectors, so p has to live through the call, and lo and hi must have as
  // many entries as x0.
  opt.xmin = p.lo.data();
  opt.xmax = p.hi.data();
  ctx->model = &p.model;
  *x = p.x0;
  return cvb_optimize(model, ctx, static_cast<int64_t>(x->size()), x->data(), p.m, &opt, res);
}

// GoogleTest accepts only letters, digits and underscores in these names, so the dash of a method
// name is replaced: hs71 with "sqp-dgopt" gives "hs71_sqp_dgopt". The method must be a known one,
// since cvb_opt_method_name returns NULL otherwise.
std::string row_name(const ::testing::TestParamInfo<Row>& info) {
  std::string s = info.param.make().name + "_" + cvb_opt_method_name(info.param.method);
  for (char& ch : s) {
    if (ch == '-') ch = '_';
  }
  return s;
}

// Builds the pairs of problem and method for the three table tests: four each for the two SQP
// methods and BOBYQA, two for successive LP, two for Complex and three with a tear, 19 in all.
std::vector<Row> rows() {
  std::vector<Row> v;
  for (int m : {CVB_OPT_SQP, CVB_OPT_SQP_DGOPT, CVB_OPT_SLP, CVB_OPT_BOBYQA}) {
    // Successive LP is first order and BOBYQA's penalty leaves the
    // constraints a little off: they come close, not exact.
    const double ftol = m == CVB_OPT_SLP || m == CVB_OPT_BOBYQA ? 1e-3 : 1e-5;
    // The list holds function pointers, so the comparison below is by identity: another problem
    // added here runs with successive LP too unless it is excluded by name.
    for (auto make : {hs71, hs35, hs39, rosen_suzuki}) {
      // Successive LP, first order, does not meet its Kuhn-Tucker test on
      // Rosen-Suzuki's curved inequalities within 2000 passes, nor on
      // HS39's (its trust region closes at f -0.99986, a failure).
      if (m != CVB_OPT_SLP || (make != rosen_suzuki && make != hs39)) v.push_back({make, m, ftol});
    }
  }
  // The Complex method takes inequalities only.
  v.push_back({hs35, CVB_OPT_COMPLEX, 1e-3});
  v.push_back({rosen_suzuki, CVB_OPT_COMPLEX, 1e-3});
  // Tear variables: the SQP methods only.
  for (int m : {CVB_OPT_SQP, CVB_OPT_SQP_DGOPT, CVB_OPT_SLP}) v.push_back({recycle, m, 1e-4});
  return v;
}

class OptCApiTable : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override { cvbhost_reset(); }
};

TEST_P(OptCApiTable, ReachesThePublishedOptimumWithinTheConstraints) {
  const Problem p = GetParam().make();
  const int method = GetParam().method;
  Context ctx;
  std::vector<double> x, f(p.m, -1.0), mult(p.m - p.ntear, NAN);
  cvb_opt_options opt;
  cvb_opt_options_init(&opt);
  fit(method, &opt);
  opt.f = f.data();
  opt.multipliers = mult.data();
  cvb_opt_result res;
  const int rc = run(p, method, &ctx, &x, &res, &opt);
  if ((method == CVB_OPT_BOBYQA || method == CVB_OPT_SLP) && rc == CVB_METHOD_STOPPED) {
    // BOBYQA's penalty and successive LP, first order, come close; the loop
    // claims the optimum only where its difference check confirms it, and
    // says how close the point is.
    EXPECT_NE(std::string(res.message).find("no optimum"), std::string::npos) << res.message;
    EXPECT_EQ(res.converged, 0);
  } else {
    ASSERT_EQ(rc, CVB_CONVERGED) << res.message << " after " << res.passes << " passes";
    EXPECT_EQ(res.stop, CVB_CONVERGED);
    EXPECT_EQ(res.converged, 1);
  }
  EXPECT_EQ(res.passes, ctx.calls);
  EXPECT_LE(res.passes, opt.max_passes);
  EXPECT_GT(res.iterations, 0);
  EXPECT_EQ(res.istat_text, cvb_opt_status_text(method, res.istat));
  EXPECT_NE(res.istat_text, nullptr);
  EXPECT_LE(res.max_err_tol, 1.0);
  EXPECT_NEAR(res.objective, p.fstar, GetParam().ftol * std::max(1.0, std::abs(p.fstar)));
  // The objective and f given back are the model's at x.
  std::vector<double> at(p.m);
  EXPECT_DOUBLE_EQ(p.model(x.data(), at.data()), res.objective);
  EXPECT_EQ(f, at);
  const bool sqp = method <= CVB_OPT_SLP;
  EXPECT_EQ(res.has_multipliers, sqp ? 1 : 0);
  if (!sqp) {
    EXPECT_TRUE(std::isnan(mult[0]));  // left alone
  }
  std::printf("[ passes   ] %s %s: %lld passes, %lld iterations, objective %.10g\n", p.name.c_str(),
              cvb_opt_method_name(method), static_cast<long long>(res.passes), static_cast<long long>(res.iterations),
              res.objective);
}

TEST_P(OptCApiTable, AModelThatReturnsNonZeroStopsTheRunThere) {
  const Problem p = GetParam().make();
  Context ctx;
  ctx.stop_at = 3;
  std::vector<double> x;
  cvb_opt_result res;
  EXPECT_EQ(run(p, GetParam().method, &ctx, &x, &res), CVB_CALLBACK_STOPPED);
  EXPECT_EQ(res.stop, CVB_CALLBACK_STOPPED);
  EXPECT_EQ(res.converged, 0);
  EXPECT_EQ(ctx.calls, 3);
  EXPECT_EQ(res.passes, 3);
  EXPECT_EQ(x, ctx.last_x);  // the last point with values, not the refused one
  EXPECT_STREQ(res.message, "the evaluation asked to stop");
}

// A run after a full run and after a stopped one: every bit the same, so
// nothing of a run reaches the next.
TEST_P(OptCApiTable, RunsInOneProgramLeaveNothingBehind) {
  const Problem p = GetParam().make();
  const int method = GetParam().method;
  const std::size_t n = p.x0.size(), kept = 50;
  // Solves the problem with the first 50 iterations recorded, n numbers to a row. The buffer is
  // zeroed first, so rows after a shorter run's end are 0 in both histories and the two compare
  // equal. It must be sized before its address goes into the options, since assign may move it.
  auto full = [&](std::vector<double>* hist, std::vector<double>* x, cvb_opt_result* res) {
    Context ctx;
    cvb_opt_options opt;
    cvb_opt_options_init(&opt);
    fit(method, &opt);
    hist->assign(kept * n, 0.0);
    opt.history_size = kept;
    opt.history_x = hist->data();
    run(p, method, &ctx, x, res, &opt);
  };
  std::vector<double> h1, h2, x1, x2, xs;
  cvb_opt_result r1, r2, rs;
  full(&h1, &x1, &r1);
  Context stopped;
  stopped.stop_at = 4;
  // The results of this run are not looked at; it is there to break off midway between the two
  // full runs. No reset stands between the three, because one would hide anything that carried
  // over.
  run(p, method, &stopped, &xs, &rs);
  full(&h2, &x2, &r2);
  EXPECT_EQ(r1.passes, r2.passes);
  EXPECT_EQ(r1.iterations, r2.iterations);
  EXPECT_EQ(r1.istat, r2.istat);
  EXPECT_EQ(x1, x2);
  EXPECT_EQ(h1, h2);
  EXPECT_STREQ(r1.message, r2.message);
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, OptCApiTable, ::testing::ValuesIn(rows()), row_name);

// The pass limit holds whatever the method: no more calls than the limit,
// and exactly the limit when the method would go on.
class OptCApiPassLimit : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { cvbhost_reset(); }
};

TEST_P(OptCApiPassLimit, NoMoreEvaluationsThanThePassLimit) {
  const int method = GetParam();
  // HS71 has an equality, which the Complex method refuses, so that method gets a problem with
  // inequalities only.
  const Problem p = method == CVB_OPT_COMPLEX ? rosen_suzuki() : hs71();
  // Each limit must be smaller than what any method needs to finish, or the run would end with
  // another status. With limit 1 only a single evaluation is allowed.
  for (int limit : {1, 2, 7, 20}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    Context ctx;
    cvb_opt_options opt;
    cvb_opt_options_init(&opt);
    opt.max_passes = limit;
    std::vector<double> x;
    cvb_opt_result res;
    EXPECT_EQ(run(p, method, &ctx, &x, &res, &opt), CVB_PASS_LIMIT) << res.message;
    EXPECT_EQ(ctx.calls, limit);
    EXPECT_EQ(res.passes, limit);
    EXPECT_STREQ(res.message, "pass limit reached");
  }
}

// The range leaves out its upper end, so it covers 0 to CVB_OPT_METHOD_COUNT - 1 and takes in a
// new method by itself. One that cannot handle equalities would also need the choice of problem in
// the test changed.
INSTANTIATE_TEST_SUITE_P(EveryMethod,
                         OptCApiPassLimit,
                         ::testing::Range(0, static_cast<int>(CVB_OPT_METHOD_COUNT)),
                         [](const auto& param_info) {
                           std::string s = cvb_opt_method_name(param_info.param);
                           for (char& ch : s) {
                             if (ch == '-') ch = '_';
                           }
                           return s;
                         });

// Adds nothing of its own; it gives the tests that take no parameter a suite name of their own on
// top of HostTest.
class OptCApiTest : public cvbtest::HostTest {};

// At the optimum of HS71 the objective's gradient is the multipliers'
// combination of the constraints' gradients (central differences), and the
// inequality's multiplier is not negative.
TEST_F(OptCApiTest, SqpMultipliersMakeTheOptimumStationary) {
  const Problem p = hs71();
  for (int method : {CVB_OPT_SQP, CVB_OPT_SQP_DGOPT}) {
    SCOPED_TRACE(cvb_opt_method_name(method));
    Context ctx;
    // The multipliers follow the order of f: mult[0] for the sum of squares, mult[1] for the
    // product. Should one stay unwritten, its NaN fails the comparisons below.
    std::vector<double> x, mult(2, NAN);
    cvb_opt_options opt;
    cvb_opt_options_init(&opt);
    opt.multipliers = mult.data();
    cvb_opt_result res;
    ASSERT_EQ(run(p, method, &ctx, &x, &res, &opt), CVB_CONVERGED) << res.message;
    EXPECT_GE(mult[1], 0.0);
    // X1 sits on its lower bound: its component has the bound's multiplier too.
    for (int j = 1; j < 4; ++j) {
      const double h = 1e-6;
      std::vector<double> xp = x, xm = x, fp(2), fm(2);
      xp[j] += h;
      xm[j] -= h;
      // The two model calls also fill fp and fm, which the next line needs, so this one has to
      // come first. For X4 the objective's slope is 1 + 4.743 + 3.821, about 9.564; the product's
      // slope of 18.12 times 0.552 plus the equality's 2.759 times -0.161 gives the same.
      const double gobj = (p.model(xp.data(), fp.data()) - p.model(xm.data(), fm.data())) / (2 * h);
      const double gcon = mult[0] * (fp[0] - fm[0]) / (2 * h) + mult[1] * (fp[1] - fm[1]) / (2 * h);
      EXPECT_NEAR(gobj, gcon, 1e-3 * std::max(1.0, std::abs(gobj))) << "X" << j + 1;
    }
  }
}

// Progress callback: user is a vector that collects the pass count of each iteration, and a
// non-zero return stops the run. Two entries at the end therefore mean one call per iteration,
// counted from 1.
int stop_on_second(int64_t iteration, int64_t passes, int64_t, const double*, double, double, void* user) {
  static_cast<std::vector<int64_t>*>(user)->push_back(passes);
  return iteration == 2 ? 1 : 0;
}

// The buffers keep the last iterations (issue 34).
TEST_F(OptCApiTest, HistoryBuffersKeepTheLastIterationsAndProgressCanStopTheRun) {
  const Problem p = hs71();
  std::vector<double> hx(4, -1.0), ho(1, -1.0), he(1, -1.0);
  std::vector<int64_t> hp(1, -1), seen;
  cvb_opt_options opt;
  cvb_opt_options_init(&opt);
  opt.history_size = 1;
  opt.history_x = hx.data();
  opt.history_obj = ho.data();
  opt.history_err = he.data();
  opt.history_passes = hp.data();
  opt.progress = stop_on_second;
  opt.progress_user = &seen;
  Context ctx;
  std::vector<double> x;
  cvb_opt_result res;
  EXPECT_EQ(run(p, CVB_OPT_SQP, &ctx, &x, &res, &opt), CVB_CALLBACK_STOPPED);
  EXPECT_STREQ(res.message, "the progress callback asked to stop");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(res.passes, ctx.calls);
  EXPECT_EQ(seen[1], ctx.calls);
  EXPECT_EQ(res.history_len, 1);
  EXPECT_EQ(hp[0], seen[1]);
  // The last iteration's row: its point, objective and violation.
  std::vector<double> f(2);
  EXPECT_NEAR(ho[0], p.model(hx.data(), f.data()), 1e-9);
  EXPECT_GE(he[0], 0.0);
  EXPECT_NE(hx, std::vector<double>(4, -1.0));
}

TEST_F(OptCApiTest, AMaximisedObjectiveComesBackInTheCallersSense) {
  Problem p = hs35();
  // Copied before p.model is replaced, and captured by value; a lambda that reached back through
  // p.model would call itself without end.
  const Model min = p.model;
  p.model = [min](const double* x, double* f) { return -min(x, f); };
  cvb_opt_options opt;
  cvb_opt_options_init(&opt);
  opt.maximize = 1;
  Context ctx;
  std::vector<double> x;
  cvb_opt_result res;
  ASSERT_EQ(run(p, CVB_OPT_SQP, &ctx, &x, &res, &opt), CVB_CONVERGED) << res.message;
  // The maximum of the negated objective is -1/9. A result of +1/9 would mean that the sign used
  // for minimising had leaked out.
  EXPECT_NEAR(res.objective, -1.0 / 9.0, 1e-6);
}

// BOBYQA's optimum is claimed after the loop's check at the final point
// (2n + 1 passes); without the passes for it the run claims nothing.
TEST_F(OptCApiTest, ABobyqaOptimumIsClaimedOnlyOnceTheLoopHasCheckedIt) {
  const Problem p{"bowl",
                  {0.5, 0.5, 0.5},
                  {-2, -2, -2},
                  {2, 2, 0.5},
                  0,
                  0,
                  0,
                  [](const double* x, double*) {
                    return (x[0] - 1) * (x[0] - 1) + 2 * (x[1] + 0.5) * (x[1] + 0.5) + (x[2] - 1) * (x[2] - 1);
                  },
                  0.25};  // x3 at its upper bound 0.5
  cvb_opt_options opt;
  cvb_opt_options_init(&opt);
  Context ctx;
  std::vector<double> x;
  cvb_opt_result res;
  ASSERT_EQ(run(p, CVB_OPT_BOBYQA, &ctx, &x, &res, &opt), CVB_CONVERGED) << res.message;
  EXPECT_NE(std::string(res.message).find("the point is confirmed"), std::string::npos) << res.message;
  EXPECT_NEAR(res.objective, p.fstar, 1e-9);
  const int64_t passes = res.passes;

  for (int64_t limit : {passes - 1, passes - 4}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    Context short_ctx;
    opt.max_passes = limit;
    EXPECT_NE(run(p, CVB_OPT_BOBYQA, &short_ctx, &x, &res, &opt), CVB_CONVERGED);
    EXPECT_EQ(res.converged, 0);
    EXPECT_NE(std::string(res.message).find("not confirmed as an optimum: no passes left to check it"),
              std::string::npos)
        << res.message;
    EXPECT_LE(res.passes, limit);
    EXPECT_NEAR(res.objective, p.fstar, 1e-9);  // the same point, evaluated once
  }
}

TEST_F(OptCApiTest, AnInfeasibleProblemIsNotReportedAsAnOptimum) {
  // x1 + x2 >= 3 within 0..1: no feasible point.
  Problem p{"infeasible", {0.5, 0.5}, {0, 0}, {1, 1}, 1, 0, 0, [](const double* x, double* f) {
              // The nearest the bounds allow is (1, 1), where this is 1 + 1 - 3 = -1, far more
              // than any of the tolerances in use, so max_err_tol has to stay above 1. No optimum
              // is given in the initialiser, and fstar keeps its 0.
              f[0] = x[0] + x[1] - 3.0;
              return x[0] * x[0] + x[1] * x[1];
            }};
  for (int method : {CVB_OPT_SQP, CVB_OPT_SQP_DGOPT, CVB_OPT_SLP, CVB_OPT_COMPLEX, CVB_OPT_BOBYQA}) {
    SCOPED_TRACE(cvb_opt_method_name(method));
    // The fixture's set-up runs once per test, not once per method, so the loop resets the host
    // itself.
    cvbhost_reset();
    Context ctx;
    std::vector<double> x;
    cvb_opt_result res;
    const int rc = run(p, method, &ctx, &x, &res);
    EXPECT_NE(rc, CVB_CONVERGED) << res.message;
    EXPECT_EQ(res.converged, 0);
    EXPECT_GT(res.max_err_tol, 1.0);
    // This is the default limit, but fit() allows BOBYQA 5000 passes, so that method has to give
    // up well before its own limit.
    EXPECT_LE(res.passes, 2000);
  }
}

// An objective slope of 1e25 is past what the successive-LP step's solver
// takes: the run ends with a status, where the solver's assertion ended the
// process (issue 30).
TEST_F(OptCApiTest, SlpValuesBeyondTheLpRangeEndTheRunWithAStatus) {
  Problem p{"steep", {0.0, 0.0}, {-1, -1}, {1, 1}, 1, 0, 0, [](const double* x, double* f) {
              f[0] = 1.0 - x[0] - x[1];
              return 1e25 * x[0] + (x[1] - 1.0) * (x[1] - 1.0);
            }};
  Context ctx;
  std::vector<double> x;
  cvb_opt_result res;
  const int rc = run(p, CVB_OPT_SLP, &ctx, &x, &res);
  EXPECT_NE(rc, CVB_CONVERGED) << res.message;
  for (double v : x) EXPECT_TRUE(std::isfinite(v) && v >= -1.0 && v <= 1.0);
}

// One row per bad argument: nothing is evaluated, x stays, and the message
// says what is wrong.
struct BadRow {
  std::string name;
  std::function<void(cvb_opt_options&, int64_t& n, int64_t& m, bool& null_fun, bool& null_x)> spoil;
  std::string message;
};

TEST_F(OptCApiTest, BadArgumentsEvaluateNothingAndSayWhatIsWrong) {
  static const double nan = std::nan("");
  static const double lo[2] = {0, 0}, hi[2] = {1, 1}, inverted[2] = {1, 0}, open_hi[2] = {1, CVB_NO_BOUND},
                      nan_lo[2] = {nan, 0}, zero_tol[2] = {0.0, 1e-6}, tight_lo[2] = {0.6, 0};
  using O = cvb_opt_options;
  const std::vector<BadRow> rows = {
      {"null function", [](O&, auto&, auto&, bool& f, bool&) { f = true; }, "cvb_optimize: the model function is NULL"},
      {"null x", [](O&, auto&, auto&, bool&, bool& x) { x = true; }, "cvb_optimize: the start point x is NULL"},
      {"n zero", [](O&, int64_t& n, auto&, bool&, bool&) { n = 0; }, "cvb_optimize: n must be at least 1 (got 0)"},
      {"m negative", [](O&, auto&, int64_t& m, bool&, bool&) { m = -1; },
       "cvb_optimize: m must not be negative (got -1)"},
      {"method", [](O& o, auto&, auto&, bool&, bool&) { o.method = 5; }, "cvb_optimize: unknown method 5"},
      {"method negative", [](O& o, auto&, auto&, bool&, bool&) { o.method = -1; }, "cvb_optimize: unknown method -1"},
      {"ntear all", [](O& o, auto&, auto&, bool&, bool&) { o.ntear = 2; },
       "cvb_optimize: ntear 2 is not between 0 and n - 1 = 1"},
      {"ntear above m",
       [](O& o, auto&, int64_t& m, bool&, bool&) {
         o.ntear = 1;
         m = 0;
       },
       "cvb_optimize: m 0 is below ntear = 1"},
      {"neq", [](O& o, auto&, auto&, bool&, bool&) { o.neq = 2; },
       "cvb_optimize: neq 2 is not between 0 and m - ntear = 1"},
      {"no bounds", [](O& o, auto&, auto&, bool&, bool&) { o.xmax = nullptr; },
       "cvb_optimize: xmin and xmax are needed: every decision variable has both bounds"},
      {"bounds inverted", [](O& o, auto&, auto&, bool&, bool&) { o.xmin = inverted; },
       "cvb_optimize: bounds of X1 not in order"},
      {"bound NaN", [](O& o, auto&, auto&, bool&, bool&) { o.xmin = nan_lo; },
       "cvb_optimize: bounds of X1 not in order"},
      {"bounds equal", [](O& o, auto&, auto&, bool&, bool&) { o.xmax = lo; },
       "cvb_optimize: bounds of X1 not in order"},
      {"decision without a bound", [](O& o, auto&, auto&, bool&, bool&) { o.xmax = open_hi; },
       "cvb_optimize: decision variable X2 needs both bounds"},
      {"start outside", [](O& o, auto&, auto&, bool&, bool&) { o.xmin = tight_lo; },
       "cvb_optimize: start of X1 outside its bounds"},
      {"tol vector", [](O& o, auto&, auto&, bool&, bool&) { o.tol = zero_tol; },
       "cvb_optimize: tolerance of F1 is not above 0"},
      {"tol_con", [](O& o, auto&, auto&, bool&, bool&) { o.tol_con = -1e-6; },
       "cvb_optimize: tolerance of F1 is not above 0"},
      {"tol_tear",
       [](O& o, auto&, auto&, bool&, bool&) {
         o.ntear = 1;
         o.tol_tear = 0.0;
       },
       "cvb_optimize: tolerance of F1 is zero or not finite"},
      {"max_passes", [](O& o, auto&, auto&, bool&, bool&) { o.max_passes = 0; },
       "cvb_optimize: max_passes 0 is not between 1 and 10000000"},
      {"max_iterations", [](O& o, auto&, auto&, bool&, bool&) { o.max_iterations = 0; },
       "cvb_optimize: max_iterations 0 is not between 1 and 10000000"},
      {"objective_tol", [](O& o, auto&, auto&, bool&, bool&) { o.objective_tol = nan; },
       "cvb_optimize: objective_tol must be above 0"},
      {"noise", [](O& o, auto&, auto&, bool&, bool&) { o.noise = 1.0; },
       "cvb_optimize: noise must be at least 0 and below 1"},
      {"noise NaN", [](O& o, auto&, auto&, bool&, bool&) { o.noise = nan; },
       "cvb_optimize: noise must be at least 0 and below 1"},
      {"initial_tear_passes", [](O& o, auto&, auto&, bool&, bool&) { o.initial_tear_passes = 50; },
       "cvb_optimize: initial_tear_passes is not between 0 and 49"},
      {"diag_level", [](O& o, auto&, auto&, bool&, bool&) { o.diag_level = 11; },
       "cvb_optimize: diag_level 11 is not between 0 and 10"},
      {"sqp_history", [](O& o, auto&, auto&, bool&, bool&) { o.sqp_history = 0; },
       "cvb_optimize: sqp_history 0 is not between 1 and 100000"},
      {"sqp_history huge", [](O& o, auto&, auto&, bool&, bool&) { o.sqp_history = 100001; },
       "cvb_optimize: sqp_history 100001 is not between 1 and 100000"},
      {"penalty", [](O& o, auto&, auto&, bool&, bool&) { o.penalty = 0.0; }, "cvb_optimize: penalty must be above 0"},
      {"spread", [](O& o, auto&, auto&, bool&, bool&) { o.spread = 1.5; },
       "cvb_optimize: spread must be above 0 and at most 1"},
      {"history_size", [](O& o, auto&, auto&, bool&, bool&) { o.history_size = -1; },
       "cvb_optimize: history_size must not be negative"},
      {"workers", [](O& o, auto&, auto&, bool&, bool&) { o.workers = 2000; },
       "cvb_optimize: workers 2000 is not between 0 and 1024"},
      {"reserved", [](O& o, auto&, auto&, bool&, bool&) { o.reserved[3] = 7; },
       "cvb_optimize: the reserved words must be 0 (fill the options with cvb_opt_options_init)"},
      {"tears with complex",
       [](O& o, auto&, auto&, bool&, bool&) {
         o.method = CVB_OPT_COMPLEX;
         o.ntear = 1;
       },
       "cvb_optimize: method complex takes no tear variables: converge them inside the callback"},
      {"equality with complex",
       [](O& o, auto&, auto&, bool&, bool&) {
         o.method = CVB_OPT_COMPLEX;
         o.neq = 1;
       },
       "cvb_optimize: the complex method takes inequalities only: equality F1"},
  };
  for (const BadRow& r : rows) {
    SCOPED_TRACE(r.name);
    cvb_opt_options opt;
    cvb_opt_options_init(&opt);
    opt.xmin = lo;
    opt.xmax = hi;
    int64_t n = 2, m = 1;
    bool null_fun = false, null_x = false;
    r.spoil(opt, n, m, null_fun, null_x);
    double x[2] = {0.5, 0.7};
    Model never = [](const double*, double*) { return 0.0; };
    Context ctx;
    ctx.model = &never;
    cvb_opt_result res;
    const int rc = cvb_optimize(null_fun ? nullptr : model, &ctx, n, null_x ? nullptr : x, m, &opt, &res);
    EXPECT_EQ(rc, CVB_BAD_ARGUMENT);
    EXPECT_EQ(res.stop, CVB_BAD_ARGUMENT);
    EXPECT_EQ(res.passes, 0);
    EXPECT_EQ(ctx.calls, 0);
    EXPECT_EQ(x[0], 0.5);
    EXPECT_EQ(x[1], 0.7);
    EXPECT_EQ(std::string(res.message), r.message);
    // Without a result struct the status is still returned.
    EXPECT_EQ(cvb_optimize(null_fun ? nullptr : model, &ctx, n, null_x ? nullptr : x, m, &opt, nullptr),
              CVB_BAD_ARGUMENT);
  }
  // NULL options: the bounds are missing.
  double x[1] = {0.5};
  cvb_opt_result res;
  EXPECT_EQ(cvb_optimize(model, nullptr, 1, x, 0, nullptr, &res), CVB_BAD_ARGUMENT);
  EXPECT_STREQ(res.message, "cvb_optimize: the options are NULL: they carry the bounds");
  // A NaN start.
  double xn[2] = {nan, 0.5};
  cvb_opt_options opt;
  cvb_opt_options_init(&opt);
  opt.xmin = lo;
  opt.xmax = hi;
  EXPECT_EQ(cvb_optimize(model, nullptr, 2, xn, 1, &opt, &res), CVB_BAD_ARGUMENT);
  EXPECT_STREQ(res.message, "cvb_optimize: start of X1 is NaN");
}

TEST_F(OptCApiTest, OptionsInitFillsTheDefaultsAndTakesNull) {
  cvb_opt_options opt;
  // Every byte set makes integers -1, doubles NaN and pointers non-null, so a field that the
  // initialiser skips cannot pass for its default.
  std::memset(&opt, 0xff, sizeof opt);
  cvb_opt_options_init(&opt);
  EXPECT_EQ(opt.method, CVB_OPT_SQP);
  EXPECT_EQ(opt.ntear, 0);
  EXPECT_EQ(opt.neq, 0);
  EXPECT_EQ(opt.xmin, nullptr);
  EXPECT_EQ(opt.tol, nullptr);
  EXPECT_EQ(opt.tol_tear, -1e-6);
  EXPECT_EQ(opt.tol_con, 1e-6);
  EXPECT_EQ(opt.max_passes, 2000);
  EXPECT_EQ(opt.max_iterations, 200);
  EXPECT_EQ(opt.objective_tol, 1e-7);
  EXPECT_EQ(opt.diag_level, 0);
  EXPECT_EQ(opt.sqp_history, 200);
  EXPECT_EQ(opt.progress, nullptr);
  EXPECT_EQ(opt.f, nullptr);
  EXPECT_EQ(opt.multipliers, nullptr);
  EXPECT_EQ(opt.history_size, 0);
  // cvb_optimize refuses options whose reserved words are not 0, so the initialiser must clear
  // them.
  for (int64_t w : opt.reserved) EXPECT_EQ(w, 0);
  cvb_opt_options_init(nullptr);  // nothing to fill, no crash
}

TEST_F(OptCApiTest, StatusTextAndNamesRefuseUnknownMethods) {
  EXPECT_STREQ(cvb_opt_status_text(CVB_OPT_SQP, 1),
               "optimum found (with every tear variable converged, where there are any)");
  EXPECT_STREQ(cvb_opt_status_text(CVB_OPT_SLP, 22), "iteration limit of the method reached");
  EXPECT_STREQ(cvb_opt_status_text(CVB_OPT_COMPLEX, 1), "the complex converged");
  EXPECT_STREQ(cvb_opt_status_text(CVB_OPT_BOBYQA, 1), "the optimizer finished at its final point");
  EXPECT_EQ(cvb_opt_status_text(CVB_OPT_SQP, 7), nullptr);
  EXPECT_EQ(cvb_opt_status_text(-1, 1), nullptr);
  EXPECT_EQ(cvb_opt_status_text(CVB_OPT_METHOD_COUNT, 1), nullptr);
  EXPECT_STREQ(cvb_opt_method_name(CVB_OPT_SQP_DGOPT), "sqp-dgopt");
  EXPECT_STREQ(cvb_opt_method_name(CVB_OPT_BOBYQA), "bobyqa");
  EXPECT_EQ(cvb_opt_method_name(CVB_OPT_METHOD_COUNT), nullptr);
  EXPECT_EQ(cvb_opt_method_name(-1), nullptr);
}

}  // namespace
