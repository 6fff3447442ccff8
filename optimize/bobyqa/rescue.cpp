// The rescue of BOBYQA (Powell 2009): when rounding errors have damaged
// the denominator of the updating formula, XBASE moves to XOPT, the
// inverse of the interpolation system is built afresh for provisional
// points along the coordinates, as many old points as possible are put
// back by updates, and the provisional points that remain get values, one
// per call (resume code 3).
#include <algorithm>
#include <cmath>

#include "frame/saved.h"
#include "optimize/bobyqa/routines.h"

namespace cvb {

namespace {

struct RescueSaved {
  Int KPT = 0;    // carried: the provisional point whose value is asked for
  Real XP = 0.0;  // carried: its step along its first variable
  Real XQ = 0.0;  // carried: its step along its second variable
};
RescueSaved g_saved{};
[[maybe_unused]] const bool g_registered = register_saved(g_saved);

// Steps of the routine:
//   kExchange  an old point takes the place of provisional point KOLD
//   kChoose    the nearest old point not yet put back
//   kTest      its Lagrange values and the best place for it
//   kValues    a value for the next provisional point is asked for
//   kArrived   that value has arrived: the model takes it in
//   kDone      the rescue is complete (resume code 0)
//   kHost      a value is asked for: the call returns to the host
enum class Step { kExchange, kChoose, kTest, kValues, kArrived, kDone, kHost };

// One call of the rescue, one member per step.
class Rescue {
 public:
  explicit Rescue(const RescueArgs& a)
      : a_(a),
        s_(bobyqa1()),
        w_(a.w),
        n_(a.n),
        NPT_(a.NPT),
        NDIM_(a.w.NDIM),
        NPTM_(a.w.NPTM),
        PTSAUX_(a.PTSAUX),
        PTSID_(a.PTSID),
        RW_(a.RW),
        SFRAC_(0.5 / static_cast<Real>(a.n + 1)) {}

  // The start of a rescue: XBASE moves to XOPT and the system of the
  // provisional points is set up.
  Step start();
  Step exchange();
  Step choose();
  Step test();
  Step values();
  Step arrived();

 private:
  void shift_base();
  void provisional_system();
  // The two variables of a provisional point, from its identifier.
  Int ip_of(Int k) const { return static_cast<Int>(PTSID_(k)); }
  Int iq_of(Int k) const {
    const Int IP = ip_of(k);
    return static_cast<Int>(static_cast<Real>(n_ + 1) * PTSID_(k) - static_cast<Real>(IP * (n_ + 1)));
  }

  const RescueArgs& a_;
  cvb_bobyqa1_block& s_;
  const BobyqaWorkspace& w_;
  const Int n_;
  const Int NPT_;
  const Int NDIM_;
  const Int NPTM_;
  const Matrix<Real> PTSAUX_;
  const Slots<Real> PTSID_;
  const Slots<Real> RW_;
  const Real SFRAC_;
  // Values of the exchange phase, which runs within one call.
  Int KOLD_ = 1;
  Int NREM_ = 0;
  Real WINC_ = 0.0;
};

// Shift XBASE to XOPT, keeping the model; note the squared distances of
// the old points from XOPT; the provisional steps along each variable.
void Rescue::shift_base() {
  Real SUMPQ = 0.0;
  for (Int k = 1; k <= NPT_; ++k) {
    Real DISTSQ = 0.0;
    for (Int j = 1; j <= n_; ++j) {
      w_.XPT(k, j) -= w_.XOPT(j);
      DISTSQ += w_.XPT(k, j) * w_.XPT(k, j);
    }
    SUMPQ += w_.PQ(k);
    RW_(NDIM_ + k) = DISTSQ;
    WINC_ = std::max(WINC_, DISTSQ);
    for (Int j = 1; j <= NPTM_; ++j) w_.ZMAT(k, j) = 0.0;
  }
  Int IH = 0;
  for (Int j = 1; j <= n_; ++j) {
    RW_(j) = 0.5 * SUMPQ * w_.XOPT(j);
    for (Int k = 1; k <= NPT_; ++k) RW_(j) += w_.PQ(k) * w_.XPT(k, j);
    for (Int i = 1; i <= j; ++i) {
      ++IH;
      w_.HQ(IH) = w_.HQ(IH) + RW_(i) * w_.XOPT(j) + RW_(j) * w_.XOPT(i);
    }
  }

  for (Int j = 1; j <= n_; ++j) {
    w_.XBASE(j) += w_.XOPT(j);
    w_.SL(j) -= w_.XOPT(j);
    w_.SU(j) -= w_.XOPT(j);
    w_.XOPT(j) = 0.0;
    PTSAUX_(1, j) = std::min(s_.DELTA, w_.SU(j));
    PTSAUX_(2, j) = std::max(-s_.DELTA, w_.SL(j));
    if (PTSAUX_(1, j) + PTSAUX_(2, j) < 0.0) std::swap(PTSAUX_(1, j), PTSAUX_(2, j));
    if (std::abs(PTSAUX_(2, j)) < 0.5 * std::abs(PTSAUX_(1, j))) PTSAUX_(2, j) = 0.5 * PTSAUX_(1, j);
    for (Int i = 1; i <= NDIM_; ++i) w_.BMAT(i, j) = 0.0;
  }
  s_.FBASE = w_.FVAL(s_.KOPT);
}

// BMAT and ZMAT of the provisional points, and their identifiers.
void Rescue::provisional_system() {
  PTSID_(1) = SFRAC_;
  for (Int j = 1; j <= n_; ++j) {
    const Int JP = j + 1;
    const Int JPN = JP + n_;
    PTSID_(JP) = static_cast<Real>(j) + SFRAC_;
    if (JPN <= NPT_) {
      PTSID_(JPN) = static_cast<Real>(j) / static_cast<Real>(n_ + 1) + SFRAC_;
      const Real TEMP = 1.0 / (PTSAUX_(1, j) - PTSAUX_(2, j));
      w_.BMAT(JP, j) = -TEMP + 1.0 / PTSAUX_(1, j);
      w_.BMAT(JPN, j) = TEMP + 1.0 / PTSAUX_(2, j);
      w_.BMAT(1, j) = -w_.BMAT(JP, j) - w_.BMAT(JPN, j);
      w_.ZMAT(1, j) = std::sqrt(2.0) / std::abs(PTSAUX_(1, j) * PTSAUX_(2, j));
      w_.ZMAT(JP, j) = w_.ZMAT(1, j) * PTSAUX_(2, j) * TEMP;
      w_.ZMAT(JPN, j) = -w_.ZMAT(1, j) * PTSAUX_(1, j) * TEMP;
    } else {
      w_.BMAT(1, j) = -1.0 / PTSAUX_(1, j);
      w_.BMAT(JP, j) = 1.0 / PTSAUX_(1, j);
      w_.BMAT(j + NPT_, j) = -(0.5 * (PTSAUX_(1, j) * PTSAUX_(1, j)));
    }
  }
  if (NPT_ >= n_ + n_ + 1) {
    for (Int k = 2 * (n_ + 1); k <= NPT_; ++k) {
      const Int IW = static_cast<Int>((static_cast<Real>(k - n_ - 1) - 0.5) / static_cast<Real>(n_));
      const Int IP = k - n_ - 1 - IW * n_;
      Int IQ = IP + IW;
      if (IQ > n_) IQ -= n_;
      PTSID_(k) = static_cast<Real>(IP) + static_cast<Real>(IQ) / static_cast<Real>(n_ + 1) + SFRAC_;
      const Real TEMP = 1.0 / (PTSAUX_(1, IP) * PTSAUX_(1, IQ));
      w_.ZMAT(1, k - n_ - 1) = TEMP;
      w_.ZMAT(IP + 1, k - n_ - 1) = -TEMP;
      w_.ZMAT(IQ + 1, k - n_ - 1) = -TEMP;
      w_.ZMAT(k, k - n_ - 1) = TEMP;
    }
  }
}

Step Rescue::start() {
  shift_base();
  provisional_system();
  NREM_ = NPT_;
  KOLD_ = 1;
  s_.KNEW = s_.KOPT;
  return Step::kExchange;
}

Step Rescue::exchange() {
  const Int KNEW = s_.KNEW;
  for (Int j = 1; j <= n_; ++j) std::swap(w_.BMAT(KOLD_, j), w_.BMAT(KNEW, j));
  for (Int j = 1; j <= NPTM_; ++j) std::swap(w_.ZMAT(KOLD_, j), w_.ZMAT(KNEW, j));
  PTSID_(KOLD_) = PTSID_(KNEW);
  PTSID_(KNEW) = 0.0;
  RW_(NDIM_ + KNEW) = 0.0;
  --NREM_;
  if (KNEW != s_.KOPT) {
    std::swap(w_.VLAG(KOLD_), w_.VLAG(KNEW));
    CVB_UPDATE(n_, NPT_, w_.BMAT, w_.ZMAT, NDIM_, w_.VLAG, s_.BETA, s_.DENOM, KNEW, RW_.from(1, NDIM_));
    if (NREM_ == 0) return Step::kDone;  // every old point is back; no value is needed
    for (Int k = 1; k <= NPT_; ++k) RW_(NDIM_ + k) = std::abs(RW_(NDIM_ + k));
  }
  return Step::kChoose;
}

Step Rescue::choose() {
  Real DSQMIN = 0.0;
  for (Int k = 1; k <= NPT_; ++k) {
    if (RW_(NDIM_ + k) > 0.0 && (DSQMIN == 0.0 || RW_(NDIM_ + k) < DSQMIN)) {
      s_.KNEW = k;
      DSQMIN = RW_(NDIM_ + k);
    }
  }
  return DSQMIN == 0.0 ? Step::kValues : Step::kTest;
}

Step Rescue::test() {
  const Int KNEW = s_.KNEW;
  const Int KOPT = s_.KOPT;
  for (Int j = 1; j <= n_; ++j) RW_(NPT_ + j) = w_.XPT(KNEW, j);
  for (Int k = 1; k <= NPT_; ++k) {
    Real SUM = 0.0;
    if (k == KOPT) {
      SUM = 0.0;
    } else if (PTSID_(k) == 0.0) {
      for (Int j = 1; j <= n_; ++j) SUM += RW_(NPT_ + j) * w_.XPT(k, j);
    } else {
      const Int IP = ip_of(k);
      const Int IQ = iq_of(k);
      if (IP > 0) SUM = RW_(NPT_ + IP) * PTSAUX_(1, IP);
      if (IQ > 0) {
        const Int IW = IP == 0 ? 2 : 1;
        SUM += RW_(NPT_ + IQ) * PTSAUX_(IW, IQ);
      }
    }
    RW_(k) = 0.5 * SUM * SUM;
  }
  for (Int k = 1; k <= NPT_; ++k) {
    Real SUM = 0.0;
    for (Int j = 1; j <= n_; ++j) SUM += w_.BMAT(k, j) * RW_(NPT_ + j);
    w_.VLAG(k) = SUM;
  }
  s_.BETA = add_z_product(w_, RW_);
  Real BSUM = 0.0, DISTSQ = 0.0;
  for (Int j = 1; j <= n_; ++j) {
    Real SUM = 0.0;
    for (Int k = 1; k <= NPT_; ++k) SUM += w_.BMAT(k, j) * RW_(k);
    BSUM += SUM * RW_(NPT_ + j);
    for (Int i = NPT_ + 1; i <= NDIM_; ++i) SUM += w_.BMAT(i, j) * RW_(i);
    BSUM += SUM * RW_(NPT_ + j);
    w_.VLAG(NPT_ + j) = SUM;
    DISTSQ += w_.XPT(KNEW, j) * w_.XPT(KNEW, j);
  }
  s_.BETA = 0.5 * DISTSQ * DISTSQ + s_.BETA - BSUM;
  w_.VLAG(KOPT) += 1.0;

  // The provisional point whose place the old point takes.
  s_.DENOM = 0.0;
  Real VLMXSQ = 0.0;
  for (Int k = 1; k <= NPT_; ++k) {
    if (PTSID_(k) != 0.0) {
      const Real DEN = update_denominator(w_, s_.BETA, k);
      if (DEN > s_.DENOM) {
        KOLD_ = k;
        s_.DENOM = DEN;
      }
    }
    VLMXSQ = std::max(VLMXSQ, w_.VLAG(k) * w_.VLAG(k));
  }
  if (s_.DENOM <= 0.01 * VLMXSQ) {
    // Not now: the point is tried again after the next exchange, behind
    // the others.
    RW_(NDIM_ + KNEW) = -RW_(NDIM_ + KNEW) - WINC_;
    return Step::kChoose;
  }
  return Step::kExchange;
}

Step Rescue::values() {
  Int& KPT = g_saved.KPT;
  KPT = 0;
  for (Int k = 1; k <= NPT_; ++k) {
    if (PTSID_(k) != 0.0) {
      KPT = k;
      break;
    }
  }
  if (KPT == 0) return Step::kDone;
  if (s_.NF >= a_.MAXFUN) {
    s_.NF = -1;
    return Step::kDone;
  }
  // The old point KPT leaves the model's explicit second derivatives.
  Int IH = 0;
  for (Int j = 1; j <= n_; ++j) {
    RW_(j) = w_.XPT(KPT, j);
    w_.XPT(KPT, j) = 0.0;
    for (Int i = 1; i <= j; ++i) {
      ++IH;
      w_.HQ(IH) += w_.PQ(KPT) * RW_(j) * RW_(i);
    }
  }
  w_.PQ(KPT) = 0.0;
  const Int IP = ip_of(KPT);
  const Int IQ = iq_of(KPT);
  if (IP > 0) {
    g_saved.XP = PTSAUX_(1, IP);
    w_.XPT(KPT, IP) = g_saved.XP;
  }
  if (IQ > 0) {
    g_saved.XQ = IP == 0 ? PTSAUX_(2, IQ) : PTSAUX_(1, IQ);
    w_.XPT(KPT, IQ) = g_saved.XQ;
  }
  const Real XP = g_saved.XP;
  const Real XQ = g_saved.XQ;

  // The model's value at the provisional point.
  s_.VQUAD = s_.FBASE;
  Int IHP = 0;
  if (IP > 0) {
    IHP = (IP + IP * IP) / 2;
    s_.VQUAD += XP * (w_.GOPT(IP) + 0.5 * XP * w_.HQ(IHP));
  }
  if (IQ > 0) {
    const Int IHQ = (IQ + IQ * IQ) / 2;
    s_.VQUAD += XQ * (w_.GOPT(IQ) + 0.5 * XQ * w_.HQ(IHQ));
    if (IP > 0) s_.VQUAD += XP * XQ * w_.HQ(std::max(IHP, IHQ) - std::abs(IP - IQ));
  }
  for (Int k = 1; k <= NPT_; ++k) {
    Real TEMP = 0.0;
    if (IP > 0) TEMP += XP * w_.XPT(k, IP);
    if (IQ > 0) TEMP += XQ * w_.XPT(k, IQ);
    s_.VQUAD += 0.5 * w_.PQ(k) * TEMP * TEMP;
  }

  for (Int i = 1; i <= n_; ++i) {
    RW_(i) = std::min(std::max(a_.XL(i), w_.XBASE(i) + w_.XPT(KPT, i)), a_.XU(i));
    if (w_.XPT(KPT, i) == w_.SU(i)) RW_(i) = a_.XU(i);
    if (w_.XPT(KPT, i) == w_.SL(i)) RW_(i) = a_.XL(i);
  }
  a_.IWORK(kBqaResume) = static_cast<Int>(BobyqaResume::kRescue);
  return Step::kHost;
}

Step Rescue::arrived() {
  const Int KPT = g_saved.KPT;
  a_.IWORK(kBqaResume) = static_cast<Int>(BobyqaResume::kStart);
  const Real FCUR = s_.FCUR;
  if (a_.levels.message >= kTraceRescueValue) {
    CVB_BQPRNT(BqprntBlock::kValue, n_, RW_, a_.XL, a_.XU, a_.FPEN, FCUR, true,
               a_.levels.terminal >= kTraceRescueValue);
  }
  w_.FVAL(KPT) = FCUR;
  if (w_.FVAL(s_.KOPT) > FCUR) s_.KOPT = KPT;
  const Real DIFF = FCUR - s_.VQUAD;
  for (Int i = 1; i <= n_; ++i) w_.GOPT(i) += DIFF * w_.BMAT(KPT, i);
  for (Int k = 1; k <= NPT_; ++k) {
    Real SUM = 0.0;
    for (Int jj = 1; jj <= NPTM_; ++jj) SUM += w_.ZMAT(k, jj) * w_.ZMAT(KPT, jj);
    const Real TEMP = DIFF * SUM;
    if (PTSID_(k) == 0.0) {
      w_.PQ(k) += TEMP;
    } else {
      const Int IP = ip_of(k);
      const Int IQ = iq_of(k);
      const Int IHQ = (IQ * IQ + IQ) / 2;
      if (IP == 0) {
        w_.HQ(IHQ) += TEMP * (PTSAUX_(2, IQ) * PTSAUX_(2, IQ));
      } else {
        const Int IHP = (IP * IP + IP) / 2;
        w_.HQ(IHP) += TEMP * (PTSAUX_(1, IP) * PTSAUX_(1, IP));
        if (IQ > 0) {
          w_.HQ(IHQ) += TEMP * (PTSAUX_(1, IQ) * PTSAUX_(1, IQ));
          w_.HQ(std::max(IHP, IHQ) - std::abs(IP - IQ)) += TEMP * PTSAUX_(1, IP) * PTSAUX_(1, IQ);
        }
      }
    }
  }
  PTSID_(KPT) = 0.0;
  return Step::kValues;
}

}  // namespace

namespace for_testing::rescue {
void reset_saved_for_testing() { g_saved = RescueSaved{}; }
}  // namespace for_testing::rescue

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
  Rescue r(a);
  Step step = a.IWORK(kBqaResume) == static_cast<Int>(BobyqaResume::kRescue) ? Step::kArrived : r.start();
  for (;;) {
    switch (step) {
      case Step::kExchange: step = r.exchange(); break;
      case Step::kChoose: step = r.choose(); break;
      case Step::kTest: step = r.test(); break;
      case Step::kValues: step = r.values(); break;
      case Step::kArrived: step = r.arrived(); break;
      case Step::kDone: a.IWORK(kBqaResume) = static_cast<Int>(BobyqaResume::kStart); return;
      case Step::kHost: return;
    }
  }
}

}  // namespace cvb
