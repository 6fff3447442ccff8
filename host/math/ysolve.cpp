// The multivariable solver of the host math library: N equations in N
// unknowns by Broyden's method on the inverse Jacobian (C. G. Broyden, "A
// class of methods for solving nonlinear simultaneous equations", Math.
// Comp. 19, 1965), started from forward differences, with a damped step,
// bounds, and a fresh difference Jacobian whenever the update stops giving
// descent. Reverse communication; the slot layout is told in cvb/host.h.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "cvb/host.h"

extern "C" {
// LAPACK (Fortran symbols, default 32-bit INTEGER; character arguments
// carry their hidden length).
void dgetrf_(const int* M, const int* N, double* A, const int* LDA, int* IPIV, int* INFO);
void dgetri_(const int* N, double* A, const int* LDA, const int* IPIV, double* WORK,
             const int* LWORK, int* INFO);
double dlange_(const char* NORM, const int* M, const int* N, const double* A, const int* LDA,
               double* WORK, std::size_t NORM_LEN);
void dgecon_(const char* NORM, const int* N, const double* A, const int* LDA, const double* ANORM,
             double* RCOND, double* WORK, int* IWORK, int* INFO, std::size_t NORM_LEN);
}

namespace {

using Int = std::int64_t;

// ISTATE slots (1-based, as in cvb/host.h).
enum StateSlot : Int { kCont = 1, kResult = 2, kIC = 3, kColumn = 4, kSide = 5, kFresh = 6 };

// PARAM slots.
enum ParamSlot : Int {
  kEPS = 1, kPHMIN = 2, kSCALE = 3, kFNU = 4, kEntry = 5, kFLA = 6, kTAU = 7, kMAXIT = 8,
  kERROR = 9, kGAMMA = 10, kXITR = 11, kXFCT = 12, kXDER = 13, kNormB = 14, kSpare1 = 15,
  kSpare2 = 16
};

// Entry points (ISTATE slot 3).
enum class Entry : Int { kDone = 0, kStart = 1, kDifference = 2, kTrial = 3 };

// Results (ISTATE slot 2).
enum Result : Int {
  kConverged = 0, kRunning = 1, kNoImprovement = -1, kNotSquare = -2, kNothingToVary = -3,
  kIterationLimit = -4, kBadEntry = -5, kOutsideBounds = -6, kZeroDiagonal = -7
};

constexpr double kEpsDefault = 1.0E-6;
constexpr double kPhminDefault = 1.0E-3;
constexpr double kScaleDefault = 1.0E-7;
constexpr double kFnuDefault = 0.5;
constexpr double kFlaDefault = 1.0;
constexpr double kTauDefault = 1.0E-4;
constexpr double kMaxitDefault = 100.0;
// Largest MAXIT honoured: keeps the count exact in a double and the loop
// bounded whatever the caller passes.
constexpr double kMaxitCap = 1.0E9;
// A Broyden update is skipped when its denominator is this small relative
// to the sizes of its factors: the secant pair carries no usable
// information and the update would blow H up.
constexpr double kUpdateFloor = 1.0E-12;
// Entries of H are kept below this, so that H*F stays finite.
constexpr double kHugeEntry = 1.0E150;
// The smallest factor a rejected damping factor is multiplied by.
constexpr double kLeastReduction = 0.1;

bool finite(double v) { return std::isfinite(v); }

class Solver {
 public:
  Solver(Int nf, Int nv, Int* state, double* param, double* xc, const double* w,
         const double* xmax, const double* xmin, const double* fc, double* xb, double* fb,
         double* p, double* u, double* v, double* h)
      : NF_(nf), n_(nv), S_(state), P_(param), XC_(xc), W_(w), XMAX_(xmax), XMIN_(xmin),
        FC_(fc), XB_(xb), FB_(fb), STEP_(p), U_(u), V_(v), H_(h),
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
    if (ic < static_cast<Int>(Entry::kStart) || ic > static_cast<Int>(Entry::kTrial) ||
        starts_pass != (ic == static_cast<Int>(Entry::kStart))) {
      return finish(kBadEntry, false);
    }
    switch (static_cast<Entry>(ic)) {
      case Entry::kStart: return start();
      case Entry::kDifference: return difference_returned();
      case Entry::kTrial: return trial_returned();
      case Entry::kDone: break;
    }
    finish(kBadEntry, false);
  }

 private:
  // 1-based access.
  Int& S(Int k) { return S_[k - 1]; }
  double& P(Int k) { return P_[k - 1]; }
  double& x(Int i) { return XC_[i - 1]; }
  double& xprev(Int i) { return XC_[n_ + i - 1]; }
  double fc(Int i) const { return FC_[i - 1]; }
  double& xb(Int i) { return XB_[i - 1]; }
  double& fb(Int i) { return FB_[i - 1]; }
  double& step(Int i) { return STEP_[i - 1]; }
  double& u(Int i) { return U_[i - 1]; }
  double& v(Int i) { return V_[i - 1]; }
  double& H(Int i, Int j) { return H_[(j - 1) * n_ + (i - 1)]; }
  double xmin(Int i) const { return XMIN_[i - 1]; }
  double xmax(Int i) const { return XMAX_[i - 1]; }
  double weight(Int i) const {
    const double wi = W_[i - 1];
    return (wi > 0.0 && finite(wi)) ? wi : 1.0;
  }

  // ---- entry points ----

  void start() {
    for (Int k = kERROR; k <= kSpare2; ++k) P(k) = 0.0;
    S(kColumn) = -1;
    S(kSide) = 1;
    S(kFresh) = 0;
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
    }
    P(kERROR) = max_error();
    P(kNormB) = norm();
    if (!finite(P(kNormB))) return finish(kNoImprovement, false);
    if (P(kERROR) <= P(kEPS)) return finish(kConverged, true);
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
    for (Int i = 1; i <= n_; ++i) H(i, j) = (fc(i) - fb(i)) / hj;
    S(kColumn) = j + 1;
    S(kSide) = 1;
    next_difference();
  }

  void trial_returned() {
    P(kXFCT) += 1.0;
    const double error = max_error();
    const double trial_norm = norm();
    if (finite(trial_norm) && error <= P(kEPS)) {
      accept(error, trial_norm, false);
      return finish(kConverged, true);
    }
    // A NaN norm fails this test and counts as no decrease.
    if (trial_norm <= (1.0 - P(kTAU) * P(kGAMMA)) * P(kNormB)) {
      accept(error, trial_norm, true);
      if (P(kXITR) >= P(kMAXIT)) return finish(kIterationLimit, true);
      return new_step();
    }
    // The rejected pair is still a secant pair from the base point: it
    // corrects H for the step that comes after the line search.
    if (finite(trial_norm)) broyden_update();
    P(kGAMMA) *= reduction(trial_norm);
    if (P(kGAMMA) >= P(kPHMIN)) return trial();
    line_search_failed();
  }

  // The factor that the rejected damping factor is multiplied by: the
  // minimiser of the quadratic model q(g) = q0 (1 - 2g) + c g^2 of the
  // squared error norm along the step (slope -2 q0 at g = 0, as for a
  // Newton step, and through the rejected trial), kept within
  // [kLeastReduction, FNU]; FNU itself when the trial was not finite.
  double reduction(double trial_norm) {
    const double fnu = P(kFNU);
    if (!finite(trial_norm) || fnu <= kLeastReduction) return fnu;
    const double g = P(kGAMMA);
    const double q0 = P(kNormB) * P(kNormB);
    const double c = (trial_norm * trial_norm - q0 * (1.0 - 2.0 * g)) / (g * g);
    if (!(c > 0.0)) return fnu;
    return std::clamp(q0 / (c * g), kLeastReduction, fnu);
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

  // Scale of unknown i: its range when both bounds are given, otherwise
  // its magnitude (at least 1) at the base point.
  double scale(Int i) {
    const double range = xmax(i) - xmin(i);
    if (xmin(i) > -RMISS_ && xmax(i) < RMISS_ && range > 0.0 && finite(range)) return range;
    return std::max(std::fabs(xb(i)), 1.0);
  }

  void begin_differences() {
    P(kXDER) += 1.0;
    S(kColumn) = 1;
    S(kSide) = 1;
    S(kFresh) = 0;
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
    if (!invert()) return finish(kZeroDiagonal, true);
    S(kFresh) = 1;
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

  // H (holding the difference Jacobian) becomes its inverse. False when the
  // Jacobian is singular to working precision or anything is not finite.
  bool invert() {
    for (Int k = 0; k < n_ * n_; ++k) {
      if (!finite(H_[k])) return false;
    }
    const int n = static_cast<int>(n_);
    const char one = '1';
    std::vector<double> work(static_cast<std::size_t>(4 * n_));
    std::vector<int> ipiv(static_cast<std::size_t>(n_)), iwork(static_cast<std::size_t>(n_));
    const double anorm = dlange_(&one, &n, &n, H_, &n, work.data(), 1);
    int info = 0;
    dgetrf_(&n, &n, H_, &n, ipiv.data(), &info);
    if (info != 0 || !(anorm > 0.0)) return false;
    double rcond = 0.0;
    dgecon_(&one, &n, H_, &n, &anorm, &rcond, work.data(), iwork.data(), &info, 1);
    if (info != 0 || !(rcond > std::numeric_limits<double>::epsilon())) return false;
    int lwork = -1;
    double query = 0.0;
    dgetri_(&n, H_, &n, ipiv.data(), &query, &lwork, &info);
    lwork = std::max(n, static_cast<int>(query));
    work.assign(static_cast<std::size_t>(lwork), 0.0);
    dgetri_(&n, H_, &n, ipiv.data(), work.data(), &lwork, &info);
    if (info != 0) return false;
    for (Int k = 0; k < n_ * n_; ++k) {
      if (!(std::fabs(H_[k]) < kHugeEntry)) return false;
    }
    return true;
  }

  // The full step -H*FB, capped so that no unknown moves more than FLA of
  // its scale, then the first trial with gamma = 1.
  void new_step() {
    double largest = 0.0;
    for (Int i = 1; i <= n_; ++i) {
      double s = 0.0;
      for (Int j = 1; j <= n_; ++j) s -= H(i, j) * fb(j);
      step(i) = s;
      largest = std::max(largest, std::fabs(s) / scale(i));
    }
    if (!finite(largest)) {
      for (Int i = 1; i <= n_; ++i) step(i) = 0.0;
      return line_search_failed();
    }
    if (largest > P(kFLA)) {
      const double cut = P(kFLA) / largest;
      for (Int i = 1; i <= n_; ++i) step(i) *= cut;
    }
    P(kGAMMA) = 1.0;
    trial();
  }

  // The trial point XB + GAMMA*P, projected onto the bounds.
  void trial() {
    bool moves = false;
    for (Int i = 1; i <= n_; ++i) {
      const double t = std::clamp(xb(i) + P(kGAMMA) * step(i), xmin(i), xmax(i));
      x(i) = t;
      if (t != xb(i)) moves = true;
    }
    if (!moves) return line_search_failed();
    hand_out(Entry::kTrial);
  }

  // No damped step decreases the error norm: start again from differences
  // at the base point, unless H is fresh from them already.
  void line_search_failed() {
    if (S(kFresh) == 0) return begin_differences();
    finish(kNoImprovement, true);
  }

  // The point in XC is the new base point; with `update`, H takes Broyden's
  // good update from the secant pair (dX, dF) against the old base point:
  //   H+ = H + (dX - H dF) dX' H / (dX' H dF).
  void accept(double error, double trial_norm, bool update) {
    if (update) broyden_update();
    for (Int i = 1; i <= n_; ++i) {
      xb(i) = x(i);
      fb(i) = fc(i);
    }
    P(kERROR) = error;
    P(kNormB) = trial_norm;
    P(kXITR) += 1.0;
    S(kFresh) = 0;
  }

  void broyden_update() {
    // u = H dF, v = H' dX, den = dX' H dF.
    double den = 0.0, dx_norm = 0.0, u_norm = 0.0;
    for (Int i = 1; i <= n_; ++i) {
      double ui = 0.0, vi = 0.0;
      for (Int j = 1; j <= n_; ++j) {
        ui += H(i, j) * (fc(j) - fb(j));
        vi += H(j, i) * (x(j) - xb(j));
      }
      u(i) = ui;
      v(i) = vi;
    }
    double r_max = 0.0, v_max = 0.0;
    for (Int i = 1; i <= n_; ++i) {
      const double dxi = x(i) - xb(i);
      den += dxi * u(i);
      dx_norm = std::hypot(dx_norm, dxi);
      u_norm = std::hypot(u_norm, u(i));
      r_max = std::max(r_max, std::fabs(dxi - u(i)));
      v_max = std::max(v_max, std::fabs(v(i)));
    }
    if (!(std::fabs(den) > kUpdateFloor * dx_norm * u_norm)) return;
    // Keep H finite: skip an update that would make its entries huge.
    if (!(r_max / std::fabs(den) * v_max < kHugeEntry)) return;
    for (Int j = 1; j <= n_; ++j) {
      const double c = v(j) / den;
      for (Int i = 1; i <= n_; ++i) H(i, j) += (x(i) - xb(i) - u(i)) * c;
    }
  }

  // ---- measures ----

  double max_error() const {
    double e = 0.0;
    for (Int i = 1; i <= n_; ++i) {
      const double ei = weight(i) * std::fabs(fc(i));
      if (!(ei <= e)) e = ei;  // a NaN sticks
    }
    return e;
  }

  // Weighted Euclidean norm of FC, scaled so that it cannot overflow where
  // the largest term is finite; NaN when any value is not finite.
  double norm() const {
    const double big = max_error();
    if (!finite(big)) return std::numeric_limits<double>::quiet_NaN();
    if (big == 0.0) return 0.0;
    double sum = 0.0;
    for (Int i = 1; i <= n_; ++i) {
      const double r = weight(i) * std::fabs(fc(i)) / big;
      sum += r * r;
    }
    return big * std::sqrt(sum);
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
  double* U_;
  double* V_;
  double* H_;
  const double RMISS_;
};

}  // namespace

extern "C" void HMT_YSOLVE(const int64_t* NF, const int64_t* NV, int64_t* ISTATE, double* PARAM,
                           double* XC, const double* W, const double* XMAX, const double* XMIN,
                           const double* FC, double* XB, double* FB, double* P, double* U,
                           double* V, double* H) {
  const Int nv = *NV < 0 ? 0 : *NV;
  Solver solver(*NF, nv, ISTATE, PARAM, XC, W, XMAX, XMIN, FC, XB, FB, P, U, V, H);
  try {
    solver.run();
  } catch (const std::bad_alloc&) {
    // The LAPACK work areas could not be had: nothing more can be done.
    ISTATE[kCont - 1] = -1;
    ISTATE[kResult - 1] = kNoImprovement;
    ISTATE[kIC - 1] = static_cast<Int>(Entry::kDone);
  }
}
