// Finite-difference derivatives of the SQP block by reverse communication:
// one forward point per variable, or two when the step is tuned, with an
// estimate of the noise in the function values (six random points, each
// evaluated twice, then the base again) from which the tuned steps follow.
#include <algorithm>
#include <cmath>

#include "cvb/host.h"
#include "frame/output.h"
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
constexpr Format kTuneHead{
    "(/6X,'PERTURBING VARIABLE #',I3,' BY ',G11.4/6X,'OPTIMAL FORWARD DIFFERENCE PERTURBATION SIZE FOR ',"
    "'EACH CONSTRAINT W.R.T. THIS VARIABLE'/6X,'CONST   MIN STEP   OPT STEP   EST FERR    ',"
    "'EST F      EST F'    EST F\"    BACK F'')"};
constexpr Format kTuneRow{"(I9,3X,9G11.4)"};
constexpr Format kVarSteps{"(/6X,'VAR #',I3,' PERT STEP:',G13.6,' MIN MIN-STEP:',G13.6,' MIN OPT-STEP:',G13.6)"};
constexpr Format kNotAffected{
    "(/6X,'FUNCTIONS NOT AFFECTED BY VAR #',I3,'  PERT STEP WILL NOT BE ADJUSTED')"};
constexpr Format kLinear{"(/6X,'FUNCTIONS ARE LINEAR W.R.T. VAR #',I3,'  PERT STEP WILL NOT BE ADJUSTED')"};

// The tear-variable factor of the random points is 0.1 in single precision.
constexpr Real kTearNoiseFactor = 0.10000000149011612;

struct FdpertSaved {
  Int affnod = 0;  // carried: slot 1 of HIT_AFFNOD while the base is evaluated again
};
FdpertSaved g_saved;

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
enum class Step { kStart, kNoise, kBase, kSetUp, kNext, kPlace, kFirst, kSecond, kDone };

// A quotient that stays defined for a step of zero length: a variable
// that cannot move gets a zero derivative.
Real quotient(Real num, Real h) { return h != 0.0 ? num / h : 0.0; }

Real clamp_to(Real v, Real lo, Real hi) { return std::min(std::max(v, lo), hi); }

void pairs_line(const Format& f, Slots<const Real> v, Int n, Int first_index) {
  List l;
  for (Int i = 1; i <= n; ++i) l.add(first_index + i - 1).add(v(i));
  trace_write(f, l);
}

}  // namespace

namespace for_testing::fdpert {
void reset_saved_for_testing() { g_saved = FdpertSaved{}; }
}  // namespace for_testing::fdpert

void CVB_FDPERT(const FdpertArgs& a) {
  const Int N = a.N;
  const Int M = a.M;
  const Int NTEAR = a.NTEAR;
  const Int* LEVEL = &a.LEVEL;
  // Work words: W0 base objective, W1 base value of the variable, W2/W3
  // its limits, W4/W5 smallest and largest step, W7 the first step.
  Real& W0 = a.W(1);
  Real& W1 = a.W(2);
  Real& W2 = a.W(3);
  Real& W3 = a.W(4);
  Real& W4 = a.W(5);
  Real& W5 = a.W(6);
  Real& W7 = a.W(8);
  auto ferr = [&](Int i) -> Real& { return a.FERR(i + 1); };  // i = 0 the objective
  const Real c1 = a.RCTL(1), c2 = a.RCTL(2), c3 = a.RCTL(3), c4 = a.RCTL(4), c5 = a.RCTL(5);

  const Int s0 = a.ISTATE;
  Int k = 0, trials = 0, settled = 0;
  if (s0 == static_cast<Int>(FdpertState::kStart)) {
    a.ISAVE(1) = 0;
    a.ISAVE(2) = 0;
    if (a.ITER == 0) a.ISAVE(4) = 0;
    W0 = a.FOBJ;
  } else {
    k = a.ISAVE(1);
    trials = a.ISAVE(2);
    settled = a.ISAVE(3);
  }

  const Int OPT = a.ICTL(2);
  const bool two_point = OPT % 10 == 1;
  const bool base_again = (OPT / 10) % 10 == 1;
  const Int hundreds = OPT / 100;
  Int T = a.ICTL(1);
  const bool noise = T > 0 && (hundreds >= 2 || (hundreds == 1 && a.ISAVE(4) == 0));
  if (!noise) T = 0;
  const Int box = a.ICTL(3);
  const bool mapped = a.MAP(1) > 0;
  auto variable_of = [&](Int kk) { return mapped ? a.MAP(kk) : kk; };
  a.IPERT = (k > 0 && mapped) ? a.MAP(k) : k;

  // Limits of the perturbation of variable j about x (step s).
  auto limits = [&](Int j, Real x, Real s, Real& lo, Real& hi, Real& G) {
    if (box == 2) {
      lo = a.DXL(j);
      hi = a.DXU(j);
      G = std::max(std::abs(lo), std::abs(hi));
      if (std::abs(hi - lo) > 1.0E-10 * G) {
        lo *= 0.9;
        hi *= 0.9;
      } else {
        const Real w = std::max(2.0 * std::abs(s), 1.0E-4 * G);
        lo = -w;
        hi = w;
      }
    } else if (box == 1) {
      lo = 0.9 * (a.DXL(j) - x);
      hi = 0.9 * (a.DXU(j) - x);
      G = std::max(std::abs(lo), std::abs(hi));
    } else {
      hi = std::max(1.0E6, std::abs(x));
      lo = -hi;
      G = hi;
    }
  };

  auto trace_perturbed = [&](Int j, Real x, Real t) {
    trace(LEVEL, 6, kPerturbed, List{j, x, x + t, t});
  };

  Int j = k > 0 ? variable_of(k) : 0;
  Step step = Step::kStart;
  switch (s0) {
    case 1: step = Step::kNoise; break;
    case 2: step = Step::kBase; break;
    case 3: step = Step::kNext; break;
    case 4: step = Step::kFirst; break;
    case 5: step = Step::kSecond; break;
    default: step = Step::kStart; break;
  }

  bool done = false;
  bool ret = false;
  // After the noise estimate (or without one): the base point again when
  // the tens digit asks for it, else the set-up.
  auto after_noise = [&]() -> Step {
    if (base_again) {
      a.ISTATE = static_cast<Int>(FdpertState::kBase);
      g_saved.affnod = affected_nodes_flag();
      affected_nodes_flag() = 0;
      trace(LEVEL, 6, kBaseAgain);
      ret = true;
      return Step::kStart;
    }
    return Step::kSetUp;
  };

  while (!ret && !done) {
    switch (step) {
      case Step::kStart:
        if (noise) {
          a.ISTATE = static_cast<Int>(FdpertState::kNoise);
          for (Int i = 1; i <= N; ++i) a.XPT(i) = a.X(i);
          a.OBJP(1) = a.FOBJ;
          for (Int i = 1; i <= M; ++i) a.FPT(i, 1) = a.F(i);
          for (Int i = 0; i <= M; ++i) ferr(i) = c1;
          trials = 0;
          step = Step::kNoise;
        } else {
          step = after_noise();
        }
        break;

      case Step::kNoise: {
        const Int c = ++trials;
        const bool odd = c % 2 == 1;
        const bool last = c == kNoiseLast;
        const bool past = c >= kNoisePast;
        if (tracing(LEVEL, 8)) {
          List l;
          l.add(Int{0}).add(a.FOBJ);
          for (Int i = 1; i <= M; ++i) l.add(i).add(a.F(i));
          trace_write(kFcn, l);
        }
        if (!odd && !past) {
          W0 = a.FOBJ;
          for (Int i = 1; i <= M; ++i) a.FC(i) = a.F(i);
        } else if (c > 1) {
          ferr(0) = std::max(ferr(0), std::abs(W0 - a.FOBJ) / (std::abs(a.FOBJ) + c3));
          for (Int i = 1; i <= M; ++i) {
            ferr(i) = std::max(ferr(i), std::abs(a.FC(i) - a.F(i)) / (std::abs(a.F(i)) + c3));
          }
        }
        if (tracing(LEVEL, 8) || (past && tracing(LEVEL, 6))) {
          List l;
          for (Int i = 0; i <= M; ++i) l.add(i).add(ferr(i));
          trace_write(kFerr, l);
        }
        if (past) {
          step = after_noise();
          break;
        }
        if (last) {
          for (Int i = 1; i <= N; ++i) a.X(i) = a.XPT(i);
          W0 = a.OBJP(1);
          for (Int i = 1; i <= M; ++i) a.FC(i) = a.FPT(i, 1);
          ret = true;
          break;
        }
        if (odd) {
          for (Int i = 1; i <= N; ++i) {
            Real lo = a.DXL(i), hi = a.DXU(i);
            if (box == 2) {
              const Real G = std::max(std::abs(lo), std::abs(hi));
              if (std::abs(hi - lo) > 1.0E-8 * G) {
                lo *= 0.9;
                hi *= 0.9;
              } else {
                lo = -1.0E-4 * G;
                hi = -lo;
              }
            } else if (box == 1) {
              lo = 0.9 * (lo - a.X(i));
              hi = 0.9 * (hi - a.X(i));
            } else {
              hi = std::max(1.0, std::abs(a.X(i)));
              lo = -hi;
            }
            Real r = 0.0;
            HPF_RANDOM(&r);
            const Real d = lo + r * (hi - lo);
            a.X(i) = a.XPT(i) + (i <= NTEAR ? d * kTearNoiseFactor * 0.1 : d * 0.1);
          }
          if (tracing(LEVEL, 8)) {
            pairs_line(kXtest, a.X, N, 1);
            pairs_line(kXbase, a.XPT, N, 1);
            pairs_line(kDxlb, a.DXL, N, 1);
            pairs_line(kDxub, a.DXU, N, 1);
          }
        }
        // Even: X is left as it is, so that the same point is evaluated again.
        ret = true;
        break;
      }

      case Step::kBase:
        if (base_again) affected_nodes_flag() = g_saved.affnod;
        step = Step::kSetUp;
        break;

      case Step::kSetUp:
        W0 = a.FOBJ;
        for (Int i = 1; i <= M; ++i) a.FC(i) = a.F(i);
        for (Int jj = 1; jj <= N; ++jj) {
          if (a.OBJFLAG == 1) {
            a.OBJP(jj) = a.FOBJ;
            a.GRAD(jj) = 0.0;
          }
          a.XPT(jj) = a.X(jj);
          for (Int i = 1; i <= M; ++i) {
            a.FPT(i, jj) = a.F(i);
            a.JAC(i, jj) = 0.0;
          }
          if (jj <= M) a.JAC(jj, jj) = -1.0;
        }
        step = Step::kNext;
        break;

      case Step::kNext: {
        ++k;
        if (k > N) {
          step = Step::kDone;
          break;
        }
        j = variable_of(k);
        // A map entry outside 1..N names no variable: it is passed over.
        if (j < 1 || j > N) break;
        if (j <= NTEAR && a.SEL(1) >= 0 && a.SEL(j) == 0) break;
        trials = 0;
        settled = T < 1 ? 1 : 0;
        const Real x = a.X(j);
        W1 = x;
        Real s = a.STEP(j);
        Real lo = 0.0, hi = 0.0, G = 0.0;
        limits(j, x, s, lo, hi, G);
        W2 = lo;
        W3 = hi;
        Real am = box == 0 ? c2 * 100.0 * std::abs(x) : c1 * (hi - lo);
        if (j <= NTEAR) am = c1 * std::abs(x);
        W5 = 0.25 * (hi - lo);
        if (j <= NTEAR && (a.KIND(j) == 0 || a.KIND(j) == 1)) W5 = std::min(W5, 0.5 * (std::abs(x) + 0.001));
        W4 = std::min(am, 0.1 * W5);
        Real mag = std::abs(s);
        if (mag > G) mag = G;
        if (mag < W4) mag = W4;
        if (mag > W5) mag = W5;
        s = std::copysign(mag, s);
        a.STEP(j) = s;
        a.IPERT = j;
        step = Step::kPlace;
        break;
      }

      case Step::kPlace: {
        const Real x = W1;
        const Real lo = W2, hi = W3;
        Real s = a.STEP(j);
        Real t = clamp_to(s, lo, hi);
        const Real f = two_point ? 0.25 : 0.999;
        if (std::abs(t) <= f * std::abs(s)) {
          s = -s;
          a.STEP(j) = s;
          t = clamp_to(s, lo, hi);
        }
        a.X(j) = x + t;
        a.ISTATE = static_cast<Int>(FdpertState::kFirst);
        trace_perturbed(j, x, t);
        ret = true;
        break;
      }

      case Step::kFirst: {
        const Real x = W1;
        const Real h1 = a.X(j) - x;
        W7 = h1;
        a.XPT(j) = a.X(j);
        a.X(j) = x;
        if (a.OBJFLAG == 1) {
          a.OBJP(j) = a.FOBJ;
          a.GRAD(j) = quotient(a.FOBJ - W0, h1);
        }
        for (Int i = 1; i <= M; ++i) {
          a.FPT(i, j) = a.F(i);
          a.JAC(i, j) = quotient(a.F(i) - a.FC(i), h1);
        }
        if (settled != 1 || two_point) {
          const Real s = a.STEP(j);
          Real t2 = clamp_to(-s, W2, W3);
          if (s == 0.0 || std::abs(t2 / s) < 0.25) t2 = clamp_to(2.0 * s, W2, W3);
          a.X(j) = x + t2;
          a.ISTATE = static_cast<Int>(FdpertState::kSecond);
          trace_perturbed(j, x, t2);
          ret = true;
          break;
        }
        step = Step::kNext;
        break;
      }

      case Step::kSecond: {
        const Real x = W1;
        const Real h1 = W7;
        const Real h2 = a.X(j) - x;
        a.X(j) = x;
        const Real d = h2 - h1;
        // Two equal steps give no second difference; the forward quotient
        // then stands.
        const Real a1 = d != 0.0 ? h2 / d : 1.0;
        const Real a2 = d != 0.0 ? -h1 / d : 0.0;
        const Real cap = 1000.0 * std::abs(h1);
        Real MINMIN = cap, MINOPT = cap;
        const bool tuning = T > 0;
        if (tuning) trace(LEVEL, 6, kTuneHead, List{j, std::abs(h1)});
        for (Int i = 0; i <= M; ++i) {
          if (i == 0 && a.OBJFLAG != 1) continue;
          const Real f0 = i == 0 ? W0 : a.FC(i);
          const Real f2 = i == 0 ? a.FOBJ : a.F(i);
          Real& D1 = i == 0 ? a.GRAD(j) : a.JAC(i, j);
          const Real d1 = D1;
          const Real D2 = quotient(f2 - f0, h2);
          if (two_point) D1 = a1 * d1 + a2 * D2;
          if (!tuning) continue;
          const Real e = (std::abs(f0) + 1.0) * ferr(i);
          const Real F2 = d != 0.0 ? 2.0 * (D2 - d1) / d : 0.0;
          const Real m = e < cap * std::abs(d1) ? e / std::abs(d1) : cap;
          // With no noise the optimal step is not defined: the cap stands.
          const Real ratio = e > 0.0 ? std::abs(F2 / e) : 0.0;
          const Real o = cap * 0.5 * std::sqrt(ratio) > 1.0 ? 2.0 * std::sqrt(std::abs(e / F2)) : cap;
          const bool counts = i <= M - a.NINEQ || (a.KALG != 2 && a.LAM(i) != 0.0) || f0 <= 0.0 || f2 <= 0.0;
          if (counts) {
            MINMIN = std::min(MINMIN, m);
            if (4.0 * m < std::abs(h1)) MINOPT = std::min(MINOPT, o);
          }
          trace(LEVEL, 6, kTuneRow, List{i, m, o, e, f0, d1, F2, D2});
        }
        if (!tuning || a.FIXED(j) == 1) {
          step = Step::kNext;
          break;
        }
        ++trials;
        if (tracing(LEVEL, 6)) {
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
            r = MINOPT >= 0.99 * cap ? 1.0 : std::max(c4 * MINOPT * (two_point ? c5 : 1.0), 10.0 * MINMIN) / ah1;
          }
        }
        r = std::min(std::max(r, 0.1), 10.0);
        const Real s = a.STEP(j);
        const Real n = std::min(std::max(r * std::abs(s), W4), W5);
        a.STEP(j) = std::copysign(n, s);
        const Real q = s != 0.0 ? n / std::abs(s) : 1.0;
        if ((q > 0.25 && q < 4.0) || trials == T) settled = 1;
        if (two_point && settled == 1) {
          step = Step::kNext;
          break;
        }
        step = Step::kPlace;
        break;
      }

      case Step::kDone: {
        a.ISTATE = static_cast<Int>(FdpertState::kComplete);
        a.IPERT = 0;
        if (a.OBJFLAG == 1) {
          a.FBASE = W0;
          const Real base = W0;
          W0 = a.FOBJ;
          a.FOBJ = base;
        }
        for (Int i = 1; i <= M; ++i) a.F(i) = a.FC(i);
        if (noise) ++a.ISAVE(4);
        done = true;
        break;
      }
    }
  }

  a.ISAVE(1) = k;
  a.ISAVE(2) = trials;
  a.ISAVE(3) = settled;
  if (!done) a.FBASE = W0;
}

}  // namespace cvb
