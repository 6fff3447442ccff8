// The C optimization loop (cvb/loop.h) over cvb::optimize: checks the
// arguments, builds the block (tears, decisions, constraints named after
// their places in x and f), turns a non-zero return of the caller's
// functions into cvb::StopRun, and copies the outcome into the caller's
// buffers. No exception leaves these functions.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "cvb/loop.h"
#include "cvb/optimize.hpp"
#include "loop/c_boundary.h"

namespace {

using cvb::OptMethod;

// A caller's method number is cast straight to OptMethod in cvb_optimize and in the two text
// functions, so the C constants and the enumerators must stay equal; a mismatch stops the build
// instead of running another method.
static_assert(static_cast<int>(OptMethod::kSqp) == CVB_OPT_SQP);
static_assert(static_cast<int>(OptMethod::kSqpDgopt) == CVB_OPT_SQP_DGOPT);
static_assert(static_cast<int>(OptMethod::kSlp) == CVB_OPT_SLP);
static_assert(static_cast<int>(OptMethod::kComplex) == CVB_OPT_COMPLEX);
static_assert(static_cast<int>(OptMethod::kBobyqa) == CVB_OPT_BOBYQA);

// The layout is part of the ABI (the Fortran module mirrors it field for
// field): a change here is a change of every caller.
static_assert(sizeof(cvb_opt_options) == 8 * 34);
// The total size cannot show two eight-byte fields trading places; the offsets pin fields in the
// middle. progress, for example, must start at byte 8 * 17 = 136.
static_assert(offsetof(cvb_opt_options, progress) == 8 * 17);
static_assert(offsetof(cvb_opt_options, history_passes) == 8 * 25);
// Ten eight-byte words, the 256 bytes of message, then eight more words: 80 + 256 + 64 = 400
// bytes.
static_assert(sizeof(cvb_opt_result) == 8 * 10 + 256 + 8 * 8);
static_assert(offsetof(cvb_opt_result, message) == 8 * 10);
static_assert(offsetof(cvb_opt_result, istat_text) == 8 * 10 + 256);
static_assert(offsetof(cvb_opt_result, unused_evaluations) == 8 * 11 + 256);
static_assert(offsetof(cvb_opt_options, batch) == 8 * 27);

// Both limits fit a 32-bit int, which cvb_optimize relies on when it narrows the caller's 64-bit
// counts.
constexpr std::int64_t kMaxPassLimit = 10000000;
constexpr std::int64_t kMaxSqpHistory = 100000;

// Must hold before a number is cast to OptMethod.
bool known_method(std::int64_t m) { return m >= 0 && m < CVB_OPT_METHOD_COUNT; }

constexpr const char* kRoutine = "cvb_optimize";

// res may be null here, since cvb_optimize accepts a call without a result; what this returns
// becomes the return value of cvb_optimize.
int refuse(cvb_opt_result* res, const std::string& why) { return cvb::c_boundary::refuse(res, kRoutine, why); }

// Indices count from 0 and names from 1. Constraints keep their place in f, so with two tears the
// first constraint is F3.
std::string x_name(std::int64_t i) { return "X" + std::to_string(i + 1); }
std::string f_name(std::int64_t i) { return "F" + std::to_string(i + 1); }

// The sizes and options; the block's own check covers what the method
// takes (tears, equalities).
std::string check_arguments(const cvb_opt_options& o, std::int64_t n, const double* x, std::int64_t m) {
  // The first failure found is the one reported. The order matters: sizes and the bound pointers
  // are settled before the loops below index by them.
  if (!known_method(o.method)) return "unknown method " + std::to_string(o.method);
  // ntear stays below n so that at least one decision variable is left: n = 3 allows 0, 1 or 2
  // tears.
  if (o.ntear < 0 || o.ntear >= n) {
    return "ntear " + std::to_string(o.ntear) + " is not between 0 and n - 1 = " + std::to_string(n - 1);
  }
  if (m < o.ntear) return "m " + std::to_string(m) + " is below ntear = " + std::to_string(o.ntear);
  // m is known to be at least ntear by now, so the range is never negative: m = 5 with ntear = 2
  // allows neq from 0 to 3.
  if (o.neq < 0 || o.neq > m - o.ntear) {
    return "neq " + std::to_string(o.neq) + " is not between 0 and m - ntear = " + std::to_string(m - o.ntear);
  }
  if (o.xmin == nullptr || o.xmax == nullptr)
    return "xmin and xmax are needed: every decision variable has both bounds";
  for (std::int64_t i = 0; i < n; ++i) {
    const bool tear = i < o.ntear;
    const double lo = o.xmin[i], hi = o.xmax[i];
    // The range test below would refuse a NaN as well, but with a message about bounds.
    if (std::isnan(x[i])) return "start of " + x_name(i) + " is NaN";
    // Written as a negation so that a NaN bound is refused too, along with equal bounds.
    if (!(lo < hi)) return "bounds of " + x_name(i) + " not in order";
    // Only a tear may go without a bound; an infinite bound on a decision variable is caught here
    // as well.
    if (!tear && (lo <= -CVB_NO_BOUND || hi >= CVB_NO_BOUND))
      return "decision variable " + x_name(i) + " needs both bounds";
    if (!(x[i] >= lo && x[i] <= hi)) return "start of " + x_name(i) + " outside its bounds";
  }
  for (std::int64_t i = 0; i < m; ++i) {
    // A tol array overrides both scalar tolerances for every function; without it, the tears take
    // tol_tear and the rest tol_con.
    const double t = o.tol != nullptr ? o.tol[i] : i < o.ntear ? o.tol_tear : o.tol_con;
    // A tear's tolerance may be negative, as the default of -1.0E-6 is, and only zero or a
    // non-finite value is refused; a constraint's must be positive.
    if (i < o.ntear ? t == 0.0 || !std::isfinite(t) : !(t > 0.0) || !std::isfinite(t)) {
      return "tolerance of " + f_name(i) + (i < o.ntear ? " is zero or not finite" : " is not above 0");
    }
  }
  if (o.max_passes < 1 || o.max_passes > kMaxPassLimit) {
    return "max_passes " + std::to_string(o.max_passes) + " is not between 1 and " + std::to_string(kMaxPassLimit);
  }
  if (o.max_iterations < 1 || o.max_iterations > kMaxPassLimit) {
    return "max_iterations " + std::to_string(o.max_iterations) + " is not between 1 and " +
           std::to_string(kMaxPassLimit);
  }
  if (!(o.objective_tol > 0.0) || !std::isfinite(o.objective_tol)) return "objective_tol must be above 0";
  if (o.initial_tear_passes < 0 || o.initial_tear_passes > 49) return "initial_tear_passes is not between 0 and 49";
  if (o.diag_level < 0 || o.diag_level > 10) {
    return "diag_level " + std::to_string(o.diag_level) + " is not between 0 and 10";
  }
  // The method's history is allocated whole before the first pass.
  if (o.sqp_history < 1 || o.sqp_history > kMaxSqpHistory) {
    return "sqp_history " + std::to_string(o.sqp_history) + " is not between 1 and " + std::to_string(kMaxSqpHistory);
  }
  if (!(o.penalty > 0.0) || !std::isfinite(o.penalty)) return "penalty must be above 0";
  // The negated form refuses NaN, here and in the noise test below; the upper bound takes care of
  // infinity.
  if (!(o.spread > 0.0 && o.spread <= 1.0)) return "spread must be above 0 and at most 1";
  if (!(o.noise >= 0.0 && o.noise < 1.0)) return "noise must be at least 0 and below 1";
  if (o.history_size < 0) return "history_size must not be negative";
  if (std::string why = cvb::c_boundary::check_workers(o.workers); !why.empty()) return why;
  // Options that were never zeroed tend to show up here, before stray values in them are acted on.
  if (std::any_of(std::begin(o.reserved), std::end(o.reserved), [](std::int64_t w) { return w != 0; })) {
    return "the reserved words must be 0 (fill the options with cvb_opt_options_init)";
  }
  // An empty string means that the arguments passed.
  return {};
}

}  // namespace

extern "C" void cvb_opt_options_init(cvb_opt_options* opt) {
  if (opt == nullptr) return;
  *opt = cvb_opt_options{};
  // Taking the defaults from a fresh OptBlock keeps the C and C++ interfaces in step. The pointers
  // stay null, so the caller must still set xmin and xmax, without which cvb_optimize refuses the
  // call.
  const cvb::OptBlock defaults;
  opt->method = CVB_OPT_SQP;
  opt->tol_tear = -1.0E-6;
  opt->tol_con = 1.0E-6;
  opt->max_passes = defaults.max_passes;
  opt->max_iterations = defaults.max_iterations;
  opt->objective_tol = defaults.objective_tol;
  opt->initial_tear_passes = defaults.initial_tear_passes;
  opt->diag_level = defaults.diag_level;
  opt->sqp_history = defaults.history;
  opt->penalty = defaults.penalty;
  opt->spread = defaults.spread;
  opt->noise = defaults.noise;
}

extern "C" int cvb_optimize(cvb_opt_model fun,
                            void* user,
                            std::int64_t n,
                            double* x,
                            std::int64_t m,
                            const cvb_opt_options* opt,
                            cvb_opt_result* res) {
  // Cleared before any check, so that a refused call leaves no values from an earlier run.
  if (res != nullptr) *res = cvb_opt_result{};
  if (fun == nullptr) return refuse(res, "the model function is NULL");
  // n, m and the pointers are checked first because check_arguments reads x and the options
  // without testing them.
  if (n < 1) return refuse(res, "n must be at least 1 (got " + std::to_string(n) + ")");
  if (m < 0) return refuse(res, "m must not be negative (got " + std::to_string(m) + ")");
  if (x == nullptr) return refuse(res, "the start point x is NULL");
  if (opt == nullptr) return refuse(res, "the options are NULL: they carry the bounds");
  const cvb_opt_options& o = *opt;
  if (const std::string why = check_arguments(o, n, x, m); !why.empty()) return refuse(res, why);
  return cvb::c_boundary::guarded(res, kRoutine, [&] {
    cvb::OptBlock b;
    b.id = "CVB";
    b.method = static_cast<OptMethod>(o.method);
    b.maximize = o.maximize != 0;
    b.max_passes = static_cast<int>(o.max_passes);
    b.max_iterations = static_cast<int>(o.max_iterations);
    b.objective_tol = o.objective_tol;
    b.initial_tear_passes = static_cast<int>(o.initial_tear_passes);
    b.diag_level = static_cast<int>(o.diag_level);
    b.history = static_cast<int>(o.sqp_history);
    b.penalty = o.penalty;
    b.spread = o.spread;
    b.noise = o.noise;
    // Zero workers, as cvb_opt_options_init leaves it, becomes one.
    b.workers = static_cast<int>(std::max<std::int64_t>(o.workers, 1));
    if (o.batch != nullptr) {
      b.batch = [&o, n, m](std::span<const std::vector<double>> X, std::span<std::vector<double>> F,
                           std::span<double> objective) {
        // The C callback takes flat arrays, one point after another: point p starts at xs[p * n]
        // and its values at fs[p * m]. Objectives are written straight into the loop's own span.
        std::vector<double> xs, fs(X.size() * static_cast<std::size_t>(m));
        for (const std::vector<double>& p : X) xs.insert(xs.end(), p.begin(), p.end());
        const auto k = static_cast<std::int64_t>(X.size());
        if (o.batch(k, n, xs.data(), m, fs.data(), objective.data(), o.batch_user) != 0) throw cvb::StopRun{};
        for (std::size_t p = 0; p < F.size(); ++p) {
          // The offset uses the size of F[p], so each F[p] must hold m values: with m = 4, point 2
          // takes fs[8] to fs[11].
          std::copy_n(fs.begin() + static_cast<std::ptrdiff_t>(p * F[p].size()), F[p].size(), F[p].begin());
        }
      };
    }
    const std::int64_t ntear = o.ntear;
    // Tears come first in x and keep their order, which lets the final point be copied back to x
    // unchanged.
    for (std::int64_t i = 0; i < n; ++i) {
      if (i < ntear) {
        // One stream for all the tears: the method treats them as one group.
        cvb::Variable v;
        v.stream = "TEARS";
        v.component = x_name(i);
        v.start = x[i];
        v.tol = o.tol != nullptr ? o.tol[i] : o.tol_tear;
        // An infinite tear bound is brought to the no-bound value. Decision bounds need no such
        // step, as check_arguments refused any that large.
        v.min = std::max(o.xmin[i], -CVB_NO_BOUND);
        v.max = std::min(o.xmax[i], CVB_NO_BOUND);
        b.tears.push_back(v);
      } else {
        b.decisions.push_back({x_name(i), x[i], o.xmin[i], o.xmax[i]});
      }
    }
    for (std::int64_t c = ntear; c < m; ++c) {
      // The first neq functions after the tears are equalities: with ntear = 2, neq = 1 and m = 5,
      // index 2 is an equality and 3 and 4 are inequalities.
      b.constraints.push_back({f_name(c), c - ntear < o.neq, o.tol != nullptr ? o.tol[c] : o.tol_con});
    }
    // The block's words for what the method does not take.
    if (const std::string why = cvb::check(b); !why.empty()) return refuse(res, why);

    const auto evaluate = [&](std::span<const double> X, std::span<double> F) {
      // A model function that returns 0 without setting the objective yields 0.
      double obj = 0.0;
      if (fun(n, X.data(), m, F.data(), &obj, user) != 0) throw cvb::StopRun{};
      return obj;
    };
    // The caller's buffers keep the last history_size iterations: the
    // k-th recorded in row (k - 1) mod history_size, rotated oldest first
    // at the end.
    b.history_size = 0;
    const std::int64_t H = o.history_size;
    std::int64_t recorded = 0;
    const auto progress = [&](const cvb::OptIteration& it) {
      const std::int64_t k = it.iteration;
      // An iteration numbered 0 is not recorded, though the caller's progress function still sees
      // it.
      if (k >= 1 && H > 0) {
        // With H = 3 the fourth iteration recorded finds recorded = 3 and overwrites row 0.
        const std::int64_t row = recorded % H;
        // history_x holds n values a row, so its buffer needs history_size * n of them.
        const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(n);
        if (o.history_x != nullptr) std::copy(it.x.begin(), it.x.end(), o.history_x + at);
        if (o.history_obj != nullptr) o.history_obj[row] = it.objective;
        if (o.history_err != nullptr) o.history_err[row] = it.max_err_tol;
        if (o.history_passes != nullptr) o.history_passes[row] = it.passes;
        ++recorded;
      }
      // Called after the recording, so the iteration at which the caller stops the run is still in
      // the history.
      if (o.progress != nullptr &&
          o.progress(k, it.passes, n, it.x.data(), it.objective, it.max_err_tol, o.progress_user) != 0) {
        throw cvb::StopRun{};
      }
    };
    const cvb::OptOutcome out = cvb::optimize(
        b, evaluate, o.progress != nullptr || o.history_size > 0 ? cvb::OptProgress(progress) : cvb::OptProgress());
    if (H > 0) {
      // With H = 3 and five recorded, the rows hold iterations 4, 5, 3; first is 2 and the
      // rotation gives 3, 4, 5. Up to H recorded, the rows are already in order, and rotating a
      // part-filled buffer would move unused rows to the front.
      if (recorded > H) {
        const std::int64_t first = recorded % H;  // the row of the oldest iteration kept
        if (o.history_x != nullptr) std::rotate(o.history_x, o.history_x + first * n, o.history_x + H * n);
        if (o.history_obj != nullptr) std::rotate(o.history_obj, o.history_obj + first, o.history_obj + H);
        if (o.history_err != nullptr) std::rotate(o.history_err, o.history_err + first, o.history_err + H);
        if (o.history_passes != nullptr) std::rotate(o.history_passes, o.history_passes + first, o.history_passes + H);
      }
      if (res != nullptr) res->history_len = std::min(recorded, H);
    }
    // Nothing evaluated (a stop at the first call): x stays the start.
    if (static_cast<std::int64_t>(out.x.size()) == n) std::copy(out.x.begin(), out.x.end(), x);
    // f is left untouched when the outcome carries no full set of values.
    if (o.f != nullptr && static_cast<std::int64_t>(out.f.size()) == m) std::copy(out.f.begin(), out.f.end(), o.f);
    const bool has_multipliers = o.multipliers != nullptr && !out.multipliers.empty();
    // The length comes from the outcome, so the caller's buffer must have room for every
    // multiplier the method returns.
    if (has_multipliers) std::copy(out.multipliers.begin(), out.multipliers.end(), o.multipliers);
    // Kept outside the result block because it is also the return value, the only report a caller
    // without res gets.
    const int stop = static_cast<int>(out.stop);
    if (res != nullptr) {
      res->stop = stop;
      res->converged = out.converged ? 1 : 0;
      res->passes = out.passes;
      res->iterations = out.iterations;
      res->istat = out.istat;
      res->istat_text = cvb::opt_status_text(b.method, out.istat);
      res->igo = out.igo;
      res->objective = out.objective;
      res->max_err_tol = out.max_err_tol;
      res->has_multipliers = has_multipliers ? 1 : 0;
      res->unused_evaluations = out.unused_evaluations;
      cvb::c_boundary::set_message(res, out.message);
    }
    return stop;
  });
}

extern "C" const char* cvb_opt_status_text(std::int64_t method, std::int64_t istat) {
  // A null return marks an unknown method, so callers must test for it before printing.
  if (!known_method(method)) return nullptr;
  return cvb::opt_status_text(static_cast<OptMethod>(method), istat);
}

extern "C" const char* cvb_opt_method_name(std::int64_t method) {
  if (!known_method(method)) return nullptr;
  return cvb::to_string(static_cast<OptMethod>(method));
}
