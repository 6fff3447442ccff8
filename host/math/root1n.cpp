// HMT_ROOT1N: the reference host's one-dimensional root finder, by reverse
// communication on a variable scaled by its caller. It searches with secant
// steps until the error changes sign, then keeps to the bracket with regula
// falsi and the Anderson-Bjorck correction of the retained end (Anderson
// and Bjorck, BIT 13, 1973), halving the bracket whenever a step is not
// less than half the step before last. When no sign change turns up and |F| has a local
// minimum between points already evaluated, it locates that minimum with
// parabolic steps safeguarded by golden section and reports it.
//
// Secant steps towards a root of multiplicity m > 1 converge only linearly,
// from one side: near F = c (x - r)^m the ratio q of successive errors
// settles where rho^m + rho^(m-1) = 1, rho the ratio of successive
// distances, so that rho = q / (1 - q) and m = ln q / ln rho. Once q holds
// steady and m comes out near a whole number, the search takes its secant
// steps on sign(F) |F|^(1/m), which has a simple root there: the steps
// converge superlinearly again (and land on a pure power at once).
//
// Work vector W (slots counted from 1). The caller sets:
//   1 lower bound, 2 upper bound (scaled)
//   3 first step (call 1), largest step (later calls); <= 0: whole range
//   4 call count, 0 at the start of a pass (we count in it)
//   5 tolerance on |F|, taken by its magnitude (the caller's scaled
//     variable has no magnitude of its own to make it relative to)
//   6 pass flag: 0 on a fresh pass; 1 (set here) when slot 14 holds the
//     slope of the pass that converged last, used for the first step
// The root finder keeps:
//   7, 8   the last point evaluated and its error (in the bracket: the
//          latest end b)
//   9, 10  bracket end a and its error as scaled by the correction; while
//          searching or minimising, the nearest worse point left of the best
//   11, 12 the point with the smallest |F| so far
//   13, 14 while searching or minimising, the nearest worse point right of
//          the best; in the bracket, the step before last and the last step
//   15     phase in the first decimal digit (0 search, 1 bracketed,
//          2 minimising |F|), flags in the integer part (see Flags)
#include <cmath>
#include <cstdint>

#include "cvb/host.h"

namespace {

constexpr int kLower = 1;
constexpr int kUpper = 2;
constexpr int kStep = 3;
constexpr int kCount = 4;
constexpr int kTol = 5;
constexpr int kPass = 6;
constexpr int kXPrev = 7;
constexpr int kFPrev = 8;
constexpr int kXA = 9;  // also the left neighbour
constexpr int kFA = 10;
constexpr int kXBest = 11;
constexpr int kFBest = 12;
constexpr int kXR = 13;  // also the step before last, in the bracket
constexpr int kFR = 14;  // also the last step, and the slope carried to the next pass
constexpr int kPhaseWord = 15;

enum Code : std::int64_t {
  kEvaluate = 1,
  kConverged = 0,
  kNoBounds = -1,
  kMaxIterations = -2,
  kBelowLower = -3,
  kAboveUpper = -4,
  kMinimised = -5,
  kNotFinite = -6,
  kNotChanging = -7,
};

enum class Phase : int { kSearch = 0, kBracket = 1, kMinimise = 2 };

// Retreats from non-finite errors before giving up.
constexpr int kMaxRetreats = 5;
constexpr double kMaxExtrapolation = 4.0;
constexpr double kMaxMove = 0.5;                // of the range, per secant move
constexpr double kGolden = 0.3819660112501051;  // (3 - sqrt(5)) / 2
// The error ratio counts as steady when two in a row differ by no more than
// this; a multiplicity estimate counts as whole within kWhole. Secant
// ratios of multiplicities 2 to 15 lie between 0.38 and 0.49.
constexpr double kSteadyRatio = 0.02;
constexpr double kWhole = 0.2;
constexpr int kMaxMultiplicity = 15;
constexpr int kRatioLevels = 126;

// Flags in the integer part of W(15): bit 0 left neighbour set, bit 1
// right neighbour set, bits 4-6 retreats in a row, bits 7-13 the last error
// ratio of the search (0 none, else 1 + round(126 q)), bit 14 set when it
// matched the one before, bits 15-18 the multiplicity the search has
// settled on (0 none). The phase goes in the first decimal as (phase + 0.5)
// / 10, so that trunc(10 * W(15)) mod 10 is the phase with half a unit to
// spare against rounding.
struct Flags {
  Phase phase = Phase::kSearch;
  bool has_left = false;
  bool has_right = false;
  int retreats = 0;
  int ratio = 0;         // last search error ratio, quantised; 0 none
  bool steady = false;   // that ratio matched the one before it
  int multiplicity = 0;  // multiplicity settled on; 0 none
};

bool finite(double v) { return std::isfinite(v); }
int sign(double v) { return v >= 0.0 ? 1 : -1; }  // 0 counts as positive

class Root1n {
 public:
  explicit Root1n(double* W) : W_(W) {}

  std::int64_t call(std::int64_t ic, double* xs, double f, std::int64_t maxit) {
    lo_ = w(kLower);
    hi_ = w(kUpper);
    if (!(finite(lo_) && finite(hi_) && lo_ < hi_)) {
      if (!finite(*xs)) *xs = finite(lo_) ? lo_ : 0.0;
      return kNoBounds;
    }
    range_ = hi_ - lo_;
    tol_ = finite(w(kTol)) ? std::fabs(w(kTol)) : 0.0;
    if (ic <= 1) return start(xs, f, maxit);
    load();
    const std::int64_t code = next(xs, f, maxit);
    save();
    return code;
  }

 private:
  double& w(int k) { return W_[k - 1]; }
  double clamp(double x) const { return x < lo_ ? lo_ : (x > hi_ ? hi_ : x); }

  void load() {
    const double word = w(kPhaseWord);
    if (!(finite(word) && word >= 0.0 && word < 1.0E6)) {
      fl_ = Flags{};
      return;
    }
    const auto bits = static_cast<std::int64_t>(std::floor(word));
    const auto digit = static_cast<std::int64_t>(std::trunc(10.0 * word)) % 10;
    fl_.phase = digit == 1 ? Phase::kBracket : (digit == 2 ? Phase::kMinimise : Phase::kSearch);
    fl_.has_left = (bits & 1) != 0;
    fl_.has_right = (bits & 2) != 0;
    fl_.retreats = static_cast<int>((bits >> 4) & 7);
    fl_.ratio = static_cast<int>((bits >> 7) & 127);
    fl_.steady = (bits & (1 << 14)) != 0;
    fl_.multiplicity = static_cast<int>((bits >> 15) & 15);
  }

  void save() {
    const std::int64_t bits = (fl_.has_left ? 1 : 0) | (fl_.has_right ? 2 : 0) |
                              (static_cast<std::int64_t>(fl_.retreats) << 4) |
                              (static_cast<std::int64_t>(fl_.ratio) << 7) | (fl_.steady ? 1 << 14 : 0) |
                              (static_cast<std::int64_t>(fl_.multiplicity) << 15);
    w(kPhaseWord) = static_cast<double>(bits) + (static_cast<int>(fl_.phase) + 0.5) / 10.0;
  }

  std::int64_t start(double* xs, double f, std::int64_t maxit) {
    const double carried = w(kFR);
    const bool use_slope = w(kPass) == 1.0 && finite(carried) && carried != 0.0;
    w(kCount) = 1.0;
    w(kPass) = 0.0;
    fl_ = Flags{};
    const double x = *xs;
    if (!finite(x)) {
      *xs = 0.5 * (lo_ + hi_);
      save();
      return kNotFinite;
    }
    w(kXPrev) = w(kXBest) = x;
    w(kFPrev) = w(kFBest) = f;
    save();
    if (!finite(f)) {
      *xs = clamp(x);
      return kNotFinite;
    }
    if (std::fabs(f) <= tol_) return kConverged;
    if (maxit < 1) return kMaxIterations;
    // A slope kept from the last pass gives a Newton step; otherwise the
    // caller's first step. Neither may be zero, nor so small that the next
    // difference quotient is all rounding.
    double s = use_slope ? -f / carried : w(kStep);
    if (!finite(s) || s == 0.0) s = 0.01 * range_;
    if (std::fabs(s) < 1.0E-7 * range_) s = std::copysign(1.0E-7 * range_, s);
    if (std::fabs(s) > range_) s = std::copysign(range_, s);
    double xn = clamp(x + s);
    if (xn == x) xn = clamp(x - s);
    *xs = xn;
    return kEvaluate;
  }

  std::int64_t next(double* xs, double f, std::int64_t maxit) {
    double count = w(kCount);
    count = finite(count) && count >= 1.0 ? count + 1.0 : 2.0;
    w(kCount) = count;
    const double x = *xs;
    if (!finite(x)) {
      *xs = clamp(finite(w(kXBest)) ? w(kXBest) : 0.5 * (lo_ + hi_));
      return kNotFinite;
    }
    if (finite(f) && std::fabs(f) <= tol_) {
      fl_.retreats = 0;
      keep_slope(x, f);
      *xs = x;
      return kConverged;
    }
    // MAXIT new points handed out: the pass ends here whatever the phase,
    // retreats from failed evaluations included.
    if (count > static_cast<double>(maxit)) {
      *xs = !finite(f) || std::fabs(w(kFBest)) < std::fabs(f) ? clamp(w(kXBest)) : x;
      return kMaxIterations;
    }
    if (!finite(f)) {
      // The flowsheet failed at x: step back half way towards the last
      // point that had an error, a few times, before giving up.
      if (fl_.retreats >= kMaxRetreats) {
        *xs = clamp(w(kXBest));
        return kNotFinite;
      }
      ++fl_.retreats;
      *xs = clamp(w(kXPrev) + 0.5 * (x - w(kXPrev)));
      return kEvaluate;
    }
    fl_.retreats = 0;
    switch (fl_.phase) {
      case Phase::kSearch: return search(xs, x, f);
      case Phase::kBracket: return bracketed(xs, x, f);
      case Phase::kMinimise: return minimising(xs, x, f);
    }
    return kNotFinite;
  }

  // The slope between the last two points, for the first step of the next
  // pass (the caller keeps W across passes when it asks us to).
  void keep_slope(double x, double f) {
    const double dx = x - w(kXPrev);
    const double slope = dx != 0.0 ? (f - w(kFPrev)) / dx : 0.0;
    if (finite(slope) && slope != 0.0) {
      w(kFR) = slope;
      w(kPass) = 1.0;
    }
  }

  void take_best(double x, double f) {
    if (std::fabs(f) < std::fabs(w(kFBest))) {
      w(kXBest) = x;
      w(kFBest) = f;
    }
  }

  // Same-sign points only: keeps the best point and its nearest worse
  // neighbours on either side. Both neighbours set means a local minimum of
  // |F| lies between them.
  void take_neighbours(double x, double f) {
    const double xb = w(kXBest);
    const double fb = w(kFBest);
    if (std::fabs(f) < std::fabs(fb)) {
      struct P {
        double x, f;
        bool set;
      } cand[3] = {{xb, fb, true}, {w(kXA), w(kFA), fl_.has_left}, {w(kXR), w(kFR), fl_.has_right}};
      bool left = false, right = false;
      double xl = 0, fl = 0, xr = 0, fr = 0;
      for (const P& p : cand) {
        if (!p.set) continue;
        if (p.x < x && (!left || p.x > xl)) {
          left = true;
          xl = p.x;
          fl = p.f;
        }
        if (p.x > x && (!right || p.x < xr)) {
          right = true;
          xr = p.x;
          fr = p.f;
        }
      }
      fl_.has_left = left;
      fl_.has_right = right;
      w(kXA) = xl;
      w(kFA) = fl;
      w(kXR) = xr;
      w(kFR) = fr;
      w(kXBest) = x;
      w(kFBest) = f;
    } else if (x < xb) {
      if (!fl_.has_left || x > w(kXA)) {
        fl_.has_left = true;
        w(kXA) = x;
        w(kFA) = f;
      }
    } else if (x > xb) {
      if (!fl_.has_right || x < w(kXR)) {
        fl_.has_right = true;
        w(kXR) = x;
        w(kFR) = f;
      }
    }
  }

  void enter_bracket(double a, double fa, double b, double fb) {
    fl_.phase = Phase::kBracket;
    fl_.has_left = fl_.has_right = false;
    w(kXA) = a;
    w(kFA) = fa;
    w(kXPrev) = b;
    w(kFPrev) = fb;
    w(kXR) = w(kFR) = std::fabs(b - a);
    take_best(b, fb);
  }

  // Search: every point so far has the sign of the last one.
  std::int64_t search(double* xs, double x, double f) {
    const double xp = w(kXPrev);
    const double fp = w(kFPrev);
    if (sign(f) != sign(fp)) {
      enter_bracket(xp, fp, x, f);
      return propose_in_bracket(xs);
    }
    take_neighbours(x, f);
    w(kXPrev) = x;
    w(kFPrev) = f;
    if (fl_.has_left && fl_.has_right) {
      fl_.phase = Phase::kMinimise;
      return propose_minimum(xs);
    }
    if (f == fp) {
      *xs = x;
      return kNotChanging;
    }
    double d;
    if (x == xp) {
      // Evaluated twice at one point with different errors: no secant can
      // be drawn; step as at the start.
      d = 0.01 * range_;
      if (x + d > hi_) d = -d;
    } else {
      // At most half the range, or kMaxExtrapolation times the last move
      // where that is more: the first move is small, and a secant from two
      // close points that hits a bound at once leaves a lopsided bracket.
      d = -f * (x - xp) / (f - fp);
      d = multiple_root_step(x, f, xp, fp, d);
      const double cap = std::fmax(kMaxExtrapolation * std::fabs(x - xp), kMaxMove * range_);
      if (std::fabs(d) > cap) d = std::copysign(cap, d);
    }
    double dmax = w(kStep);
    if (!(finite(dmax) && dmax > 0.0)) dmax = range_;
    if (!finite(d) || std::fabs(d) > dmax) d = std::copysign(dmax, finite(d) ? d : -f * (x - xp));
    const double xn = clamp(x + d);
    if (xn == x) {
      // At a bound with the secant pointing beyond it.
      *xs = x;
      return x <= lo_ ? kBelowLower : kAboveUpper;
    }
    *xs = xn;
    return kEvaluate;
  }

  // The secant step from (xp, fp) and (x, f), same sign, for a root of the
  // multiplicity the error ratios show; d (the plain step) while they show
  // none. Keeps the ratio and the multiplicity in the flags.
  double multiple_root_step(double x, double f, double xp, double fp, double d) {
    const double q = f / fp;
    const int last = fl_.ratio;
    const bool was_steady = fl_.steady;
    fl_.ratio = 0;
    fl_.steady = false;
    if (!(q > 0.0 && q < 1.0)) {
      // |F| grew (or the sign changed): what was seen no longer holds.
      fl_.multiplicity = 0;
      return d;
    }
    fl_.ratio = 1 + static_cast<int>(std::lround(kRatioLevels * q));
    fl_.steady = last > 0 && std::fabs(q - (last - 1) / static_cast<double>(kRatioLevels)) <= kSteadyRatio;
    // Three ratios in a row: two alone turn up on the flank of a steep
    // convex error far from its root.
    if (fl_.multiplicity == 0 && fl_.steady && was_steady && q < 0.5) {
      const double m = std::log(q) / std::log(q / (1.0 - q));
      const double whole = std::round(m);
      if (finite(m) && whole >= 2.0 && whole <= kMaxMultiplicity && std::fabs(m - whole) <= kWhole) {
        fl_.multiplicity = static_cast<int>(whole);
      }
    }
    if (fl_.multiplicity == 0) return d;
    // Secant on g = |F|^(1/m) (the sign is common to both points).
    const double e = 1.0 / fl_.multiplicity;
    const double g = std::pow(std::fabs(f), e);
    const double gp = std::pow(std::fabs(fp), e);
    const double dm = g != gp ? -g * (x - xp) / (g - gp) : d;
    return finite(dm) ? dm : d;
  }

  std::int64_t bracketed(double* xs, double x, double f) {
    const double fb = w(kFPrev);
    if (sign(f) != sign(fb)) {
      // The new point is on the far side of the latest one: the latest one
      // becomes the retained end, uncorrected.
      w(kXA) = w(kXPrev);
      w(kFA) = fb;
    } else {
      // Same side twice: the retained end's error is scaled down
      // (Anderson-Bjorck; 0.5 when the error did not shrink, as Illinois).
      double m = 1.0 - f / fb;
      if (!(m > 0.0)) m = 0.5;
      w(kFA) *= m;
    }
    w(kXPrev) = x;
    w(kFPrev) = f;
    take_best(x, f);
    return propose_in_bracket(xs);
  }

  // Brent's rule (Algorithms for Minimization without Derivatives, 1973,
  // ch. 4): a regula falsi step must be less than half the step before
  // last, else the bracket is halved. The steps then halve at least every
  // second call, while a converging sequence is never held up.
  std::int64_t propose_in_bracket(double* xs) {
    const double a = w(kXA), fa = w(kFA), b = w(kXPrev), fb = w(kFPrev);
    const double left = a < b ? a : b;
    const double right = a < b ? b : a;
    double xn = b - fb * (b - a) / (fb - fa);
    if (!(std::fabs(xn - b) < 0.5 * w(kXR))) xn = 0.5 * (a + b);
    if (!(xn > left && xn < right)) xn = 0.5 * (a + b);
    if (!(xn > left && xn < right)) {
      // The bracket is down to adjacent numbers: the sign change is found
      // as closely as the arithmetic allows.
      *xs = w(kXBest);
      return kConverged;
    }
    w(kXR) = w(kFR);
    w(kFR) = std::fabs(xn - b);
    *xs = xn;
    return kEvaluate;
  }

  std::int64_t minimising(double* xs, double x, double f) {
    if (sign(f) != sign(w(kFBest))) {
      enter_bracket(w(kXBest), w(kFBest), x, f);
      return propose_in_bracket(xs);
    }
    take_neighbours(x, f);
    w(kXPrev) = x;
    w(kFPrev) = f;
    return propose_minimum(xs);
  }

  std::int64_t propose_minimum(double* xs) {
    const double m = w(kXBest);
    const double l = fl_.has_left ? w(kXA) : lo_;
    const double r = fl_.has_right ? w(kXR) : hi_;
    const double tol1 = std::fmax(1.0E-6 * range_, 1.5E-8 * std::fabs(m));
    if (r - l <= 4.0 * tol1 || !(fl_.has_left && fl_.has_right)) {
      *xs = m;
      return kMinimised;
    }
    const double gm = std::fabs(w(kFBest)), gl = std::fabs(w(kFA)), gr = std::fabs(w(kFR));
    const double p = (m - l) * (m - l) * (gm - gr) - (m - r) * (m - r) * (gm - gl);
    const double q = 2.0 * ((m - l) * (gm - gr) - (m - r) * (gm - gl));
    double v = q != 0.0 ? m - p / q : l;
    if (v > l && v < r && std::fabs(v - m) < tol1) {
      // The parabola's vertex is the best point: located.
      *xs = m;
      return kMinimised;
    }
    if (!(v > l && v < r)) {
      v = (r - m > m - l) ? m + kGolden * (r - m) : m - kGolden * (m - l);
    }
    if (std::fabs(v - m) < tol1) v = (r - m > m - l) ? m + tol1 : m - tol1;
    *xs = v;
    return kEvaluate;
  }

  double* W_;
  double lo_ = 0.0, hi_ = 0.0, range_ = 0.0, tol_ = 0.0;
  Flags fl_;
};

}  // namespace

extern "C" void HMT_ROOT1N(int64_t* IC, double* XS, const double* F, double* W, const int64_t* MAXIT) {
  Root1n finder(W);
  *IC = finder.call(*IC, XS, *F, *MAXIT);
}
