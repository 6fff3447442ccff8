// The rescue of BOBYQA (Powell 2009): when rounding errors have damaged
// the denominator of the updating formula, XBASE moves to XOPT, the
// inverse of the interpolation system is built afresh for provisional
// points along the coordinates, as many old points as possible are put
// back by updates, and the provisional points that remain get values, one
// per call (resume code 3).
#include <algorithm>
#include <cmath>

#include "optimize/bobyqa/routines.h"

namespace cvb {

namespace {

struct RescueSaved {
  Int KPT = 0;    // carried: the provisional point whose value is asked for
  Real XP = 0.0;  // carried: its step along its first variable
  Real XQ = 0.0;  // carried: its step along its second variable
};
RescueSaved g_saved{};

// Steps of the routine:
//   kExchange  an old point takes the place of provisional point KOLD
//   kChoose    the nearest old point not yet put back
//   kTest      its Lagrange values and the best place for it
//   kValues    a value for the next provisional point is asked for
//   kArrived   that value has arrived: the model takes it in
enum class Step { kExchange, kChoose, kTest, kValues, kArrived };

}  // namespace

namespace rescue {
void reset_saved_for_testing() { g_saved = RescueSaved{}; }
}  // namespace rescue

RescueScratch rescue_scratch(const BobyqaWorkspace& w) {
  const Int n = w.n;
  RescueScratch r;
  w.WSCR.from(1, 2 * n);
  r.PTSAUX = Matrix<Real>(&w.WSCR(1), 2, 2, n);
  r.PTSID = w.WSCR.from(2 * n + 1, w.NPT);
  r.RW = w.WSCR.from(w.NPT + 2 * n + 1, w.NDIM + w.NPT);
  return r;
}

void CVB_RESCUE(const RescueArgs& a) {
  cvb_bobyqa1_block& s = bobyqa1();
  const BobyqaWorkspace& w = a.w;
  const Int n = a.n;
  const Int NPT = a.NPT;
  const Int NDIM = w.NDIM;
  const Int NPTM = w.NPTM;
  const Matrix<Real> PTSAUX = a.PTSAUX;
  const Slots<Real> PTSID = a.PTSID;
  const Slots<Real> RW = a.RW;
  const Real SFRAC = 0.5 / static_cast<Real>(n + 1);
  Int& KPT = g_saved.KPT;

  // The two variables of a provisional point, from its identifier.
  auto ip_of = [&](Int k) { return static_cast<Int>(PTSID(k)); };
  auto iq_of = [&](Int k) {
    const Int IP = ip_of(k);
    return static_cast<Int>(static_cast<Real>(n + 1) * PTSID(k) - static_cast<Real>(IP * (n + 1)));
  };
  auto complete = [&] { a.IWORK(1) = static_cast<Int>(BobyqaResume::kStart); };

  Int KOLD = 1, NREM = NPT;
  Real WINC = 0.0;
  Step step = Step::kValues;

  if (a.IWORK(1) == static_cast<Int>(BobyqaResume::kRescue)) {
    step = Step::kArrived;
  } else {
    // Shift XBASE to XOPT, keeping the model; note the squared distances
    // of the old points from XOPT.
    Real SUMPQ = 0.0;
    for (Int k = 1; k <= NPT; ++k) {
      Real DISTSQ = 0.0;
      for (Int j = 1; j <= n; ++j) {
        w.XPT(k, j) -= w.XOPT(j);
        DISTSQ += w.XPT(k, j) * w.XPT(k, j);
      }
      SUMPQ += w.PQ(k);
      RW(NDIM + k) = DISTSQ;
      WINC = std::max(WINC, DISTSQ);
      for (Int j = 1; j <= NPTM; ++j) w.ZMAT(k, j) = 0.0;
    }
    Int IH = 0;
    for (Int j = 1; j <= n; ++j) {
      RW(j) = 0.5 * SUMPQ * w.XOPT(j);
      for (Int k = 1; k <= NPT; ++k) RW(j) += w.PQ(k) * w.XPT(k, j);
      for (Int i = 1; i <= j; ++i) {
        ++IH;
        w.HQ(IH) += RW(i) * w.XOPT(j) + RW(j) * w.XOPT(i);
      }
    }

    // The provisional steps along each variable.
    for (Int j = 1; j <= n; ++j) {
      w.XBASE(j) += w.XOPT(j);
      w.SL(j) -= w.XOPT(j);
      w.SU(j) -= w.XOPT(j);
      w.XOPT(j) = 0.0;
      PTSAUX(1, j) = std::min(s.DELTA, w.SU(j));
      PTSAUX(2, j) = std::max(-s.DELTA, w.SL(j));
      if (PTSAUX(1, j) + PTSAUX(2, j) < 0.0) std::swap(PTSAUX(1, j), PTSAUX(2, j));
      if (std::abs(PTSAUX(2, j)) < 0.5 * std::abs(PTSAUX(1, j))) PTSAUX(2, j) = 0.5 * PTSAUX(1, j);
      for (Int i = 1; i <= NDIM; ++i) w.BMAT(i, j) = 0.0;
    }
    s.FBASE = w.FVAL(s.KOPT);

    // BMAT and ZMAT of the provisional points.
    PTSID(1) = SFRAC;
    for (Int j = 1; j <= n; ++j) {
      const Int JP = j + 1;
      const Int JPN = JP + n;
      PTSID(JP) = static_cast<Real>(j) + SFRAC;
      if (JPN <= NPT) {
        PTSID(JPN) = static_cast<Real>(j) / static_cast<Real>(n + 1) + SFRAC;
        const Real TEMP = 1.0 / (PTSAUX(1, j) - PTSAUX(2, j));
        w.BMAT(JP, j) = -TEMP + 1.0 / PTSAUX(1, j);
        w.BMAT(JPN, j) = TEMP + 1.0 / PTSAUX(2, j);
        w.BMAT(1, j) = -w.BMAT(JP, j) - w.BMAT(JPN, j);
        w.ZMAT(1, j) = std::sqrt(2.0) / std::abs(PTSAUX(1, j) * PTSAUX(2, j));
        w.ZMAT(JP, j) = w.ZMAT(1, j) * PTSAUX(2, j) * TEMP;
        w.ZMAT(JPN, j) = -w.ZMAT(1, j) * PTSAUX(1, j) * TEMP;
      } else {
        w.BMAT(1, j) = -1.0 / PTSAUX(1, j);
        w.BMAT(JP, j) = 1.0 / PTSAUX(1, j);
        w.BMAT(j + NPT, j) = -0.5 * PTSAUX(1, j) * PTSAUX(1, j);
      }
    }
    if (NPT >= n + n + 1) {
      for (Int k = 2 * (n + 1); k <= NPT; ++k) {
        const Int IW = static_cast<Int>((static_cast<Real>(k - n - 1) - 0.5) / static_cast<Real>(n));
        const Int IP = k - n - 1 - IW * n;
        Int IQ = IP + IW;
        if (IQ > n) IQ -= n;
        PTSID(k) = static_cast<Real>(IP) + static_cast<Real>(IQ) / static_cast<Real>(n + 1) + SFRAC;
        const Real TEMP = 1.0 / (PTSAUX(1, IP) * PTSAUX(1, IQ));
        w.ZMAT(1, k - n - 1) = TEMP;
        w.ZMAT(IP + 1, k - n - 1) = -TEMP;
        w.ZMAT(IQ + 1, k - n - 1) = -TEMP;
        w.ZMAT(k, k - n - 1) = TEMP;
      }
    }
    NREM = NPT;
    KOLD = 1;
    s.KNEW = s.KOPT;
    step = Step::kExchange;
  }

  for (;;) {
    switch (step) {
      case Step::kExchange: {
        const Int KNEW = s.KNEW;
        for (Int j = 1; j <= n; ++j) std::swap(w.BMAT(KOLD, j), w.BMAT(KNEW, j));
        for (Int j = 1; j <= NPTM; ++j) std::swap(w.ZMAT(KOLD, j), w.ZMAT(KNEW, j));
        PTSID(KOLD) = PTSID(KNEW);
        PTSID(KNEW) = 0.0;
        RW(NDIM + KNEW) = 0.0;
        --NREM;
        if (KNEW != s.KOPT) {
          std::swap(w.VLAG(KOLD), w.VLAG(KNEW));
          CVB_UPDATE(n, NPT, w.BMAT, w.ZMAT, NDIM, w.VLAG, s.BETA, s.DENOM, KNEW, RW.from(1, NDIM));
          if (NREM == 0) {
            complete();  // every old point is back; no value is needed
            return;
          }
          for (Int k = 1; k <= NPT; ++k) RW(NDIM + k) = std::abs(RW(NDIM + k));
        }
        step = Step::kChoose;
        break;
      }

      case Step::kChoose: {
        Real DSQMIN = 0.0;
        for (Int k = 1; k <= NPT; ++k) {
          if (RW(NDIM + k) > 0.0 && (DSQMIN == 0.0 || RW(NDIM + k) < DSQMIN)) {
            s.KNEW = k;
            DSQMIN = RW(NDIM + k);
          }
        }
        step = DSQMIN == 0.0 ? Step::kValues : Step::kTest;
        break;
      }

      case Step::kTest: {
        const Int KNEW = s.KNEW;
        const Int KOPT = s.KOPT;
        for (Int j = 1; j <= n; ++j) RW(NPT + j) = w.XPT(KNEW, j);
        for (Int k = 1; k <= NPT; ++k) {
          Real SUM = 0.0;
          if (k == KOPT) {
            SUM = 0.0;
          } else if (PTSID(k) == 0.0) {
            for (Int j = 1; j <= n; ++j) SUM += RW(NPT + j) * w.XPT(k, j);
          } else {
            const Int IP = ip_of(k);
            const Int IQ = iq_of(k);
            if (IP > 0) SUM = RW(NPT + IP) * PTSAUX(1, IP);
            if (IQ > 0) {
              const Int IW = IP == 0 ? 2 : 1;
              SUM += RW(NPT + IQ) * PTSAUX(IW, IQ);
            }
          }
          RW(k) = 0.5 * SUM * SUM;
        }
        for (Int k = 1; k <= NPT; ++k) {
          Real SUM = 0.0;
          for (Int j = 1; j <= n; ++j) SUM += w.BMAT(k, j) * RW(NPT + j);
          w.VLAG(k) = SUM;
        }
        s.BETA = add_z_product(w, RW);
        Real BSUM = 0.0, DISTSQ = 0.0;
        for (Int j = 1; j <= n; ++j) {
          Real SUM = 0.0;
          for (Int k = 1; k <= NPT; ++k) SUM += w.BMAT(k, j) * RW(k);
          BSUM += SUM * RW(NPT + j);
          for (Int i = NPT + 1; i <= NDIM; ++i) SUM += w.BMAT(i, j) * RW(i);
          BSUM += SUM * RW(NPT + j);
          w.VLAG(NPT + j) = SUM;
          DISTSQ += w.XPT(KNEW, j) * w.XPT(KNEW, j);
        }
        s.BETA = 0.5 * DISTSQ * DISTSQ + s.BETA - BSUM;
        w.VLAG(KOPT) += 1.0;

        // The provisional point whose place the old point takes.
        s.DENOM = 0.0;
        Real VLMXSQ = 0.0;
        for (Int k = 1; k <= NPT; ++k) {
          if (PTSID(k) != 0.0) {
            const Real DEN = update_denominator(w, s.BETA, k);
            if (DEN > s.DENOM) {
              KOLD = k;
              s.DENOM = DEN;
            }
          }
          VLMXSQ = std::max(VLMXSQ, w.VLAG(k) * w.VLAG(k));
        }
        if (s.DENOM <= 0.01 * VLMXSQ) {
          // Not now: the point is tried again after the next exchange,
          // behind the others.
          RW(NDIM + KNEW) = -RW(NDIM + KNEW) - WINC;
          step = Step::kChoose;
        } else {
          step = Step::kExchange;
        }
        break;
      }

      case Step::kValues: {
        KPT = 0;
        for (Int k = 1; k <= NPT; ++k) {
          if (PTSID(k) != 0.0) {
            KPT = k;
            break;
          }
        }
        if (KPT == 0) {
          complete();
          return;
        }
        if (s.NF >= a.MAXFUN) {
          s.NF = -1;
          complete();
          return;
        }
        // The old point KPT leaves the model's explicit second derivatives.
        Int IH = 0;
        for (Int j = 1; j <= n; ++j) {
          RW(j) = w.XPT(KPT, j);
          w.XPT(KPT, j) = 0.0;
          for (Int i = 1; i <= j; ++i) {
            ++IH;
            w.HQ(IH) += w.PQ(KPT) * RW(j) * RW(i);
          }
        }
        w.PQ(KPT) = 0.0;
        const Int IP = ip_of(KPT);
        const Int IQ = iq_of(KPT);
        if (IP > 0) {
          g_saved.XP = PTSAUX(1, IP);
          w.XPT(KPT, IP) = g_saved.XP;
        }
        if (IQ > 0) {
          g_saved.XQ = IP == 0 ? PTSAUX(2, IQ) : PTSAUX(1, IQ);
          w.XPT(KPT, IQ) = g_saved.XQ;
        }
        const Real XP = g_saved.XP;
        const Real XQ = g_saved.XQ;

        // The model's value at the provisional point.
        s.VQUAD = s.FBASE;
        Int IHP = 0;
        if (IP > 0) {
          IHP = (IP + IP * IP) / 2;
          s.VQUAD += XP * (w.GOPT(IP) + 0.5 * XP * w.HQ(IHP));
        }
        if (IQ > 0) {
          const Int IHQ = (IQ + IQ * IQ) / 2;
          s.VQUAD += XQ * (w.GOPT(IQ) + 0.5 * XQ * w.HQ(IHQ));
          if (IP > 0) s.VQUAD += XP * XQ * w.HQ(std::max(IHP, IHQ) - std::abs(IP - IQ));
        }
        for (Int k = 1; k <= NPT; ++k) {
          Real TEMP = 0.0;
          if (IP > 0) TEMP += XP * w.XPT(k, IP);
          if (IQ > 0) TEMP += XQ * w.XPT(k, IQ);
          s.VQUAD += 0.5 * w.PQ(k) * TEMP * TEMP;
        }

        for (Int i = 1; i <= n; ++i) {
          RW(i) = std::min(std::max(a.XL(i), w.XBASE(i) + w.XPT(KPT, i)), a.XU(i));
          if (w.XPT(KPT, i) == w.SU(i)) RW(i) = a.XU(i);
          if (w.XPT(KPT, i) == w.SL(i)) RW(i) = a.XL(i);
        }
        a.IWORK(1) = static_cast<Int>(BobyqaResume::kRescue);
        return;
      }

      case Step::kArrived: {
        a.IWORK(1) = static_cast<Int>(BobyqaResume::kStart);
        const Real FCUR = s.FCUR;
        if (a.levels.message >= 7) {
          CVB_BQPRNT(BqprntBlock::kValue, n, RW, a.XL, a.XU, a.FPEN, FCUR, true, a.levels.terminal >= 7);
        }
        w.FVAL(KPT) = FCUR;
        if (w.FVAL(s.KOPT) > FCUR) s.KOPT = KPT;
        const Real DIFF = FCUR - s.VQUAD;
        for (Int i = 1; i <= n; ++i) w.GOPT(i) += DIFF * w.BMAT(KPT, i);
        for (Int k = 1; k <= NPT; ++k) {
          Real SUM = 0.0;
          for (Int jj = 1; jj <= NPTM; ++jj) SUM += w.ZMAT(k, jj) * w.ZMAT(KPT, jj);
          const Real TEMP = DIFF * SUM;
          if (PTSID(k) == 0.0) {
            w.PQ(k) += TEMP;
          } else {
            const Int IP = ip_of(k);
            const Int IQ = iq_of(k);
            const Int IHQ = (IQ * IQ + IQ) / 2;
            if (IP == 0) {
              w.HQ(IHQ) += TEMP * PTSAUX(2, IQ) * PTSAUX(2, IQ);
            } else {
              const Int IHP = (IP * IP + IP) / 2;
              w.HQ(IHP) += TEMP * PTSAUX(1, IP) * PTSAUX(1, IP);
              if (IQ > 0) {
                w.HQ(IHQ) += TEMP * PTSAUX(1, IQ) * PTSAUX(1, IQ);
                w.HQ(std::max(IHP, IHQ) - std::abs(IP - IQ)) += TEMP * PTSAUX(1, IP) * PTSAUX(1, IQ);
              }
            }
          }
        }
        PTSID(KPT) = 0.0;
        step = Step::kValues;
        break;
      }
    }
  }
}

}  // namespace cvb
