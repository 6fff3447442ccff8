// Where the BOBYQA optimizer keeps its arrays in the host's RPARAM: the
// workspace from slot 7, then the iteration history of the pass. Every
// position is computed here, once, and handed out as named views.
#ifndef CVB_OPTIMIZE_BOBYQA_OPTBQA_LAYOUT_H
#define CVB_OPTIMIZE_BOBYQA_OPTBQA_LAYOUT_H

#include "frame/slots.h"

namespace cvb {

// The penalty layer's parameters, RPARAM(1..6) and IPARAM(1..4).
inline constexpr Int kBqaRhobeg = 1;      // RPARAM(1): initial radius, scaled units; RMISS: the pass's or 0.4
inline constexpr Int kBqaRhoend = 2;      // RPARAM(2): final radius
inline constexpr Int kBqaPfac0 = 3;       // RPARAM(3): initial penalty prefactor
inline constexpr Int kBqaPfacFirst = 4;   // RPARAM(4): factor of the first increase
inline constexpr Int kBqaPfacLater = 5;   // RPARAM(5): factor of every later increase
inline constexpr Int kBqaWidth = 6;       // RPARAM(6): smooth inequality penalty width; RMISS: sharp
inline constexpr Int kBqaMaxfun = 1;      // IPARAM(1): MAXFUN
inline constexpr Int kBqaNpt = 2;         // IPARAM(2): NPT; IMISS: 2*NDEC + 1
inline constexpr Int kBqaScaleByTol = 3;  // IPARAM(3): 1 = constraints divided by their tolerances
inline constexpr Int kBqaPower = 4;       // IPARAM(4): exponent of the penalty terms
inline constexpr Int kBqaIparamSlots = 4;

// RPARAM slot of the first workspace word (also published in CVB_BOBYQA1).
inline constexpr Int kBobyqaWorkspaceSlot = 7;

// The most decision variables the layer takes: up to here the NPT default
// 2n + 1 and the largest NPT, (n + 1)(n + 2)/2, fit in an Int.
inline constexpr Int kMaxDecisionCount = Int{1} << 31;

// The layer's IWORK and RWORK.
inline constexpr Int kBqaResume = 1;  // IWORK(1): where the optimizer resumes (BobyqaResume)
inline constexpr Int kBqaCount = 2;   // IWORK(2): 1 + values received in the run
inline constexpr Int kBqaFinal = 3;   // IWORK(3): 1 = the host evaluates the final point
inline constexpr Int kBqaCycle = 4;   // IWORK(4): penalty cycle, from 1
inline constexpr Int kBqaIworkSlots = 4;
inline constexpr Int kBqaRadius = 1;  // RWORK(1): initial radius of the pass
inline constexpr Int kBqaPasses = 3;  // RWORK(3): count of passes
inline constexpr Int kBqaRworkSlots = 3;
inline constexpr Int kBqaInfoLevel = 1;      // INFO(1): message gate and trace level
inline constexpr Int kBqaInfoTerminal = 18;  // INFO(18): terminal trace level; IMISS: the host's

// A BOBYQA block's parameter vectors by name (R and I may be const).
template <class R = Real, class I = Int>
struct BqaParams {
  Slots<R> RPARAM;
  Slots<I> IPARAM;
  R& RHOBEG() const { return RPARAM(kBqaRhobeg); }
  R& RHOEND() const { return RPARAM(kBqaRhoend); }
  R& PFAC0() const { return RPARAM(kBqaPfac0); }
  R& PFAC_FIRST() const { return RPARAM(kBqaPfacFirst); }
  R& PFAC_LATER() const { return RPARAM(kBqaPfacLater); }
  R& WIDTH() const { return RPARAM(kBqaWidth); }
  I& MAXFUN() const { return IPARAM(kBqaMaxfun); }
  I& NPT() const { return IPARAM(kBqaNpt); }
  I& scale_by_tol() const { return IPARAM(kBqaScaleByTol); }
  I& power() const { return IPARAM(kBqaPower); }
};

// The layer's IWORK and RWORK by name.
template <class I = Int, class R = Real>
struct BqaWork {
  Slots<I> IWORK;
  Slots<R> RWORK;
  I& resume() const { return IWORK(kBqaResume); }
  I& count() const { return IWORK(kBqaCount); }
  I& final_point() const { return IWORK(kBqaFinal); }
  I& cycle() const { return IWORK(kBqaCycle); }
  R& radius() const { return RWORK(kBqaRadius); }
  R& passes() const { return RWORK(kBqaPasses); }
};

// First position of each array within the workspace (position 1 is
// RPARAM(7)), and the number of words of the whole workspace.
struct BobyqaLayout {
  Int XBASE, XPT, FVAL, XOPT, GOPT, HQ, PQ, BMAT, ZMAT, SL, SU, XNEW, XALT, D, VLAG, WSCR;
  Int size;
};

constexpr BobyqaLayout bobyqa_layout(Int n, Int NPT) {
  const Int NDIM = NPT + n;
  BobyqaLayout L{};
  L.XBASE = 1;
  L.XPT = L.XBASE + n;
  L.FVAL = L.XPT + NPT * n;
  L.XOPT = L.FVAL + NPT;
  L.GOPT = L.XOPT + n;
  L.HQ = L.GOPT + n;
  L.PQ = L.HQ + n * (n + 1) / 2;
  L.BMAT = L.PQ + NPT;
  L.ZMAT = L.BMAT + NDIM * n;
  L.SL = L.ZMAT + NPT * (NPT - n - 1);
  L.SU = L.SL + n;
  L.XNEW = L.SU + n;
  L.XALT = L.XNEW + n;
  L.D = L.XALT + n;
  L.VLAG = L.D + n;
  L.WSCR = L.VLAG + NDIM;
  // The scratch part is what remains: 3*NDIM words.
  L.size = (NPT + 5) * (NPT + n) + 3 * n * (n + 5) / 2;
  return L;
}

// The workspace as views. XPT is NPT x n, BMAT NDIM x n, ZMAT NPT x
// (NPT - n - 1), all by columns; HQ is the packed upper triangle.
struct BobyqaWorkspace {
  Int n = 0;
  Int NPT = 0;
  Int NDIM = 0;
  Int NPTM = 0;  // columns of ZMAT
  Slots<Real> XBASE;
  Matrix<Real> XPT;
  Slots<Real> FVAL, XOPT, GOPT, HQ, PQ;
  Matrix<Real> BMAT, ZMAT;
  Slots<Real> SL, SU, XNEW, XALT, D, VLAG;
  Slots<Real> WSCR;
};

// Views of the workspace that starts at W(1). Only for a valid problem
// (n >= 1, n + 2 <= NPT <= (n + 1)(n + 2)/2), which CVB_BOBYQA checks first.
inline BobyqaWorkspace bobyqa_workspace(Slots<Real> W, Int n, Int NPT) {
  const BobyqaLayout L = bobyqa_layout(n, NPT);
  CVB_DCHECK(n >= 1 && NPT >= n + 2);
  BobyqaWorkspace w;
  w.n = n;
  w.NPT = NPT;
  w.NDIM = NPT + n;
  w.NPTM = NPT - n - 1;
  W = W.from(1, L.size);
  auto vec = [&](Int first, Int len) { return W.from(first, len); };
  auto mat = [&](Int first, Int rows, Int cols) {
    W.from(first, rows * cols);  // checks the extent
    return Matrix<Real>(&W(first), rows, rows, cols);
  };
  w.XBASE = vec(L.XBASE, n);
  w.XPT = mat(L.XPT, NPT, n);
  w.FVAL = vec(L.FVAL, NPT);
  w.XOPT = vec(L.XOPT, n);
  w.GOPT = vec(L.GOPT, n);
  w.HQ = vec(L.HQ, n * (n + 1) / 2);
  w.PQ = vec(L.PQ, NPT);
  w.BMAT = mat(L.BMAT, w.NDIM, n);
  w.ZMAT = mat(L.ZMAT, NPT, w.NPTM);
  w.SL = vec(L.SL, n);
  w.SU = vec(L.SU, n);
  w.XNEW = vec(L.XNEW, n);
  w.XALT = vec(L.XALT, n);
  w.D = vec(L.D, n);
  w.VLAG = vec(L.VLAG, w.NDIM);
  w.WSCR = vec(L.WSCR, L.size - L.WSCR + 1);
  return w;
}

// With H = ZMAT ZMAT^T the Z part of the inverse KKT matrix: adds H u to
// VLAG(1..NPT) and returns -|ZMAT^T u|^2, the Z part of BETA.
inline Real add_z_product(const BobyqaWorkspace& w, Slots<const Real> u) {
  Real beta = 0.0;
  for (Int jj = 1; jj <= w.NPTM; ++jj) {
    Real SUM = 0.0;
    for (Int k = 1; k <= w.NPT; ++k) SUM += w.ZMAT(k, jj) * u(k);
    beta -= SUM * SUM;
    for (Int k = 1; k <= w.NPT; ++k) w.VLAG(k) += SUM * w.ZMAT(k, jj);
  }
  return beta;
}

// The denominator of the update that puts the new point in place of point
// k: BETA H(k, k) + VLAG(k)^2.
inline Real update_denominator(const BobyqaWorkspace& w, Real BETA, Int k) {
  Real HDIAG = 0.0;
  for (Int jj = 1; jj <= w.NPTM; ++jj) HDIAG += w.ZMAT(k, jj) * w.ZMAT(k, jj);
  return BETA * HDIAG + w.VLAG(k) * w.VLAG(k);
}

// The history after the workspace: for call k of a pass, the point
// (n words), the values (FOBJ, PFAC*PSUM, PFAC) and the M constraint
// values. Positions are RPARAM slots.
struct BobyqaHistory {
  Int n = 0;
  Int M = 0;
  Int MAXFUN = 0;
  Int LHIST = 0;

  // Calls 1 .. room() have a place; later calls are not stored.
  constexpr Int room() const { return MAXFUN + 1; }
  constexpr bool has_room(Int k) const { return k >= 1 && k <= room(); }
  constexpr Int points(Int k) const { return LHIST + (k - 1) * n; }
  constexpr Int values(Int k) const { return LHIST + (MAXFUN + 1) * n + 3 * (k - 1); }
  constexpr Int constraints(Int k) const { return LHIST + (MAXFUN + 1) * (n + 3) + (k - 1) * M; }
  // The last RPARAM slot the history can use (what the host must provide).
  constexpr Int last() const { return constraints(room() + 1) - 1; }
};

constexpr BobyqaHistory bobyqa_history(Int n, Int NPT, Int MAXFUN, Int M) {
  return BobyqaHistory{n, M, MAXFUN, kBobyqaWorkspaceSlot + bobyqa_layout(n, NPT).size};
}

// The RPARAM a host must provide: parameters, workspace and history.
constexpr Int bobyqa_rparam_slots(Int n, Int NPT, Int MAXFUN, Int M) {
  return bobyqa_history(n, NPT, MAXFUN, M).last();
}

// The same length computed without overflow: false when some step of it,
// or of any history position below it, does not fit in an Int. The
// layout and history formulas above are only used once this holds.
inline bool bobyqa_rparam_slots_fit(Int n, Int NPT, Int MAXFUN, Int M, Int& slots) {
  Int t = 0, u = 0, ws = 0, hist = 0;
  // (NPT + 5)(NPT + n) + 3n(n + 5)/2
  if (__builtin_add_overflow(NPT, 5, &t) || __builtin_add_overflow(NPT, n, &u) || __builtin_mul_overflow(t, u, &ws))
    return false;
  if (__builtin_add_overflow(n, 5, &t) || __builtin_mul_overflow(n, t, &u) || __builtin_mul_overflow(u, 3, &t) ||
      __builtin_add_overflow(ws, t / 2, &ws))
    return false;
  // (MAXFUN + 2)(n + 3 + M) covers the history positions of calls up to
  // room() + 1, which last() reads.
  if (__builtin_add_overflow(MAXFUN, 2, &t) || __builtin_add_overflow(n, 3, &u) || __builtin_add_overflow(u, M, &u) ||
      __builtin_mul_overflow(t, u, &hist))
    return false;
  return !__builtin_add_overflow(kBobyqaWorkspaceSlot, ws, &t) && !__builtin_add_overflow(t, hist, &slots);
}

}  // namespace cvb

#endif  // CVB_OPTIMIZE_BOBYQA_OPTBQA_LAYOUT_H
