// The multivariable solver of the host math library: N equations in N
// unknowns by a trust-region dogleg step (M. J. D. Powell, "A hybrid method
// for nonlinear equations", 1970) on a Jacobian estimate that starts from
// forward differences and takes Broyden's rank-one update (C. G. Broyden,
// Math. Comp. 19, 1965) after every evaluation, in the scaled form that
// minimises the change of J measured in the variable scales. The estimate
// is kept as its inverse H, which the caller keeps and prints, and as J
// itself in the host's own state, both given each update, so that a step
// costs O(N^2); J is rebuilt from H only when H is not the one this
// routine left (a fingerprint of H tells). Fresh differences are taken
// only when the updated model stops predicting well. Reverse
// communication; the slot layout is told in cvb/host.h.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "cvb/host.h"
#include "host/core/reset.h"
#include "host/math/blas_threads.h"
#include "host/math/sweeps.h"

extern "C" {
// LAPACK (Fortran symbols, default 32-bit INTEGER; character arguments
// carry their hidden length).
void dgetrf_(const int* M, const int* N, double* A, const int* LDA, int* IPIV, int* INFO);
void dgetri_(const int* N, double* A, const int* LDA, const int* IPIV, double* WORK, const int* LWORK, int* INFO);
double dlange_(const char* NORM,
               const int* M,
               const int* N,
               const double* A,
               const int* LDA,
               double* WORK,
               std::size_t NORM_LEN);
void dgecon_(const char* NORM,
             const int* N,
             const double* A,
             const int* LDA,
             const double* ANORM,
             double* RCOND,
             double* WORK,
             int* IWORK,
             int* INFO,
             std::size_t NORM_LEN);
}

namespace {

using Int = std::int64_t;

// ISTATE slots (1-based, as in cvb/host.h).
enum StateSlot : Int { kCont = 1, kResult = 2, kIC = 3, kColumn = 4, kSide = 5, kPacked = 6 };

// The fields packed into ISTATE slot 6 (a host keeps only six words): the
// lowest bit first, each with its width in bits. Counters stop at the
// largest value their field holds, far beyond every limit they are
// compared with.
enum class Field : int { kFresh, kFirst, kStage, kGoods, kSlow, kIdle, kFails };
struct FieldBits {
  int shift, width;
};
constexpr FieldBits kFieldBits[] = {{0, 1}, {1, 2}, {3, 1}, {4, 4}, {8, 4}, {12, 4}, {16, 24}};
constexpr Field kFresh = Field::kFresh;  // 1 while nothing is accepted since the differences
constexpr Field kFirst = Field::kFirst;  // the first trial after differences pending
constexpr Field kStage = Field::kStage;  // the search
constexpr Field kGoods = Field::kGoods;  // fair or good trials in a row
constexpr Field kSlow = Field::kSlow;    // slow trials in a row
constexpr Field kIdle = Field::kIdle;    // idle difference Jacobians in a row
constexpr Field kFails = Field::kFails;  // poor trials in a row

// One field of the packed word, read and written in place.
class FieldRef {
 public:
  FieldRef(Int& word, Field f) : word_(word), bits_(kFieldBits[static_cast<int>(f)]) {}
  operator Int() const {  // NOLINT: reads like the plain slot it replaces
    return (static_cast<std::uint64_t>(word_) >> bits_.shift) & mask();
  }
  FieldRef& operator=(Int v) {
    const std::uint64_t value = std::min<std::uint64_t>(v < 0 ? 0 : static_cast<std::uint64_t>(v), mask());
    const std::uint64_t cleared = static_cast<std::uint64_t>(word_) & ~(mask() << bits_.shift);
    word_ = static_cast<Int>(cleared | (value << bits_.shift));
    return *this;
  }
  FieldRef& operator+=(Int d) { return *this = static_cast<Int>(*this) + d; }

 private:
  std::uint64_t mask() const { return (std::uint64_t{1} << bits_.width) - 1; }
  Int& word_;
  FieldBits bits_;
};

// PARAM slots.
enum ParamSlot : Int {
  // The report of the block prints slots 1 to 6 as SCALE, FNU, FLA, TAU,
  // EPS and PHMIN; slot 5 is the kernel's entry word, so EPS lives in 7.
  kSCALE = 1,
  kFNU = 2,
  kFLA = 3,
  kTAU = 4,
  kEntry = 5,
  kPHMIN = 6,
  kEPS = 7,
  kMAXIT = 8,
  kERROR = 9,
  kGAMMA = 10,
  kXITR = 11,
  kXFCT = 12,
  kXDER = 13,
  kNormB = 14,
  kDelta = 15,
  kNormJ = 16
};

// Entry points (ISTATE slot 3).
enum class Entry : Int { kDone = 0, kStart = 1, kDifference = 2, kTrial = 3, kRestart = 4, kBest = 5 };

// Stages of a pass (ISTATE slot 11): the trust region measured by the
// Jacobian's column norms first; once that search has ended at a point it
// cannot improve, once more from the start point with the trust region
// measured in the variables' own scales.
enum Stage : Int { kColumnScaled = 0, kOwnScales = 1 };

// The first trial after a difference Jacobian (ISTATE slot 12): 0 none
// pending; kStageFirst: its radius is cut to its step's length when that
// is shorter; kFreshFirst: the radius is first widened to the Newton step.
enum FirstTrial : Int { kNoFirst = 0, kStageFirst = 1, kFreshFirst = 2 };

// Results (ISTATE slot 2).
enum Result : Int {
  kConverged = 0,
  kRunning = 1,
  kNoImprovement = -1,
  kNotSquare = -2,
  kNothingToVary = -3,
  kIterationLimit = -4,
  kBadEntry = -5,
  kOutsideBounds = -6,
  kZeroDiagonal = -7
};

constexpr double kEpsDefault = 1.0E-6;
constexpr double kPhminDefault = 1.0E-3;
constexpr double kScaleDefault = 1.0E-7;
constexpr double kFnuDefault = 0.5;
constexpr double kFlaDefault = 100.0;
// The first radius of the second stage, times the scaled size of the
// start point in the variables' own scales: short steps, so that the
// second search does not retrace the first one's path.
constexpr double kRestartRadius = 1.0;
constexpr double kTauDefault = 1.0E-4;
constexpr double kMaxitDefault = 100.0;
// Largest MAXIT honoured: keeps the count exact in a double and the loop
// bounded whatever the caller passes.
constexpr double kMaxitCap = 1.0E9;
// A Broyden update is skipped when its denominator is this small relative
// to the sizes of its factors: the secant pair carries no usable
// information and the update would blow H up.
constexpr double kUpdateFloor = 1.0E-12;
// Entries of H (and of J rebuilt from it) are kept below this, so that
// every product stays finite.
constexpr double kHugeEntry = 1.0E150;

// Agreement of the actual with the predicted reduction of the squared
// error norm: below kPoor the radius shrinks, within kExact of 1 it is set
// to twice the step, from kGood (or on a second agreeing trial in a row)
// it grows to at least twice the step.
constexpr double kPoor = 0.1;
constexpr double kGood = 0.5;
constexpr double kExact = 0.1;
constexpr double kGrowth = 2.0;
// Poor trials in a row after which the updated model is given up.
constexpr Int kFailLimit = 2;
// A trial is slow when it cuts the squared error norm by less than this
// fraction (a rejected one always is); this many slow trials in a row give
// up the model, even where poor and fair trials alternate.
constexpr double kSlowCut = 0.1;
constexpr Int kSlowLimit = 8;
// A difference Jacobian is idle when the error norm has not fallen below
// this fraction of its value there by the time the model is given up;
// this many idle ones in a row: no improvement possible.
constexpr double kIdleCut = 0.9;
constexpr Int kIdleLimit = 3;

bool finite(double v) { return std::isfinite(v); }

// The model besides H: J, the matrix H is the inverse of, so that the
// products a step takes with J cost O(N^2) instead of an inversion. One is
// kept per H (the host's storage of it, one per block), so that a host
// alternating blocks keeps each block's J; the fingerprint proves that H
// is still the one its J was left with.
struct YsolveModel {
  const double* h = nullptr;  // carried: the H this model belongs to
  Int n = 0;                  // carried: order of J; 0 when none is kept
  std::vector<double> J;      // carried: the Jacobian estimate
  std::uint64_t print = 0;    // carried: fingerprint of H as last left
  std::uint64_t used = 0;     // carried: when it was last used
};
constexpr std::size_t kModels = 4;
struct YsolveSaved {
  std::array<YsolveModel, kModels> models;  // carried
  std::uint64_t clock = 0;                  // carried: calls so far
  // Re-derived each call (sized once per order: no N^2 temporaries).
  std::vector<double> v1, v2, v3, v4, v5;
  std::vector<int> ipiv, iwork;
  std::vector<double> lwork;
};
YsolveSaved ysaved;

// The model of H, or the one least recently used, emptied for it.
YsolveModel& model_for(const double* h) {
  YsolveModel* pick = &ysaved.models[0];
  for (YsolveModel& m : ysaved.models) {
    if (m.h == h) {
      pick = &m;
      break;
    }
    if (m.used < pick->used) pick = &m;
  }
  if (pick->h != h) {
    pick->h = h;
    pick->n = 0;
  }
  pick->used = ++ysaved.clock;
  return *pick;
}

[[maybe_unused]] const bool g_registered = cvbhost::register_reset([] { ysaved = YsolveSaved{}; });
[[maybe_unused]] const bool g_nested = cvbhost::register_nested(ysaved);

// Of every bit of an n by n matrix, by position: equal prints mean the
// same matrix (a change goes unnoticed with a chance of about 2^-64).
// Columns are taken four at a time, column j + l into lane l, so that
// the sweeps below can take the print as they pass.
class Fingerprint {
 public:
  void add4(const double* a0, const double* a1, const double* a2, const double* a3, std::size_t i) {
    add(0, a0[i]);
    add(1, a1[i]);
    add(2, a2[i]);
    add(3, a3[i]);
  }
  void add(std::size_t lane, double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    s1_[lane] += b;
    s2_[lane] += s1_[lane];
  }
  std::uint64_t value(std::size_t m) const {
    std::uint64_t h = m;
    for (std::size_t l = 0; l < 4; ++l) h = (h ^ s1_[l]) * 0x100000001B3ULL + s2_[l] * (2 * l + 1);
    return h;
  }

 private:
  std::uint64_t s1_[4] = {1, 3, 5, 7}, s2_[4] = {0, 0, 0, 0};
};

// The print of H; with y and x given, also y(i) -= sum_j H(i, j) x(j) (by
// columns) in the same sweep, and, with c and out given, out(j) =
// sum_i c(i) H(i, j) as well.
std::uint64_t sweep_with_print(const double* H,
                               std::size_t n,
                               const double* __restrict x,
                               double* __restrict y,
                               const double* __restrict c = nullptr,
                               double* __restrict out = nullptr) {
  Fingerprint fp;
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    const double* __restrict a0 = H + j * n;
    const double* __restrict a1 = a0 + n;
    const double* __restrict a2 = a1 + n;
    const double* __restrict a3 = a2 + n;
    if (c != nullptr) {
      const double x0 = x[j], x1 = x[j + 1], x2 = x[j + 2], x3 = x[j + 3];
      double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        y[i] = (((y[i] + a0[i] * x0) + a1[i] * x1) + a2[i] * x2) + a3[i] * x3;
        s0 += c[i] * a0[i];
        s1 += c[i] * a1[i];
        s2 += c[i] * a2[i];
        s3 += c[i] * a3[i];
        fp.add4(a0, a1, a2, a3, i);
      }
      out[j] = s0;
      out[j + 1] = s1;
      out[j + 2] = s2;
      out[j + 3] = s3;
    } else if (y != nullptr) {
      const double x0 = x[j], x1 = x[j + 1], x2 = x[j + 2], x3 = x[j + 3];
      for (std::size_t i = 0; i < n; ++i) {
        y[i] = (((y[i] - a0[i] * x0) - a1[i] * x1) - a2[i] * x2) - a3[i] * x3;
        fp.add4(a0, a1, a2, a3, i);
      }
    } else {
      for (std::size_t i = 0; i < n; ++i) fp.add4(a0, a1, a2, a3, i);
    }
  }
  for (; j < n; ++j) {
    const double* __restrict a = H + j * n;
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      if (c != nullptr) {
        y[i] += a[i] * x[j];
        s += c[i] * a[i];
      } else if (y != nullptr) {
        y[i] -= a[i] * x[j];
      }
      fp.add(0, a[i]);
    }
    if (c != nullptr) out[j] = s;
  }
  return fp.value(n * n);
}

std::uint64_t fingerprint(const double* a, std::size_t n) { return sweep_with_print(a, n, nullptr, nullptr); }

class Solver {
 public:
  Solver(Int nf,
         Int nv,
         Int* state,
         double* param,
         double* xc,
         const double* w,
         const double* xmax,
         const double* xmin,
         const double* fc,
         double* xb,
         double* fb,
         double* p,
         double* u,
         double* v,
         double* h)
      : NF_(nf),
        n_(nv),
        S_(state),
        P_(param),
        XC_(xc),
        W_(w),
        XMAX_(xmax),
        XMIN_(xmin),
        FC_(fc),
        XB_(xb),
        FB_(fb),
        STEP_(p),
        X0_(u),
        D_(v),
        H_(h),
        model_(model_for(h)),
        RMISS_(HDM_RGLOB[0]) {}

  void run() {
    // The point just evaluated becomes the "previous point" half on every
    // return, whatever the outcome.
    for (Int i = 1; i <= n_; ++i) xprev(i) = x(i);

    // Every entry, so that a parameter the caller spoils between calls
    // (a zero tolerance) cannot stall the pass.
    take_defaults();
    const Int ic = S(kIC);
    const bool starts_pass = !(P(kEntry) > 0.0);  // NaN or <= 0: a start
    if (ic < static_cast<Int>(Entry::kStart) || ic > static_cast<Int>(Entry::kBest) ||
        starts_pass != (ic == static_cast<Int>(Entry::kStart))) {
      return finish(kBadEntry, false);
    }
    switch (static_cast<Entry>(ic)) {
      case Entry::kStart: start(); break;
      case Entry::kDifference: difference_returned(); break;
      case Entry::kTrial: trial_returned(); break;
      case Entry::kRestart: restart_returned(); break;
      case Entry::kBest: best_returned(); break;
      case Entry::kDone: finish(kBadEntry, false); break;
    }
    // The H this call leaves, so that the next knows J is still its model.
    if (model_.n == n_ && !print_taken_) model_.print = fingerprint(H_, nz());
  }

 private:
  // 1-based access.
  Int& S(Int k) { return S_[k - 1]; }
  FieldRef S(Field f) { return FieldRef(S_[kPacked - 1], f); }
  double& P(Int k) { return P_[k - 1]; }
  double& x(Int i) { return XC_[i - 1]; }
  double& xprev(Int i) { return XC_[n_ + i - 1]; }
  double fc(Int i) const { return FC_[i - 1]; }
  double& xb(Int i) { return XB_[i - 1]; }
  double& fb(Int i) { return FB_[i - 1]; }
  double& step(Int i) { return STEP_[i - 1]; }
  double& x0(Int i) { return X0_[i - 1]; }
  double& d(Int i) { return D_[i - 1]; }
  double& H(Int i, Int j) { return H_[(j - 1) * n_ + (i - 1)]; }
  double xmin(Int i) const { return XMIN_[i - 1]; }
  double xmax(Int i) const { return XMAX_[i - 1]; }
  double weight(Int i) const {
    const double wi = W_[i - 1];
    return (wi > 0.0 && finite(wi)) ? wi : 1.0;
  }
  std::size_t nz() const { return static_cast<std::size_t>(n_); }

  // ---- entry points ----

  void start() {
    for (Int k = kERROR; k <= kNormJ; ++k) P(k) = 0.0;
    for (Int k = kColumn; k <= HMT_YSOLVE_NSTATE; ++k) S(k) = 0;  // every field of slot 6 too
    S(kColumn) = -1;
    S(kSide) = 1;
    if (n_ < 1) return finish(kNothingToVary, false);
    if (NF_ != n_) return finish(kNotSquare, false);
    bool any_free = false;
    for (Int i = 1; i <= n_; ++i) {
      // Written so that a NaN bound or value counts as outside.
      if (!(xmin(i) <= x(i) && x(i) <= xmax(i))) return finish(kOutsideBounds, false);
      if (xmax(i) > xmin(i)) any_free = true;
    }
    if (!any_free) return finish(kNothingToVary, false);

    P(kXFCT) = 1.0;  // the start point, evaluated by the caller
    for (Int i = 1; i <= n_; ++i) {
      xb(i) = x(i);
      fb(i) = fc(i);
      x0(i) = x(i);
    }
    P(kERROR) = max_error();
    P(kNormB) = norm();
    if (!finite(P(kNormB))) return finish(kNoImprovement, false);
    if (P(kERROR) <= P(kEPS)) return finish(kConverged, true);
    begin_differences();
  }

  // The first stage's best point evaluated again at the end of a second
  // stage that found no root: the better of the two bases is handed back.
  void best_returned() {
    P(kXFCT) += 1.0;
    const double error = max_error();
    const double best_norm = norm();
    if (finite(best_norm) && best_norm < P(kNormB)) accept(error, best_norm, false);
    finish(kNoImprovement, true);
  }

  // The start point evaluated again for the second stage: its base. The
  // first stage's base is kept in U from here on.
  void restart_returned() {
    P(kXFCT) += 1.0;
    const double error = max_error();
    const double start_norm = norm();
    if (!finite(start_norm)) return finish(kNoImprovement, true);
    accept(error, start_norm, false);
    if (error <= P(kEPS)) return finish(kConverged, true);
    begin_differences();
  }

  void difference_returned() {
    const Int j = S(kColumn);
    if (j < 1 || j > n_) return finish(kBadEntry, true);
    P(kXFCT) += 1.0;
    const double hj = x(j) - xb(j);
    bool usable = hj != 0.0;
    for (Int i = 1; i <= n_ && usable; ++i) usable = finite(fc(i));
    if (!usable) {
      // F could not be evaluated on this side: try the other once.
      if (S(kSide) > 0) {
        S(kSide) = -1;
        return next_difference();
      }
      return finish(kNoImprovement, true);
    }
    // A difference point is an evaluated point like any other: it may
    // already meet the tolerance.
    const double error = max_error();
    if (error <= P(kEPS)) {
      accept(error, norm(), false);
      return finish(kConverged, true);
    }
    for (Int i = 1; i <= n_; ++i) H(i, j) = (fc(i) - fb(i)) / hj;
    S(kColumn) = j + 1;
    S(kSide) = 1;
    next_difference();
  }

  void trial_returned() {
    P(kXFCT) += 1.0;
    const double error = max_error();
    const double trial_norm = norm();  // NaN when any value is not finite
    if (finite(trial_norm) && error <= P(kEPS)) {
      accept(error, trial_norm, true);
      return finish(kConverged, true);
    }

    // Reductions of the squared weighted error norm relative to its value
    // at the base point: actual, and predicted by the linear model whose
    // value at the trial point is FB + J*step. A NaN actual reduction (F
    // not finite there) counts as a poor trial.
    const double base = P(kNormB);
    const double actual = 1.0 - (trial_norm / base) * (trial_norm / base);
    if (finite(trial_norm)) prepare_update();
    const double model_norm = model_norm_at_trial();
    const double predicted = 1.0 - (model_norm / base) * (model_norm / base);
    const double ratio = predicted > 0.0 ? actual / predicted : 0.0;
    const double step_norm = scaled_norm(STEP_);

    double& delta = P(kDelta);
    // The first trial of a stage sets the radius to its own length when
    // that is shorter: the starting radius is only a bound.
    if (S(kFirst) != kNoFirst) delta = std::min(delta, step_norm);
    S(kFirst) = kNoFirst;
    if (!(ratio >= kPoor)) {
      S(kGoods) = 0;
      S(kFails) += 1;
      delta = P(kFNU) * std::min(delta, step_norm);
    } else {
      S(kFails) = 0;
      S(kGoods) += 1;
      if (ratio >= kGood || S(kGoods) > 1) delta = std::max(delta, kGrowth * step_norm);
      if (std::fabs(ratio - 1.0) <= kExact) delta = kGrowth * step_norm;
    }

    // Accepted or not, the pair is a secant pair from the base point.
    if (finite(trial_norm)) broyden_update();

    // Slow trials, accepted or not, in a row: a model that alternates
    // between poor and fair trials gains little per evaluation.
    S(kSlow) = actual >= kSlowCut ? 0 : S(kSlow) + 1;
    if (ratio >= P(kTAU) && trial_norm < base) {
      accept(error, trial_norm, true);
      S(kFresh) = 0;
      if (P(kXITR) >= P(kMAXIT)) return finish(kIterationLimit, true);
      if (S(kSlow) >= kSlowLimit) return model_failed();
      return new_step();
    }
    if (S(kFresh) != 0) {
      // Nothing accepted since the differences: the radius has shrunk by
      // FNU at least once per trial; PHMIN of it ends the search.
      if (std::pow(P(kFNU), static_cast<double>(S(kFails))) <= P(kPHMIN)) return give_up();
    } else if (S(kFails) >= kFailLimit || S(kSlow) >= kSlowLimit) {
      return model_failed();
    }
    new_step();
  }

  // ---- steps of the method ----

  // Parameters out of range take their defaults, written back so that the
  // caller (and its report) sees the values in force.
  void take_defaults() {
    auto in_open = [](double v, double lo, double hi) { return v > lo && v < hi; };
    if (!(P(kEPS) > 0.0 && finite(P(kEPS)))) P(kEPS) = kEpsDefault;
    if (!in_open(P(kPHMIN), 0.0, 1.0)) P(kPHMIN) = kPhminDefault;
    if (!(P(kSCALE) > 0.0 && P(kSCALE) <= 1.0)) P(kSCALE) = kScaleDefault;
    if (!in_open(P(kFNU), 0.0, 1.0)) P(kFNU) = kFnuDefault;
    if (!(P(kFLA) > 0.0 && finite(P(kFLA)))) P(kFLA) = kFlaDefault;
    if (!in_open(P(kTAU), 0.0, 1.0)) P(kTAU) = kTauDefault;
    if (!(P(kMAXIT) >= 1.0)) P(kMAXIT) = kMaxitDefault;  // NaN too
    P(kMAXIT) = std::floor(std::min(P(kMAXIT), kMaxitCap));
  }

  // Scale of unknown i for the difference step: its range when both
  // bounds are given, otherwise its magnitude (at least 1) at the base
  // point.
  double scale(Int i) {
    const double range = xmax(i) - xmin(i);
    if (xmin(i) > -RMISS_ && xmax(i) < RMISS_ && range > 0.0 && finite(range)) return range;
    return std::max(std::fabs(xb(i)), 1.0);
  }

  void begin_differences() {
    forget_model();  // H becomes the difference Jacobian column by column
    P(kXDER) += 1.0;
    P(kNormJ) = P(kNormB);
    S(kColumn) = 1;
    S(kSide) = 1;
    S(kFresh) = 0;
    S(kFails) = 0;
    S(kGoods) = 0;
    S(kSlow) = 0;
    next_difference();
  }

  // Hands out the difference point of the next column that needs one; a
  // fixed unknown (XMIN = XMAX) gets a zero column without an evaluation.
  void next_difference() {
    for (Int j = S(kColumn); j <= n_; ++j) {
      const double hj = difference_step(j, S(kSide));
      if (hj == 0.0) {
        if (S(kSide) < 0) return finish(kNoImprovement, true);
        for (Int i = 1; i <= n_; ++i) H(i, j) = 0.0;
        continue;
      }
      for (Int i = 1; i <= n_; ++i) x(i) = xb(i);
      x(j) = xb(j) + hj;
      S(kColumn) = j;
      return hand_out(Entry::kDifference);
    }
    S(kColumn) = -1;
    // H holds the difference Jacobian here: it is the model's J.
    forget_model();
    if (take_scales()) keep_model_from_h();
    if (model_.n != n_ || !invert(H_)) {
      forget_model();
      // Singular at the start: the system is. Singular later: the search
      // has come to a stationary point of the error norm that is no root.
      if (P(kXDER) > 1.0) return give_up();
      return finish(kZeroDiagonal, true);
    }
    S(kFresh) = 1;
    if (!(P(kDelta) > 0.0)) {
      // The first radius of a stage: a factor times the scaled size of
      // the start point (the factor itself when that size is 0).
      const double factor = S(kStage) == kColumnScaled ? P(kFLA) : kRestartRadius;
      const double size = scaled_norm(XB_);
      P(kDelta) = size > 0.0 ? factor * size : factor;
      S(kFirst) = kStageFirst;
    } else {
      // A fresh Jacobian within the stage: its Newton step is tried in
      // full, whatever the radius that the stale model had shrunk to.
      S(kFirst) = kFreshFirst;
    }
    new_step();
  }

  // The perturbation of unknown j on the preferred side (+1 forward), or
  // the other side where the bound is in the way, or the larger room left
  // when the range is narrower than the step. 0: no room at all. On the
  // retry side (-1) only the side opposite to the first choice is taken.
  double difference_step(Int j, Int side) {
    const double h = P(kSCALE) * scale(j);
    const double up = xmax(j) - xb(j);
    const double down = xb(j) - xmin(j);
    double first = 0.0;
    if (h <= up) {
      first = h;
    } else if (h <= down) {
      first = -h;
    } else {
      first = up >= down ? up : -down;
    }
    double hj = first;
    if (side < 0) {
      hj = first > 0.0 ? -std::min(h, down) : std::min(h, up);
    }
    // The step as the arithmetic sees it.
    return (xb(j) + hj) - xb(j);
  }

  // The variable scales of the trust region. First stage: from the
  // difference Jacobian in H, the weighted norm of each column, never below
  // its value at an earlier Jacobian of the stage; second stage: the
  // inverse of each variable's own scale. False when a column is not
  // finite.
  bool take_scales() {
    if (S(kStage) == kOwnScales) {
      for (Int j = 1; j <= n_; ++j) d(j) = 1.0 / scale(j);
      return true;
    }
    const bool first = P(kXDER) <= 1.0;
    for (Int j = 1; j <= n_; ++j) {
      double c = 0.0;
      for (Int i = 1; i <= n_; ++i) c = std::hypot(c, weight(i) * H(i, j));
      if (!finite(c)) return false;
      if (first) {
        d(j) = c > 0.0 ? c : 1.0;
      } else if (c > d(j) || !(d(j) > 0.0 && finite(d(j)))) {
        d(j) = c > 0.0 ? c : 1.0;
      }
    }
    return true;
  }

  // A (n by n, by columns) becomes its inverse. False when it is singular
  // to working precision or anything is not finite.
  bool invert(double* A) {
    for (Int k = 0; k < n_ * n_; ++k) {
      if (!finite(A[k])) return false;
    }
    const int n = static_cast<int>(n_);
    const char one = '1';
    const cvbhost::blas::ThreadScope threads;
    std::vector<double>& work = ysaved.lwork;
    std::vector<int>& ipiv = ysaved.ipiv;
    std::vector<int>& iwork = ysaved.iwork;
    work.resize(std::max<std::size_t>(64 * nz(), 4 * nz()));
    ipiv.resize(nz());
    iwork.resize(nz());
    const double anorm = dlange_(&one, &n, &n, A, &n, work.data(), 1);
    int info = 0;
    dgetrf_(&n, &n, A, &n, ipiv.data(), &info);
    if (info != 0 || !(anorm > 0.0)) return false;
    double rcond = 0.0;
    dgecon_(&one, &n, A, &n, &anorm, &rcond, work.data(), iwork.data(), &info, 1);
    if (info != 0 || !(rcond > std::numeric_limits<double>::epsilon())) return false;
    int lwork = static_cast<int>(work.size());
    dgetri_(&n, A, &n, ipiv.data(), work.data(), &lwork, &info);
    if (info != 0) return false;
    for (Int k = 0; k < n_ * n_; ++k) {
      if (!(std::fabs(A[k]) < kHugeEntry)) return false;
    }
    return true;
  }

  // The dogleg step within the radius, in the norm ||D p||: the Newton
  // step -H*FB when it fits; otherwise the steepest-descent step of the
  // weighted squared error norm to the model's minimum along it (the
  // Cauchy point) or to the radius, whichever is nearer, and from the
  // Cauchy point towards the Newton step up to the radius. The trial point
  // is projected onto the bounds and the step is what is left of it.
  void new_step() {
    const std::size_t n = nz();
    if (!model_ready()) return model_failed();
    const double* J = model_.J.data();
    double* __restrict newton = ysaved.v1.data();
    double* __restrict grad = ysaved.v2.data();
    double* __restrict dir = ysaved.v3.data();
    double* __restrict wf = ysaved.v4.data();
    // newton = -H FB, by columns. H is final for this call here: its
    // fingerprint is taken in the same sweep.
    std::fill(newton, newton + n, 0.0);
    model_.print = sweep_with_print(H_, n, FB_, newton);
    print_taken_ = true;
    const double newton_norm = scaled_norm(newton);
    if (!finite(newton_norm)) return model_failed();
    if (S(kFirst) == kFreshFirst) {
      P(kDelta) = std::max(P(kDelta), newton_norm);
      S(kFirst) = kStageFirst;
    }
    const double delta = P(kDelta);
    if (newton_norm <= delta) {
      for (Int i = 1; i <= n_; ++i) step(i) = newton[i - 1];
      P(kGAMMA) = 1.0;
    } else {
      // grad = Jw' W FB, the gradient of half the squared weighted norm;
      // dir = -D^-2 grad, the steepest descent in the scaled variables.
      for (Int i = 1; i <= n_; ++i) wf[i - 1] = weight(i) * weight(i) * fb(i);
      double g_scaled = 0.0;
      cvbhost::sweeps::dots(J, n, wf, grad);
      for (Int j = 1; j <= n_; ++j) {
        const double g = grad[j - 1];
        dir[j - 1] = -g / (d(j) * d(j));
        g_scaled = std::hypot(g_scaled, g / d(j));
      }
      // ||W J dir||, J dir by columns (into wf, done with).
      std::fill(wf, wf + n, 0.0);
      cvbhost::sweeps::gemv_and_dots(J, n, dir, wf, nullptr, nullptr);
      double jd = 0.0;
      for (Int i = 1; i <= n_; ++i) jd = std::hypot(jd, weight(i) * wf[i - 1]);
      if (!(g_scaled > 0.0 && jd > 0.0 && finite(g_scaled) && finite(jd))) {
        return model_failed();
      }
      // The Cauchy point lies t*dir along, ||D dir|| = g_scaled.
      const double t = (g_scaled / jd) * (g_scaled / jd);
      const double cauchy_norm = t * g_scaled;
      if (!(cauchy_norm < delta)) {
        const double c = delta / g_scaled;
        for (Int i = 1; i <= n_; ++i) step(i) = c * dir[i - 1];
      } else {
        // tau in [0, 1] with ||D (pc + tau (pn - pc))|| = delta.
        double a = 0.0, b = 0.0, cc = 0.0;
        for (Int i = 1; i <= n_; ++i) {
          const double pc = t * dir[i - 1] * d(i);
          const double diff = newton[i - 1] * d(i) - pc;
          a += diff * diff;
          b += pc * diff;
          cc += pc * pc;
        }
        cc -= delta * delta;  // < 0: the Cauchy point is inside
        const double disc = std::sqrt(b * b - a * cc);
        // The root of a tau^2 + 2 b tau + cc, written without cancellation.
        const double tau = b > 0.0 ? -cc / (b + disc) : (disc - b) / a;
        for (Int i = 1; i <= n_; ++i) {
          const double pc = t * dir[i - 1];
          step(i) = pc + tau * (newton[i - 1] - pc);
        }
      }
      P(kGAMMA) = scaled_norm(STEP_) / newton_norm;
    }

    bool moves = false;
    for (Int i = 1; i <= n_; ++i) {
      const double s = step(i);
      if (!finite(s)) return model_failed();
      x(i) = std::clamp(xb(i) + s, xmin(i), xmax(i));
      step(i) = x(i) - xb(i);
      if (x(i) != xb(i)) moves = true;
    }
    if (!moves) return model_failed();
    hand_out(Entry::kTrial);
  }

  // ||W (FB + J*step)||, the linear model's error norm at the trial point,
  // J rebuilt from H as it stood when the step was taken. NaN when H
  // cannot be inverted (the trial then counts as poor).
  double model_norm_at_trial() {
    const std::size_t n = nz();
    if (!model_ready()) return std::numeric_limits<double>::quiet_NaN();
    // J step, kept in v1 for the update of J that follows.
    double* __restrict js = ysaved.v1.data();
    double* __restrict m = ysaved.v2.data();
    std::fill(js, js + n, 0.0);
    cvbhost::sweeps::gemv_and_dots(model_.J.data(), n, STEP_, js, nullptr, nullptr);
    for (std::size_t i = 0; i < n; ++i) m[i] = FB_[i] + js[i];
    js_valid_ = true;
    return weighted_norm(m);
  }

  // The updated model no longer leads: fresh differences at the base
  // point, unless the model is fresh from them already, or the last
  // Jacobians have brought nothing either.
  void model_failed() {
    if (S(kFresh) != 0) return give_up();
    if (P(kNormB) > kIdleCut * P(kNormJ)) {
      S(kIdle) += 1;
      if (S(kIdle) >= kIdleLimit) return give_up();
    } else {
      S(kIdle) = 0;
    }
    begin_differences();
  }

  // The search of the stage can do no better. The first stage hands out
  // the start point again for the second (and keeps its own base in U);
  // the second hands out the first stage's base again, to end the pass
  // with no improvement possible at the better of the two.
  void give_up() {
    if (S(kStage) != kColumnScaled) {
      for (Int i = 1; i <= n_; ++i) x(i) = x0(i);
      return hand_out(Entry::kBest);
    }
    S(kStage) = kOwnScales;
    S(kIdle) = 0;
    P(kDelta) = 0.0;
    for (Int i = 1; i <= n_; ++i) {
      x(i) = x0(i);
      x0(i) = xb(i);
    }
    hand_out(Entry::kRestart);
  }

  // The point in XC is the new base point; `step`: reached by a step (not
  // a difference point).
  void accept(double error, double trial_norm, bool step) {
    for (Int i = 1; i <= n_; ++i) {
      xb(i) = x(i);
      fb(i) = fc(i);
    }
    P(kERROR) = error;
    P(kNormB) = trial_norm;
    if (step) P(kXITR) += 1.0;
  }

  // Broyden's update of J from the secant pair (s, y) = (X - XB, FC - FB)
  // in the scaled form J+ = J + (y - J s) b' / (b' s), b = D^2 s, carried
  // out on the inverse (Sherman and Morrison):
  //   H+ = H + (s - H y) b' H / (b' H y).
  // Skipped where b' H y vanishes: J+ would be singular.
  // H y and b' H (b = D^2 s) for the update, in one sweep of H that also
  // takes its print as handed (H is not changed before the update).
  void prepare_update() {
    const std::size_t n = nz();
    size_work();
    double* y = ysaved.v2.data();
    double* hy = ysaved.v3.data();
    double* bv = ysaved.v5.data();
    for (std::size_t i = 0; i < n; ++i) {
      y[i] = FC_[i] - FB_[i];
      hy[i] = 0.0;
      bv[i] = (XC_[i] - XB_[i]) * D_[i] * D_[i];
    }
    entry_print_ = sweep_with_print(H_, n, y, hy, bv, ysaved.v4.data());
    entry_print_known_ = true;
  }

  void broyden_update() {
    const std::size_t n = nz();
    double* __restrict hy = ysaved.v3.data();
    double* __restrict bh = ysaved.v4.data();
    double* __restrict y = ysaved.v2.data();
    for (std::size_t i = 0; i < n; ++i) y[i] = FC_[i] - FB_[i];  // v2 served the model's value since
    double den = 0.0, b_norm = 0.0, hy_norm = 0.0, r_max = 0.0, v_max = 0.0, bs = 0.0;
    for (Int i = 1; i <= n_; ++i) {
      const double si = x(i) - xb(i);
      const double bi = si * d(i) * d(i);
      den += bi * hy[i - 1];
      bs += bi * si;
      b_norm = std::hypot(b_norm, bi);
      hy_norm = std::hypot(hy_norm, hy[i - 1]);
      r_max = std::max(r_max, std::fabs(si - hy[i - 1]));
      v_max = std::max(v_max, std::fabs(bh[i - 1]));
    }
    if (!(std::fabs(den) > kUpdateFloor * b_norm * hy_norm)) return;
    // Keep H finite: skip an update that would make its entries huge.
    if (!(r_max / std::fabs(den) * v_max < kHugeEntry)) return;
    // H += (s - H y) (b' H) / (b' H y).
    double* __restrict u = ysaved.v5.data();
    for (std::size_t i = 0; i < n; ++i) u[i] = XC_[i] - XB_[i] - hy[i];
    for (std::size_t j = 0; j < n; ++j) bh[j] /= den;
    cvbhost::sweeps::rank1_and_gemv(H_, n, u, bh, nullptr, nullptr);
    // The same change of J: J + (y - J s) b' / (b' s), J s from the
    // model's value at the trial.
    if (model_.n == n_ && js_valid_ && bs > 0.0 && finite(bs)) {
      const double* js = ysaved.v1.data();
      for (std::size_t i = 0; i < n; ++i) y[i] -= js[i];
      for (std::size_t j = 0; j < n; ++j) u[j] = (XC_[j] - XB_[j]) * D_[j] * D_[j] / bs;
      cvbhost::sweeps::rank1_and_gemv(model_.J.data(), n, y, u, nullptr, nullptr);
    } else {
      forget_model();
    }
  }

  // ---- the kept J ----

  void forget_model() { model_.n = 0; }

  void size_work() {
    for (auto* v : {&ysaved.v1, &ysaved.v2, &ysaved.v3, &ysaved.v4, &ysaved.v5}) v->resize(nz());
  }

  // J = H as it stands (the difference Jacobian).
  void keep_model_from_h() {
    size_work();
    model_.J.assign(H_, H_ + nz() * nz());
    model_.n = n_;
    model_checked_ = true;
  }

  // J is the inverse of the H handed: kept when H is the one left last,
  // else rebuilt from it. False when H cannot be inverted.
  bool model_ready() {
    size_work();
    const std::size_t m = nz() * nz();
    // Checked once a call: the updates of this call keep J and H together.
    if (model_.n == n_ && model_.J.size() == m &&
        (model_checked_ || (entry_print_known_ ? entry_print_ : fingerprint(H_, nz())) == model_.print)) {
      model_checked_ = true;
      return true;
    }
    forget_model();
    model_.J.assign(H_, H_ + m);
    if (!invert(model_.J.data())) return false;
    model_.n = n_;
    model_checked_ = true;
    return true;
  }

  // ---- measures ----

  double max_error() const { return max_weighted(FC_); }

  double max_weighted(const double* f) const {
    double e = 0.0;
    for (Int i = 1; i <= n_; ++i) {
      const double ei = weight(i) * std::fabs(f[i - 1]);
      if (!(ei <= e)) e = ei;  // a NaN sticks
    }
    return e;
  }

  double norm() const { return weighted_norm(FC_); }

  // Weighted Euclidean norm of f, computed so that it cannot overflow
  // where the largest term is finite; NaN when any value is not finite.
  double weighted_norm(const double* f) const {
    const double big = max_weighted(f);
    if (!finite(big)) return std::numeric_limits<double>::quiet_NaN();
    if (big == 0.0) return 0.0;
    double sum = 0.0;
    for (Int i = 1; i <= n_; ++i) {
      const double r = weight(i) * std::fabs(f[i - 1]) / big;
      sum += r * r;
    }
    return big * std::sqrt(sum);
  }

  // ||D v||, the trust-region norm.
  double scaled_norm(const double* v) {
    double s = 0.0;
    for (Int i = 1; i <= n_; ++i) s = std::hypot(s, d(i) * v[i - 1]);
    return s;
  }

  // ---- returns ----

  void hand_out(Entry next) {
    S(kIC) = static_cast<Int>(next);
    S(kCont) = S(kIC);
    S(kResult) = kRunning;
  }

  // Done. `at_base`: XC(1..NV) returns the base point (the best point so
  // far, or the converged point); otherwise it keeps the point evaluated.
  void finish(Result code, bool at_base) {
    if (at_base) {
      for (Int i = 1; i <= n_; ++i) x(i) = xb(i);
    }
    S(kIC) = static_cast<Int>(Entry::kDone);
    S(kCont) = -1;
    S(kResult) = code;
  }

  const Int NF_;
  const Int n_;
  Int* S_;
  double* P_;
  double* XC_;
  const double* W_;
  const double* XMAX_;
  const double* XMIN_;
  const double* FC_;
  double* XB_;
  double* FB_;
  double* STEP_;
  double* X0_;
  double* D_;
  double* H_;
  YsolveModel& model_;  // J kept for this H
  const double RMISS_;
  bool js_valid_ = false;           // v1 holds J times the trial's step (this call)
  bool model_checked_ = false;      // the kept J is H's inverse (this call)
  bool print_taken_ = false;        // H's fingerprint is taken, H final (this call)
  bool entry_print_known_ = false;  // entry_print_ is H's print as handed (this call)
  std::uint64_t entry_print_ = 0;
};

}  // namespace

extern "C" void HMT_YSOLVE(const int64_t* NF,
                           const int64_t* NV,
                           int64_t* ISTATE,
                           double* PARAM,
                           double* XC,
                           const double* W,
                           const double* XMAX,
                           const double* XMIN,
                           const double* FC,
                           double* XB,
                           double* FB,
                           double* P,
                           double* U,
                           double* V,
                           double* H) {
  const Int nv = *NV < 0 ? 0 : *NV;
  Solver solver(*NF, nv, ISTATE, PARAM, XC, W, XMAX, XMIN, FC, XB, FB, P, U, V, H);
  try {
    solver.run();
  } catch (const std::bad_alloc&) {
    // The work areas could not be had: nothing more can be done.
    ISTATE[kCont - 1] = -1;
    ISTATE[kResult - 1] = kNoImprovement;
    ISTATE[kIC - 1] = static_cast<Int>(Entry::kDone);
  }
}
