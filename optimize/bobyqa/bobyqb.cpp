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
#include "frame/saved.h"
#include "optimize/bobyqa/routines.h"

namespace cvb {

namespace {

constexpr Format kMaxfunReached{"(6X,'RETURN FROM BOBYQA BECAUSE MAXIMUN NUMBER OF',' ITERATIONS HAS BEEN REACHED.')"};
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
[[maybe_unused]] const bool g_registered = register_saved(g_saved);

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
//   kHost     the call returns to the host
enum class Step {
  kSetup,
  kGradient,
  kTrust,
  kShift,
  kRescue,
  kAlt,
  kLagrange,
  kChoose,
  kAsk,
  kArrived,
  kFar,
  kRho,
  kEnd,
  kHost
};

Real dot_row(Matrix<Real> A, Int k, Slots<const Real> v, Int n) {
  Real s = 0.0;
  for (Int j = 1; j <= n; ++j) s += A(k, j) * v(j);
  return s;
}

// One call of the iteration: each step is a member that does its work and
// names the step that follows.
class Iteration {
 public:
  explicit Iteration(const BobyqbArgs& a)
      : a_(a),
        s_(bobyqa1()),
        v_(g_saved),
        w_(a.w),
        n_(a.n),
        NPT_(a.NPT),
        NPTM_(a.w.NPTM),
        WSCR_(a.w.WSCR),
        level_(a.levels.message),
        terminal_(a.levels.terminal) {}

  Step setup();
  Step gradient();
  Step trust();
  Step shift();
  Step rescue();
  Step alt();
  Step lagrange();
  Step choose();
  Step ask();
  Step arrived();
  Step far();
  Step rho();
  Step end();

 private:
  // Parts of the arrival of a value (R2).
  Real model_change() const;
  void adjust_radius(Real FCUR);
  void update_model(Real FCUR, Real DIFF);
  void new_best();
  void gradient_test();
  void choose_knew(Int skip, Slots<const Real> centre, Real DELSQ, Real& SCADEN, Real& BIGLSQ);
  void set_x(Slots<const Real> p);

  const BobyqbArgs& a_;
  cvb_bobyqa1_block& s_;
  BobyqbSaved& v_;
  const BobyqaWorkspace& w_;
  const Int n_;
  const Int NPT_;
  const Int NPTM_;
  const Slots<Real> WSCR_;
  const Int level_;
  const Int terminal_;
  Real DISTSQ_ = 0.0;  // squared distance beyond which a point is far (set by B and R2, read by K)
};

// KNEW search over the points other than `skip` (0: over all), with
// distances measured from `centre`: returns SCADEN and BIGLSQ.
void Iteration::choose_knew(Int skip, Slots<const Real> centre, Real DELSQ, Real& SCADEN, Real& BIGLSQ) {
  SCADEN = 0.0;
  BIGLSQ = 0.0;
  s_.KNEW = 0;
  for (Int k = 1; k <= NPT_; ++k) {
    if (k == skip) continue;
    const Real DEN = update_denominator(w_, s_.BETA, k);
    Real DISTSQ = 0.0;
    for (Int j = 1; j <= n_; ++j) {
      const Real t = w_.XPT(k, j) - centre(j);
      DISTSQ += t * t;
    }
    const Real TEMP = std::max(1.0, (DISTSQ / DELSQ) * (DISTSQ / DELSQ));
    if (TEMP * DEN > SCADEN) {
      SCADEN = TEMP * DEN;
      s_.KNEW = k;
      s_.DENOM = DEN;
    }
    BIGLSQ = std::max(BIGLSQ, TEMP * (w_.VLAG(k) * w_.VLAG(k)));
  }
}

// X from XBASE + p within the bounds, exactly on a bound where p is.
void Iteration::set_x(Slots<const Real> p) {
  for (Int i = 1; i <= n_; ++i) {
    a_.X(i) = std::min(std::max(a_.XL(i), w_.XBASE(i) + p(i)), a_.XU(i));
    if (p(i) == w_.SU(i)) a_.X(i) = a_.XU(i);
    if (p(i) == w_.SL(i)) a_.X(i) = a_.XL(i);
  }
}

Step Iteration::setup() {
  s_.XOPTSQ = 0.0;
  for (Int i = 1; i <= n_; ++i) {
    w_.XOPT(i) = w_.XPT(s_.KOPT, i);
    s_.XOPTSQ += w_.XOPT(i) * w_.XOPT(i);
  }
  s_.FSAVE = w_.FVAL(1);
  if (s_.NF < NPT_) {
    issue(kMsgInitialMaxfun, a_.INFO);
    return Step::kEnd;
  }
  s_.KBASE = 1;
  s_.RHO = a_.RHOBEG;
  s_.DELTA = s_.RHO;
  s_.NRESC = s_.NF;
  s_.NTRITS = 0;
  s_.DIFFA = 0.0;
  s_.DIFFB = 0.0;
  s_.ITEST = 0;
  s_.NFSAV = s_.NF;
  return Step::kGradient;
}

Step Iteration::gradient() {
  if (s_.KOPT != s_.KBASE) {
    Int IH = 0;
    for (Int j = 1; j <= n_; ++j) {
      for (Int i = 1; i <= j; ++i) {
        ++IH;
        if (i < j) w_.GOPT(j) += w_.HQ(IH) * w_.XOPT(i);
        w_.GOPT(i) += w_.HQ(IH) * w_.XOPT(j);
      }
    }
    if (s_.NF > NPT_) {
      for (Int k = 1; k <= NPT_; ++k) {
        const Real TEMP = w_.PQ(k) * dot_row(w_.XPT, k, w_.XOPT, n_);
        for (Int i = 1; i <= n_; ++i) w_.GOPT(i) += TEMP * w_.XPT(k, i);
      }
    }
  }
  return Step::kTrust;
}

Step Iteration::trust() {
  CVB_TRSBOX(n_, NPT_, w_.XPT, w_.XOPT, w_.GOPT, w_.HQ, w_.PQ, w_.SL, w_.SU, s_.DELTA, w_.XNEW, w_.D, WSCR_.from(1, n_),
             WSCR_.from(n_ + 1, n_), WSCR_.from(2 * n_ + 1, n_), WSCR_.from(3 * n_ + 1, n_), WSCR_.from(4 * n_ + 1, n_),
             v_.DSQ, v_.CRVMIN);
  s_.DNORM = std::min(s_.DELTA, std::sqrt(v_.DSQ));
  // Written as a negated < so that a NaN length counts as not short.
  if (!(s_.DNORM < 0.5 * s_.RHO)) {
    ++s_.NTRITS;
    return Step::kShift;
  }
  // A short step: reduce RHO unless the model is too inaccurate for that,
  // in which case a far point is moved first.
  s_.NTRITS = -1;
  DISTSQ_ = (10.0 * s_.RHO) * (10.0 * s_.RHO);
  if (s_.NF <= s_.NFSAV + 2) return Step::kFar;
  const Real ERRBIG = std::max({s_.DIFFA, s_.DIFFB, v_.DIFFC});
  const Real FRHOSQ = 0.125 * s_.RHO * s_.RHO;
  if (v_.CRVMIN > 0.0 && ERRBIG > FRHOSQ * v_.CRVMIN) return Step::kFar;
  const Real BDTOL = ERRBIG / s_.RHO;
  for (Int j = 1; j <= n_; ++j) {
    Real BDTEST = BDTOL;
    if (w_.XNEW(j) == w_.SL(j)) BDTEST = WSCR_(j);
    if (w_.XNEW(j) == w_.SU(j)) BDTEST = -WSCR_(j);
    if (BDTEST < BDTOL) {
      Real CURV = w_.HQ((j + j * j) / 2);
      for (Int k = 1; k <= NPT_; ++k) CURV += w_.PQ(k) * (w_.XPT(k, j) * w_.XPT(k, j));
      BDTEST += 0.5 * CURV * s_.RHO;
      if (BDTEST < BDTOL) return Step::kFar;
    }
  }
  return Step::kRho;
}

Step Iteration::shift() {
  if (v_.DSQ <= 1.0e-3 * s_.XOPTSQ) {
    const Real FRACSQ = 0.25 * s_.XOPTSQ;
    Real SUMPQ = 0.0;
    for (Int k = 1; k <= NPT_; ++k) {
      SUMPQ += w_.PQ(k);
      // The sum starts from -XOPTSQ/2, as published.
      Real SUM = -0.5 * s_.XOPTSQ;
      for (Int i = 1; i <= n_; ++i) SUM += w_.XPT(k, i) * w_.XOPT(i);
      WSCR_(NPT_ + k) = SUM;
      const Real TEMP = FRACSQ - 0.5 * SUM;
      for (Int i = 1; i <= n_; ++i) {
        WSCR_(i) = w_.BMAT(k, i);
        w_.VLAG(i) = SUM * w_.XPT(k, i) + TEMP * w_.XOPT(i);
        const Int IP = NPT_ + i;
        for (Int j = 1; j <= i; ++j) w_.BMAT(IP, j) = w_.BMAT(IP, j) + WSCR_(i) * w_.VLAG(j) + w_.VLAG(i) * WSCR_(j);
      }
    }
    for (Int jj = 1; jj <= NPTM_; ++jj) {
      Real SUMZ = 0.0, SUMW = 0.0;
      for (Int k = 1; k <= NPT_; ++k) {
        SUMZ += w_.ZMAT(k, jj);
        w_.VLAG(k) = WSCR_(NPT_ + k) * w_.ZMAT(k, jj);
        SUMW += w_.VLAG(k);
      }
      for (Int j = 1; j <= n_; ++j) {
        Real SUM = (FRACSQ * SUMZ - 0.5 * SUMW) * w_.XOPT(j);
        for (Int k = 1; k <= NPT_; ++k) SUM += w_.VLAG(k) * w_.XPT(k, j);
        WSCR_(j) = SUM;
        for (Int k = 1; k <= NPT_; ++k) w_.BMAT(k, j) += SUM * w_.ZMAT(k, jj);
      }
      for (Int i = 1; i <= n_; ++i) {
        const Int IP = i + NPT_;
        for (Int j = 1; j <= i; ++j) w_.BMAT(IP, j) += WSCR_(i) * WSCR_(j);
      }
    }
    Int IH = 0;
    for (Int j = 1; j <= n_; ++j) {
      WSCR_(j) = -0.5 * SUMPQ * w_.XOPT(j);
      for (Int k = 1; k <= NPT_; ++k) {
        WSCR_(j) += w_.PQ(k) * w_.XPT(k, j);
        w_.XPT(k, j) -= w_.XOPT(j);
      }
      for (Int i = 1; i <= j; ++i) {
        ++IH;
        w_.HQ(IH) = w_.HQ(IH) + WSCR_(i) * w_.XOPT(j) + w_.XOPT(i) * WSCR_(j);
        w_.BMAT(NPT_ + i, j) = w_.BMAT(NPT_ + j, i);
      }
    }
    for (Int i = 1; i <= n_; ++i) {
      w_.XBASE(i) += w_.XOPT(i);
      w_.XNEW(i) -= w_.XOPT(i);
      w_.SL(i) -= w_.XOPT(i);
      w_.SU(i) -= w_.XOPT(i);
      w_.XOPT(i) = 0.0;
    }
    s_.XOPTSQ = 0.0;
  }
  return s_.NTRITS == 0 ? Step::kAlt : Step::kLagrange;
}

Step Iteration::rescue() {
  const bool resumed = a_.IWORK(kBqaResume) == static_cast<Int>(BobyqaResume::kRescue);
  if (!resumed) {
    s_.NFSAV = s_.NF;
    s_.KBASE = s_.KOPT;
  }
  const RescueScratch r = rescue_scratch(w_);
  CVB_RESCUE({.n = n_,
              .NPT = NPT_,
              .XL = a_.XL,
              .XU = a_.XU,
              .levels = a_.levels,
              .MAXFUN = a_.MAXFUN,
              .w = w_,
              .PTSAUX = r.PTSAUX,
              .PTSID = r.PTSID,
              .RW = r.RW,
              .IWORK = a_.IWORK,
              .FPEN = a_.FPEN});
  if (a_.IWORK(kBqaResume) > 0) {
    // ISTAT stays as the host passed it.
    for (Int i = 1; i <= n_; ++i) a_.X(i) = r.RW(i);
    return Step::kHost;
  }
  s_.XOPTSQ = 0.0;
  if (s_.KOPT != s_.KBASE) {
    for (Int i = 1; i <= n_; ++i) {
      w_.XOPT(i) = w_.XPT(s_.KOPT, i);
      s_.XOPTSQ += w_.XOPT(i) * w_.XOPT(i);
    }
  }
  if (s_.NF < 0) {
    s_.NF = a_.MAXFUN;
    if (level_ >= kStdoutLevel) bobyqa_stdout(kMaxfunReached);
    return Step::kEnd;
  }
  s_.NRESC = s_.NF;
  if (s_.NFSAV < s_.NF) {
    s_.NFSAV = s_.NF;
    return Step::kGradient;
  }
  return s_.NTRITS > 0 ? Step::kTrust : Step::kAlt;
}

Step Iteration::alt() {
  CVB_ALTMOV(n_, NPT_, w_.XPT, w_.XOPT, w_.BMAT, w_.ZMAT, w_.NDIM, w_.SL, w_.SU, s_.KOPT, s_.KNEW, v_.ADELT, w_.XNEW,
             w_.XALT, v_.ALPHA, v_.CAUCHY, WSCR_.from(1, n_), WSCR_.from(n_ + 1, NPT_), WSCR_);
  for (Int i = 1; i <= n_; ++i) w_.D(i) = w_.XNEW(i) - w_.XOPT(i);
  return Step::kLagrange;
}

Step Iteration::lagrange() {
  for (Int k = 1; k <= NPT_; ++k) {
    Real SUMA = 0.0, SUMB = 0.0, SUM = 0.0;
    for (Int j = 1; j <= n_; ++j) {
      SUMA += w_.XPT(k, j) * w_.D(j);
      SUMB += w_.XPT(k, j) * w_.XOPT(j);
      SUM += w_.BMAT(k, j) * w_.D(j);
    }
    WSCR_(k) = SUMA * (0.5 * SUMA + SUMB);
    w_.VLAG(k) = SUM;
    WSCR_(NPT_ + k) = SUMA;
  }
  s_.BETA = add_z_product(w_, WSCR_);
  v_.DSQ = 0.0;
  Real BSUM = 0.0, DX = 0.0;
  for (Int j = 1; j <= n_; ++j) {
    v_.DSQ += w_.D(j) * w_.D(j);
    Real SUM = 0.0;
    for (Int k = 1; k <= NPT_; ++k) SUM += WSCR_(k) * w_.BMAT(k, j);
    BSUM += SUM * w_.D(j);
    const Int JP = NPT_ + j;
    for (Int i = 1; i <= n_; ++i) SUM += w_.BMAT(JP, i) * w_.D(i);
    w_.VLAG(JP) = SUM;
    BSUM += SUM * w_.D(j);
    DX += w_.D(j) * w_.XOPT(j);
  }
  s_.BETA = DX * DX + v_.DSQ * (s_.XOPTSQ + DX + DX + 0.5 * v_.DSQ) + s_.BETA - BSUM;
  w_.VLAG(s_.KOPT) += 1.0;
  return Step::kChoose;
}

Step Iteration::choose() {
  if (s_.NTRITS == 0) {
    const Real VK = w_.VLAG(s_.KNEW);
    s_.DENOM = VK * VK + v_.ALPHA * s_.BETA;
    if (s_.DENOM < v_.CAUCHY && v_.CAUCHY > 0.0) {
      for (Int i = 1; i <= n_; ++i) {
        w_.XNEW(i) = w_.XALT(i);
        w_.D(i) = w_.XNEW(i) - w_.XOPT(i);
      }
      v_.CAUCHY = 0.0;
      return Step::kLagrange;
    }
    if (s_.DENOM <= 0.5 * (VK * VK)) {
      if (s_.NF > s_.NRESC) return Step::kRescue;
      issue(kMsgCancellation, a_.INFO);
      return Step::kEnd;
    }
    return Step::kAsk;
  }
  Real SCADEN = 0.0, BIGLSQ = 0.0;
  choose_knew(s_.KOPT, w_.XOPT, s_.DELTA * s_.DELTA, SCADEN, BIGLSQ);
  if (SCADEN <= 0.5 * BIGLSQ) {
    if (s_.NF > s_.NRESC) return Step::kRescue;
    if (level_ >= kStdoutLevel) bobyqa_stdout(kCancellation);
    return Step::kEnd;
  }
  return Step::kAsk;
}

Step Iteration::ask() {
  set_x(w_.XNEW);
  if (s_.NF >= a_.MAXFUN) {
    issue(kMsgMaxfun, a_.INFO);
    return Step::kEnd;
  }
  a_.ISTAT = as_int(BobyqaStatus::kEvaluate);
  a_.IWORK(kBqaResume) = static_cast<Int>(BobyqaResume::kIteration);
  return Step::kHost;
}

// The change of the model from XOPT to XOPT + D (VQUAD).
Real Iteration::model_change() const {
  Real VQUAD = 0.0;
  Int IH = 0;
  for (Int j = 1; j <= n_; ++j) {
    VQUAD += w_.D(j) * w_.GOPT(j);
    for (Int i = 1; i <= j; ++i) {
      ++IH;
      Real TEMP = w_.D(i) * w_.D(j);
      if (i == j) TEMP *= 0.5;
      VQUAD += w_.HQ(IH) * TEMP;
    }
  }
  for (Int k = 1; k <= NPT_; ++k) VQUAD += 0.5 * w_.PQ(k) * (WSCR_(NPT_ + k) * WSCR_(NPT_ + k));
  return VQUAD;
}

// The trust-region radius after a trust-region step, by the ratio of the
// actual to the predicted reduction; with a new best point the point to
// drop is chosen afresh around XNEW.
void Iteration::adjust_radius(Real FCUR) {
  v_.RATIO = (FCUR - s_.FOPT) / s_.VQUAD;
  if (v_.RATIO <= 0.1) {
    s_.DELTA = std::min(0.5 * s_.DELTA, s_.DNORM);
  } else if (v_.RATIO <= 0.7) {
    s_.DELTA = std::max(0.5 * s_.DELTA, s_.DNORM);
  } else {
    s_.DELTA = std::max(0.5 * s_.DELTA, s_.DNORM + s_.DNORM);
  }
  if (s_.DELTA <= 1.5 * s_.RHO) s_.DELTA = s_.RHO;
  if (FCUR < s_.FOPT) {
    const Int KSAV = s_.KNEW;
    const Real DENSAV = s_.DENOM;
    Real SCADEN = 0.0, BIGLSQ = 0.0;
    choose_knew(0, w_.XNEW, s_.DELTA * s_.DELTA, SCADEN, BIGLSQ);
    if (SCADEN <= 0.5 * BIGLSQ) {
      s_.KNEW = KSAV;
      s_.DENOM = DENSAV;
    }
  }
}

// The model takes the new point in place of KNEW: BMAT and ZMAT, the
// second derivatives, the values and GOPT.
void Iteration::update_model(Real FCUR, Real DIFF) {
  const Int KNEW = s_.KNEW;
  CVB_UPDATE(n_, NPT_, w_.BMAT, w_.ZMAT, w_.NDIM, w_.VLAG, s_.BETA, s_.DENOM, KNEW, WSCR_.from(1, w_.NDIM));
  const Real PQOLD = w_.PQ(KNEW);
  w_.PQ(KNEW) = 0.0;
  Int IH = 0;
  for (Int i = 1; i <= n_; ++i) {
    const Real TEMP = PQOLD * w_.XPT(KNEW, i);
    for (Int j = 1; j <= i; ++j) {
      ++IH;
      w_.HQ(IH) += TEMP * w_.XPT(KNEW, j);
    }
  }
  for (Int jj = 1; jj <= NPTM_; ++jj) {
    const Real TEMP = DIFF * w_.ZMAT(KNEW, jj);
    for (Int k = 1; k <= NPT_; ++k) w_.PQ(k) += TEMP * w_.ZMAT(k, jj);
  }
  w_.FVAL(KNEW) = FCUR;
  for (Int i = 1; i <= n_; ++i) {
    w_.XPT(KNEW, i) = w_.XNEW(i);
    WSCR_(i) = w_.BMAT(KNEW, i);
  }
  for (Int k = 1; k <= NPT_; ++k) {
    Real SUMA = 0.0;
    for (Int jj = 1; jj <= NPTM_; ++jj) SUMA += w_.ZMAT(KNEW, jj) * w_.ZMAT(k, jj);
    const Real SUMB = dot_row(w_.XPT, k, w_.XOPT, n_);
    const Real TEMP = SUMA * SUMB;
    for (Int i = 1; i <= n_; ++i) WSCR_(i) += TEMP * w_.XPT(k, i);
  }
  for (Int i = 1; i <= n_; ++i) w_.GOPT(i) += DIFF * WSCR_(i);
}

// KNEW, now holding XNEW, becomes the best point: XOPT moves there and
// GOPT with it.
void Iteration::new_best() {
  s_.KOPT = s_.KNEW;
  s_.XOPTSQ = 0.0;
  Int IH = 0;
  for (Int j = 1; j <= n_; ++j) {
    w_.XOPT(j) = w_.XNEW(j);
    s_.XOPTSQ += w_.XOPT(j) * w_.XOPT(j);
    for (Int i = 1; i <= j; ++i) {
      ++IH;
      if (i < j) w_.GOPT(j) += w_.HQ(IH) * w_.D(i);
      w_.GOPT(i) += w_.HQ(IH) * w_.D(j);
    }
  }
  for (Int k = 1; k <= NPT_; ++k) {
    const Real TEMP = w_.PQ(k) * dot_row(w_.XPT, k, w_.D, n_);
    for (Int i = 1; i <= n_; ++i) w_.GOPT(i) += TEMP * w_.XPT(k, i);
  }
}

// Would the least-Frobenius-norm model have a much smaller gradient?
// Three times in a row: take it.
void Iteration::gradient_test() {
  for (Int k = 1; k <= NPT_; ++k) {
    w_.VLAG(k) = w_.FVAL(k) - w_.FVAL(s_.KOPT);
    WSCR_(k) = 0.0;
  }
  for (Int j = 1; j <= NPTM_; ++j) {
    Real SUM = 0.0;
    for (Int k = 1; k <= NPT_; ++k) SUM += w_.ZMAT(k, j) * w_.VLAG(k);
    for (Int k = 1; k <= NPT_; ++k) WSCR_(k) += SUM * w_.ZMAT(k, j);
  }
  for (Int k = 1; k <= NPT_; ++k) {
    WSCR_(NPT_ + k) = WSCR_(k);
    WSCR_(k) = dot_row(w_.XPT, k, w_.XOPT, n_) * WSCR_(k);
  }
  Real GQSQ = 0.0, GISQ = 0.0;
  for (Int i = 1; i <= n_; ++i) {
    Real SUM = 0.0;
    for (Int k = 1; k <= NPT_; ++k) SUM = SUM + w_.BMAT(k, i) * w_.VLAG(k) + w_.XPT(k, i) * WSCR_(k);
    if (w_.XOPT(i) == w_.SL(i)) {
      const Real g = std::min(0.0, w_.GOPT(i)), t = std::min(0.0, SUM);
      GQSQ += g * g;
      GISQ += t * t;
    } else if (w_.XOPT(i) == w_.SU(i)) {
      const Real g = std::max(0.0, w_.GOPT(i)), t = std::max(0.0, SUM);
      GQSQ += g * g;
      GISQ += t * t;
    } else {
      GQSQ += w_.GOPT(i) * w_.GOPT(i);
      GISQ += SUM * SUM;
    }
    w_.VLAG(NPT_ + i) = SUM;
  }
  ++s_.ITEST;
  if (GQSQ < 10.0 * GISQ) s_.ITEST = 0;
  if (s_.ITEST >= 3) {
    for (Int i = 1; i <= std::max(NPT_, n_); ++i) {
      if (i <= n_) w_.GOPT(i) = w_.VLAG(NPT_ + i);
      if (i <= NPT_) w_.PQ(i) = WSCR_(NPT_ + i);
    }
    for (Int ih = 1; ih <= n_ * (n_ + 1) / 2; ++ih) w_.HQ(ih) = 0.0;
    s_.ITEST = 0;
  }
}

Step Iteration::arrived() {
  a_.IWORK(kBqaResume) = static_cast<Int>(BobyqaResume::kStart);
  const Real FCUR = s_.FCUR;
  if (level_ >= kTraceValue) {
    CVB_BQPRNT(BqprntBlock::kValue, n_, a_.X, a_.XL, a_.XU, a_.FPEN, FCUR, true, terminal_ >= kTraceValue);
  }
  if (s_.NTRITS == -1) {
    // The value at the last short step: kept if it is the least.
    s_.FSAVE = FCUR;
    return Step::kEnd;
  }
  s_.FOPT = w_.FVAL(s_.KOPT);
  s_.VQUAD = model_change();
  const Real DIFF = FCUR - s_.FOPT - s_.VQUAD;
  v_.DIFFC = s_.DIFFB;
  s_.DIFFB = s_.DIFFA;
  s_.DIFFA = std::abs(DIFF);
  if (s_.DNORM > s_.RHO) s_.NFSAV = s_.NF;

  if (s_.NTRITS > 0) {
    if (s_.VQUAD >= 0.0) {
      issue(kMsgNoReduction, a_.INFO);
      return Step::kEnd;
    }
    adjust_radius(FCUR);
  }
  update_model(FCUR, DIFF);
  if (FCUR < s_.FOPT) new_best();
  if (s_.NTRITS > 0) gradient_test();

  if (s_.NTRITS == 0 || FCUR <= s_.FOPT + 0.1 * s_.VQUAD) return Step::kTrust;
  DISTSQ_ = std::max((2.0 * s_.DELTA) * (2.0 * s_.DELTA), (10.0 * s_.RHO) * (10.0 * s_.RHO));
  return Step::kFar;
}

Step Iteration::far() {
  s_.KNEW = 0;
  for (Int k = 1; k <= NPT_; ++k) {
    Real SUM = 0.0;
    for (Int j = 1; j <= n_; ++j) {
      const Real t = w_.XPT(k, j) - w_.XOPT(j);
      SUM += t * t;
    }
    if (SUM > DISTSQ_) {
      s_.KNEW = k;
      DISTSQ_ = SUM;
    }
  }
  if (s_.KNEW > 0) {
    const Real DIST = std::sqrt(DISTSQ_);
    if (s_.NTRITS == -1) {
      s_.DELTA = std::min(0.1 * s_.DELTA, 0.5 * DIST);
      if (s_.DELTA <= 1.5 * s_.RHO) s_.DELTA = s_.RHO;
    }
    s_.NTRITS = 0;
    v_.ADELT = std::max(std::min(0.1 * DIST, s_.DELTA), s_.RHO);
    v_.DSQ = v_.ADELT * v_.ADELT;
    return Step::kShift;
  }
  if (s_.NTRITS == -1) return Step::kRho;
  if (v_.RATIO > 0.0 || std::max(s_.DELTA, s_.DNORM) > s_.RHO) return Step::kTrust;
  return Step::kRho;
}

Step Iteration::rho() {
  if (!(s_.RHO > a_.RHOEND)) return s_.NTRITS == -1 ? Step::kAsk : Step::kEnd;
  s_.DELTA = 0.5 * s_.RHO;
  v_.RATIO = s_.RHO / a_.RHOEND;
  if (v_.RATIO <= 16.0) {
    s_.RHO = a_.RHOEND;
  } else if (v_.RATIO <= 250.0) {
    s_.RHO = std::sqrt(v_.RATIO) * a_.RHOEND;
  } else {
    s_.RHO = 0.1 * s_.RHO;
  }
  s_.DELTA = std::max(s_.DELTA, s_.RHO);
  if (level_ >= kTraceNewRho) {
    std::vector<Real> best(static_cast<std::size_t>(n_));
    for (Int i = 1; i <= n_; ++i) best[static_cast<std::size_t>(i - 1)] = w_.XBASE(i) + w_.XOPT(i);
    CVB_BQPRNT(BqprntBlock::kNewRho, n_, Slots<const Real>(best.data(), n_), a_.XL, a_.XU, a_.FPEN, w_.FVAL(s_.KOPT),
               true, terminal_ >= kTraceNewRho);
  }
  s_.NTRITS = 0;
  s_.NFSAV = s_.NF;
  return Step::kTrust;
}

Step Iteration::end() {
  if (w_.FVAL(s_.KOPT) <= s_.FSAVE) {
    set_x(w_.XOPT);
    s_.FCUR = w_.FVAL(s_.KOPT);
  }
  if (level_ >= kTraceReturn) {
    CVB_BQPRNT(BqprntBlock::kReturn, n_, a_.X, a_.XL, a_.XU, a_.FPEN, s_.FCUR, true, terminal_ >= kTraceReturn);
  }
  a_.ISTAT = as_int(BobyqaStatus::kEnded);
  a_.IWORK(kBqaResume) = static_cast<Int>(BobyqaResume::kStart);
  return Step::kHost;
}

}  // namespace

namespace for_testing::bobyqb {
void reset_saved_for_testing() { g_saved = BobyqbSaved{}; }
}  // namespace for_testing::bobyqb

void CVB_BOBYQB(const BobyqbArgs& a) {
  Step step;
  const Int code = a.IWORK(kBqaResume);
  if (code == static_cast<Int>(BobyqaResume::kIteration)) {
    step = Step::kArrived;
  } else if (code == static_cast<Int>(BobyqaResume::kRescue)) {
    step = Step::kRescue;
  } else {
    // Codes above 3 count as 1, codes below 0 as 0.
    if (!CVB_PRELIM(a, code > 0)) return;
    step = Step::kSetup;
  }

  Iteration it(a);
  for (;;) {
    switch (step) {
      case Step::kSetup: step = it.setup(); break;
      case Step::kGradient: step = it.gradient(); break;
      case Step::kTrust: step = it.trust(); break;
      case Step::kShift: step = it.shift(); break;
      case Step::kRescue: step = it.rescue(); break;
      case Step::kAlt: step = it.alt(); break;
      case Step::kLagrange: step = it.lagrange(); break;
      case Step::kChoose: step = it.choose(); break;
      case Step::kAsk: step = it.ask(); break;
      case Step::kArrived: step = it.arrived(); break;
      case Step::kFar: step = it.far(); break;
      case Step::kRho: step = it.rho(); break;
      case Step::kEnd: step = it.end(); break;
      case Step::kHost: return;
    }
  }
}

}  // namespace cvb
