// The SQP kernel of an optimization block with tear streams: the tear
// equations are equality constraints of the nonlinear program, so tears
// and optimization converge together (infeasible path). The kernel scales
// the problem, forms derivatives by finite differences (CVB_FDPERT), hands
// each step to the host's SQP library and turns its requests into
// flowsheet passes, tear iterations (bounded Wegstein), messages and the
// history in RPARAM. The steps are SQP steps (Han 1977; Powell 1978,
// "A fast algorithm for nonlinearly constrained optimization
// calculations") or successive LP steps, taken by the host's library.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "cvb/host.h"
#include "frame/info.h"
#include "frame/output.h"
#include "frame/saved.h"
#include "frame/values.h"
#include "optimize/sqp/optiph_layout.h"
#include "optimize/sqp/sqp.h"

namespace cvb {

namespace {

using namespace sqp;

// ITRTYP, the stage the block is in (IWORK(1)).
enum class Itrtyp : Int {
  kStart = 1,        // initial tear iterations, then initialisation
  kDerivative = 2,   // base and perturbed points
  kSearch = 3,       // a line-search point, with inner tear iterations
  kAfterSearch = 4,  // inner tear iterations after a line search
  kFinal = 5,        // final tear convergence
  kTerminated = 6,   // after a library failure
};

// Kinds of pass the returned point needs (HDM_PERTB slot 3); 10 more after
// a completed iteration.
constexpr Int kPassDerivative = 2;
constexpr Int kPassTear = 3;
constexpr Int kPassSearch = 4;
constexpr Int kPassFinalTear = 5;
constexpr Int kPassCompletedIteration = 10;

// Library MODEs: 0 and below ask for a point, 1 is the optimum, 2 and up
// are failures.
constexpr Int kModeSearchEntry = -19;  // the MODEs below it ask for line-search points
constexpr Int kModeLastFailure = HSQ_MODE_BAD_INPUT;
// ISTAT of library failure MODE 4 and up (OptiphStatus::kLibraryFirst on).
constexpr Int library_status(Int mode) { return mode + 10; }
static_assert(library_status(HSQ_MODE_UPHILL) == static_cast<Int>(OptiphStatus::kLibraryFirst));

constexpr Int kLibraries = 4;            // KALG 1 to 4
constexpr Int kOptionCodeBase = 50;      // IPARAM option codes from it pack the options
constexpr Real kMinSearchQuality = 0.8;  // a converged library below it found the subproblem infeasible

// Levels of the block's messages.
constexpr Int kMsgSevere = 1;
constexpr Int kMsgError = 2;
constexpr Int kMsgWarning = 3;

// KFLAG values handed back.
constexpr Int kKflagConverged = 1;
constexpr Int kKflagSearchFailed = 2;

// Elements (1-based) of HSQ_PSLP1's control blocks the block sets; the
// rest stay -1, the service's defaults.
constexpr std::size_t kPslpFailures = 2;      // IBLK: trials in a row that may fail
constexpr std::size_t kPslpIterations = 6;    // IBLK: iteration limit
constexpr std::size_t kPslpHistoryLimit = 8;  // IBLK: the further limit, the history length
constexpr std::size_t kPslpRadius = 1;        // RBLK: first radius
constexpr std::size_t kPslpPredTol = 7;       // RBLK: tolerance of the predicted reduction
constexpr std::size_t kPslpRadiusTol = 8;     // RBLK: smallest radius

constexpr Int kUserFlagSmallSteps = 7;  // HUM_IUSRFL(7)
// The derivative routine's c1: the smallest step, as a fraction of the
// perturbation box, and the noise assumed before it is estimated. It was
// 1.0E-8, which held every step at 1e-8 of the box or more, so that the
// difference gradients (and the optimum) got worse as the bounds widened;
// 1.0E-14 leaves the step to the block's step rule.
constexpr Real kStepFloorNoise = 1.0E-14;
constexpr Int kResultBlock = 16;        // saved result block of HSQ_DGOPT1
constexpr Int kResultBlockDivisor = 13;
// Library calls chained within one call before the block gives up: a
// library that never asks for a point must not keep the host waiting.
constexpr Int kMaxChainedCalls = 100;
// The failure message of the chain guard; no library MODE.
constexpr Int kChainedCalls = std::numeric_limits<Int>::min();

const Label& L = kOptiphLabel;

constexpr Format kEntering{"(/'      *****ENTERING OPTIPH         '/)"};
constexpr Format kLeaving{"(/'      *****LEAVING OPTIPH          '/)"};
constexpr Format kTearsConverged{"(/6X,'TEAR STREAM EQUATIONS CONVERGED AFTER',I4,' TEAR STREAM ITERATIONS')"};
constexpr Format kTearIteration{"(/6X,'TEAR STREAM ITERATION NO. ',I3,'   NO. UNCONVERGED VARIABLES = ',I3/)"};
constexpr Format kSearchDone{
    "(/6X,'OPTIMIZATION ITER NO. ',I4,'  LINE SEARCH ','COMPLETED IN ',I2,' STEPS'/6X,'STEP SIZE',G13.5,"
    "'  LINE SEARCH FUNCTION',G13.5,'  OBJECTIVE FUNCTION',G13.5)"};
constexpr Format kSearchStep{
    "(/6X,'OPTIMIZATION ITER NO. ',I4,': LINE SEARCH STEP NUMBER',I2//6X,'STEP SIZE',G13.5,"
    "'  LINE SEARCH FUNCTION',G13.5,'  OBJECTIVE FUNCTION',G13.5)"};
constexpr Format kSearchNotDone{
    "(/6X,'OPTIMIZATION ITER NO. ',I4,' LINE SEARCH ',' NOT COMPLETED IN ',I2,' STEPS'//6X,'STEP SIZE',G13.5,"
    "'  LINE SEARCH FUNCTION',G13.5,'  OBJECTIVE FUNCTION',G13.5)"};
constexpr Format kMagnitude{"(6X,'MAGNITUDE OF OPTIMIZATION STEP (SCALED) = ',G15.5)"};
constexpr Format kIncorrect{"(/6X,'INCORRECT ITRTYP OF',I6,' IN OPTIPH.'/6X,'PROGRAM TERMINATED')"};

const MessageDef kImproperStep{L, 3, 1,
                               Format{"(6X,'IMPROPER STEP-SIZE (',G15.5,') - DEFAULT (0.01)',' SUBSTITUTED.')"}};
const MessageDef kViolatedContinues{L, 4, 3,
                                    Format{"(6X,'OPTIMIZATION CONVERGENCE CRITERION SATISFIED BUT',' CONSTRAINTS'/6X,"
                                           "'ARE VIOLATED:  MAX ERR/TOL =',G13.5,'  ITERATION CONTINUES')"}};
const MessageDef kViolatedTerminates{L, 3, 4,
                                     Format{"(6X,'OPTIMIZATION CONVERGENCE CRITERION SATISFIED BUT',' CONSTRAINTS'/6X,"
                                            "'ARE VIOLATED:  MAX ERR/TOL =',G13.5,'  ITERATION TERMINATES.')"}};
const MessageDef kTearsNotConverged{
    L, 3, 5,
    Format{"(6X,'SQP CONVERGENCE CRITERIA ARE SATISFIED BUT NOT ALL',' TEAR VARIABLES'/6X,"
           "'ARE CONVERGED. WEGSTEIN ITERATIONS WILL CONTINUE TO',' ATTEMPT TO'/6X,"
           "'CONVERGE THESE VARIABLES. THESE ITERATIONS MAY CAUSE',' MOVEMENT'/6X,"
           "'AWAY FROM THE OPTIMUM OR MAY CAUSE CONSTRAINTS TO ','BECOME VIOLATED.'/6X,"
           "'IT MAY BE DESIRABLE TO REINITIALIZE THE SQP ','CONVERGENCE BLOCK'/6X,"
           "'AND RESTART THE OPTIMIZATION USING THE CONVERGED ','TEAR RESULTS'/6X,"
           "'AS AN INITIAL GUESS FOR THE NEW RUN.')"}};

// Library failures (MSGNO 2): the first lines by MODE, then kTerminated.
constexpr Format kFail3{
    "(6X,'LINE SEARCH NOT CONVERGED IN ',A1,I12,A1,' ITERATIONS.'/6X,'FINAL STEP = ',A1,G13.5,A1,'.')"};
constexpr Format kFail4{"(6X,'AN UPHILL SEARCH DIRECTION PREDICTED.')"};
constexpr Format kFail5{"(6X,'NO FEASIBLE POINT CAN BE FOUND TO QUADRATIC ','SUBPROBLEM.')"};
constexpr Format kInconsistent{
    "(6X,'CONSTRAINTS MAY BE INCONSISTENT OR VARIABLE BOUNDS'/6X,'AND/OR NLIMIT/MAX-STEP SETTINGS MAY BE TOO',"
    "' RESTRICTIVE.')"};
constexpr Format kFail6{
    "(6X,'AN ARTIFICAL BOUND WAS ACTIVE AT THE SOLUTION TO ','THE QUADRATIC'/6X,"
    "'SUBPROBLEM.  THE CONSTRAINTS MAY BE INCONSISTENT.')"};
constexpr Format kFail7{"(6X,'WORKSPACE TOO SMALL.')"};
constexpr Format kFail8{
    "(6X,'INTERNAL CONSISTANCY ERROR.'/6X,'NUMBER OF VARIABLES = ',A1,G13.5,A1/6X,"
    "'NUMBER OF CONSTRAINTS = ',A1,G13.5,A1/6X,'NUMBER OF EQUALITY CONSTRAINTS = ',A1,G13.5,A1)"};
constexpr Format kFail9{"(6X,'QUADRADIC SUBPROBLEM NOT CONVERGED.')"};
constexpr Format kFail10{"(6X,'QUADRATIC SUBPROBLEM CANNOT FIND FEASIBLE POINT.')"};
constexpr Format kFail11{"(6X,'INTERNAL CONSISTANCY ERROR. ERROR IN INPUT TO QPSOL.')"};
// Our own first lines, for the library's iteration limit (MODE 2) and a
// code it does not document: the block stops with a message like every
// other failure.
constexpr Format kFail2{"(6X,'ITERATION LIMIT OF THE SQP LIBRARY REACHED.')"};
constexpr Format kFailUnknown{"(6X,'UNEXPECTED RETURN CODE',I6,' FROM THE OPTIMIZATION LIBRARY.')"};
constexpr Format kFailChained{"(6X,'THE OPTIMIZATION LIBRARY WAS CALLED',I4,' TIMES WITHOUT',' ASKING FOR A POINT.')"};
constexpr Format kTerminated{
    "(6X,'OPTIMIZATION ITERATIONS TERMINATED. OPTIMIZATION',' VARIABLES'/6X,"
    "'AND RESULTS WILL BE LEFT AT THEIR CURRENT VALUES.')"};

// Our own messages for input the block cannot work with (level 2).
const MessageDef kBadSizes{
    L, 2, 6,
    Format{"(6X,'INVALID PROBLEM SIZES: N =',I8,'  NDEC =',I8,'  M =',I8/6X,'NEQ =',I8,'  NINEQ =',I8,"
           "'  NCON =',I8,'  LDESC =',I8,'  P =',I8)"}};
const MessageDef kShortWork{
    L, 2, 7,
    Format{"(6X,'WORK VECTORS TOO SHORT: LRWORK =',I10,' (AT LEAST',I10,')'/6X,'KIW =',I10,' (AT LEAST',I10,"
           "')  KIW31 =',I10)"}};
const MessageDef kBadKalg{L, 2, 8, Format{"(6X,'INVALID SQP LIBRARY CHOICE KALG =',I12,' (1 TO 4).')"}};
const MessageDef kBadBounds{L, 2, 9,
                            Format{"(6X,'BOUNDS OF VARIABLE',I6,' ARE INVALID: LOWER =',G13.5,'  UPPER =',G13.5)"}};
const MessageDef kBadTol{L, 2, 10, Format{"(6X,'TOLERANCE OF FUNCTION',I6,' IS ZERO OR NOT FINITE:',G13.5)"}};
const MessageDef kNotFinite{L, 2, 11, Format{"(6X,'VALUE OF ',A,I6,' IS NOT A FINITE NUMBER:',G13.5)"}};

struct OptiphSaved {
  Int LEVEL = 0;                            // re-derived: INFO(1), also the gate's one-word INFO
  Int KALG = 0;                             // re-derived from IPARAM each call
  Int OPTCOD = 0;                           // re-derived
  Int NTEAR = 0;                            // re-derived
  Int MEQ = 0;                              // re-derived: NEQ + NTEAR
  Int LD = 0;                               // re-derived: max(M, 1)
  Int N1 = 0;                               // re-derived: N + 1
  Int N1M = 0;                              // re-derived: N + 1 + M
  Int LWLIB = 0;                            // re-derived: the library workspace past LLIB
  Int LW1 = 0;                              // re-derived: the part the kernel reserves for the library
  Int LW2 = 0;                              // re-derived: the tail after that reserve
  Int ITER = 0;                             // re-derived from IWORK at entry; the library updates it
  Real ACC = 0.0;                           // re-derived before each library call
  Int ITRTYP = 0;                           // re-derived from IWORK(1), written back at every return
  Int NTEARIT = 0;                          // re-derived from IWORK(3), written back
  Int MODE = 0;                             // re-derived from IWORK(4), written back
  Int LSFLAG = 0;                           // carried: line-search flag set by HSQ_DGOPT1
  Real QAVG = 0.0;                          // carried: Wegstein state
  std::array<Real, kResultBlock> RESBLK{};  // carried: result block of HSQ_DGOPT1
  bool completed = false;                   // re-derived: a completed iteration precedes this return
};
OptiphSaved g_saved;
[[maybe_unused]] const bool g_registered = register_saved(g_saved);
for_testing::optiph::LibraryHook g_library_hook = nullptr;  // tests only

// Resume points within one call.
//   kStart       ITRTYP 1: initial tear iterations, or initialisation
//   kDerivative  ITRTYP 2: the derivative routine
//   kLibrary     the SQP library step
//   kTears       ITRTYP 3, 4, 5: the tear stage (count increased)
//   kTearBody    the tear stage with its count already increased
//   kExit        return through the unscaling exit
//   kExitRaw     return without unscaling (nothing was scaled)
//   kStop        ITRTYP 6: the program stops
enum class Step { kStart, kDerivative, kLibrary, kTears, kTearBody, kExit, kExitRaw, kStop };

bool finite(Real v) { return std::isfinite(v); }

// One call of CVB_OPTIPH: its arguments, its saved state and the views of
// its vectors.
struct OptiphCall {
  const OptiphArgs& a;
  OptiphSaved& s;
  Int N, M, NDEC, NTEAR;
  RworkViews rw;
  IworkViews iw;
  HistoryViews hv;
  Int P;
  Real RMISS, RTINY;
  Real sign;
  Slots<const Int> ivdesc;  // IVDESC with its length: N + NCON rows

  const Int* level() const { return &s.LEVEL; }
  Int desc(Int row, Int word) const { return descriptor_word(ivdesc, a.LDESC, word, row); }

  void print(Slots<const Real> v, Int n, std::string_view name) const {
    std::array<Int, 3> caption{};
    pack_words(name, caption.data(), 3);
    HMT_NVPRNT(v.data(), &n, L.data(), caption.data());
  }
  void print_x_f() const {
    print(a.X, N, "X");
    print(a.F, M, "F");
  }

  // Function i comes back missing for a kind-2 tear variable: it is scaled
  // to 0. Only tear equations have kind codes: the kind vector holds NTEAR
  // entries, so i beyond NTEAR is never looked up in it.
  bool missing_kind2(Int i) const { return i <= NTEAR && iw.KIND(i) == kReferencePressure && a.F(i) >= RMISS; }

  void scale_in() const {
    a.FOBJ = a.FOBJ / rw.OBJSCALE;
    for (Int i = 1; i <= N; ++i) {
      a.X(i) = a.X(i) / rw.XS(i);
      // A missing bound (-RMISS, RMISS) stays exactly as the host gave it.
      if (a.XMIN(i) > -RMISS) a.XMIN(i) = a.XMIN(i) / rw.XS(i);
      if (a.XMAX(i) < RMISS) a.XMAX(i) = a.XMAX(i) / rw.XS(i);
    }
    for (Int i = 1; i <= M; ++i) a.F(i) = missing_kind2(i) ? 0.0 : a.F(i) / rw.FS(i);
  }

  void unscale() const {
    a.FOBJ = a.FOBJ * rw.OBJSCALE;
    for (Int i = 1; i <= M; ++i) a.F(i) = a.F(i) * rw.FS(i);
    for (Int i = 1; i <= N; ++i) {
      a.X(i) = a.X(i) * rw.XS(i);
      if (a.XMIN(i) > -RMISS) a.XMIN(i) = a.XMIN(i) * rw.XS(i);
      if (a.XMAX(i) < RMISS) a.XMAX(i) = a.XMAX(i) * rw.XS(i);
      // A decision variable is handed out within its bounds: the step of
      // the subproblem meets them only to its tolerance, and a variable
      // whose bounds are equal is held (its perturbation has nowhere to go).
      if (i > NTEAR) a.X(i) = std::min(std::max(a.X(i), a.XMIN(i)), a.XMAX(i));
    }
  }

  void tear_line() const {
    if (!tracing(level(), kTraceTears)) return;
    if (a.NUNCV < 1) {
      trace_write(kTearsConverged, List{s.NTEARIT});
    } else {
      trace_write(kTearIteration, List{s.NTEARIT, a.NUNCV});
    }
  }

  Real tearsc(Int i) const { return CVB_TEARSC(i, a.XOLD, NTEAR, iw.KIND, iw.GROUP); }

  // Scales, the identity Hessian and the history of iteration 0.
  void initialise() const {
    for (Int i = 1; i <= NTEAR; ++i) {
      rw.XS(i) = tearsc(i);
      rw.FS(i) = a.TOL(i) >= 0.0 ? a.TOL(i) : std::abs(a.TOL(i) * rw.XS(i));
    }
    for (Int j = 1; j <= NDEC; ++j) {
      const Int i = NTEAR + j;
      Real sc = std::max(std::abs(a.XMIN(i)), std::abs(a.XMAX(i)));
      // A divisor not given (RMISS) leaves the scale alone.
      if (hv.SCALEDIV(j) > RTINY && hv.SCALEDIV(j) < RMISS) sc = sc / hv.SCALEDIV(j);
      if (sc == 0.0) sc = 1.0;
      rw.XS(i) = sc;
    }
    for (Int i = NTEAR + 1; i <= M; ++i) rw.FS(i) = std::abs(a.TOL(i));
    const Real af = std::abs(a.FOBJ);
    // The exponent is truncated toward zero: 0.05 gets 0.1, 2500 gets 1000.
    rw.OBJSCALE = af <= RTINY ? 1.0 : std::pow(10.0, std::trunc(std::log10(af)));
    const Int N1 = N + 1;
    Matrix<Real> H(rw.HESS.data(), N1, N1, N1);
    for (Int jc = 1; jc <= N; ++jc) {
      for (Int ir = 1; ir <= N1; ++ir) H(ir, jc) = 0.0;
      H(jc, jc) = 1.0;
    }
    hv.OBJ(0) = a.FOBJ;
    scale_in();
    hv.LAGR(0) = RMISS;
    hv.LIB10(0) = RMISS;
    hv.ERR(0) = RMISS;
    hv.COUNT(0) = static_cast<Real>(0.01F);
    for (Int c = 1; c <= a.NCON; ++c) hv.CHIST(c, 1) = a.F(NTEAR + c) * rw.FS(NTEAR + c);
    for (Int j = 1; j <= NDEC; ++j) hv.XHIST(j, 1) = a.X(NTEAR + j) * rw.XS(NTEAR + j);
  }

  // The default relative step: 0.001 under host option 7, else 0.01.
  Real default_step() const {
    const Int k = kUserFlagSmallSteps;
    return HUM_IUSRFL(&k) == 1 ? 0.001 : 0.01;
  }

  void step_bounds() const {
    for (Int i = 1; i <= N; ++i) rw.XB(i) = a.X(i);
    for (Int i = NTEAR + 1; i <= N; ++i) {
      rw.DXU(i) = a.XMAX(i) - rw.XB(i);
      rw.DXL(i) = a.XMIN(i) - rw.XB(i);
    }
    const bool recompute = s.MODE == HSQ_MODE_START || (s.OPTCOD < 100 && a.IWORK(kIwRestart) == 0);
    for (Int i = NTEAR + 1; i <= N; ++i) {
      const Int j = i - NTEAR;
      Real u = hv.STEP(j);
      Int method = a.IPARAM(kIpStepMethod);
      // A method the block does not know is taken as the default, relative
      // to the bound range.
      if (method != 2 && method != 3) method = 1;
      if (method == 3 && u >= RMISS) method = 1;
      const Real amax = std::max(std::abs(a.XMAX(i)), std::abs(a.XMIN(i)));
      Real r = a.XMAX(i) - a.XMIN(i);
      if (r > RTINY) {
        iw.FIXED(i) = 0;
      } else {
        iw.FIXED(i) = 1;
        r = 0.1 * amax;
      }
      if (!recompute) continue;
      // Written so that a NaN step takes the default too.
      if (method != 3 && (!(std::abs(u) <= 0.5) || std::abs(u) <= RTINY)) {
        if (!(u >= RMISS)) issue(kImproperStep, level(), List{u});
        u = default_step();
      }
      Real st = 0.0;
      if (method == 1) {
        if (r <= RTINY) r = 0.01 * amax;
        st = u * r;
      } else if (method == 2) {
        st = u * std::max(std::abs(rw.XB(i)), a.RPARAM(kRpStepFloor));
      } else {
        Real A = 1.0, B = 0.0;
        CVB_VARUCF(desc(i, kDescVarUnits), A, B);
        st = u * A / rw.XS(i);
        const Int code = desc(i, kDescVarType);
        Real out1 = 0.0;
        Int iatt = 0, isub = 0;
        HVA_IVTDEC(&code, &out1, &iatt, &isub);
        if (code < 0 || iatt == 31 || (iatt == 3 && isub == 15)) {
          const Int stream = desc(i, kDescStream);
          Int comp = desc(i, kDescComp);
          const Int dir = -1;
          Real work = 0.0;
          HSS_MOLMAS(&st, &code, &stream, &comp, &dir, &iatt, &isub, &work);
        }
      }
      if (st == 0.0) st = 0.001;
      rw.STEP(i) = sign * st;
    }
    for (Int i = 1; i <= NTEAR; ++i) {
      const Real sc = tearsc(i) / rw.XS(i);
      if (recompute) {
        const Int cls = desc(i, kDescUnits);
        const Int slot = cls == 20   ? kRpPertClass20
                         : cls == 40 ? kRpPertClass40
                         : cls == 13 ? kRpPertClass13
                                     : kRpPertOther;
        rw.STEP(i) = sign * sc * a.RPARAM(slot);
      }
      iw.FIXED(i) = std::abs(a.X(i)) > RTINY ? 0 : 1;
      rw.DXL(i) = -10.0 * sc;
      rw.DXU(i) = 10.0 * sc;
      if (iw.KIND(i) == kComponentFlow) rw.DXL(i) = -0.9 * rw.XB(i);
      if (iw.KIND(i) == kMolarEnthalpy) rw.DXL(i) = -0.8 * rw.XB(i);
      if (s.ITER < a.IPARAM(kIpNlimit) && a.RPARAM(kRpTearBox) < 1.0) {
        rw.DXL(i) *= a.RPARAM(kRpTearBox);
        rw.DXU(i) *= a.RPARAM(kRpTearBox);
      }
    }
  }

  // Returns true when the derivative routine placed a point in X.
  bool derivatives() const {
    const Int restart = a.IWORK(kIwRestart);
    const bool pending = restart % 2 == 1;
    Int option = s.OPTCOD;
    if (pending) {
      option = s.OPTCOD + 100;
    } else if (restart > 0 && s.OPTCOD % 10 == 0) {
      option = 1;
    }
    Int T = a.IPARAM(kIpTrials);
    if (pending && T == 0) T = 4;
    // ICTL(4) is not read.
    const std::array<Int, 4> ictl{T, option, kBoxSteps, 4};
    const std::array<Real, 5> rctl{kStepFloorNoise, 1.0E-14, 1.0, 1.0, 2.5};
    const std::array<Int, 1> sel{-1};
    CVB_FDPERT({.ISTATE = a.IWORK(kIwPertState),
                .IPERT = perturbed_variable(),
                .N = N,
                .NTEAR = NTEAR,
                .M = M,
                .X = a.X,
                .DXL = rw.DXL,
                .DXU = rw.DXU,
                .STEP = rw.STEP,
                .MAP = iw.MAP,
                .SEL = Slots<const Int>(sel.data(), 1),
                .KIND = iw.KIND,
                .FIXED = iw.FIXED,
                .OBJFLAG = 1,
                .FOBJ = a.FOBJ,
                .FBASE = rw.FOBJS,
                .F = a.F,
                .FC = rw.FC,
                .LD = s.LD,
                .JAC = rw.JAC,
                .GRAD = rw.GRAD,
                .ICTL = Slots<const Int>(ictl.data(), 4),
                .RCTL = Slots<const Real>(rctl.data(), 5),
                .ISAVE = a.IWORK.from(kIwPertK, 4),
                .W = rw.RES,
                .FERR = rw.FERR,
                .LEVEL = s.LEVEL,
                .IUNIT = trace_unit(),
                .FPT = rw.FPT,
                .OBJP = rw.OBJP,
                .XPT = rw.XPT,
                .ITER = s.ITER,
                .LAM = rw.LAM,
                .NINEQ = a.NINEQ,
                .KALG = s.KALG});
    if (a.IWORK(kIwPertState) > 0) return true;
    if (s.ITER < a.IPARAM(kIpNlimit)) {
      for (Int i = NTEAR + 1; i <= N; ++i) {
        const Real d = (a.XMAX(i) - a.XMIN(i)) * hv.MAXSTEP(i - NTEAR);
        rw.DXU(i) = std::min(rw.DXU(i), d);
        rw.DXL(i) = std::max(rw.DXL(i), -d);
      }
    }
    for (Int i = 1; i <= M; ++i) a.FOLD(i) = a.F(i) * rw.FS(i);
    for (Int i = 1; i <= NTEAR; ++i) a.XOLD(i) = a.X(i) * rw.XS(i);
    if (pending) a.IWORK(kIwRestart) = restart + 1;
    return false;
  }

  // F from the library's copy, FOLD its values in host units.
  void take_library_f() const {
    for (Int i = 1; i <= M; ++i) {
      a.F(i) = rw.FC(i);
      a.FOLD(i) = rw.FC(i) * rw.FS(i);
    }
  }

  void call_library() {
    const Int iunit = trace_unit();
    const Int IMISS = imiss();
    Int p25 = a.IPARAM(kIpLibInt25);
    if (p25 < 1 || p25 > 5) p25 = 1;
    const Real* RPARAM1 = &a.RPARAM(kRpLibReal);
    Int n = N, m = M;
    if (s.KALG == 1) {
      for (Int i = 1; i <= N + 1 + M; ++i) rw.SMALL(i) = 1.0E-6;
      const std::array<Int, 7> iblk{
          iunit, IMISS, a.IPARAM(kIpMaxSearch), a.IPARAM(kIpLibInt13), a.IPARAM(kIpVf02Int), a.IPARAM(kIpLibInt23),
          p25};
      const std::array<Real, 2> rblk{1.0E10, *RPARAM1};
      const Int liw = iw.LIBWN;
      HSQ_VF02AA(&n, &m, &s.MEQ, rw.XB.data(), &rw.FOBJS, rw.GRAD.data(), rw.FC.data(), rw.JAC.data(), &s.LD, &s.ACC,
                 &s.LEVEL, &s.MODE, rw.HLIB.data(), rw.LIB.data(), &s.LWLIB, rw.DXL.data(), rw.DXU.data(), &s.N1,
                 &s.N1M, rw.DIR.data(), rw.HESS.data(), iw.LIBW.data(), &liw, rw.SMALL.data(), &s.ITER, iblk.data(),
                 rblk.data(), iw.LIBAREA.data(), &rw.res(HSQ_RES_FIRST));
      s.LSFLAG = 0;
    } else if (s.KALG == 2) {
      const std::array<Int, 6> iblk{iunit, a.IPARAM(kIpDgoptInt), a.IPARAM(kIpMaxSearch),
                                    1,     a.IPARAM(kIpLibInt23), p25};
      const std::array<Real, 3> rblk{1.0E10, *RPARAM1, 0.6};
      const Int one = 1;
      Real* w2 = library_tail(a.RWORK, a.LRWORK, N, M, NTEAR, 2).data();
      HSQ_DGOPT1(&n, &s.N1, &m, &s.MEQ, &s.LD, &rw.FOBJS, rw.GRAD.data(), rw.FC.data(), &s.LD, rw.JAC.data(), &s.ACC,
                 &s.LEVEL, &one, &s.N1, rw.HESS.data(), &one, rw.DXL.data(), rw.DXU.data(), &s.ITER, &s.MODE, &s.LSFLAG,
                 rw.XB.data(), rw.DIR.data(), rw.LAM.data(), rw.HLIB.data(), iblk.data(), rblk.data(),
                 iw.LIBAREA.data(), &rw.res(HSQ_RES_FIRST), &s.LW1, rw.LIB.data(), &s.LW2, w2, s.RESBLK.data());
      if (s.MODE == HSQ_MODE_QP_NOT_CONVERGED) s.MODE = HSQ_MODE_QP_INFEASIBLE;
    } else {
      std::array<Int, 10> iblk{};
      iblk.fill(-1);
      iblk[kPslpFailures - 1] = a.IPARAM(kIpMaxSearch);
      iblk[kPslpIterations - 1] = a.IPARAM(kIpLibInt13);
      iblk[kPslpHistoryLimit - 1] = a.IPARAM(kIpHistory);
      std::array<Real, 15> rblk{};
      rblk.fill(-1.0);
      rblk[kPslpRadius - 1] = a.RPARAM(kRpTearBox);
      rblk[kPslpPredTol - 1] = a.RPARAM(kRpObjTol);
      rblk[kPslpRadiusTol - 1] = a.RPARAM(kRpObjTol);
      Real* w = library_tail(a.RWORK, a.LRWORK, N, M, NTEAR, 3).data();
      const Int scope = s.ITER > 0 ? 2 : a.IWORK(kIwInfo6);
      const Int maxtear = a.IPARAM(kIpSearchTears);
      const Int entry = s.MODE;
      HSQ_PSLP1(&s.MODE, &n, &m, &s.LEVEL, &iunit, rw.XB.data(), rw.DXL.data(), rw.DXU.data(), &rw.FOBJS, rw.FC.data(),
                rw.GRAD.data(), rw.JAC.data(), &s.LD, iblk.data(), rblk.data(), iw.LIBAREA.data(),
                &rw.res(HSQ_RES_FIRST), w, &s.LW2, rw.LIB.data(), &s.LW1, rw.DIR.data(), rw.LAM.data(), &NTEAR,
                &a.NINEQ, &s.ITER, &scope, &maxtear);
      if (entry < kModeSearchEntry && s.MODE == HSQ_MODE_BASE) --s.ITER;
    }
  }

  void failure_message(Int mode, Int msglevel) const {
    MessageWriter w(L, msglevel, 2, level());
    if (!w) return;
    const Int mark = message_marker();
    switch (mode) {
      case HSQ_MODE_ITERATION_LIMIT: w.write(kFail2); break;
      case HSQ_MODE_SEARCH_FAILED:
        w.write(kFail3, List{mark, a.IPARAM(kIpMaxSearch), mark, mark, rw.res(HSQ_RES_SEARCH_STEP), mark});
        break;
      case HSQ_MODE_UPHILL: w.write(kFail4); break;
      case HSQ_MODE_BOUNDS_INVERTED: w.write(kFail5).write(kInconsistent); break;
      case HSQ_MODE_ARTIFICIAL_BOUND: w.write(kFail6); break;
      case HSQ_MODE_WORKSPACE: w.write(kFail7); break;
      case HSQ_MODE_SIZES:
        w.write(kFail8, List{mark, static_cast<Real>(N), mark, mark, static_cast<Real>(M), mark, mark,
                             static_cast<Real>(s.MEQ), mark});
        break;
      case HSQ_MODE_QP_NOT_CONVERGED: w.write(kFail9); break;
      case HSQ_MODE_QP_INFEASIBLE: w.write(kFail10).write(kInconsistent); break;
      case HSQ_MODE_BAD_INPUT: w.write(kFail11); break;
      case kChainedCalls: w.write(kFailChained, List{kMaxChainedCalls}); break;
      default: w.write(kFailUnknown, List{mode}); break;
    }
    w.write(kTerminated);
  }

  // ---- the steps of one call

  // Entry: the entry trace, a fresh pass's IWORK, the stage from IWORK and
  // the step it resumes at.
  Step enter() {
    if (tracing(level(), kTraceEntry)) {
      trace_write(kEntering);
      print_x_f();
    }
    if (a.IC < 2) {
      for (Int k = 1; k <= kIwCleared; ++k) a.IWORK(k) = 0;
      a.IWORK(kIwItrtyp) = static_cast<Int>(Itrtyp::kStart);
      s.LSFLAG = 0;
      a.IWORK(kIwInfo6) = a.INFO(info::kPass);
    }
    s.ITRTYP = a.IWORK(kIwItrtyp);
    s.NTEARIT = a.IWORK(kIwTearCount);
    s.MODE = a.IWORK(kIwMode);
    s.ITER = a.IWORK(iteration_slot(s.KALG));
    ipert = a.IWORK(kIwPertK);
    if (iw.MAP(1) > 0 && ipert > 0 && ipert <= N) ipert = iw.MAP(ipert);

    for (Int i = 1; i <= N; ++i) a.XOLD(i) = a.X(i);
    for (Int i = 1; i <= M; ++i) a.FOLD(i) = a.F(i);

    // This trace runs before scale_in(), so X and F are still in host
    // units and are shown without the scale: applying it here would
    // multiply them by the scale once too often. Its "SCALED" lines then
    // repeat the unscaled values.
    if (tracing(level(), kTraceTears)) variable_trace(1, false);

    const Int t = s.ITRTYP;
    if (t > static_cast<Int>(Itrtyp::kStart)) scale_in();
    if (t == static_cast<Int>(Itrtyp::kDerivative)) return Step::kDerivative;
    if (t >= static_cast<Int>(Itrtyp::kSearch) && t <= static_cast<Int>(Itrtyp::kFinal)) return Step::kTears;
    if (t == static_cast<Int>(Itrtyp::kTerminated)) return Step::kStop;
    return Step::kStart;
  }

  // X, F and the scales for the traces, with the objective `fobj`.
  TracePoint trace_point(Real fobj) const {
    return {.N = N,
            .M = M,
            .NTEAR = NTEAR,
            .LD = s.LD,
            .X = a.X,
            .FOBJ = fobj,
            .F = a.F,
            .XS = rw.XS,
            .OBJSCALE = rw.OBJSCALE,
            .FS = rw.FS,
            .DXL = rw.DXL,
            .DXU = rw.DXU};
  }

  void variable_trace(Int mode, bool scaled) const {
    CVB_OPTTRC({.MODE = mode,
                .P = trace_point(a.FOBJ),
                .DIR = rw.DIR,
                .RSCR = a.RSCR,
                .IUNIT = trace_unit(),
                .LDESC = a.LDESC,
                .IVDESC = ivdesc,
                .LEVEL = s.LEVEL,
                .ITER = s.ITER,
                .IC = a.IC,
                .ITRTYP = s.ITRTYP,
                .IPERT = ipert,
                .KIND = iw.KIND,
                .scaled = scaled});
  }

  // Hands X back for one more pass.
  Step evaluate(Int kind, Step next) const {
    a.IGO = 1;
    a.ISTAT = static_cast<Int>(OptiphStatus::kEvaluate);
    pass_kind() = kind;
    return next;
  }

  // ITRTYP 1: the initial tear iterations, then scales, steps and the
  // first derivatives.
  Step start() {
    ++s.NTEARIT;
    if (NTEAR > 0) {
      tear_line();
      const Int initial = a.IPARAM(kIpOptionCode) % kOptionCodeBase;
      if (a.NUNCV != 0 && s.NTEARIT <= initial) {
        for (Int i = 1; i <= NTEAR; ++i) {
          const Real sum = a.X(i) + a.F(i);
          a.X(i) = sum < RMISS ? sum : a.F(i);
        }
        if (tracing(level(), kTracePoints)) print_x_f();
        // Nothing is scaled yet: the exit leaves X and F alone.
        return evaluate(kPassTear, Step::kExitRaw);
      }
    }
    initialise();
    step_bounds();
    s.ITRTYP = static_cast<Int>(Itrtyp::kDerivative);
    a.IWORK(kIwPertState) = 0;
    return Step::kDerivative;
  }

  // ITRTYP 2: the derivative routine places a point or has finished.
  Step derivative() const {
    if (derivatives()) return evaluate(kPassDerivative, Step::kExit);
    return Step::kLibrary;
  }

  // What one library call says of the iteration and its line search.
  struct Search {
    Int entry = 0;                                    // MODE before the call
    Int mode = 0;                                     // MODE after it
    Int steps = 0;                                    // line-search steps taken
    bool new_direction = true;                        // the call set out a new search direction
    Int warn_iter = std::numeric_limits<Int>::max();  // iteration from which violations are reported
    bool entered_search = false;                      // the call was entered from a line-search point
    bool completed = false;                           // an iteration has completed
    bool not_done = false;                            // the line search did not complete in its steps
    Real ratio = 0.0;                                 // largest constraint error over its tolerance
  };

  // The library step: one call, its traces and history, then what the
  // block does with its MODE.
  Step library() {
    if (++chained > kMaxChainedCalls) {
      // The library never asks for a point: stop as for a failure.
      failure_message(kChainedCalls, kMsgSevere);
      s.ITRTYP = static_cast<Int>(Itrtyp::kTerminated);
      a.ISTAT = static_cast<Int>(OptiphStatus::kLibraryUnusable);
      a.IGO = 0;
      take_library_f();
      return Step::kExit;
    }
    s.NTEARIT = 0;
    if (tracing(level(), kTraceIteration) && s.MODE == HSQ_MODE_BASE) print(rw.GRAD, N, "GRADIENT");
    const Int u7 = kUserFlagSmallSteps;
    // The floor of the objective tolerance is RPARAM(3) in the host's units
    // of the objective, not in the scaled ones: scaled by the start
    // objective's decade it grew with that decade, and from Wood's start
    // (1.9e4) the test passed 7.87 with a gradient of 0.1.
    const Real floor = HUM_IUSRFL(&u7) == 1 ? RTINY : a.RPARAM(kRpObjTol) * std::min(1.0, 1.0 / rw.OBJSCALE);
    s.ACC = std::max(std::abs(rw.FOBJS * a.RPARAM(kRpObjTol)), floor);
    rw.FOBJS = a.FOBJ;
    for (Int i = 1; i <= N; ++i) rw.XB(i) = a.X(i);
    for (Int i = 1; i <= M; ++i) rw.FC(i) = a.F(i);
    const Int entry = s.MODE;
    call_library();
    if (g_library_hook != nullptr) g_library_hook(s.MODE, s.LSFLAG);
    Search o = search_after(entry);
    direction_report(o);
    search_trace(o);
    o.ratio = rw.res(result_error_ratio(s.KALG));
    if (o.completed) record_iteration(o);
    return act_on(o);
  }

  // The line-search counters of the library that was called.
  Search search_after(Int entry) const {
    Search o;
    o.entry = entry;
    o.mode = s.MODE;
    o.entered_search = entry < kModeSearchEntry;
    o.completed = ((o.entered_search && s.LSFLAG == 0) || o.mode == HSQ_MODE_CONVERGED) &&
                  (s.KALG == 1 ? o.mode >= kModeSearchEntry : o.mode != HSQ_MODE_TRIAL_NO_TEARS);
    if (s.KALG == 1) {
      o.steps = a.IWORK(kIwLs7) - a.IWORK(kIwLs8);
      o.not_done = o.completed && a.IWORK(kIwLs9) > 0;
      o.new_direction = o.steps == 1;
      o.warn_iter = a.IWORK(kIwLs10);
    } else if (s.KALG == 2) {
      o.steps = a.IWORK(kIwLs7);
      o.not_done = a.IWORK(kIwLibrary) != 0 && (a.IWORK(kIwLs7) == 0 || a.IWORK(kIwLs7) > a.IPARAM(kIpMaxSearch));
      if (o.not_done) o.steps = a.IPARAM(kIpMaxSearch);
      o.new_direction = a.IWORK(kIwLs7) == 0;
      o.warn_iter = a.IWORK(kIwLs11);
    } else {
      o.steps = a.IWORK(kIwLs11);
      o.not_done = a.IWORK(kIwLs11) > a.IPARAM(kIpMaxSearch);
    }
    return o;
  }

  // A new direction: the derivative tables, the shadow prices, the
  // restart flag, the variable table; then the iteration the host sees.
  void direction_report(const Search& o) const {
    if (tracing(level(), kTraceTears) && o.new_direction) {
      const Matrix<const Real> jac(rw.JAC.data(), rw.JAC.ld(), M, N + 1);
      const Matrix<const Real> fpt(rw.FPT.data(), rw.FPT.ld(), M, N);
      CVB_DERTAB({.ITER = s.ITER,
                  .P = trace_point(rw.FOBJS),
                  .JAC = jac,
                  .FPT = fpt,
                  .GRAD = rw.GRAD,
                  .OBJP = rw.OBJP,
                  .XPT = rw.XPT,
                  .LAM = rw.LAM,
                  .IUNIT = trace_unit(),
                  .LDESC = a.LDESC,
                  .IVDESC = ivdesc,
                  .RSCR = a.RSCR,
                  .NINEQ = a.NINEQ,
                  .KALG = s.KALG,
                  .LEVEL = s.LEVEL,
                  .KIND = iw.KIND});
    }
    for (Int c = 1; c <= a.NCON; ++c) {
      Real A = 1.0, B = 0.0;
      CVB_GETRAB(desc(N + c, kDescUnits), A, B);
      hv.PRICE(c) = A * rw.OBJSCALE * rw.LAM(NTEAR + c) / rw.FS(NTEAR + c);
    }
    if (a.IPARAM(kIpRestartOnSearch) == 1 && o.not_done && a.IWORK(kIwRestart) == 0) a.IWORK(kIwRestart) = 1;
    if (tracing(level(), kTraceTears) && o.new_direction && !o.completed) variable_trace(2, true);
    optimizer_iteration() = s.ITER;
    if (o.mode == HSQ_MODE_CONVERGED) a.FOBJ = rw.FOBJS;
  }

  void search_trace(const Search& o) const {
    if (!(o.entered_search || o.mode == HSQ_MODE_CONVERGED) || !tracing(level(), kTraceIteration)) return;
    const Real ls_fn = rw.res(HSQ_RES_MERIT_TRIAL);
    if (o.mode == HSQ_MODE_TRIAL_NO_TEARS) {
      trace_write(kSearchStep, List{s.ITER, o.steps, rw.res(HSQ_RES_TRIAL_STEP), ls_fn, a.FOBJ});
    } else if (!o.not_done && o.mode != HSQ_MODE_SEARCH_FAILED) {
      trace_write(kSearchDone, List{s.ITER, o.steps, rw.res(HSQ_RES_SEARCH_STEP), ls_fn, a.FOBJ});
    } else {
      trace_write(kSearchNotDone, List{s.ITER, o.steps, rw.res(HSQ_RES_SEARCH_STEP), ls_fn, a.FOBJ});
    }
  }

  // A completed iteration: the step magnitude and the history of
  // iteration ITER.
  void record_iteration(const Search& o) const {
    if (tracing(level(), kTraceIteration)) {
      Real sum = 0.0;
      for (Int i = 1; i <= N; ++i) sum += rw.DIR(i) * rw.DIR(i);
      trace_write(kMagnitude, List{std::sqrt(sum) / static_cast<Real>(N)});
    }
    const Int k = s.ITER;
    // Iterations beyond the P the host gave room for are not recorded.
    if (k >= 0 && k <= P) {
      hv.OBJ(k) = rw.FOBJS * rw.OBJSCALE;
      Real lag = rw.FOBJS;
      for (Int i = 1; i <= M; ++i) lag += rw.FC(i) * rw.LAM(i);
      hv.LAGR(k) = rw.OBJSCALE * lag;
      Real h3 = rw.res(HSQ_RES_KT_ERROR);
      if (s.KALG == 2) {
        const Real div = s.RESBLK[kResultBlockDivisor - 1];
        h3 = div != 0.0 ? h3 / div : h3;
      }
      hv.LIB10(k) = h3;
      hv.ERR(k) = o.ratio;
      hv.COUNT(k) = static_cast<Real>(static_cast<float>(a.IWORK(kIwCount14)) + 0.01F);
      for (Int c = 1; c <= a.NCON; ++c) hv.CHIST(c, k + 1) = a.FOLD(NTEAR + c);
      for (Int j = 1; j <= NDEC; ++j) hv.XHIST(j, k + 1) = a.XOLD(NTEAR + j);
    }
    s.completed = true;
  }

  // What the block does with the library's MODE: the final point, the next
  // point of the library, or a failure.
  Step act_on(const Search& o) {
    Int act = o.mode;
    Int fail_istat = 0;
    if (o.mode == HSQ_MODE_CONVERGED && s.KALG <= 2 && rw.res(result_quality(s.KALG)) < kMinSearchQuality) {
      act = HSQ_MODE_QP_INFEASIBLE;
      fail_istat = static_cast<Int>(OptiphStatus::kInfeasibleQp);
    }
    if (act == HSQ_MODE_CONVERGED) {
      s.ITRTYP = static_cast<Int>(Itrtyp::kFinal);
      pass_kind() = 0;
      a.ISTAT = static_cast<Int>(OptiphStatus::kEvaluate);
      take_library_f();
      // The library's optimum, whose values F and FOBJ now hold, is the
      // point the host evaluates once more (the point just evaluated
      // may be a rejected trial).
      for (Int i = 1; i <= N; ++i) a.X(i) = rw.XB(i);
      if (tracing(level(), kTraceNewX)) print(a.X, N, "NEW X");
      return Step::kExit;
    }
    if (act > 0) return failure(act, fail_istat);
    a.ISTAT = static_cast<Int>(OptiphStatus::kEvaluate);
    for (Int i = 1; i <= N; ++i) a.X(i) = rw.XB(i);
    if (act == HSQ_MODE_BASE) {
      s.ITRTYP = static_cast<Int>(Itrtyp::kDerivative);
      pass_kind() = kPassDerivative;
      step_bounds();
      a.IWORK(kIwPertState) = 0;
      return Step::kDerivative;
    }
    if (o.entry == HSQ_MODE_BASE && s.ITER >= o.warn_iter) issue(kViolatedContinues, level(), List{o.ratio});
    if (s.LSFLAG == 1 && act == HSQ_MODE_TRIAL) {
      s.ITRTYP = static_cast<Int>(Itrtyp::kAfterSearch);
      ++s.NTEARIT;
      return Step::kTearBody;
    }
    s.ITRTYP = static_cast<Int>(Itrtyp::kSearch);
    pass_kind() = kPassSearch;
    a.IGO = 1;
    return Step::kExit;
  }

  // A library failure. MODE 2 (the library's iteration limit) and codes
  // above 11 (which the library does not document) get a message of their
  // own, so that no path reaches the terminated state unannounced. MODE 2
  // is ISTAT 22, which the writers show as the iteration limit; any other
  // code is ISTAT 26, which they show as not converged, without a reason.
  Step failure(Int act, Int fail_istat) {
    const bool known = act >= HSQ_MODE_SEARCH_FAILED && act <= kModeLastFailure;
    Int msglevel =
        act == HSQ_MODE_SEARCH_FAILED ? kMsgWarning : (act <= HSQ_MODE_ARTIFICIAL_BOUND ? kMsgError : kMsgSevere);
    if (!known) msglevel = kMsgSevere;
    if (fail_istat != 0) {
      a.ISTAT = fail_istat;
      msglevel = kMsgSevere;
    } else if (act == HSQ_MODE_ITERATION_LIMIT) {
      a.ISTAT = static_cast<Int>(OptiphStatus::kIterationLimit);
    } else if (!known) {
      a.ISTAT = static_cast<Int>(OptiphStatus::kLibraryUnusable);
    } else if (act >= HSQ_MODE_UPHILL) {
      a.ISTAT = library_status(act);
    }
    if (act == HSQ_MODE_SEARCH_FAILED) a.KFLAG = kKflagSearchFailed;
    failure_message(act, msglevel);
    if (act == HSQ_MODE_UPHILL || act == HSQ_MODE_BOUNDS_INVERTED || act == HSQ_MODE_ARTIFICIAL_BOUND ||
        act == HSQ_MODE_QP_NOT_CONVERGED || act == HSQ_MODE_QP_INFEASIBLE) {
      rw.FOBJS = rw.res(HSQ_RES_BEST_OBJECTIVE);
    }
    if (act == HSQ_MODE_QP_NOT_CONVERGED) {
      const Int col = iw.MAP(N);
      // Only a column that exists is restored.
      if (col >= 1 && col <= N) {
        for (Int i = 1; i <= M; ++i) rw.FC(i) = rw.FPT(i, col);
      }
    }
    if (act == HSQ_MODE_SEARCH_FAILED) {
      s.ITRTYP = static_cast<Int>(Itrtyp::kFinal);
      ++s.NTEARIT;
      if (NTEAR > 0) {
        a.ISTAT = static_cast<Int>(OptiphStatus::kEvaluate);
        return Step::kTearBody;
      }
      a.IGO = 0;
      a.ISTAT = static_cast<Int>(OptiphStatus::kSearchFailed);
      return Step::kExit;
    }
    // The block has given up: IGO 0, so that a host that trusts IGO
    // stops here instead of calling into the terminated state.
    s.ITRTYP = static_cast<Int>(Itrtyp::kTerminated);
    pass_kind() = 0;
    a.IGO = 0;
    take_library_f();
    return Step::kExit;
  }

  // ITRTYP 3, 4, 5 with the count increased: a bounded Wegstein step while
  // tears are open, else back to the library or the block's end.
  // The objective and every function finite: a failed trial point
  // (trial_may_fail) goes to the library without tear iterations.
  bool values_finite() const {
    if (!finite(a.FOBJ)) return false;
    for (Int i = 1; i <= M; ++i)
      if (!finite(a.F(i))) return false;
    return true;
  }

  Step tear_body() {
    const bool tears = NTEAR > 0 && s.MODE != HSQ_MODE_TRIAL_NO_TEARS && values_finite();
    if (tears) {
      const Int limit = s.MODE <= 0 ? a.IPARAM(kIpSearchTears) : a.IPARAM(kIpFinalTears);
      tear_line();
      if (a.NUNCV > 0 && s.NTEARIT <= limit) {
        wegstein_step();
        return evaluate(s.MODE < HSQ_MODE_CONVERGED ? kPassTear : kPassFinalTear, Step::kExit);
      }
    }
    if (s.MODE <= 0) {
      if (tracing(level(), kTraceEntry)) {
        trace_write(kEntering);
        print_x_f();
      }
      return Step::kLibrary;
    }
    return block_end();
  }

  void wegstein_step() const {
    const Int first = s.NTEARIT == 1 ? -1 : 0;
    if (s.NTEARIT == 1 && s.ITRTYP == static_cast<Int>(Itrtyp::kFinal) && s.MODE == HSQ_MODE_CONVERGED) {
      issue(kTearsNotConverged, level());
    }
    for (Int i = 1; i <= NTEAR; ++i) a.F(i) = a.F(i) * rw.FS(i) / rw.XS(i);
    Int nt = NTEAR;
    const Int one = 1;
    HMT_BNDWG2(&s.NTEARIT, &first, &nt, a.X.data(), rw.WEG.data(), a.F.data(), rw.WEG2.data(), &s.QAVG, &one,
               &a.RPARAM(kRpWegMin), &a.RPARAM(kRpWegMax), a.XMIN.data(), a.XMAX.data());
    for (Int i = 1; i <= NTEAR; ++i) a.F(i) = a.F(i) * rw.XS(i) / rw.FS(i);
    if (tracing(level(), kTracePoints)) print_x_f();
  }

  // The tears are done after the library's last word: the block's result.
  Step block_end() const {
    Int result = 0;
    if (s.MODE == HSQ_MODE_CONVERGED) {
      result = static_cast<Int>(OptiphStatus::kConverged);
      a.IGO = 1;
      if (a.NUNCV == 0) a.KFLAG = kKflagConverged;
    } else if (s.MODE == HSQ_MODE_SEARCH_FAILED) {
      result = static_cast<Int>(OptiphStatus::kSearchFailed);
      a.IGO = 0;
    } else {
      result = library_status(s.MODE);
      a.IGO = 0;
    }
    pass_kind() = 0;
    a.ISTAT = result;
    const Real ratio = rw.res(result_error_ratio(s.KALG));
    if (result == static_cast<Int>(OptiphStatus::kConverged) && ratio > 1.0) {
      a.ISTAT = static_cast<Int>(OptiphStatus::kViolated);
      issue(kViolatedTerminates, level(), List{ratio});
    }
    return Step::kExit;
  }

  Step stop() const {
    trace_write(kIncorrect, List{s.ITRTYP});
    HPF_STOP();
    // A host whose stop returns gets the block stopped instead.
    a.IGO = 0;
    return Step::kExit;
  }

  Step exit() const {
    unscale();
    return Step::kExitRaw;
  }

  // The leaving trace and the stage written back to IWORK.
  void exit_raw() const {
    if (tracing(level(), kTraceEntry)) {
      trace_write(kLeaving);
      print_x_f();
    }
    a.IWORK(kIwItrtyp) = s.ITRTYP;
    a.IWORK(kIwTearCount) = s.NTEARIT;
    a.IWORK(kIwMode) = s.MODE;
    if (s.completed) pass_kind() += kPassCompletedIteration;
  }

  Int ipert = 0;    // the variable being perturbed, for the traces
  Int chained = 0;  // library calls chained in this call
};

// Refusal of input the block cannot work with: nothing of the block's
// state changes.
void refuse(const OptiphArgs& a) {
  a.ISTAT = static_cast<Int>(OptiphStatus::kRefused);
  a.IGO = 0;
}

// The library and the derivative options: IPARAM's own slots, or the
// packed option code when it is 50 or more.
struct Options {
  Int KALG = 0;
  Int two_point = 0;
  Int noise = 0;
};

Options options(const OptiphArgs& a) {
  Options o{a.IPARAM(kIpKalg), a.IPARAM(kIpTwoPoint), a.IPARAM(kIpNoise)};
  const Int code = a.IPARAM(kIpOptionCode);
  if (code >= kOptionCodeBase) {
    o.KALG = (code / 100) % 4 + 1;
    o.two_point = (code / 50) % 2;
    o.noise = (code / 400) % 2;
  }
  return o;
}

// Checks of the sizes and work lengths (every call). True when usable.
bool sizes_usable(const OptiphArgs& a, Int KALG, const Int* LEVEL) {
  const Int N = a.N, M = a.M, NDEC = a.NDEC;
  const Int NTEAR = N - NDEC;
  const Int P = a.IPARAM(kIpHistory);
  const bool sizes = N >= 1 && NDEC >= 0 && NDEC <= N && M >= NTEAR && a.NEQ >= 0 && a.NINEQ >= 0 &&
                     a.NEQ + a.NINEQ <= M - NTEAR && a.NCON >= 0 && a.NCON <= M - NTEAR && a.LDESC >= kDescMinWords &&
                     P >= 0 && P < imiss();
  if (!sizes) {
    refuse(a);
    issue(kBadSizes, LEVEL, List{N, NDEC, M, a.NEQ, a.NINEQ, a.NCON, a.LDESC, P});
    return false;
  }
  if (KALG < 1 || KALG > kLibraries) {
    refuse(a);
    issue(kBadKalg, LEVEL, List{KALG});
    return false;
  }
  const RworkLayout l = rwork_layout(N, M, NTEAR);
  const Int need_r = l.LLIB - 1 + library_reserve(KALG, N, M);
  const Int need_kiw = 2 * N + 20;
  if (a.LRWORK < need_r || a.KIW < need_kiw || a.KIW31 < 0) {
    refuse(a);
    issue(kShortWork, LEVEL, List{a.LRWORK, need_r, a.KIW, need_kiw, a.KIW31});
    return false;
  }
  return true;
}

// A line-search point of the SQP step (ITRTYP 3, KALG 1 or 2) whose
// objective or functions are not finite is a failed trial: the library
// cuts the step (a flowsheet pass that fails at a trial point is
// ordinary). So is a variable's first difference point, which the
// derivative routine takes again on the other side of the base, once.
// Everywhere else no step can recover: the first point, the base, a
// tear iteration.
bool trial_may_fail(const OptiphArgs& a, Int KALG) {
  if (a.IC < 2) return false;
  const Int t = a.IWORK(kIwItrtyp);
  if (t == static_cast<Int>(Itrtyp::kSearch)) return KALG == 1 || KALG == 2;
  return t == static_cast<Int>(Itrtyp::kDerivative) && a.IWORK(kIwPertState) == static_cast<Int>(FdpertState::kFirst) &&
         fdpert_may_reverse();
}

// Checks of the values the block cannot scale or step from (every call).
// True when usable.
bool values_usable(const OptiphArgs& a, const Int* LEVEL, bool trial) {
  const Int N = a.N, M = a.M;
  const Int NTEAR = N - a.NDEC;
  const Real RMISS = rmiss();
  for (Int i = 1; i <= N; ++i) {
    const Real lo = a.XMIN(i), hi = a.XMAX(i);
    const bool decision = i > NTEAR;
    const bool bad =
        std::isnan(lo) || std::isnan(hi) || hi < lo || (decision && !(std::abs(lo) < RMISS && std::abs(hi) < RMISS));
    if (bad) {
      refuse(a);
      issue(kBadBounds, LEVEL, List{i, lo, hi});
      return false;
    }
  }
  // The relative perturbation steps of the tears are taken as given: one
  // that is not a number would hand out a point that is none.
  for (Int slot : {kRpPertClass20, kRpPertClass40, kRpPertOther, kRpPertClass13}) {
    if (NTEAR > 0 && !finite(a.RPARAM(slot))) {
      refuse(a);
      issue(kNotFinite, LEVEL, List{std::string_view("RPARAM"), slot, a.RPARAM(slot)});
      return false;
    }
  }
  for (Int i = 1; i <= M; ++i) {
    if (a.TOL(i) == 0.0 || !finite(a.TOL(i))) {
      refuse(a);
      issue(kBadTol, LEVEL, List{i, a.TOL(i)});
      return false;
    }
  }
  std::string_view what;
  Int where = 0;
  Real value = 0.0;
  for (Int i = N; i >= 1; --i) {
    if (!finite(a.X(i))) what = "X", where = i, value = a.X(i);
  }
  if (what.empty() && !trial) {
    for (Int i = M; i >= 1; --i) {
      if (!finite(a.F(i))) what = "F", where = i, value = a.F(i);
    }
  }
  if (what.empty() && !trial && !finite(a.FOBJ)) what = "FOBJ", where = 0, value = a.FOBJ;
  if (what.empty()) return true;
  refuse(a);
  // The point handed back holds no value that is not finite: each such
  // entry takes the one entered on the last call, or the nearest bound
  // to 0.
  for (Int i = 1; i <= N; ++i) {
    if (finite(a.X(i))) continue;
    Real x = a.XOLD(i);
    if (!finite(x)) x = std::min(std::max(0.0, a.XMIN(i)), a.XMAX(i));
    a.X(i) = x;
  }
  issue(kNotFinite, LEVEL, List{what, where, value});
  return false;
}

// The saved sizes and library workspace lengths, re-derived each call.
void derive_sizes(const OptiphArgs& a, const Options& o, OptiphSaved& s) {
  const Int N = a.N, M = a.M;
  const Int NTEAR = N - a.NDEC;
  s.KALG = o.KALG;
  s.OPTCOD = o.two_point + 10 + 100 * o.noise;
  s.NTEAR = NTEAR;
  s.MEQ = a.NEQ + NTEAR;
  s.LD = leading_dim(M);
  s.N1 = N + 1;
  s.N1M = N + 1 + M;
  // Library workspace lengths: the whole rest of RWORK, or its reserve
  // and the tail after it.
  const Slots<Real> rwork_checked(a.RWORK.data(), a.LRWORK);
  s.LWLIB = rwork_views(rwork_checked, a.LRWORK, N, M, NTEAR).LIBN;
  s.LW1 = library_reserve(o.KALG, N, M);
  s.LW2 = library_tail(rwork_checked, a.LRWORK, N, M, NTEAR, o.KALG).size();
  s.completed = false;
}

}  // namespace

namespace for_testing::optiph {
void reset_saved_for_testing() {
  g_saved = OptiphSaved{};
  g_library_hook = nullptr;
}
void set_library_hook(LibraryHook hook) { g_library_hook = hook; }
}  // namespace for_testing::optiph

void CVB_OPTIPH(const OptiphArgs& a) {
  OptiphSaved& s = g_saved;
  perturbed_variable() = 0;
  pass_kind() = 0;

  s.LEVEL = a.INFO(info::kDiagnosticLevel);
  const Options o = options(a);
  if (!sizes_usable(a, o.KALG, &s.LEVEL)) return;
  if (!values_usable(a, &s.LEVEL, trial_may_fail(a, o.KALG))) return;
  derive_sizes(a, o, s);

  const Int N = a.N, M = a.M, NDEC = a.NDEC;
  const Int NTEAR = N - NDEC;
  const Int P = a.IPARAM(kIpHistory);
  OptiphCall d{.a = a,
               .s = s,
               .N = N,
               .M = M,
               .NDEC = NDEC,
               .NTEAR = NTEAR,
               .rw = rwork_views(a.RWORK, a.LRWORK, N, M, NTEAR),
               .iw = iwork_views(a.IWORK, N, NTEAR, a.KIW, a.KIW31),
               .hv = history_views(a.RPARAM, NDEC, P, a.NCON),
               .P = P,
               .RMISS = rmiss(),
               .RTINY = rtiny(),
               .sign = a.IPARAM(kIpStepSign) == 2 ? 1.0 : -1.0,
               .ivdesc = Slots<const Int>(a.IVDESC.data(), a.LDESC * (N + a.NCON))};

  Step step = d.enter();
  for (;;) {
    switch (step) {
      case Step::kStart: step = d.start(); break;
      case Step::kDerivative: step = d.derivative(); break;
      case Step::kLibrary: step = d.library(); break;
      case Step::kTears:
        ++s.NTEARIT;
        step = Step::kTearBody;
        break;
      case Step::kTearBody: step = d.tear_body(); break;
      case Step::kStop: step = d.stop(); break;
      case Step::kExit: step = d.exit(); break;
      case Step::kExitRaw: d.exit_raw(); return;
    }
  }
}

}  // namespace cvb
