// The C loop (cvb/loop.h) over cvb::converge: checks the arguments, builds
// the block, turns a non-zero return of the caller's functions into
// cvb::StopRun, and copies the outcome into the caller's buffers. No
// exception leaves these functions.
#include "cvb/loop.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "cvb/converge.hpp"
#include "loop/c_boundary.h"

namespace {

using cvb::Method;

// These numbers cross the boundary by plain casts in both directions of use, so each C constant
// must equal its C++ enumerator. Renumbering one side stops the build here instead of silently
// running a different method.
static_assert(static_cast<int>(Method::kDirect) == CVB_METHOD_DIRECT);
static_assert(static_cast<int>(Method::kWegstein) == CVB_METHOD_WEGSTEIN);
static_assert(static_cast<int>(Method::kBroyden) == CVB_METHOD_BROYDEN);
static_assert(static_cast<int>(Method::kNewton) == CVB_METHOD_NEWTON);
static_assert(static_cast<int>(Method::kSecant) == CVB_METHOD_SECANT);
static_assert(static_cast<int>(Method::kBracket) == CVB_METHOD_BRACKET);
static_assert(static_cast<int>(Method::kHalving) == CVB_METHOD_HALVING);
static_assert(static_cast<int>(Method::kBroydenSpecs) == CVB_METHOD_BROYDEN_SPECS);
static_assert(static_cast<int>(Method::kMultivar) == CVB_METHOD_MULTIVAR);

// The layout is part of the ABI (the Fortran module mirrors it field for
// field): a change here is a change of every caller.
static_assert(sizeof(cvb_options) == 8 * 28);
// The total size would not notice two fields of equal size trading places, so offsets are pinned
// as well: batch begins at slot 20 counted from 0, and the reserved words fill slots 23 to 27.
static_assert(offsetof(cvb_options, batch) == 8 * 20);
static_assert(offsetof(cvb_options, reserved) == 8 * 23);
// Nine 8-byte slots, the 256-byte message and eight more slots: 72 + 256 + 64 = 392 bytes.
static_assert(sizeof(cvb_result) == 8 * 9 + 256 + 8 * 8);
static_assert(offsetof(cvb_result, message) == 8 * 9);
static_assert(offsetof(cvb_result, istat_text) == 8 * 9 + 256);
static_assert(offsetof(cvb_result, unused_evaluations) == 8 * 11 + 256);

// Small enough that the later narrowing of max_passes to int cannot lose digits.
constexpr std::int64_t kMaxPassLimit = 10000000;

// Must pass before a raw number is cast to Method.
bool known_method(std::int64_t m) { return m >= 0 && m < CVB_METHOD_COUNT; }

// Decides what CVB_NSPEC_BY_METHOD means: for these methods all n variables are specs, for the
// others none.
bool specs_only(Method m) {
  return m == Method::kSecant || m == Method::kBracket || m == Method::kHalving || m == Method::kBroydenSpecs ||
         m == Method::kMultivar;
}

constexpr const char* kRoutine = "cvb_converge";

int refuse(cvb_result* res, const std::string& why) { return cvb::c_boundary::refuse(res, kRoutine, why); }

// A bound beyond CVB_NO_BOUND (an infinity included) is none; NaN is kept
// so that the check refuses it.
double bound(const double* v, std::int64_t i, double none) {
  // A NULL array leaves the whole side unbounded; the caller passes the sentinel with the sign of
  // that side.
  if (v == nullptr) return none;
  const double b = v[i];
  if (std::isnan(b)) return b;
  return std::clamp(b, -CVB_NO_BOUND, CVB_NO_BOUND);
}

// The options that the block's check does not cover.
std::string check_options(const cvb_options& o, std::int64_t n) {
  if (!known_method(o.method)) return "unknown method " + std::to_string(o.method);
  // The sentinel is let through here and resolved once the method is known.
  if (o.nspec != CVB_NSPEC_BY_METHOD && (o.nspec < 0 || o.nspec > n)) {
    return "nspec " + std::to_string(o.nspec) + " is not between 0 and n = " + std::to_string(n);
  }
  if (o.max_passes < 1 || o.max_passes > kMaxPassLimit) {
    return "max_passes " + std::to_string(o.max_passes) + " is not between 1 and " + std::to_string(kMaxPassLimit);
  }
  if (o.diag_level < 0 || o.diag_level > 10)
    return "diag_level " + std::to_string(o.diag_level) + " is not between 0 and 10";
  if (o.wait < 1) return "wait must be at least 1";
  if (o.accel_every < 1) return "accel_every must be at least 1";
  // Written as a negated comparison, here and in the two tests below, so that NaN, which compares
  // false with everything, is refused too.
  if (!(o.qmin <= o.qmax)) return "qmin must not be above qmax";
  if (!(o.max_step > 0.0)) return "max_step must be above 0";
  if (!(o.first_step > 0.0)) return "first_step must be above 0";
  // A negative value is accepted, and the default is one. With a tol array given, tol_all is never
  // read, so it is not tested.
  if (o.tol == nullptr && (o.tol_all == 0.0 || std::isnan(o.tol_all))) return "tol_all must not be zero or NaN";
  if (o.history_size < 0) return "history_size must not be negative";
  if (std::string why = cvb::c_boundary::check_workers(o.workers); !why.empty()) return why;
  if (std::any_of(std::begin(o.reserved), std::end(o.reserved), [](std::int64_t w) { return w != 0; })) {
    return "the reserved words must be 0 (fill the options with cvb_options_init)";
  }
  return {};
}

}  // namespace

// The options are zeroed first, which leaves the callbacks and arrays NULL, no history and the
// reserved words at the 0 that check_options insists on; then the fields whose default is not zero
// are filled in.
extern "C" void cvb_options_init(cvb_options* opt) {
  if (opt == nullptr) return;
  *opt = cvb_options{};
  opt->method = CVB_METHOD_MULTIVAR;
  opt->nspec = CVB_NSPEC_BY_METHOD;
  opt->tol_all = -1.0E-6;
  // Taken from a default Block so that C and C++ callers start from the same numbers.
  const cvb::Block defaults;
  opt->max_passes = defaults.max_passes;
  opt->diag_level = defaults.diag_level;
  opt->wait = defaults.wait;
  opt->accel_every = defaults.accel_every;
  opt->qmin = defaults.qmin;
  opt->qmax = defaults.qmax;
  opt->max_step = defaults.max_step;
  opt->first_step = defaults.first_step;
}

extern "C" int cvb_converge(cvb_equations fun,
                            void* user,
                            std::int64_t n,
                            double* x,
                            const cvb_options* opt,
                            cvb_result* res) {
  // Cleared before the first check, so a refused call leaves zeros beside its stop code and
  // message.
  if (res != nullptr) *res = cvb_result{};
  cvb_options defaults;
  cvb_options_init(&defaults);
  // The lambdas below hold this reference, so the caller's options must stay unchanged until the
  // call returns.
  const cvb_options& o = opt != nullptr ? *opt : defaults;
  if (fun == nullptr) return refuse(res, "the function is NULL");
  if (n < 1) return refuse(res, "n must be at least 1 (got " + std::to_string(n) + ")");
  if (x == nullptr) return refuse(res, "the start point x is NULL");
  if (const std::string why = check_options(o, n); !why.empty()) return refuse(res, why);
  return cvb::c_boundary::guarded(res, kRoutine, [&] {
    cvb::Block b;
    b.id = "CVB";
    b.method = static_cast<Method>(o.method);
    b.max_passes = static_cast<int>(o.max_passes);
    b.diag_level = static_cast<int>(o.diag_level);
    b.wait = static_cast<int>(o.wait);
    b.accel_every = static_cast<int>(o.accel_every);
    b.qmin = o.qmin;
    b.qmax = o.qmax;
    b.max_step = o.max_step;
    b.first_step = o.first_step;
    // 0 and 1 both mean one call at a time; the block gets 1 for either.
    b.workers = static_cast<int>(std::max<std::int64_t>(o.workers, 1));
    if (o.batch != nullptr) {
      // The points are laid end to end for the C function: with n = 3, the second point occupies
      // xs[3] to xs[5] and its results are read from fs[3] to fs[5]. Each F[p] must hold n values
      // for the rows to line up.
      b.batch = [&o, n](std::span<const std::vector<double>> X, std::span<std::vector<double>> F) {
        std::vector<double> xs, fs(X.size() * static_cast<std::size_t>(n));
        for (const std::vector<double>& p : X) xs.insert(xs.end(), p.begin(), p.end());
        const auto k = static_cast<std::int64_t>(X.size());
        if (o.batch(k, n, xs.data(), fs.data(), o.batch_user) != 0) throw cvb::StopRun{};
        for (std::size_t p = 0; p < F.size(); ++p) {
          std::copy_n(fs.begin() + static_cast<std::ptrdiff_t>(p * F[p].size()), F[p].size(), F[p].begin());
        }
      };
    }
    const std::int64_t nspec = o.nspec != CVB_NSPEC_BY_METHOD ? o.nspec : (specs_only(b.method) ? n : 0);
    b.vars.resize(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
      cvb::Variable& v = b.vars[static_cast<std::size_t>(i)];
      v.stream = "X" + std::to_string(i + 1);
      v.start = x[i];
      v.tol = o.tol != nullptr ? o.tol[i] : o.tol_all;
      v.min = bound(o.xmin, i, -CVB_NO_BOUND);
      v.max = bound(o.xmax, i, CVB_NO_BOUND);
      // The specs are the last nspec variables: with n = 5 and nspec = 2, i = 3 and i = 4.
      v.spec = i >= n - nspec;
    }
    // Runs before the caller's function is called for the first time, and x is still untouched if
    // it refuses.
    if (const std::string why = cvb::check(b); !why.empty()) return refuse(res, why);

    const auto evaluate = [&](std::span<const double> X, std::span<double> F) {
      if (fun(n, X.data(), F.data(), user) != 0) throw cvb::StopRun{};
    };
    // The caller's buffers keep the last history_size passes: pass k in
    // row (k - 1) mod history_size, rotated oldest first at the end.
    b.history_size = 0;
    const std::int64_t H = o.history_size;
    std::int64_t recorded = 0;
    const auto progress = [&](const cvb::Pass& p) {
      const std::int64_t k = p.number;
      if (H > 0) {
        // With H = 3, pass 4 goes to row 0 and overwrites pass 1.
        const std::int64_t row = (k - 1) % H;
        const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(n);
        if (o.history_x != nullptr) std::copy(p.x.begin(), p.x.end(), o.history_x + at);
        if (o.history_f != nullptr) std::copy(p.f.begin(), p.f.end(), o.history_f + at);
        if (o.history_err != nullptr) o.history_err[row] = p.max_err_tol;
        // The number of the latest pass, not of rows kept; it may exceed H.
        recorded = k;
      }
      // Called after the pass is stored, so a pass at which the caller stops the run is still in
      // the history.
      if (o.progress != nullptr && o.progress(k, n, p.x.data(), p.f.data(), p.max_err_tol, o.progress_user) != 0) {
        throw cvb::StopRun{};
      }
    };
    const cvb::Outcome out = cvb::converge(
        b, evaluate, o.progress != nullptr || o.history_size > 0 ? cvb::Progress(progress) : cvb::Progress());
    if (H > 0) {
      // With H = 3 and five passes the rows hold passes 4, 5, 3; first = 5 % 3 = 2, and the
      // rotation gives 3, 4, 5. Up to H passes are already in order.
      if (recorded > H) {
        const std::int64_t first = recorded % H;  // the row of the oldest pass kept
        if (o.history_x != nullptr) std::rotate(o.history_x, o.history_x + first * n, o.history_x + H * n);
        if (o.history_f != nullptr) std::rotate(o.history_f, o.history_f + first * n, o.history_f + H * n);
        if (o.history_err != nullptr) std::rotate(o.history_err, o.history_err + first, o.history_err + H);
      }
      if (res != nullptr) res->history_len = std::min(recorded, H);
    }
    // From here on the caller's start point is gone, whether or not the run converged.
    std::copy(out.x.begin(), out.x.end(), x);
    if (out.stop == cvb::Stop::kBadArgument) return refuse(res, out.message);
    const int stop = static_cast<int>(out.stop);
    if (res != nullptr) {
      res->stop = stop;
      res->converged = out.converged ? 1 : 0;
      res->passes = out.passes;
      res->iterations = out.iterations;
      res->istat = out.istat;
      res->istat_text = cvb::status_text(b.method, out.istat);
      res->igo = out.igo;
      res->max_err_tol = out.max_err_tol;
      // Counted from 1 for the caller, so 0 is free to mean that no pass was made.
      res->worst = out.passes == 0 ? 0 : out.worst + 1;
      res->x_pass = out.x_pass;
      res->unused_evaluations = out.unused_evaluations;
      cvb::c_boundary::set_message(res, out.message);
    }
    return stop;
  });
}

// The method is needed because the same istat can read differently from one method to another; an
// unknown method gives NULL.
extern "C" const char* cvb_status_text(std::int64_t method, std::int64_t istat) {
  if (!known_method(method)) return nullptr;
  return cvb::status_text(static_cast<Method>(method), istat);
}

extern "C" const char* cvb_method_name(std::int64_t method) {
  if (!known_method(method)) return nullptr;
  return cvb::to_string(static_cast<Method>(method));
}
