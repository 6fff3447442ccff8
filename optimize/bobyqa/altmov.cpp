// The alternative move of BOBYQA (Powell 2009): a new place for
// interpolation point KNEW that keeps the interpolation system well
// conditioned, by line searches along the lines through XOPT and the other
// points, and by a constrained Cauchy step of KNEW's Lagrange function.
// Keeps no state.
#include <algorithm>
#include <cmath>

#include "optimize/bobyqa/routines.h"

namespace cvb {

void CVB_ALTMOV(Int n,
                Int NPT,
                Matrix<Real> XPT,
                Slots<const Real> XOPT,
                Matrix<Real> BMAT,
                Matrix<Real> ZMAT,
                Int NDIM,
                Slots<const Real> SL,
                Slots<const Real> SU,
                Int KOPT,
                Int KNEW,
                Real ADELT,
                Slots<Real> XNEW,
                Slots<Real> XALT,
                Real& ALPHA,
                Real& CAUCHY,
                Slots<Real> GLAG,
                Slots<Real> HCOL,
                Slots<Real> W) {
  const Real CONST = 1.0 + std::sqrt(2.0);
  const Int NPTM = NPT - n - 1;
  // The Cauchy trial step and the alternative saved from the first pass.
  Slots<Real> CSTEP = W.from(NDIM + 1, n);
  Slots<Real> XSAVE = W.from(NDIM + n + 1, n);

  // Column KNEW of ZMAT*ZMAT' and the gradient of the Lagrange function.
  for (Int k = 1; k <= NPT; ++k) HCOL(k) = 0.0;
  for (Int j = 1; j <= NPTM; ++j) {
    const Real TEMP = ZMAT(KNEW, j);
    for (Int k = 1; k <= NPT; ++k) HCOL(k) += TEMP * ZMAT(k, j);
  }
  ALPHA = HCOL(KNEW);
  const Real HA = 0.5 * ALPHA;
  for (Int i = 1; i <= n; ++i) GLAG(i) = BMAT(KNEW, i);
  for (Int k = 1; k <= NPT; ++k) {
    Real TEMP = 0.0;
    for (Int j = 1; j <= n; ++j) TEMP += XPT(k, j) * XOPT(j);
    TEMP *= HCOL(k);
    for (Int i = 1; i <= n; ++i) GLAG(i) += TEMP * XPT(k, i);
  }

  // Line searches along the lines through XOPT and each other point.
  // STPSAV stays 0 when no line gives a positive measure: XNEW = XOPT.
  Real PRESAV = 0.0, STPSAV = 0.0;
  Int KSAV = KOPT, IBDSAV = 0;
  for (Int k = 1; k <= NPT; ++k) {
    if (k == KOPT) continue;
    Real DDERIV = 0.0, DISTSQ = 0.0;
    for (Int i = 1; i <= n; ++i) {
      const Real TEMP = XPT(k, i) - XOPT(i);
      DDERIV += GLAG(i) * TEMP;
      DISTSQ += TEMP * TEMP;
    }
    Real SUBD = ADELT / std::sqrt(DISTSQ);
    Real SLBD = -SUBD;
    Int ILBD = 0, IUBD = 0;
    const Real SUMIN = std::min(1.0, SUBD);
    for (Int i = 1; i <= n; ++i) {
      const Real TEMP = XPT(k, i) - XOPT(i);
      if (TEMP > 0.0) {
        if (SLBD * TEMP < SL(i) - XOPT(i)) {
          SLBD = (SL(i) - XOPT(i)) / TEMP;
          ILBD = -i;
        }
        if (SUBD * TEMP > SU(i) - XOPT(i)) {
          SUBD = std::max(SUMIN, (SU(i) - XOPT(i)) / TEMP);
          IUBD = i;
        }
      } else if (TEMP < 0.0) {
        if (SLBD * TEMP > SU(i) - XOPT(i)) {
          SLBD = (SU(i) - XOPT(i)) / TEMP;
          ILBD = i;
        }
        if (SUBD * TEMP < SL(i) - XOPT(i)) {
          SUBD = std::max(SUMIN, (SL(i) - XOPT(i)) / TEMP);
          IUBD = -i;
        }
      }
    }

    Real STEP = 0.0, VLAG = 0.0;
    Int ISBD = 0;
    if (k == KNEW) {
      const Real DIFF = DDERIV - 1.0;
      STEP = SLBD;
      VLAG = SLBD * (DDERIV - SLBD * DIFF);
      ISBD = ILBD;
      const Real TEMP = SUBD * (DDERIV - SUBD * DIFF);
      if (std::abs(TEMP) > std::abs(VLAG)) {
        STEP = SUBD;
        VLAG = TEMP;
        ISBD = IUBD;
      }
      const Real TEMPD = 0.5 * DDERIV;
      const Real TEMPA = TEMPD - DIFF * SLBD;
      const Real TEMPB = TEMPD - DIFF * SUBD;
      // TEMPA*TEMPB < 0 implies DIFF != 0, so the quotient is safe.
      if (TEMPA * TEMPB < 0.0 && std::abs(TEMPD * TEMPD / DIFF) > std::abs(VLAG)) {
        STEP = TEMPD / DIFF;
        VLAG = TEMPD * TEMPD / DIFF;
        ISBD = 0;
      }
    } else {
      STEP = SLBD;
      VLAG = SLBD * (1.0 - SLBD);
      ISBD = ILBD;
      const Real TEMP = SUBD * (1.0 - SUBD);
      if (std::abs(TEMP) > std::abs(VLAG)) {
        STEP = SUBD;
        VLAG = TEMP;
        ISBD = IUBD;
      }
      if (SUBD > 0.5 && std::abs(VLAG) < 0.25) {
        STEP = 0.5;
        VLAG = 0.25;
        ISBD = 0;
      }
      VLAG *= DDERIV;
    }

    const Real TEMP = STEP * (1.0 - STEP) * DISTSQ;
    const Real PREDSQ = VLAG * VLAG * (VLAG * VLAG + HA * TEMP * TEMP);
    if (PREDSQ > PRESAV) {
      PRESAV = PREDSQ;
      KSAV = k;
      STPSAV = STEP;
      IBDSAV = ISBD;
    }
  }

  for (Int i = 1; i <= n; ++i) {
    const Real TEMP = XOPT(i) + STPSAV * (XPT(KSAV, i) - XOPT(i));
    XNEW(i) = std::max(SL(i), std::min(SU(i), TEMP));
  }
  if (IBDSAV < 0) XNEW(-IBDSAV) = SL(-IBDSAV);
  if (IBDSAV > 0) XNEW(IBDSAV) = SU(IBDSAV);

  // Constrained Cauchy steps, along GLAG and then along -GLAG.
  const Real BIGSTP = ADELT + ADELT;
  Real CSAVE = 0.0;
  for (Int IFLAG = 0;; IFLAG = 1) {
    Real WFIXSQ = 0.0, GGFREE = 0.0;
    for (Int i = 1; i <= n; ++i) {
      CSTEP(i) = 0.0;
      if (std::min(XOPT(i) - SL(i), GLAG(i)) > 0.0 || std::max(XOPT(i) - SU(i), GLAG(i)) < 0.0) {
        CSTEP(i) = BIGSTP;
        GGFREE += GLAG(i) * GLAG(i);
      }
    }
    if (GGFREE == 0.0) {
      CAUCHY = 0.0;
      return;
    }

    // Fix the variables that the step would carry beyond their bounds,
    // until the free part of the step no longer changes.
    Real STEP = 0.0;
    for (;;) {
      const Real TEMP = ADELT * ADELT - WFIXSQ;
      if (!(TEMP > 0.0)) break;
      const Real WSQSAV = WFIXSQ;
      STEP = std::sqrt(TEMP / GGFREE);
      GGFREE = 0.0;
      for (Int i = 1; i <= n; ++i) {
        if (CSTEP(i) == BIGSTP) {
          const Real T = XOPT(i) - STEP * GLAG(i);
          if (T <= SL(i)) {
            CSTEP(i) = SL(i) - XOPT(i);
            WFIXSQ += CSTEP(i) * CSTEP(i);
          } else if (T >= SU(i)) {
            CSTEP(i) = SU(i) - XOPT(i);
            WFIXSQ += CSTEP(i) * CSTEP(i);
          } else {
            GGFREE += GLAG(i) * GLAG(i);
          }
        }
      }
      if (!(WFIXSQ > WSQSAV && GGFREE > 0.0)) break;
    }

    Real GW = 0.0;
    for (Int i = 1; i <= n; ++i) {
      if (CSTEP(i) == BIGSTP) {
        CSTEP(i) = -STEP * GLAG(i);
        XALT(i) = std::max(SL(i), std::min(SU(i), XOPT(i) + CSTEP(i)));
      } else if (CSTEP(i) == 0.0) {
        XALT(i) = XOPT(i);
      } else if (GLAG(i) > 0.0) {
        XALT(i) = SL(i);
      } else {
        XALT(i) = SU(i);
      }
      GW += GLAG(i) * CSTEP(i);
    }

    Real CURV = 0.0;
    for (Int k = 1; k <= NPT; ++k) {
      Real TEMP = 0.0;
      for (Int j = 1; j <= n; ++j) TEMP += XPT(k, j) * CSTEP(j);
      CURV += HCOL(k) * TEMP * TEMP;
    }
    if (IFLAG == 1) CURV = -CURV;
    if (CURV > -GW && CURV < -CONST * GW) {
      const Real SCALE = -GW / CURV;
      for (Int i = 1; i <= n; ++i) {
        XALT(i) = std::max(SL(i), std::min(SU(i), XOPT(i) + SCALE * CSTEP(i)));
      }
      CAUCHY = (0.5 * GW * SCALE) * (0.5 * GW * SCALE);
    } else {
      CAUCHY = (GW + 0.5 * CURV) * (GW + 0.5 * CURV);
    }

    if (IFLAG == 0) {
      for (Int i = 1; i <= n; ++i) {
        GLAG(i) = -GLAG(i);
        XSAVE(i) = XALT(i);
      }
      CSAVE = CAUCHY;
      continue;
    }
    if (CSAVE > CAUCHY) {
      for (Int i = 1; i <= n; ++i) XALT(i) = XSAVE(i);
      CAUCHY = CSAVE;
    }
    return;
  }
}

}  // namespace cvb
