// The trust-region step of BOBYQA (Powell 2009): a truncated conjugate
// gradient method on the quadratic model that fixes variables as they
// reach their bounds, then a search along circular arcs in the plane of
// the step and the reduced gradient. Keeps no state.
#include <algorithm>
#include <cmath>

#include "optimize/bobyqa/routines.h"

namespace cvb {

namespace {

// HS = H*S with H the packed HQ plus the implicit part sum PQ(k) x_k x_k'.
void hessian_times(Int n,
                   Int NPT,
                   Matrix<Real> XPT,
                   Slots<const Real> HQ,
                   Slots<const Real> PQ,
                   Slots<const Real> S,
                   Slots<Real> HS) {
  for (Int i = 1; i <= n; ++i) HS(i) = 0.0;
  Int IH = 0;
  for (Int j = 1; j <= n; ++j) {
    for (Int i = 1; i <= j; ++i) {
      ++IH;
      if (i < j) HS(j) += HQ(IH) * S(i);
      HS(i) += HQ(IH) * S(j);
    }
  }
  for (Int k = 1; k <= NPT; ++k) {
    if (PQ(k) != 0.0) {
      Real TEMP = 0.0;
      for (Int j = 1; j <= n; ++j) TEMP += XPT(k, j) * S(j);
      TEMP *= PQ(k);
      for (Int i = 1; i <= n; ++i) HS(i) += TEMP * XPT(k, i);
    }
  }
}

// Steps of the routine:
//   kRestart    conjugate gradients start afresh (BETA = 0)
//   kDirection  next search direction, its step length and bound
//   kBoundary   the step has reached the trust-region boundary
//   kArcPrepare set up the plane of the arc search
//   kArc        next arc: direction, angle bound, best angle
//   kFinish     XNEW within the bounds, D and DSQ
enum class Step { kRestart, kDirection, kBoundary, kArcPrepare, kArc, kFinish };

}  // namespace

void CVB_TRSBOX(Int n,
                Int NPT,
                Matrix<Real> XPT,
                Slots<const Real> XOPT,
                Slots<const Real> GOPT,
                Slots<const Real> HQ,
                Slots<const Real> PQ,
                Slots<const Real> SL,
                Slots<const Real> SU,
                Real DELTA,
                Slots<Real> XNEW,
                Slots<Real> D,
                Slots<Real> GNEW,
                Slots<Real> XBDI,
                Slots<Real> S,
                Slots<Real> HS,
                Slots<Real> HRED,
                Real& DSQ,
                Real& CRVMIN) {
  CRVMIN = -1.0;
  DSQ = 0.0;
  if (n < 1) return;

  Int ITERC = 0;
  Int NACT = 0;
  for (Int i = 1; i <= n; ++i) {
    XBDI(i) = 0.0;
    if (XOPT(i) <= SL(i)) {
      if (GOPT(i) >= 0.0) XBDI(i) = -1.0;
    } else if (XOPT(i) >= SU(i)) {
      if (GOPT(i) <= 0.0) XBDI(i) = 1.0;
    }
    if (XBDI(i) != 0.0) ++NACT;
    D(i) = 0.0;
    GNEW(i) = GOPT(i);
  }
  Real DELSQ = DELTA * DELTA;
  Real QRED = 0.0;

  Real BETA = 0.0, GREDSQ = 0.0, GGSAV = 0.0, STEPSQ = 0.0;
  Int ITERMAX = 0;
  // Values of the arc search.
  Real DREDSQ = 0.0, DREDG = 0.0, SREDG = 0.0, ANGBD = 1.0, XSAV = 0.0;
  Int IACT = 0;

  auto free = [&](Int i) { return XBDI(i) == 0.0; };

  Step step = Step::kRestart;
  for (;;) {
    switch (step) {
      case Step::kRestart:
        BETA = 0.0;
        step = Step::kDirection;
        break;

      case Step::kDirection: {
        STEPSQ = 0.0;
        for (Int i = 1; i <= n; ++i) {
          if (!free(i)) {
            S(i) = 0.0;
          } else if (BETA == 0.0) {
            S(i) = -GNEW(i);
          } else {
            S(i) = BETA * S(i) - GNEW(i);
          }
          STEPSQ += S(i) * S(i);
        }
        if (STEPSQ == 0.0) {
          step = Step::kFinish;
          break;
        }
        if (BETA == 0.0) {
          GREDSQ = STEPSQ;
          ITERMAX = ITERC + n - NACT;
        }
        if (GREDSQ * DELSQ <= 1.0e-4 * QRED * QRED) {
          step = Step::kFinish;
          break;
        }
        hessian_times(n, NPT, XPT, HQ, PQ, S, HS);

        // Step length to the trust-region boundary and along the model.
        Real RESID = DELSQ, DS = 0.0, SHS = 0.0;
        for (Int i = 1; i <= n; ++i) {
          if (free(i)) {
            RESID -= D(i) * D(i);
            DS += S(i) * D(i);
            SHS += S(i) * HS(i);
          }
        }
        if (RESID <= 0.0) {
          step = Step::kBoundary;
          break;
        }
        Real TEMP = std::sqrt(STEPSQ * RESID + DS * DS);
        const Real BLEN = DS < 0.0 ? (TEMP - DS) / STEPSQ : RESID / (TEMP + DS);
        Real STPLEN = BLEN;
        if (SHS > 0.0) STPLEN = std::min(BLEN, GREDSQ / SHS);

        // The first bound met along S.
        IACT = 0;
        for (Int i = 1; i <= n; ++i) {
          if (S(i) != 0.0) {
            const Real XSUM = XOPT(i) + D(i);
            TEMP = S(i) > 0.0 ? (SU(i) - XSUM) / S(i) : (SL(i) - XSUM) / S(i);
            if (TEMP < STPLEN) {
              STPLEN = TEMP;
              IACT = i;
            }
          }
        }

        Real SDEC = 0.0;
        if (STPLEN > 0.0) {
          ++ITERC;
          TEMP = SHS / STEPSQ;
          if (IACT == 0 && TEMP > 0.0) {
            CRVMIN = CRVMIN == -1.0 ? TEMP : std::min(CRVMIN, TEMP);
          }
          GGSAV = GREDSQ;
          GREDSQ = 0.0;
          for (Int i = 1; i <= n; ++i) {
            GNEW(i) += STPLEN * HS(i);
            if (free(i)) GREDSQ += GNEW(i) * GNEW(i);
            D(i) += STPLEN * S(i);
          }
          SDEC = std::max(STPLEN * (GGSAV - 0.5 * STPLEN * SHS), 0.0);
          QRED += SDEC;
        }

        if (IACT > 0) {
          // A variable has reached a bound: fix it and start afresh.
          ++NACT;
          XBDI(IACT) = S(IACT) < 0.0 ? -1.0 : 1.0;
          DELSQ -= D(IACT) * D(IACT);
          step = DELSQ <= 0.0 ? Step::kBoundary : Step::kRestart;
          break;
        }
        if (STPLEN < BLEN) {
          // Written so that a NaN reduction ends the step: with an
          // overflowed model QRED is NaN, STPLEN stays 0 and ITERC never
          // reaches ITERMAX, and the published test loops for ever.
          if (ITERC >= ITERMAX || !(SDEC > 0.01 * QRED)) {
            step = Step::kFinish;
          } else {
            BETA = GREDSQ / GGSAV;
            step = Step::kDirection;
          }
          break;
        }
        step = Step::kBoundary;
        break;
      }

      case Step::kBoundary:
        CRVMIN = 0.0;
        step = Step::kArcPrepare;
        break;

      case Step::kArcPrepare:
        if (NACT >= n - 1) {
          step = Step::kFinish;
          break;
        }
        DREDSQ = 0.0;
        DREDG = 0.0;
        GREDSQ = 0.0;
        for (Int i = 1; i <= n; ++i) {
          if (free(i)) {
            DREDSQ += D(i) * D(i);
            DREDG += D(i) * GNEW(i);
            GREDSQ += GNEW(i) * GNEW(i);
            S(i) = D(i);
          } else {
            S(i) = 0.0;
          }
        }
        hessian_times(n, NPT, XPT, HQ, PQ, S, HS);
        for (Int i = 1; i <= n; ++i) HRED(i) = HS(i);
        step = Step::kArc;
        break;

      case Step::kArc: {
        ++ITERC;
        Real TEMP = GREDSQ * DREDSQ - DREDG * DREDG;
        if (TEMP <= 1.0e-4 * QRED * QRED) {
          step = Step::kFinish;
          break;
        }
        TEMP = std::sqrt(TEMP);
        for (Int i = 1; i <= n; ++i) {
          S(i) = free(i) ? (DREDG * D(i) - DREDSQ * GNEW(i)) / TEMP : 0.0;
        }
        SREDG = -TEMP;

        // The largest angle before a free variable reaches a bound; a
        // variable already at its bound is fixed and the plane set again.
        ANGBD = 1.0;
        IACT = 0;
        bool fixed = false;
        for (Int i = 1; i <= n && !fixed; ++i) {
          if (!free(i)) continue;
          const Real TEMPA = XOPT(i) + D(i) - SL(i);
          const Real TEMPB = SU(i) - XOPT(i) - D(i);
          if (TEMPA <= 0.0) {
            ++NACT;
            XBDI(i) = -1.0;
            fixed = true;
            break;
          }
          if (TEMPB <= 0.0) {
            ++NACT;
            XBDI(i) = 1.0;
            fixed = true;
            break;
          }
          const Real SSQ = D(i) * D(i) + S(i) * S(i);
          Real T = SSQ - (XOPT(i) - SL(i)) * (XOPT(i) - SL(i));
          if (T > 0.0) {
            T = std::sqrt(T) - S(i);
            if (ANGBD * T > TEMPA) {
              ANGBD = TEMPA / T;
              IACT = i;
              XSAV = -1.0;
            }
          }
          T = SSQ - (SU(i) - XOPT(i)) * (SU(i) - XOPT(i));
          if (T > 0.0) {
            T = std::sqrt(T) + S(i);
            if (ANGBD * T > TEMPB) {
              ANGBD = TEMPB / T;
              IACT = i;
              XSAV = 1.0;
            }
          }
        }
        if (fixed) {
          step = Step::kArcPrepare;
          break;
        }

        // The reduction of the model along the arc, at IU trial angles.
        hessian_times(n, NPT, XPT, HQ, PQ, S, HS);
        Real SHS = 0.0, DHS = 0.0, DHD = 0.0;
        for (Int i = 1; i <= n; ++i) {
          if (free(i)) {
            SHS += S(i) * HS(i);
            DHS += D(i) * HS(i);
            DHD += D(i) * HRED(i);
          }
        }
        Real REDMAX = 0.0, RDPREV = 0.0, RDNEXT = 0.0, REDPREV_I = 0.0;
        Int ISAV = 0;
        const Int IU = static_cast<Int>(17.0 * ANGBD + 3.1);
        Real ANGT = 0.0;
        for (Int I = 1; I <= IU; ++I) {
          ANGT = ANGBD * static_cast<Real>(I) / static_cast<Real>(IU);
          const Real STH = (ANGT + ANGT) / (1.0 + ANGT * ANGT);
          const Real T = SHS + ANGT * (ANGT * DHD - DHS - DHS);
          const Real REDNEW = STH * (ANGT * DREDG - SREDG - 0.5 * STH * T);
          if (REDNEW > REDMAX) {
            REDMAX = REDNEW;
            ISAV = I;
            RDPREV = REDPREV_I;
          } else if (I == ISAV + 1) {
            RDNEXT = REDNEW;
          }
          REDPREV_I = REDNEW;
        }
        if (ISAV == 0) {
          step = Step::kFinish;
          break;
        }
        if (ISAV < IU) {
          const Real T = (RDNEXT - RDPREV) / (REDMAX + REDMAX - RDPREV - RDNEXT);
          ANGT = ANGBD * (static_cast<Real>(ISAV) + 0.5 * T) / static_cast<Real>(IU);
        }
        const Real CTH = (1.0 - ANGT * ANGT) / (1.0 + ANGT * ANGT);
        const Real STH = (ANGT + ANGT) / (1.0 + ANGT * ANGT);
        const Real T = SHS + ANGT * (ANGT * DHD - DHS - DHS);
        const Real SDEC = STH * (ANGT * DREDG - SREDG - 0.5 * STH * T);
        if (SDEC <= 0.0) {
          step = Step::kFinish;
          break;
        }

        // Move along the arc. HRED stays H times the reduced D in every
        // component, fixed ones included: GNEW of a fixed variable is read
        // by the bound test of the main iteration.
        DREDG = 0.0;
        GREDSQ = 0.0;
        for (Int i = 1; i <= n; ++i) {
          GNEW(i) = GNEW(i) + (CTH - 1.0) * HRED(i) + STH * HS(i);
          if (free(i)) {
            D(i) = CTH * D(i) + STH * S(i);
            DREDG += D(i) * GNEW(i);
            GREDSQ += GNEW(i) * GNEW(i);
          }
          HRED(i) = CTH * HRED(i) + STH * HS(i);
        }
        QRED += SDEC;
        if (IACT > 0 && ISAV == IU) {
          ++NACT;
          XBDI(IACT) = XSAV;
          step = Step::kArcPrepare;
          break;
        }
        step = SDEC > 0.01 * QRED ? Step::kArc : Step::kFinish;
        break;
      }

      case Step::kFinish:
        DSQ = 0.0;
        for (Int i = 1; i <= n; ++i) {
          XNEW(i) = std::max(std::min(XOPT(i) + D(i), SU(i)), SL(i));
          if (XBDI(i) == -1.0) XNEW(i) = SL(i);
          if (XBDI(i) == 1.0) XNEW(i) = SU(i);
          D(i) = XNEW(i) - XOPT(i);
          DSQ += D(i) * D(i);
        }
        return;
    }
  }
}

}  // namespace cvb
