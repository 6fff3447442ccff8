// The initial interpolation set of BOBYQA (Powell 2009): XBASE, then
// steps of RHOBEG along the coordinates, then (for NPT > 2n + 1) points
// that move along two coordinates at once. One point per call; the model
// and the inverse of the interpolation system are built as values arrive.
#include <algorithm>
#include <cmath>

#include "frame/output.h"
#include "frame/saved.h"
#include "optimize/bobyqa/routines.h"

namespace cvb {

namespace {

struct PrelimSaved {
  Int IPT = 0;  // carried: first coordinate of the two-coordinate point asked for
  Int JPT = 0;  // carried: its second coordinate
};
PrelimSaved g_saved{};
[[maybe_unused]] const bool g_registered = register_saved(g_saved);

}  // namespace

namespace for_testing::prelim {
void reset_saved_for_testing() { g_saved = PrelimSaved{}; }
}  // namespace for_testing::prelim

bool CVB_PRELIM(const BobyqbArgs& a, bool arrived) {
  cvb_bobyqa1_block& s = bobyqa1();
  const BobyqaWorkspace& w = a.w;
  const Int n = a.n;
  const Int NPT = a.NPT;
  const Real RHOBEG = a.RHOBEG;
  const Real RHOSQ = RHOBEG * RHOBEG;
  const Real RECIP = 1.0 / RHOSQ;
  Int& IPT = g_saved.IPT;
  Int& JPT = g_saved.JPT;

  if (!arrived) {
    // A new run: the first point is XBASE itself.
    for (Int j = 1; j <= n; ++j) {
      w.XBASE(j) = a.X(j);
      for (Int k = 1; k <= NPT; ++k) w.XPT(k, j) = 0.0;
      for (Int i = 1; i <= w.NDIM; ++i) w.BMAT(i, j) = 0.0;
    }
    for (Int ih = 1; ih <= n * (n + 1) / 2; ++ih) w.HQ(ih) = 0.0;
    for (Int k = 1; k <= NPT; ++k) {
      w.PQ(k) = 0.0;
      for (Int j = 1; j <= w.NPTM; ++j) w.ZMAT(k, j) = 0.0;
    }
  } else {
    a.IWORK(kBqaResume) = static_cast<Int>(BobyqaResume::kStart);
    const Int NF = s.NF;
    const Real FCUR = s.FCUR;
    if (a.levels.message >= kTraceValue) {
      CVB_BQPRNT(BqprntBlock::kValue, n, a.X, a.XL, a.XU, a.FPEN, FCUR, true, a.levels.terminal >= kTraceValue);
    }
    w.FVAL(NF) = FCUR;
    if (NF == 1) {
      s.FBEG = FCUR;
      s.KOPT = 1;
    } else if (w.FVAL(s.KOPT) > FCUR) {
      s.KOPT = NF;
    }

    const Int NFM = s.NFM;
    const Int NFX = s.NFX;
    const Real STEPA = s.STEPA;
    const Real STEPB = s.STEPB;
    if (NF >= 2 && NF <= n + 1) {
      w.GOPT(NFM) = (FCUR - s.FBEG) / STEPA;
      if (NPT < NF + n) {
        w.BMAT(1, NFM) = -1.0 / STEPA;
        w.BMAT(NF, NFM) = 1.0 / STEPA;
        w.BMAT(NPT + NFM, NFM) = -0.5 * RHOSQ;
      }
    } else if (NF >= n + 2 && NF <= 2 * n + 1) {
      const Int IH = NFX * (NFX + 1) / 2;
      const Real TEMP = (FCUR - s.FBEG) / STEPB;
      const Real DIFF = STEPB - STEPA;
      w.HQ(IH) = 2.0 * (TEMP - w.GOPT(NFX)) / DIFF;
      w.GOPT(NFX) = (w.GOPT(NFX) * STEPB - TEMP * STEPA) / DIFF;
      if (STEPA * STEPB < 0.0 && FCUR < w.FVAL(NF - n)) {
        // Steps on both sides: the better point becomes the first one.
        w.FVAL(NF) = w.FVAL(NF - n);
        w.FVAL(NF - n) = FCUR;
        if (s.KOPT == NF) s.KOPT = NF - n;
        w.XPT(NF - n, NFX) = STEPB;
        w.XPT(NF, NFX) = STEPA;
      }
      w.BMAT(1, NFX) = -(STEPA + STEPB) / (STEPA * STEPB);
      w.BMAT(NF, NFX) = -0.5 / w.XPT(NF - n, NFX);
      w.BMAT(NF - n, NFX) = -w.BMAT(1, NFX) - w.BMAT(NF, NFX);
      w.ZMAT(1, NFX) = std::sqrt(2.0) / (STEPA * STEPB);
      w.ZMAT(NF, NFX) = std::sqrt(0.5) / RHOSQ;
      w.ZMAT(NF - n, NFX) = -w.ZMAT(1, NFX) - w.ZMAT(NF, NFX);
    } else if (NF > 2 * n + 1) {
      const Int IH = IPT * (IPT - 1) / 2 + JPT;
      w.ZMAT(1, NFX) = RECIP;
      w.ZMAT(NF, NFX) = RECIP;
      w.ZMAT(IPT + 1, NFX) = -RECIP;
      w.ZMAT(JPT + 1, NFX) = -RECIP;
      w.HQ(IH) = (s.FBEG - w.FVAL(IPT + 1) - w.FVAL(JPT + 1) + FCUR) / (w.XPT(NF, IPT) * w.XPT(NF, JPT));
    }
    if (!(NF < NPT && NF < a.MAXFUN)) return true;
  }

  // The next point, number NF + 1.
  const Int NF = arrived ? s.NF : 0;
  const Int NFM = NF;
  const Int NFX = NF - n;
  s.NFM = NFM;
  s.NFX = NFX;
  if (NFM >= 1 && NFM <= n) {
    s.STEPA = w.SU(NFM) == 0.0 ? -RHOBEG : RHOBEG;
    w.XPT(NF + 1, NFM) = s.STEPA;
  } else if (NFM > n && NFM <= 2 * n) {
    s.STEPA = w.XPT(NF + 1 - n, NFX);
    s.STEPB = -RHOBEG;
    if (w.SL(NFX) == 0.0) s.STEPB = std::min(2.0 * RHOBEG, w.SU(NFX));
    if (w.SU(NFX) == 0.0) s.STEPB = std::max(-2.0 * RHOBEG, w.SL(NFX));
    w.XPT(NF + 1, NFX) = s.STEPB;
  } else if (NFM > 2 * n) {
    const Int ITEMP = (NFM - n - 1) / n;
    JPT = NFM - ITEMP * n - n;
    IPT = JPT + ITEMP;
    if (IPT > n) {
      const Int old_jpt = JPT;
      JPT = IPT - n;
      IPT = old_jpt;
    }
    w.XPT(NF + 1, IPT) = w.XPT(IPT + 1, IPT);
    w.XPT(NF + 1, JPT) = w.XPT(JPT + 1, JPT);
  }
  for (Int j = 1; j <= n; ++j) {
    a.X(j) = std::min(std::max(a.XL(j), w.XBASE(j) + w.XPT(NF + 1, j)), a.XU(j));
    if (w.XPT(NF + 1, j) == w.SU(j)) a.X(j) = a.XU(j);
    if (w.XPT(NF + 1, j) == w.SL(j)) a.X(j) = a.XL(j);
  }
  a.IWORK(kBqaResume) = static_cast<Int>(BobyqaResume::kInitialSet);
  return false;
}

}  // namespace cvb
