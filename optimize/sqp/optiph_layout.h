// The SQP block's vectors: the parameter slots it reads, the history it
// records in RPARAM, the areas of RWORK and the slots of IWORK. The only
// place that knows these offsets; everything else takes the named views.
//
// Sizes: N variables (NTEAR = N - NDEC tear variables first, then the NDEC
// decision variables), M functions (NTEAR tear equations, then the
// constraints), NCON recorded constraints, P = IPARAM(3) iterations of
// history after iteration 0. KIW and KIW31 place the integer maps.
#ifndef CVB_OPTIMIZE_SQP_OPTIPH_LAYOUT_H
#define CVB_OPTIMIZE_SQP_OPTIPH_LAYOUT_H

#include "cvb/host.h"
#include "frame/slots.h"

namespace cvb::sqp {

// ---------------------------------------------------------------- IPARAM
inline constexpr Int kIpDgoptInt = 1;      // handed to HSQ_DGOPT1
inline constexpr Int kIpOptionCode = 2;    // >= 50 packs options; mod 50 initial tear iterations
inline constexpr Int kIpHistory = 3;       // P
inline constexpr Int kIpNlimit = 4;        // NLIMIT
inline constexpr Int kIpVf02Int = 6;       // handed to HSQ_VF02AA
inline constexpr Int kIpTrials = 7;        // step trials of the derivative routine
inline constexpr Int kIpFinalTears = 8;    // tear iterations of the final convergence
inline constexpr Int kIpPlots = 9;         // not 0: the report plots the histories
inline constexpr Int kIpLibInt13 = 13;     // handed to HSQ_VF02AA and HSQ_PSLP1
inline constexpr Int kIpSearchTears = 15;  // tear iterations per line-search point
inline constexpr Int kIpMaxSearch = 17;    // line-search steps
inline constexpr Int kIpStepMethod = 18;   // 1 range, 2 value, 3 absolute
inline constexpr Int kIpStepSign = 19;     // 2 positive steps
inline constexpr Int kIpKalg = 20;         // KALG
inline constexpr Int kIpTwoPoint = 21;     // OPTCOD = slot 21 + 10 + 100 slot 22
inline constexpr Int kIpNoise = 22;
inline constexpr Int kIpLibInt23 = 23;  // handed to the library routines
inline constexpr Int kIpRestartOnSearch = 24;
inline constexpr Int kIpLibInt25 = 25;  // clamped to 1..5
inline constexpr Int kIparamLength = 25;

// ---------------------------------------------------------------- RPARAM
inline constexpr Int kRpLibReal = 1;  // handed to the library routines
inline constexpr Int kRpTearBox = 2;  // tear step-box factor while limited
inline constexpr Int kRpObjTol = 3;   // objective tolerance
inline constexpr Int kRpWegMin = 5;   // bounds of the Wegstein factor
inline constexpr Int kRpWegMax = 6;
inline constexpr Int kRpPertClass20 = 8;  // relative steps of tear variables by class
inline constexpr Int kRpPertClass40 = 9;
inline constexpr Int kRpPertOther = 10;
inline constexpr Int kRpPertClass13 = 11;
inline constexpr Int kRpStepFloor = 12;  // floor of the value in method-2 steps
inline constexpr Int kRparamFixed = 12;

// RPARAM beyond slot 12 for D decision variables, P iterations after
// iteration 0 and C recorded constraints (k = 0..P):
//   12 + j            step of decision variable j
//   12 + D + j        its scale divisor
//   12 + 2D + j       its MAX-STEP
//   XHIST + kD + j-1  its value at iteration k
//   H1 + k, H2 + k, H3 + k, H4 + k  objective, Lagrangian, library slot 10,
//                     largest constraint error over tolerance
//   HC + kC + c-1     constraint c at iteration k
//   HSP + c-1         shadow price of constraint c
//   H6 + k            the library's count plus 0.01 (single precision)
struct HistoryLayout {
  Int STEP, SCALEDIV, MAXSTEP, XHIST, H1, H2, H3, H4, HC, HSP, H6;
  Int length;  // slots of RPARAM used
};

constexpr HistoryLayout history_layout(Int D, Int P, Int C) {
  HistoryLayout h{};
  h.STEP = 13;
  h.SCALEDIV = 13 + D;
  h.MAXSTEP = 13 + 2 * D;
  h.XHIST = 13 + 3 * D;
  h.H1 = h.XHIST + D * (P + 1);
  h.H2 = h.H1 + P + 1;
  h.H3 = h.H2 + P + 1;
  h.H4 = h.H3 + P + 1;
  h.HC = h.H4 + P + 1;
  h.HSP = h.HC + C * (P + 1);
  h.H6 = h.HSP + C;
  h.length = h.H6 + P;
  return h;
}

// A vector indexed by the iteration k = 0, 1, ...: at(k) is slot H + k.
struct IterSlots {
  Slots<Real> v;  // slot 1 is iteration 0
  Real& operator()(Int k) const { return v(k + 1); }
};

// --------------------------------------------------------------- RWORK
// First slot of each area; lengths in the comments. The derivative
// matrix has leading dimension max(M, 1).
struct RworkLayout {
  Int LJAC;    // M(N+1): derivatives of the functions
  Int LXB;     // N+1: point exchanged with the library
  Int LDXU;    // N+1+M: upper step bounds
  Int LDXL;    // N+1+M: lower step bounds (negative)
  Int LSMALL;  // N+1+M: 1.0E-6 before each HSQ_VF02AA call
  Int LXS;     // N: variable scales
  Int LFS;     // M: function scales
  Int LFC;     // M: scaled function values given to the library
  Int LGRAD;   // N+1: objective gradient
  Int LFOBJ;   // 2N+2: scaled objective, its scale, the signed steps
  Int LDIR;    // N+1: search direction
  Int LHESS;   // (N+1)^2: Hessian approximation
  Int LHLIB;   // N+1: given to the library
  Int LLAM;    // M: Lagrange multipliers
  Int LRES;    // 25: library results (LRES + k is slot k)
  Int LWEG;    // NTEAR: first bounded-Wegstein vector
  Int LWEG2;   // M+1: second bounded-Wegstein vector
  Int LFERR;   // M+1: relative errors, objective first
  Int LFPT;    // N M: functions at the perturbed points
  Int LOBJP;   // N: objective at the perturbed points
  Int LXPT;    // N: base copy, then perturbed values
  Int LLIB;    // rest: library workspace
};

inline constexpr Int kResultSlots = HSQ_RES_FIRST + HSQ_RES_WORDS;  // slot 0, then up to 24

constexpr RworkLayout rwork_layout(Int N, Int M, Int NTEAR) {
  RworkLayout l{};
  l.LJAC = 1;
  l.LXB = M * (N + 1) + 1;
  l.LDXU = l.LXB + N + 1;
  l.LDXL = l.LDXU + N + 1 + M;
  l.LSMALL = l.LDXL + N + 1 + M;
  l.LXS = l.LSMALL + N + 1 + M;
  l.LFS = l.LXS + N;
  l.LFC = l.LFS + M;
  l.LGRAD = l.LFC + M;
  l.LFOBJ = l.LGRAD + N + 1;
  l.LDIR = l.LFOBJ + 2 * N + 2;
  l.LHESS = l.LDIR + N + 1;
  l.LHLIB = l.LHESS + (N + 1) * (N + 1);
  l.LLAM = l.LHLIB + N + 1;
  l.LRES = l.LLAM + M;
  l.LWEG = l.LLAM + M + kResultSlots;
  l.LWEG2 = l.LWEG + NTEAR;
  l.LFERR = l.LWEG + NTEAR + M + 1;
  l.LFPT = l.LFERR + M + 1;
  l.LOBJP = l.LFPT + N * M;
  l.LXPT = l.LOBJP + N;
  l.LLIB = l.LXPT + N;
  return l;
}

// What the kernel itself hands past LLIB to the library (DGOPT1 and PSLP1
// take a part of the library workspace as a separate vector).
constexpr Int library_reserve(Int KALG, Int N, Int M) {
  if (KALG == 2) return 7 * N + 1 + 4 * M;
  if (KALG == 3 || KALG == 4) return 3 * N + 6 * M;
  return 0;
}

// The library's workspace from LLIB on, by KALG; and the RWORK length a
// host allocates for it.
constexpr Int library_length(Int KALG, Int N, Int M) {
  return KALG == 1 ? 3 * N + 3 * M + 25 : KALG == 2 ? 10 * N + 7 * M + 26 : 5 * N + 8 * M + 25;
}
constexpr Int rwork_length(Int N, Int M, Int NTEAR, Int KALG) {
  return rwork_layout(N, M, NTEAR).LLIB - 1 + library_length(KALG, N, M);
}

// Results slots of the library (RWORK(LRES + k)): the HSQ_RES_ names of
// cvb/host.h. Constraint error ratio and line-search quality by KALG
// (PSLP1: ratio only).
constexpr Int result_error_ratio(Int KALG) {
  return KALG == 1 ? HSQ_RES_ERROR_VF02AA : KALG == 2 ? HSQ_RES_ERROR_DGOPT1 : HSQ_RES_ERROR_PSLP1;
}
constexpr Int result_quality(Int KALG) { return KALG == 1 ? HSQ_RES_QUALITY_VF02AA : HSQ_RES_QUALITY_DGOPT1; }

// --------------------------------------------------------------- IWORK
inline constexpr Int kIwItrtyp = 1;     // ITRTYP
inline constexpr Int kIwPertState = 2;  // state of the derivative routine
inline constexpr Int kIwTearCount = 3;  // tear iterations
inline constexpr Int kIwMode = 4;       // MODE
inline constexpr Int kIwRestart = 5;    // odd: restart of the derivative options pending
inline constexpr Int kIwLibrary = 6;    // first slot of the library's integer area
inline constexpr Int kIwLs7 = 7;        // line-search counters and limits of the library
inline constexpr Int kIwLs8 = 8;
inline constexpr Int kIwLs9 = 9;
inline constexpr Int kIwLs10 = 10;
inline constexpr Int kIwLs11 = 11;
inline constexpr Int kIwCount14 = 14;      // the count recorded in H6
inline constexpr Int kIwInfo6 = 15;        // copy of INFO(6)
inline constexpr Int kIwPertK = 16;        // derivative routine: variable in order
inline constexpr Int kIwPertTrials = 17;   //   its step trials (noise evaluations)
inline constexpr Int kIwPertSettled = 18;  //   1: its step is settled
inline constexpr Int kIwNoiseCount = 19;   //   derivative evaluations that estimated the noise
inline constexpr Int kIwCleared = 19;      // slots 1..19 are cleared on a pass's first call
// The iteration count of the library: IWORK(6), IWORK(8) for KALG 2.
constexpr Int iteration_slot(Int KALG) { return KALG == 2 ? 8 : 6; }

// The least KIW: the integer maps right after the fixed slots and the
// flags (no integer workspace of HSQ_VF02AA's own).
constexpr Int least_kiw(Int N) { return 2 * N + 20; }

// Areas of IWORK past the fixed slots.
struct IworkLayout {
  Int FIXED;   // N flags, 1 = fixed (IWORK(19 + i))
  Int LIBW;    // integer workspace of HSQ_VF02AA, KIW - 2N - 20 words
  Int LIBWN;   //   its length
  Int MAP;     // N: perturbation order (KIW + 1 ..)
  Int GROUP;   // NTEAR: stream group of each tear variable (KIW + N + 1 ..)
  Int KTYP;    // NTEAR: kind code of each tear variable
  Int length;  // slots of IWORK used
};

constexpr IworkLayout iwork_layout(Int N, Int NTEAR, Int KIW, Int KIW31) {
  IworkLayout l{};
  l.FIXED = 20;
  l.LIBW = 2 * N + 20;
  l.LIBWN = KIW - 2 * N - 20;
  l.MAP = KIW + 1;
  l.GROUP = KIW + N + 1;
  l.KTYP = KIW + N + 1 + KIW31 * N + NTEAR;
  l.length = l.KTYP + NTEAR - 1;
  return l;
}

// ---------------------------------------------------------------- views
struct RworkViews {
  Matrix<Real> JAC;  // M x (N+1), leading dimension max(M, 1)
  Slots<Real> XB;
  Slots<Real> DXU;
  Slots<Real> DXL;
  Slots<Real> SMALL;
  Slots<Real> XS;
  Slots<Real> FS;
  Slots<Real> FC;
  Slots<Real> GRAD;
  Real& FOBJS;       // RWORK(LFOBJ): scaled objective
  Real& OBJSCALE;    // RWORK(LFOBJ + 1)
  Slots<Real> STEP;  // STEP(i) = RWORK(LFOBJ + 1 + i)
  Slots<Real> DIR;
  Slots<Real> HESS;  // (N+1)^2, then the N+1 words given with it
  Slots<Real> HLIB;  // N+1, then the multipliers LLAM
  Slots<Real> LAM;
  Slots<Real> RES;  // RES(k + 1) is results slot k; see res()
  Slots<Real> WEG;
  Slots<Real> WEG2;
  Slots<Real> FERR;  // FERR(1) the objective, FERR(1 + i) function i
  Matrix<Real> FPT;  // M x N
  Slots<Real> OBJP;
  Slots<Real> XPT;
  Slots<Real> LIB;  // from LLIB to the end
  Int LIBN;         // its length

  Real& res(Int k) const { return RES(k + 1); }  // results slot k, 0..24
};

inline Int leading_dim(Int M) { return M > 0 ? M : 1; }

inline RworkViews rwork_views(Slots<Real> RWORK, Int LRWORK, Int N, Int M, Int NTEAR) {
  const RworkLayout l = rwork_layout(N, M, NTEAR);
  const Int ld = leading_dim(M);
  return RworkViews{
      .JAC = Matrix<Real>(RWORK.data() + (l.LJAC - 1), ld, M, N + 1),
      .XB = RWORK.from(l.LXB, N + 1),
      .DXU = RWORK.from(l.LDXU, N + 1 + M),
      .DXL = RWORK.from(l.LDXL, N + 1 + M),
      .SMALL = RWORK.from(l.LSMALL, N + 1 + M),
      .XS = RWORK.from(l.LXS, N),
      .FS = RWORK.from(l.LFS, M),
      .FC = RWORK.from(l.LFC, M),
      .GRAD = RWORK.from(l.LGRAD, N + 1),
      .FOBJS = RWORK(l.LFOBJ),
      .OBJSCALE = RWORK(l.LFOBJ + 1),
      .STEP = RWORK.from(l.LFOBJ + 2, N),
      .DIR = RWORK.from(l.LDIR, N + 1),
      .HESS = RWORK.from(l.LHESS, (N + 1) * (N + 1)),
      .HLIB = RWORK.from(l.LHLIB, N + 1 + M),
      .LAM = RWORK.from(l.LLAM, M),
      .RES = RWORK.from(l.LRES, kResultSlots),
      .WEG = RWORK.from(l.LWEG, NTEAR),
      .WEG2 = RWORK.from(l.LWEG2, M + 1),
      .FERR = RWORK.from(l.LFERR, M + 1),
      .FPT = Matrix<Real>(RWORK.data() + (l.LFPT - 1), ld, M, N),
      .OBJP = RWORK.from(l.LOBJP, N),
      .XPT = RWORK.from(l.LXPT, N),
      .LIB = Slots<Real>(RWORK.data() + (l.LLIB - 1), LRWORK - l.LLIB + 1),
      .LIBN = LRWORK - l.LLIB + 1,
  };
}

struct IworkViews {
  Slots<Int> FIXED;  // FIXED(i) = IWORK(19 + i)
  Slots<Int> LIBW;
  Int LIBWN;
  Slots<Int> MAP;  // MAP(k) = IWORK(KIW + k)
  Slots<Int> GROUP;
  Slots<Int> KIND;     // KIND(i) = IWORK(KTYP + i - 1)
  Slots<Int> LIBAREA;  // LIBAREA(1) = IWORK(6)
  Slots<Int> PERT;     // PERT(1..4) = IWORK(16..19)
};

inline IworkViews iwork_views(Slots<Int> IWORK, Int N, Int NTEAR, Int KIW, Int KIW31) {
  const IworkLayout l = iwork_layout(N, NTEAR, KIW, KIW31);
  return IworkViews{
      .FIXED = IWORK.from(l.FIXED, N),
      .LIBW = IWORK.from(l.LIBW, l.LIBWN > 0 ? l.LIBWN : 0),
      .LIBWN = l.LIBWN,
      .MAP = IWORK.from(l.MAP, N),
      .GROUP = IWORK.from(l.GROUP, NTEAR),
      .KIND = IWORK.from(l.KTYP, NTEAR),
      .LIBAREA = IWORK.from(kIwLibrary, kIwInfo6 - kIwLibrary),
      .PERT = IWORK.from(kIwPertK, 4),
  };
}

struct HistoryViews {
  Slots<Real> STEP;      // STEP(j) = RPARAM(12 + j)
  Slots<Real> SCALEDIV;  // RPARAM(12 + D + j)
  Slots<Real> MAXSTEP;   // RPARAM(12 + 2D + j)
  Matrix<Real> XHIST;    // XHIST(j, k + 1): decision variable j at iteration k
  IterSlots OBJ;         // H1
  IterSlots LAGR;        // H2
  IterSlots LIB10;       // H3
  IterSlots ERR;         // H4
  Matrix<Real> CHIST;    // CHIST(c, k + 1): constraint c at iteration k
  Slots<Real> PRICE;     // HSP + c - 1
  IterSlots COUNT;       // H6
};

inline HistoryViews history_views(Slots<Real> RPARAM, Int D, Int P, Int C) {
  const HistoryLayout h = history_layout(D, P, C);
  return HistoryViews{
      .STEP = RPARAM.from(h.STEP, D),
      .SCALEDIV = RPARAM.from(h.SCALEDIV, D),
      .MAXSTEP = RPARAM.from(h.MAXSTEP, D),
      .XHIST = Matrix<Real>(RPARAM.data() + (h.XHIST - 1), D > 0 ? D : 1, D, P + 1),
      .OBJ = {RPARAM.from(h.H1, P + 1)},
      .LAGR = {RPARAM.from(h.H2, P + 1)},
      .LIB10 = {RPARAM.from(h.H3, P + 1)},
      .ERR = {RPARAM.from(h.H4, P + 1)},
      .CHIST = Matrix<Real>(RPARAM.data() + (h.HC - 1), C > 0 ? C : 1, C, P + 1),
      .PRICE = RPARAM.from(h.HSP, C),
      .COUNT = {RPARAM.from(h.H6, P + 1)},
  };
}

// The part of the library workspace past what the kernel hands over
// first (HSQ_DGOPT1, HSQ_PSLP1): from LLIB + library_reserve to the end.
inline Slots<Real> library_tail(Slots<Real> RWORK, Int LRWORK, Int N, Int M, Int NTEAR, Int KALG) {
  const Int first = rwork_layout(N, M, NTEAR).LLIB + library_reserve(KALG, N, M);
  return Slots<Real>(RWORK.data() + (first - 1), LRWORK - first + 1);
}

// The descriptor table IVDESC, LDESC words a row: desc(w, r) is word w of
// row r (rows 1..N the variables, N+1.. the constraints).
inline Matrix<const Int> descriptor_table(Slots<const Int> IVDESC, Int LDESC) {
  return Matrix<const Int>(IVDESC.data(), LDESC > 0 ? LDESC : 1);
}

// Word w of row r of the descriptor table; 0 for a row it does not hold
// (the traces name every function, while the host describes NCON of them).
inline Int descriptor_word(Slots<const Int> IVDESC, Int LDESC, Int word, Int row) {
  const Int rows = IVDESC.size() < 0 ? row : IVDESC.size() / (LDESC > 0 ? LDESC : 1);
  if (row < 1 || row > rows) return 0;
  return descriptor_table(IVDESC, LDESC)(word, row);
}

// Words of a row of the descriptor table IVDESC (LDESC words per row).
inline constexpr Int kDescName = 1;  // words 1-4: the name
inline constexpr Int kDescNameWords = 4;
inline constexpr Int kDescUnits = 5;   // units code for CVB_GETRAB; tear class
inline constexpr Int kDescStream = 6;  // handed to HSS_MOLMAS
inline constexpr Int kDescComp = 7;
inline constexpr Int kDescVarUnits = 9;  // units code for CVB_VARUCF
inline constexpr Int kDescVarType = 10;  // variable-type word
inline constexpr Int kDescMinWords = 10;

}  // namespace cvb::sqp

#endif  // CVB_OPTIMIZE_SQP_OPTIPH_LAYOUT_H
