// The BOBYQA iteration (Powell 2009, "The BOBYQA algorithm for bound
// constrained optimization without derivatives"): a quadratic model
// interpolates NPT values, trust-region steps minimise it within the
// bounds, alternative steps keep the interpolation points well placed, and
// RHO falls from RHOBEG to RHOEND. Every place that needs a function value
// returns to the host; the next call resumes there (IWORK(1)).
#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/output.h"
#include "optimize/bobyqa/routines.h"

namespace cvb {

namespace {

constexpr Format kMaxfunReached{
    "(6X,'RETURN FROM BOBYQA BECAUSE MAXIMUN NUMBER OF',' ITERATIONS HAS BEEN REACHED.')"};
constexpr Format kCancellation{"(6X,'RETURN FROM BOBYQA BECAUSE OF MUCH',' CANCELLATION IN A DENOMINATOR.')"};
constexpr Format kNoReduction{"(6X,'RETURN FROM BOBYQA BECAUSE A TRUST',' REGION STEP HAS FAILED TO REDUCE Q.')"};

// The spelling "MAXIMUN" is the text of the messages, kept as it is.
const MessageDef kMsgInitialMaxfun{kBobyqaLabel, 3, 3, kMaxfunReached};
const MessageDef kMsgCancellation{kBobyqaLabel, 3, 4, kCancellation};
const MessageDef kMsgMaxfun{kBobyqaLabel, 3, 5, kMaxfunReached};
const MessageDef kMsgNoReduction{kBobyqaLabel, 3, 6, kNoReduction};

struct BobyqbSaved {
  Real DIFFC = 0.0;   // carried: model error two evaluations back
  Real RATIO = 0.0;   // carried: actual over predicted reduction, or RHO/RHOEND after a reduction of RHO
  Real CRVMIN = 0.0;  // carried: least curvature of the last trust-region step
  Real DSQ = 0.0;     // carried: squared length of D
  Real ADELT = 0.0;   // carried: radius of the alternative step
  Real ALPHA = 0.0;   // carried: diagonal element of KNEW in ZMAT*ZMAT'
  Real CAUCHY = 0.0;  // carried: squared Lagrange value at the Cauchy point
};
BobyqbSaved g_saved{};

// Steps of the iteration (the names of its description):
//   kSetup    S: after the initial set, once per run
//   kGradient A: GOPT moved to XOPT
//   kTrust    B: trust-region step, or the test of a short step
//   kShift    C: XBASE moved to XOPT when the step is short beside it
//   kRescue   D: the rescue (continued on resume code 3)
//   kAlt      E: alternative step for point KNEW
//   kLagrange F: Lagrange values and BETA for D
//   kChoose   G: the point to drop
//   kAsk      H: the host is asked for the value at XNEW
//   kArrived  R2: that value has arrived
//   kFar      K: a far interpolation point is moved
//   kRho      L: the next RHO
//   kEnd      Z: the end of the run
enum class Step { kSetup, kGradient, kTrust, kShift, kRescue, kAlt, kLagrange, kChoose, kAsk, kArrived, kFar,
                  kRho, kEnd };

Real dot_row(Matrix<Real> A, Int k, Slots<const Real> v, Int n) {
  Real s = 0.0;
  for (Int j = 1; j <= n; ++j) s += A(k, j) * v(j);
  return s;
}

}  // namespace

namespace bobyqb {
void reset_saved_for_testing() { g_saved = BobyqbSaved{}; }
}  // namespace bobyqb

void CVB_BOBYQB(const BobyqbArgs& a) {
  cvb_bobyqa1_block& s = bobyqa1();
  BobyqbSaved& v = g_saved;
  const BobyqaWorkspace& w = a.w;
  const Int n = a.n;
  const Int NPT = a.NPT;
  const Int NPTM = w.NPTM;
  const Slots<Real> WSCR = w.WSCR;
  const Int level = a.levels.message;
  const Int terminal = a.levels.terminal;

  // KNEW search over the points other than `skip` (0: over all), with
  // distances measured from `centre`: returns SCADEN and BIGLSQ.
  auto choose_knew = [&](Int skip, Slots<const Real> centre, Real DELSQ, Real& SCADEN, Real& BIGLSQ) {
    SCADEN = 0.0;
    BIGLSQ = 0.0;
    s.KNEW = 0;
    for (Int k = 1; k <= NPT; ++k) {
      if (k == skip) continue;
      const Real DEN = update_denominator(w, s.BETA, k);
      Real DISTSQ = 0.0;
      for (Int j = 1; j <= n; ++j) {
        const Real t = w.XPT(k, j) - centre(j);
        DISTSQ += t * t;
      }
      const Real TEMP = std::max(1.0, (DISTSQ / DELSQ) * (DISTSQ / DELSQ));
      if (TEMP * DEN > SCADEN) {
        SCADEN = TEMP * DEN;
        s.KNEW = k;
        s.DENOM = DEN;
      }
      BIGLSQ = std::max(BIGLSQ, TEMP * w.VLAG(k) * w.VLAG(k));
    }
  };

  // X from XBASE + p within the bounds, exactly on a bound where p is.
  auto set_x = [&](Slots<const Real> p) {
    for (Int i = 1; i <= n; ++i) {
      a.X(i) = std::min(std::max(a.XL(i), w.XBASE(i) + p(i)), a.XU(i));
      if (p(i) == w.SU(i)) a.X(i) = a.XU(i);
      if (p(i) == w.SL(i)) a.X(i) = a.XL(i);
    }
  };

  Real DISTSQ = 0.0;
  Step step;
  const Int code = a.IWORK(1);
  if (code == static_cast<Int>(BobyqaResume::kIteration)) {
    step = Step::kArrived;
  } else if (code == static_cast<Int>(BobyqaResume::kRescue)) {
    step = Step::kRescue;
  } else {
    // Codes above 3 count as 1, codes below 0 as 0.
    if (!CVB_PRELIM(a, code > 0)) return;
    step = Step::kSetup;
  }

  for (;;) {
    switch (step) {
      case Step::kSetup:
        s.XOPTSQ = 0.0;
        for (Int i = 1; i <= n; ++i) {
          w.XOPT(i) = w.XPT(s.KOPT, i);
          s.XOPTSQ += w.XOPT(i) * w.XOPT(i);
        }
        s.FSAVE = w.FVAL(1);
        if (s.NF < NPT) {
          issue(kMsgInitialMaxfun, a.INFO);
          step = Step::kEnd;
          break;
        }
        s.KBASE = 1;
        s.RHO = a.RHOBEG;
        s.DELTA = s.RHO;
        s.NRESC = s.NF;
        s.NTRITS = 0;
        s.DIFFA = 0.0;
        s.DIFFB = 0.0;
        s.ITEST = 0;
        s.NFSAV = s.NF;
        step = Step::kGradient;
        break;

      case Step::kGradient:
        if (s.KOPT != s.KBASE) {
          Int IH = 0;
          for (Int j = 1; j <= n; ++j) {
            for (Int i = 1; i <= j; ++i) {
              ++IH;
              if (i < j) w.GOPT(j) += w.HQ(IH) * w.XOPT(i);
              w.GOPT(i) += w.HQ(IH) * w.XOPT(j);
            }
          }
          if (s.NF > NPT) {
            for (Int k = 1; k <= NPT; ++k) {
              const Real TEMP = w.PQ(k) * dot_row(w.XPT, k, w.XOPT, n);
              for (Int i = 1; i <= n; ++i) w.GOPT(i) += TEMP * w.XPT(k, i);
            }
          }
        }
        step = Step::kTrust;
        break;

      case Step::kTrust: {
        CVB_TRSBOX(n, NPT, w.XPT, w.XOPT, w.GOPT, w.HQ, w.PQ, w.SL, w.SU, s.DELTA, w.XNEW, w.D,
                   WSCR.from(1, n), WSCR.from(n + 1, n), WSCR.from(2 * n + 1, n), WSCR.from(3 * n + 1, n),
                   WSCR.from(4 * n + 1, n), v.DSQ, v.CRVMIN);
        s.DNORM = std::min(s.DELTA, std::sqrt(v.DSQ));
        if (s.DNORM < 0.5 * s.RHO) {
          // A short step: reduce RHO unless the model is too inaccurate
          // for that, in which case a far point is moved first.
          s.NTRITS = -1;
          DISTSQ = (10.0 * s.RHO) * (10.0 * s.RHO);
          if (s.NF <= s.NFSAV + 2) {
            step = Step::kFar;
            break;
          }
          const Real ERRBIG = std::max({s.DIFFA, s.DIFFB, v.DIFFC});
          const Real FRHOSQ = 0.125 * s.RHO * s.RHO;
          if (v.CRVMIN > 0.0 && ERRBIG > FRHOSQ * v.CRVMIN) {
            step = Step::kFar;
            break;
          }
          const Real BDTOL = ERRBIG / s.RHO;
          bool far = false;
          for (Int j = 1; j <= n && !far; ++j) {
            Real BDTEST = BDTOL;
            if (w.XNEW(j) == w.SL(j)) BDTEST = WSCR(j);
            if (w.XNEW(j) == w.SU(j)) BDTEST = -WSCR(j);
            if (BDTEST < BDTOL) {
              Real CURV = w.HQ((j + j * j) / 2);
              for (Int k = 1; k <= NPT; ++k) CURV += w.PQ(k) * w.XPT(k, j) * w.XPT(k, j);
              BDTEST += 0.5 * CURV * s.RHO;
              if (BDTEST < BDTOL) far = true;
            }
          }
          step = far ? Step::kFar : Step::kRho;
          break;
        }
        ++s.NTRITS;
        step = Step::kShift;
        break;
      }

      case Step::kShift:
        if (v.DSQ <= 1.0e-3 * s.XOPTSQ) {
          const Real FRACSQ = 0.25 * s.XOPTSQ;
          Real SUMPQ = 0.0;
          for (Int k = 1; k <= NPT; ++k) {
            SUMPQ += w.PQ(k);
            const Real SUM = dot_row(w.XPT, k, w.XOPT, n) - 0.5 * s.XOPTSQ;
            WSCR(NPT + k) = SUM;
            const Real TEMP = FRACSQ - 0.5 * SUM;
            for (Int i = 1; i <= n; ++i) {
              WSCR(i) = w.BMAT(k, i);
              w.VLAG(i) = SUM * w.XPT(k, i) + TEMP * w.XOPT(i);
              const Int IP = NPT + i;
              for (Int j = 1; j <= i; ++j) w.BMAT(IP, j) += WSCR(i) * w.VLAG(j) + w.VLAG(i) * WSCR(j);
            }
          }
          for (Int jj = 1; jj <= NPTM; ++jj) {
            Real SUMZ = 0.0, SUMW = 0.0;
            for (Int k = 1; k <= NPT; ++k) {
              SUMZ += w.ZMAT(k, jj);
              w.VLAG(k) = WSCR(NPT + k) * w.ZMAT(k, jj);
              SUMW += w.VLAG(k);
            }
            for (Int j = 1; j <= n; ++j) {
              Real SUM = (FRACSQ * SUMZ - 0.5 * SUMW) * w.XOPT(j);
              for (Int k = 1; k <= NPT; ++k) SUM += w.VLAG(k) * w.XPT(k, j);
              WSCR(j) = SUM;
              for (Int k = 1; k <= NPT; ++k) w.BMAT(k, j) += SUM * w.ZMAT(k, jj);
            }
            for (Int i = 1; i <= n; ++i) {
              const Int IP = i + NPT;
              for (Int j = 1; j <= i; ++j) w.BMAT(IP, j) += WSCR(i) * WSCR(j);
            }
          }
          Int IH = 0;
          for (Int j = 1; j <= n; ++j) {
            WSCR(j) = -0.5 * SUMPQ * w.XOPT(j);
            for (Int k = 1; k <= NPT; ++k) {
              WSCR(j) += w.PQ(k) * w.XPT(k, j);
              w.XPT(k, j) -= w.XOPT(j);
            }
            for (Int i = 1; i <= j; ++i) {
              ++IH;
              w.HQ(IH) += WSCR(i) * w.XOPT(j) + w.XOPT(i) * WSCR(j);
              w.BMAT(NPT + i, j) = w.BMAT(NPT + j, i);
            }
          }
          for (Int i = 1; i <= n; ++i) {
            w.XBASE(i) += w.XOPT(i);
            w.XNEW(i) -= w.XOPT(i);
            w.SL(i) -= w.XOPT(i);
            w.SU(i) -= w.XOPT(i);
            w.XOPT(i) = 0.0;
          }
          s.XOPTSQ = 0.0;
        }
        step = s.NTRITS == 0 ? Step::kAlt : Step::kLagrange;
        break;

      case Step::kRescue: {
        const bool resumed = a.IWORK(1) == static_cast<Int>(BobyqaResume::kRescue);
        if (!resumed) {
          s.NFSAV = s.NF;
          s.KBASE = s.KOPT;
        }
        const RescueScratch r = rescue_scratch(w);
        CVB_RESCUE({.n = n, .NPT = NPT, .XL = a.XL, .XU = a.XU, .levels = a.levels, .MAXFUN = a.MAXFUN,
                    .w = w, .PTSAUX = r.PTSAUX, .PTSID = r.PTSID, .RW = r.RW, .IWORK = a.IWORK,
                    .FPEN = a.FPEN});
        if (a.IWORK(1) > 0) {
          // ISTAT stays as the host passed it.
          for (Int i = 1; i <= n; ++i) a.X(i) = r.RW(i);
          return;
        }
        s.XOPTSQ = 0.0;
        if (s.KOPT != s.KBASE) {
          for (Int i = 1; i <= n; ++i) {
            w.XOPT(i) = w.XPT(s.KOPT, i);
            s.XOPTSQ += w.XOPT(i) * w.XOPT(i);
          }
        }
        if (s.NF < 0) {
          s.NF = a.MAXFUN;
          if (level >= 1) bobyqa_stdout(kMaxfunReached);
          step = Step::kEnd;
          break;
        }
        s.NRESC = s.NF;
        if (s.NFSAV < s.NF) {
          s.NFSAV = s.NF;
          step = Step::kGradient;
          break;
        }
        step = s.NTRITS > 0 ? Step::kTrust : Step::kAlt;
        break;
      }

      case Step::kAlt:
        CVB_ALTMOV(n, NPT, w.XPT, w.XOPT, w.BMAT, w.ZMAT, w.NDIM, w.SL, w.SU, s.KOPT, s.KNEW, v.ADELT, w.XNEW,
                   w.XALT, v.ALPHA, v.CAUCHY, WSCR.from(1, n), WSCR.from(n + 1, NPT), WSCR);
        for (Int i = 1; i <= n; ++i) w.D(i) = w.XNEW(i) - w.XOPT(i);
        step = Step::kLagrange;
        break;

      case Step::kLagrange: {
        for (Int k = 1; k <= NPT; ++k) {
          Real SUMA = 0.0, SUMB = 0.0, SUM = 0.0;
          for (Int j = 1; j <= n; ++j) {
            SUMA += w.XPT(k, j) * w.D(j);
            SUMB += w.XPT(k, j) * w.XOPT(j);
            SUM += w.BMAT(k, j) * w.D(j);
          }
          WSCR(k) = SUMA * (0.5 * SUMA + SUMB);
          w.VLAG(k) = SUM;
          WSCR(NPT + k) = SUMA;
        }
        s.BETA = add_z_product(w, WSCR);
        v.DSQ = 0.0;
        Real BSUM = 0.0, DX = 0.0;
        for (Int j = 1; j <= n; ++j) {
          v.DSQ += w.D(j) * w.D(j);
          Real SUM = 0.0;
          for (Int k = 1; k <= NPT; ++k) SUM += WSCR(k) * w.BMAT(k, j);
          BSUM += SUM * w.D(j);
          const Int JP = NPT + j;
          for (Int i = 1; i <= n; ++i) SUM += w.BMAT(JP, i) * w.D(i);
          w.VLAG(JP) = SUM;
          BSUM += SUM * w.D(j);
          DX += w.D(j) * w.XOPT(j);
        }
        s.BETA = DX * DX + v.DSQ * (s.XOPTSQ + DX + DX + 0.5 * v.DSQ) + s.BETA - BSUM;
        w.VLAG(s.KOPT) += 1.0;
        step = Step::kChoose;
        break;
      }

      case Step::kChoose:
        if (s.NTRITS == 0) {
          const Real VK = w.VLAG(s.KNEW);
          s.DENOM = VK * VK + v.ALPHA * s.BETA;
          if (s.DENOM < v.CAUCHY && v.CAUCHY > 0.0) {
            for (Int i = 1; i <= n; ++i) {
              w.XNEW(i) = w.XALT(i);
              w.D(i) = w.XNEW(i) - w.XOPT(i);
            }
            v.CAUCHY = 0.0;
            step = Step::kLagrange;
            break;
          }
          if (s.DENOM <= 0.5 * VK * VK) {
            if (s.NF > s.NRESC) {
              step = Step::kRescue;
            } else {
              issue(kMsgCancellation, a.INFO);
              step = Step::kEnd;
            }
            break;
          }
        } else {
          Real SCADEN = 0.0, BIGLSQ = 0.0;
          choose_knew(s.KOPT, w.XOPT, s.DELTA * s.DELTA, SCADEN, BIGLSQ);
          if (SCADEN <= 0.5 * BIGLSQ) {
            if (s.NF > s.NRESC) {
              step = Step::kRescue;
            } else {
              if (level >= 1) bobyqa_stdout(kCancellation);
              step = Step::kEnd;
            }
            break;
          }
        }
        step = Step::kAsk;
        break;

      case Step::kAsk:
        set_x(w.XNEW);
        if (s.NF >= a.MAXFUN) {
          issue(kMsgMaxfun, a.INFO);
          step = Step::kEnd;
          break;
        }
        a.ISTAT = 2;
        a.IWORK(1) = static_cast<Int>(BobyqaResume::kIteration);
        return;

      case Step::kArrived: {
        a.IWORK(1) = static_cast<Int>(BobyqaResume::kStart);
        const Real FCUR = s.FCUR;
        if (level >= 8) CVB_BQPRNT(BqprntBlock::kValue, n, a.X, a.XL, a.XU, a.FPEN, FCUR, true, terminal >= 8);
        if (s.NTRITS == -1) {
          // The value at the last short step: kept if it is the least.
          s.FSAVE = FCUR;
          step = Step::kEnd;
          break;
        }
        s.FOPT = w.FVAL(s.KOPT);
        Real VQUAD = 0.0;
        Int IH = 0;
        for (Int j = 1; j <= n; ++j) {
          VQUAD += w.D(j) * w.GOPT(j);
          for (Int i = 1; i <= j; ++i) {
            ++IH;
            Real TEMP = w.D(i) * w.D(j);
            if (i == j) TEMP *= 0.5;
            VQUAD += w.HQ(IH) * TEMP;
          }
        }
        for (Int k = 1; k <= NPT; ++k) VQUAD += 0.5 * w.PQ(k) * WSCR(NPT + k) * WSCR(NPT + k);
        s.VQUAD = VQUAD;
        const Real DIFF = FCUR - s.FOPT - VQUAD;
        v.DIFFC = s.DIFFB;
        s.DIFFB = s.DIFFA;
        s.DIFFA = std::abs(DIFF);
        if (s.DNORM > s.RHO) s.NFSAV = s.NF;

        if (s.NTRITS > 0) {
          if (VQUAD >= 0.0) {
            issue(kMsgNoReduction, a.INFO);
            step = Step::kEnd;
            break;
          }
          v.RATIO = (FCUR - s.FOPT) / VQUAD;
          if (v.RATIO <= 0.1) {
            s.DELTA = std::min(0.5 * s.DELTA, s.DNORM);
          } else if (v.RATIO <= 0.7) {
            s.DELTA = std::max(0.5 * s.DELTA, s.DNORM);
          } else {
            s.DELTA = std::max(0.5 * s.DELTA, s.DNORM + s.DNORM);
          }
          if (s.DELTA <= 1.5 * s.RHO) s.DELTA = s.RHO;
          if (FCUR < s.FOPT) {
            // With a new best point, the point to drop is chosen afresh
            // around XNEW.
            const Int KSAV = s.KNEW;
            const Real DENSAV = s.DENOM;
            Real SCADEN = 0.0, BIGLSQ = 0.0;
            choose_knew(0, w.XNEW, s.DELTA * s.DELTA, SCADEN, BIGLSQ);
            if (SCADEN <= 0.5 * BIGLSQ) {
              s.KNEW = KSAV;
              s.DENOM = DENSAV;
            }
          }
        }

        // The model takes the new point in place of KNEW.
        const Int KNEW = s.KNEW;
        CVB_UPDATE(n, NPT, w.BMAT, w.ZMAT, w.NDIM, w.VLAG, s.BETA, s.DENOM, KNEW, WSCR.from(1, w.NDIM));
        const Real PQOLD = w.PQ(KNEW);
        w.PQ(KNEW) = 0.0;
        IH = 0;
        for (Int i = 1; i <= n; ++i) {
          const Real TEMP = PQOLD * w.XPT(KNEW, i);
          for (Int j = 1; j <= i; ++j) {
            ++IH;
            w.HQ(IH) += TEMP * w.XPT(KNEW, j);
          }
        }
        for (Int jj = 1; jj <= NPTM; ++jj) {
          const Real TEMP = DIFF * w.ZMAT(KNEW, jj);
          for (Int k = 1; k <= NPT; ++k) w.PQ(k) += TEMP * w.ZMAT(k, jj);
        }
        w.FVAL(KNEW) = FCUR;
        for (Int i = 1; i <= n; ++i) {
          w.XPT(KNEW, i) = w.XNEW(i);
          WSCR(i) = w.BMAT(KNEW, i);
        }
        for (Int k = 1; k <= NPT; ++k) {
          Real SUMA = 0.0;
          for (Int jj = 1; jj <= NPTM; ++jj) SUMA += w.ZMAT(KNEW, jj) * w.ZMAT(k, jj);
          const Real SUMB = dot_row(w.XPT, k, w.XOPT, n);
          const Real TEMP = SUMA * SUMB;
          for (Int i = 1; i <= n; ++i) WSCR(i) += TEMP * w.XPT(k, i);
        }
        for (Int i = 1; i <= n; ++i) w.GOPT(i) += DIFF * WSCR(i);

        if (FCUR < s.FOPT) {
          s.KOPT = KNEW;
          s.XOPTSQ = 0.0;
          IH = 0;
          for (Int j = 1; j <= n; ++j) {
            w.XOPT(j) = w.XNEW(j);
            s.XOPTSQ += w.XOPT(j) * w.XOPT(j);
            for (Int i = 1; i <= j; ++i) {
              ++IH;
              if (i < j) w.GOPT(j) += w.HQ(IH) * w.D(i);
              w.GOPT(i) += w.HQ(IH) * w.D(j);
            }
          }
          for (Int k = 1; k <= NPT; ++k) {
            const Real TEMP = w.PQ(k) * dot_row(w.XPT, k, w.D, n);
            for (Int i = 1; i <= n; ++i) w.GOPT(i) += TEMP * w.XPT(k, i);
          }
        }

        if (s.NTRITS > 0) {
          // Would the least-Frobenius-norm model have a much smaller
          // gradient? Three times in a row: take it.
          for (Int k = 1; k <= NPT; ++k) {
            w.VLAG(k) = w.FVAL(k) - w.FVAL(s.KOPT);
            WSCR(k) = 0.0;
          }
          for (Int j = 1; j <= NPTM; ++j) {
            Real SUM = 0.0;
            for (Int k = 1; k <= NPT; ++k) SUM += w.ZMAT(k, j) * w.VLAG(k);
            for (Int k = 1; k <= NPT; ++k) WSCR(k) += SUM * w.ZMAT(k, j);
          }
          for (Int k = 1; k <= NPT; ++k) {
            WSCR(NPT + k) = WSCR(k);
            WSCR(k) = dot_row(w.XPT, k, w.XOPT, n) * WSCR(k);
          }
          Real GQSQ = 0.0, GISQ = 0.0;
          for (Int i = 1; i <= n; ++i) {
            Real SUM = 0.0;
            for (Int k = 1; k <= NPT; ++k) SUM += w.BMAT(k, i) * w.VLAG(k) + w.XPT(k, i) * WSCR(k);
            if (w.XOPT(i) == w.SL(i)) {
              GQSQ += std::pow(std::min(0.0, w.GOPT(i)), 2);
              GISQ += std::pow(std::min(0.0, SUM), 2);
            } else if (w.XOPT(i) == w.SU(i)) {
              GQSQ += std::pow(std::max(0.0, w.GOPT(i)), 2);
              GISQ += std::pow(std::max(0.0, SUM), 2);
            } else {
              GQSQ += w.GOPT(i) * w.GOPT(i);
              GISQ += SUM * SUM;
            }
            w.VLAG(NPT + i) = SUM;
          }
          ++s.ITEST;
          if (GQSQ < 10.0 * GISQ) s.ITEST = 0;
          if (s.ITEST >= 3) {
            for (Int i = 1; i <= std::max(NPT, n); ++i) {
              if (i <= n) w.GOPT(i) = w.VLAG(NPT + i);
              if (i <= NPT) w.PQ(i) = WSCR(NPT + i);
            }
            for (Int ih = 1; ih <= n * (n + 1) / 2; ++ih) w.HQ(ih) = 0.0;
            s.ITEST = 0;
          }
        }

        if (s.NTRITS == 0 || FCUR <= s.FOPT + 0.1 * VQUAD) {
          step = Step::kTrust;
          break;
        }
        DISTSQ = std::max((2.0 * s.DELTA) * (2.0 * s.DELTA), (10.0 * s.RHO) * (10.0 * s.RHO));
        step = Step::kFar;
        break;
      }

      case Step::kFar: {
        s.KNEW = 0;
        for (Int k = 1; k <= NPT; ++k) {
          Real SUM = 0.0;
          for (Int j = 1; j <= n; ++j) {
            const Real t = w.XPT(k, j) - w.XOPT(j);
            SUM += t * t;
          }
          if (SUM > DISTSQ) {
            s.KNEW = k;
            DISTSQ = SUM;
          }
        }
        if (s.KNEW > 0) {
          const Real DIST = std::sqrt(DISTSQ);
          if (s.NTRITS == -1) {
            s.DELTA = std::min(0.1 * s.DELTA, 0.5 * DIST);
            if (s.DELTA <= 1.5 * s.RHO) s.DELTA = s.RHO;
          }
          s.NTRITS = 0;
          v.ADELT = std::max(std::min(0.1 * DIST, s.DELTA), s.RHO);
          v.DSQ = v.ADELT * v.ADELT;
          step = Step::kShift;
          break;
        }
        if (s.NTRITS == -1) {
          step = Step::kRho;
        } else if (v.RATIO > 0.0 || std::max(s.DELTA, s.DNORM) > s.RHO) {
          step = Step::kTrust;
        } else {
          step = Step::kRho;
        }
        break;
      }

      case Step::kRho:
        if (s.RHO > a.RHOEND) {
          s.DELTA = 0.5 * s.RHO;
          v.RATIO = s.RHO / a.RHOEND;
          if (v.RATIO <= 16.0) {
            s.RHO = a.RHOEND;
          } else if (v.RATIO <= 250.0) {
            s.RHO = std::sqrt(v.RATIO) * a.RHOEND;
          } else {
            s.RHO = 0.1 * s.RHO;
          }
          s.DELTA = std::max(s.DELTA, s.RHO);
          if (level >= 6) {
            std::vector<Real> best(static_cast<std::size_t>(n));
            for (Int i = 1; i <= n; ++i) best[static_cast<std::size_t>(i - 1)] = w.XBASE(i) + w.XOPT(i);
            CVB_BQPRNT(BqprntBlock::kNewRho, n, Slots<const Real>(best.data(), n), a.XL, a.XU, a.FPEN,
                       w.FVAL(s.KOPT), true, terminal >= 6);
          }
          s.NTRITS = 0;
          s.NFSAV = s.NF;
          step = Step::kTrust;
          break;
        }
        step = s.NTRITS == -1 ? Step::kAsk : Step::kEnd;
        break;

      case Step::kEnd:
        if (w.FVAL(s.KOPT) <= s.FSAVE) {
          set_x(w.XOPT);
          s.FCUR = w.FVAL(s.KOPT);
        }
        if (level >= 5) CVB_BQPRNT(BqprntBlock::kReturn, n, a.X, a.XL, a.XU, a.FPEN, s.FCUR, true, terminal >= 5);
        a.ISTAT = 1;
        a.IWORK(1) = static_cast<Int>(BobyqaResume::kStart);
        return;
    }
  }
}

}  // namespace cvb
