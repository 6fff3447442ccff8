// Finite-difference derivatives of the SQP block by reverse communication:
// one forward point per variable, or two when the step is tuned, with an
// estimate of the noise in the function values (six random points, each
// evaluated twice, then the base again) from which the tuned steps follow:
// the forward-difference interval 2 sqrt(e / |f''|) that balances the
// truncation error against the noise e (Gill, Murray and Wright 1981,
// "Practical Optimization").
#include <algorithm>
#include <cmath>

#include "cvb/host.h"
#include "frame/output.h"
#include "frame/saved.h"
#include "frame/values.h"
#include "optimize/sqp/sqp.h"

namespace cvb {

namespace {

constexpr Int kNoiseLast = 13;  // the base is evaluated again on noise call 13
constexpr Int kNoisePast = 14;

constexpr Format kBaseAgain{"(/6X,'BASE POINT WILL BE RE-CALCULATED BEFORE PERTURBATION')"};
constexpr Format kFcn{"(' FCN  ',I3,G13.6,I3,G13.6,I3,G13.6,I3,G13.6)"};
constexpr Format kFerr{"(' FERR ',I3,G13.6,I3,G13.6,I3,G13.6,I3,G13.6)"};
constexpr Format kXtest{"(' XTEST ',I3,G13.6,I3,G13.6,I3,G13.6,I3,G13.6)"};
constexpr Format kXbase{"(' XBASE ',I3,G13.6,I3,G13.6,I3,G13.6,I3,G13.6)"};
constexpr Format kDxlb{"(' DXLB  ',I3,G13.6,I3,G13.6,I3,G13.6,I3,G13.6)"};
constexpr Format kDxub{"(' DXUB  ',I3,G13.6,I3,G13.6,I3,G13.6,I3,G13.6)"};
constexpr Format kPerturbed{"(6X,'PERTURBED VARIABLE',I4,' FROM ',G13.6,' TO ',G13.6,' BY ',G13.6)"};
// The last heading line labels EST F, EST F', EST F" and BACK F' (prime
// marks). The text is kept as given, with the inner apostrophes written
// once; the formatter takes them as characters of the text, which gives
// exactly those labels.
constexpr Format kTuneHead{
    "(/6X,'PERTURBING VARIABLE #',I3,' BY ',G11.4/6X,'OPTIMAL FORWARD DIFFERENCE PERTURBATION SIZE FOR ',"
    "'EACH CONSTRAINT W.R.T. THIS VARIABLE'/6X,'CONST   MIN STEP   OPT STEP   EST FERR    ',"
    "'EST F      EST F'    EST F\"    BACK F'')"};
constexpr Format kTuneRow{"(I9,3X,9G11.4)"};
constexpr Format kVarSteps{"(/6X,'VAR #',I3,' PERT STEP:',G13.6,' MIN MIN-STEP:',G13.6,' MIN OPT-STEP:',G13.6)"};
constexpr Format kNotAffected{"(/6X,'FUNCTIONS NOT AFFECTED BY VAR #',I3,'  PERT STEP WILL NOT BE ADJUSTED')"};
constexpr Format kLinear{"(/6X,'FUNCTIONS ARE LINEAR W.R.T. VAR #',I3,'  PERT STEP WILL NOT BE ADJUSTED')"};

// The tear-variable factor of the random points is 0.1 in single precision.
constexpr Real kTearNoiseFactor = 0.10000000149011612;

struct FdpertSaved {
  Int affnod = 0;         // carried: slot 1 of HIT_AFFNOD while the base is evaluated again
  bool reversed = false;  // carried: the current variable's first point was taken again on the other side
};
FdpertSaved g_saved;
[[maybe_unused]] const bool g_registered = register_saved(g_saved);

// Resume points (the state word IWORK(2) and the steps inside a call).
//   kStart   first call of a derivative evaluation
//   kNoise   a noise point (or the base) returned
//   kBase    the base point evaluated again
//   kSetUp   base values stored, derivative areas cleared
//   kNext    choose the next variable
//   kPlace   place the perturbed point of the current variable
//   kFirst   the first perturbed point returned
//   kSecond  the second perturbed point returned
//   kDone    derivatives complete
//   kHost    the call returns to the host
enum class Step { kStart, kNoise, kBase, kSetUp, kNext, kPlace, kFirst, kSecond, kDone, kHost };

// Work words W0..W7 of W (W0 is W(1)).
constexpr Int kWBaseObjective = 1;  // W0: the base objective
constexpr Int kWBaseValue = 2;      // W1: the base value of the variable
constexpr Int kWLower = 3;          // W2, W3: the limits of its perturbation
constexpr Int kWUpper = 4;
constexpr Int kWMinStep = 5;  // W4, W5: its smallest and largest step
constexpr Int kWMaxStep = 6;
constexpr Int kWFirstStep = 8;  // W7: its first step

// A quotient that stays defined for a step of zero length: a variable
// that cannot move gets a zero derivative.
Real quotient(Real num, Real h) { return h != 0.0 ? num / h : 0.0; }

Real clamp_to(Real v, Real lo, Real hi) { return std::min(std::max(v, lo), hi); }

void pairs_line(const Format& f, Slots<const Real> v, Int n, Int first_index) {
  List l;
  for (Int i = 1; i <= n; ++i) l.add(first_index + i - 1).add(v(i));
  trace_write(f, l);
}

using sqp::kTraceDetail;
using sqp::kTraceTears;

// One call of the derivative routine, one member per step.
class Fdpert {
 public:
  explicit Fdpert(const FdpertArgs& a)
      : a_(a),
        N_(a.N),
        M_(a.M),
        NTEAR_(a.NTEAR),
        LEVEL_(&a.LEVEL),
        W0_(a.W(kWBaseObjective)),
        W1_(a.W(kWBaseValue)),
        W2_(a.W(kWLower)),
        W3_(a.W(kWUpper)),
        W4_(a.W(kWMinStep)),
        W5_(a.W(kWMaxStep)),
        W7_(a.W(kWFirstStep)),
        c1_(a.RCTL(1)),
        c2_(a.RCTL(2)),
        c3_(a.RCTL(3)),
        c4_(a.RCTL(4)),
        c5_(a.RCTL(5)) {}

  Step enter();
  Step start();
  Step noise_back();
  Step base_back() {
    if (base_again_) affected_nodes_flag() = g_saved.affnod;
    return Step::kSetUp;
  }
  Step set_up();
  Step next();
  Step place();
  Step first_back();
  Step second_back();
  Step done();
  void leave() const;

 private:
  Real& ferr(Int i) const { return a_.FERR(i + 1); }  // i = 0 the objective
  Int variable_of(Int kk) const { return mapped_ ? a_.MAP(kk) : kk; }
  void limits(Int j, Real x, Real s, Real& lo, Real& hi, Real& G) const;
  void trace_perturbed(Int j, Real x, Real t) const { trace(LEVEL_, kTraceTears, kPerturbed, List{j, x, x + t, t}); }
  Step after_noise();
  Step hand_out(Int j, Real x, Real t, FdpertState next) const {
    a_.X(j) = x + t;
    a_.ISTATE = static_cast<Int>(next);
    trace_perturbed(j, x, t);
    return Step::kHost;
  }
  void noise_point() const;
  bool values_finite() const {
    if (a_.OBJFLAG == 1 && !std::isfinite(a_.FOBJ)) return false;
    for (Int i = 1; i <= M_; ++i)
      if (!std::isfinite(a_.F(i))) return false;
    return true;
  }
  void tune(Real h1, Real h2);

  const FdpertArgs& a_;
  const Int N_, M_, NTEAR_;
  const Int* LEVEL_;
  Real &W0_, &W1_, &W2_, &W3_, &W4_, &W5_, &W7_;
  const Real c1_, c2_, c3_, c4_, c5_;
  Int k_ = 0;        // the variable in order
  Int trials_ = 0;   // its step trials, or the noise evaluations
  Int settled_ = 0;  // 1: its step is settled
  Int j_ = 0;        // the variable perturbed
  bool two_point_ = false;
  bool base_again_ = false;
  bool noise_ = false;  // the noise is estimated in this evaluation
  Int T_ = 0;           // step trials, 0 without a noise estimate
  Int box_ = kBoxNone;
  bool mapped_ = false;
  bool done_ = false;  // the derivatives are complete
};

// The counters from ISAVE (reset on a first call) and the options.
Step Fdpert::enter() {
  const Int s0 = a_.ISTATE;
  if (s0 == static_cast<Int>(FdpertState::kStart)) {
    a_.ISAVE(kSaveK) = 0;
    a_.ISAVE(kSaveTrials) = 0;
    if (a_.ITER == 0) a_.ISAVE(kSaveNoiseCount) = 0;
    W0_ = a_.FOBJ;
  } else {
    k_ = a_.ISAVE(kSaveK);
    trials_ = a_.ISAVE(kSaveTrials);
    settled_ = a_.ISAVE(kSaveSettled);
  }

  const Int OPT = a_.ICTL(kCtlOption);
  two_point_ = OPT % 10 == 1;
  base_again_ = (OPT / 10) % 10 == 1;
  const Int hundreds = OPT / 100;
  T_ = a_.ICTL(kCtlTrials);
  noise_ = T_ > 0 && (hundreds >= 2 || (hundreds == 1 && a_.ISAVE(kSaveNoiseCount) == 0));
  if (!noise_) T_ = 0;
  box_ = a_.ICTL(kCtlBox);
  mapped_ = a_.MAP(1) > 0;
  a_.IPERT = (k_ > 0 && mapped_) ? a_.MAP(k_) : k_;
  j_ = k_ > 0 ? variable_of(k_) : 0;

  switch (static_cast<FdpertState>(s0)) {
    case FdpertState::kNoise: return Step::kNoise;
    case FdpertState::kBase: return Step::kBase;
    case FdpertState::kNext: return Step::kNext;
    case FdpertState::kFirst: return Step::kFirst;
    case FdpertState::kSecond: return Step::kSecond;
    default: return Step::kStart;
  }
}

// Limits of the perturbation of variable j about x (step s).
void Fdpert::limits(Int j, Real x, Real s, Real& lo, Real& hi, Real& G) const {
  if (box_ == kBoxSteps) {
    lo = a_.DXL(j);
    hi = a_.DXU(j);
    G = std::max(std::abs(lo), std::abs(hi));
    if (std::abs(hi - lo) > 1.0E-10 * G) {
      lo *= 0.9;
      hi *= 0.9;
    } else {
      const Real w = std::max(2.0 * std::abs(s), 1.0E-4 * G);
      lo = -w;
      hi = w;
    }
  } else if (box_ == kBoxBounds) {
    lo = 0.9 * (a_.DXL(j) - x);
    hi = 0.9 * (a_.DXU(j) - x);
    G = std::max(std::abs(lo), std::abs(hi));
  } else {
    hi = std::max(1.0E6, std::abs(x));
    lo = -hi;
    G = hi;
  }
}

Step Fdpert::start() {
  if (!noise_) return after_noise();
  a_.ISTATE = static_cast<Int>(FdpertState::kNoise);
  for (Int i = 1; i <= N_; ++i) a_.XPT(i) = a_.X(i);
  a_.OBJP(1) = a_.FOBJ;
  for (Int i = 1; i <= M_; ++i) a_.FPT(i, 1) = a_.F(i);
  for (Int i = 0; i <= M_; ++i) ferr(i) = c1_;
  trials_ = 0;
  return Step::kNoise;
}

// After the noise estimate (or without one): the base point again when
// the tens digit asks for it, else the set-up.
Step Fdpert::after_noise() {
  if (!base_again_) return Step::kSetUp;
  a_.ISTATE = static_cast<Int>(FdpertState::kBase);
  g_saved.affnod = affected_nodes_flag();
  affected_nodes_flag() = 0;
  trace(LEVEL_, kTraceTears, kBaseAgain);
  return Step::kHost;
}

// A noise point came back: odd evaluations are new random points, even
// ones the same point again; the relative differences estimate the noise.
Step Fdpert::noise_back() {
  const Int c = ++trials_;
  const bool odd = c % 2 == 1;
  const bool last = c == kNoiseLast;
  const bool past = c >= kNoisePast;
  if (tracing(LEVEL_, kTraceDetail)) {
    List l;
    l.add(Int{0}).add(a_.FOBJ);
    for (Int i = 1; i <= M_; ++i) l.add(i).add(a_.F(i));
    trace_write(kFcn, l);
  }
  if (!odd && !past) {
    W0_ = a_.FOBJ;
    for (Int i = 1; i <= M_; ++i) a_.FC(i) = a_.F(i);
  } else if (c > 1) {
    ferr(0) = std::max(ferr(0), std::abs(W0_ - a_.FOBJ) / (std::abs(a_.FOBJ) + c3_));
    for (Int i = 1; i <= M_; ++i) {
      ferr(i) = std::max(ferr(i), std::abs(a_.FC(i) - a_.F(i)) / (std::abs(a_.F(i)) + c3_));
    }
  }
  if (tracing(LEVEL_, kTraceDetail) || (past && tracing(LEVEL_, kTraceTears))) {
    List l;
    for (Int i = 0; i <= M_; ++i) l.add(i).add(ferr(i));
    trace_write(kFerr, l);
  }
  if (past) return after_noise();
  if (last) {
    for (Int i = 1; i <= N_; ++i) a_.X(i) = a_.XPT(i);
    W0_ = a_.OBJP(1);
    for (Int i = 1; i <= M_; ++i) a_.FC(i) = a_.FPT(i, 1);
    return Step::kHost;
  }
  if (odd) noise_point();
  // Even: X is left as it is, so that the same point is evaluated again.
  return Step::kHost;
}

// A random point about the base, inside the perturbation box.
void Fdpert::noise_point() const {
  for (Int i = 1; i <= N_; ++i) {
    Real lo = a_.DXL(i), hi = a_.DXU(i);
    if (box_ == kBoxSteps) {
      const Real G = std::max(std::abs(lo), std::abs(hi));
      if (std::abs(hi - lo) > 1.0E-8 * G) {
        lo *= 0.9;
        hi *= 0.9;
      } else {
        lo = -1.0E-4 * G;
        hi = -lo;
      }
    } else if (box_ == kBoxBounds) {
      lo = 0.9 * (lo - a_.X(i));
      hi = 0.9 * (hi - a_.X(i));
    } else {
      hi = std::max(1.0, std::abs(a_.X(i)));
      lo = -hi;
    }
    Real r = 0.0;
    HPF_RANDOM(&r);
    const Real d = lo + r * (hi - lo);
    a_.X(i) = a_.XPT(i) + (i <= NTEAR_ ? d * kTearNoiseFactor * 0.1 : d * 0.1);
  }
  if (tracing(LEVEL_, kTraceDetail)) {
    pairs_line(kXtest, a_.X, N_, 1);
    pairs_line(kXbase, a_.XPT, N_, 1);
    pairs_line(kDxlb, a_.DXL, N_, 1);
    pairs_line(kDxub, a_.DXU, N_, 1);
  }
}

Step Fdpert::set_up() {
  W0_ = a_.FOBJ;
  for (Int i = 1; i <= M_; ++i) a_.FC(i) = a_.F(i);
  for (Int jj = 1; jj <= N_; ++jj) {
    if (a_.OBJFLAG == 1) {
      a_.OBJP(jj) = a_.FOBJ;
      a_.GRAD(jj) = 0.0;
    }
    a_.XPT(jj) = a_.X(jj);
    for (Int i = 1; i <= M_; ++i) {
      a_.FPT(i, jj) = a_.F(i);
      a_.JAC(i, jj) = 0.0;
    }
    if (jj <= M_) a_.JAC(jj, jj) = -1.0;
  }
  return Step::kNext;
}

// The next variable in order: its limits and its first step.
Step Fdpert::next() {
  ++k_;
  if (k_ > N_) return Step::kDone;
  j_ = variable_of(k_);
  // A map entry outside 1..N names no variable: it is passed over.
  if (j_ < 1 || j_ > N_) return Step::kNext;
  if (j_ <= NTEAR_ && a_.SEL(1) >= 0 && a_.SEL(j_) == 0) return Step::kNext;
  const Int j = j_;
  trials_ = 0;
  settled_ = T_ < 1 ? 1 : 0;
  g_saved.reversed = false;
  const Real x = a_.X(j);
  W1_ = x;
  Real s = a_.STEP(j);
  Real lo = 0.0, hi = 0.0, G = 0.0;
  limits(j, x, s, lo, hi, G);
  W2_ = lo;
  W3_ = hi;
  Real am = box_ == kBoxNone ? c2_ * 100.0 * std::abs(x) : c1_ * (hi - lo);
  if (j <= NTEAR_) am = c1_ * std::abs(x);
  W5_ = 0.25 * (hi - lo);
  if (j <= NTEAR_ && (a_.KIND(j) == sqp::kComponentFlow || a_.KIND(j) == sqp::kMolarEnthalpy))
    W5_ = std::min(W5_, 0.5 * (std::abs(x) + 0.001));
  W4_ = std::min(am, 0.1 * W5_);
  Real mag = std::abs(s);
  if (mag > G) mag = G;
  if (mag < W4_) mag = W4_;
  if (mag > W5_) mag = W5_;
  s = std::copysign(mag, s);
  a_.STEP(j) = s;
  // Slot 1 names the variable whose perturbed point goes out now; the k
  // saved on entry would still name the previous one.
  a_.IPERT = j;
  return Step::kPlace;
}

Step Fdpert::place() {
  const Int j = j_;
  const Real x = W1_;
  const Real lo = W2_, hi = W3_;
  Real s = a_.STEP(j);
  Real t = clamp_to(s, lo, hi);
  const Real f = two_point_ ? 0.25 : 0.999;
  if (std::abs(t) <= f * std::abs(s)) {
    s = -s;
    a_.STEP(j) = s;
    t = clamp_to(s, lo, hi);
  }
  return hand_out(j, x, t, FdpertState::kFirst);
}

// The first perturbed point came back: forward quotients, then a second
// point when the step is tuned or the difference is two-point.
Step Fdpert::first_back() {
  const Int j = j_;
  const Real x = W1_;
  if (!g_saved.reversed && !values_finite()) {
    // The model failed on this side of the base: the other side, once.
    g_saved.reversed = true;
    const Real t = clamp_to(x - a_.X(j), W2_, W3_);
    if (t != 0.0) {
      a_.STEP(j) = t;
      return hand_out(j, x, t, FdpertState::kFirst);
    }
  }
  const Real h1 = a_.X(j) - x;
  W7_ = h1;
  a_.XPT(j) = a_.X(j);
  a_.X(j) = x;
  if (a_.OBJFLAG == 1) {
    a_.OBJP(j) = a_.FOBJ;
    a_.GRAD(j) = quotient(a_.FOBJ - W0_, h1);
  }
  for (Int i = 1; i <= M_; ++i) {
    a_.FPT(i, j) = a_.F(i);
    a_.JAC(i, j) = quotient(a_.F(i) - a_.FC(i), h1);
  }
  if (settled_ == 1 && !two_point_) return Step::kNext;
  const Real s = a_.STEP(j);
  Real t2 = clamp_to(-s, W2_, W3_);
  if (s == 0.0 || std::abs(t2 / s) < 0.25) t2 = clamp_to(2.0 * s, W2_, W3_);
  return hand_out(j, x, t2, FdpertState::kSecond);
}

// The second perturbed point came back: the two-point derivatives, and
// the step tuned from the noise and the second differences.
Step Fdpert::second_back() {
  const Int j = j_;
  const Real x = W1_;
  const Real h1 = W7_;
  const Real h2 = a_.X(j) - x;
  a_.X(j) = x;
  const Real d = h2 - h1;
  // Two equal steps give no second difference; the forward quotient
  // then stands.
  const Real a1 = d != 0.0 ? h2 / d : 1.0;
  const Real a2 = d != 0.0 ? -h1 / d : 0.0;
  const Real cap = 1000.0 * std::abs(h1);
  Real MINMIN = cap, MINOPT = cap;
  const bool tuning = T_ > 0;
  if (tuning) trace(LEVEL_, kTraceTears, kTuneHead, List{j, std::abs(h1)});
  for (Int i = 0; i <= M_; ++i) {
    if (i == 0 && a_.OBJFLAG != 1) continue;
    const Real f0 = i == 0 ? W0_ : a_.FC(i);
    const Real f2 = i == 0 ? a_.FOBJ : a_.F(i);
    Real& D1 = i == 0 ? a_.GRAD(j) : a_.JAC(i, j);
    const Real d1 = D1;
    const Real D2 = quotient(f2 - f0, h2);
    if (two_point_) D1 = a1 * d1 + a2 * D2;
    if (!tuning) continue;
    const Real e = (std::abs(f0) + 1.0) * ferr(i);
    const Real F2 = d != 0.0 ? 2.0 * (D2 - d1) / d : 0.0;
    const Real m = e < cap * std::abs(d1) ? e / std::abs(d1) : cap;
    // With no noise the optimal step is not defined: the cap stands.
    const Real ratio = e > 0.0 ? std::abs(F2 / e) : 0.0;
    const Real o = cap * 0.5 * std::sqrt(ratio) > 1.0 ? 2.0 * std::sqrt(std::abs(e / F2)) : cap;
    const bool counts = i <= M_ - a_.NINEQ || (a_.KALG != 2 && a_.LAM(i) != 0.0) || f0 <= 0.0 || f2 <= 0.0;
    if (counts) {
      MINMIN = std::min(MINMIN, m);
      if (4.0 * m < std::abs(h1)) MINOPT = std::min(MINOPT, o);
    }
    trace(LEVEL_, kTraceTears, kTuneRow, List{i, m, o, e, f0, d1, F2, D2});
  }
  if (!tuning || a_.FIXED(j) == 1) return Step::kNext;
  ++trials_;
  if (tracing(LEVEL_, kTraceTears)) {
    trace_write(kVarSteps, List{j, std::abs(h1), MINMIN, MINOPT});
    if (MINMIN >= 0.99 * cap) {
      trace_write(kNotAffected, List{j});
    } else if (MINOPT >= 0.99 * cap) {
      trace_write(kLinear, List{j});
    }
  }
  const Real ah1 = std::abs(h1);
  Real r = 1.0;
  if (ah1 > 0.0) {
    if (4.0 * MINMIN > ah1) {
      r = MINMIN >= 0.99 * cap ? 1.0 : 10.0 * MINMIN / ah1;
    } else {
      r = MINOPT >= 0.99 * cap ? 1.0 : std::max(c4_ * MINOPT * (two_point_ ? c5_ : 1.0), 10.0 * MINMIN) / ah1;
    }
  }
  r = std::min(std::max(r, 0.1), 10.0);
  const Real s = a_.STEP(j);
  const Real n = std::min(std::max(r * std::abs(s), W4_), W5_);
  a_.STEP(j) = std::copysign(n, s);
  const Real q = s != 0.0 ? n / std::abs(s) : 1.0;
  if ((q > 0.25 && q < 4.0) || trials_ == T_) settled_ = 1;
  if (two_point_ && settled_ == 1) return Step::kNext;
  return Step::kPlace;
}

// The derivatives are complete: the base values go back to FOBJ and F.
Step Fdpert::done() {
  a_.ISTATE = static_cast<Int>(FdpertState::kComplete);
  a_.IPERT = 0;
  if (a_.OBJFLAG == 1) {
    a_.FBASE = W0_;
    const Real base = W0_;
    W0_ = a_.FOBJ;
    a_.FOBJ = base;
  }
  for (Int i = 1; i <= M_; ++i) a_.F(i) = a_.FC(i);
  if (noise_) ++a_.ISAVE(kSaveNoiseCount);
  done_ = true;
  return Step::kHost;
}

// The counters back to ISAVE; while points are still asked for, the base
// objective stays where the caller keeps it.
void Fdpert::leave() const {
  a_.ISAVE(kSaveK) = k_;
  a_.ISAVE(kSaveTrials) = trials_;
  a_.ISAVE(kSaveSettled) = settled_;
  if (!done_) a_.FBASE = W0_;
}

}  // namespace

namespace for_testing::fdpert {
void reset_saved_for_testing() { g_saved = FdpertSaved{}; }
}  // namespace for_testing::fdpert

bool fdpert_may_reverse() { return !g_saved.reversed; }

void CVB_FDPERT(const FdpertArgs& a) {
  Fdpert f(a);
  Step step = f.enter();
  for (;;) {
    switch (step) {
      case Step::kStart: step = f.start(); break;
      case Step::kNoise: step = f.noise_back(); break;
      case Step::kBase: step = f.base_back(); break;
      case Step::kSetUp: step = f.set_up(); break;
      case Step::kNext: step = f.next(); break;
      case Step::kPlace: step = f.place(); break;
      case Step::kFirst: step = f.first_back(); break;
      case Step::kSecond: step = f.second_back(); break;
      case Step::kDone: step = f.done(); break;
      case Step::kHost: f.leave(); return;
    }
  }
}

}  // namespace cvb
