// Bad input to the equation kernels, a row per case: counts below 1 and
// beyond what can be counted, call numbers that resume nothing, values
// without a value, bounds missing, inverted or equal, parameters out of
// range, work vectors the kernel never wrote. Every vector has exactly the
// length docs/api.md gives it (the sanitizer build holds each call to
// them), and whatever the row, the next point is finite and within its
// bounds, or the kernel stops with a status and a message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "cvb/refhost.h"
#include "host_fixture.h"

namespace {

using Int = std::int64_t;
constexpr Int kMax = std::numeric_limits<Int>::max();
constexpr Int kMin = std::numeric_limits<Int>::min();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Not a status that a row expects, so it can mean "do not compare".
constexpr Int kAny = -999;  // an IGO or ISTAT the row does not pin

// Eight problem shapes over five entry points: kSecant and kBracketing share CVB_SECANI, and
// kTears, kMixed and kSpecs share CVB_BRYNEW. The shape decides the counts, the vector lengths and
// the call made.
enum class Kernel { kSecant, kBracketing, kHalving, kBryspc, kTears, kMixed, kSpecs, kMltvar };

// One block of a kernel: a valid small problem that a row then damages.
struct Block {
  // The vectors own all storage handed to the kernel, and call() passes their data pointers. A row
  // may change any member, but the work vectors are still empty when its damage runs, unless the
  // damage calls size_work() itself.
  Kernel kernel = Kernel::kSecant;
  Int N = 1, NSPEC = 1;
  std::vector<double> X, XOLD, F, FOLD, TOL, XMIN, XMAX, RWORK, RSCR, RPARAM, P27, P28, P29;
  // INFO[0] is the diagnostic level and INFO[5] is set to 2 by the restart rows.
  std::vector<Int> IWORK, ISCR, IPARAM, INFO = std::vector<Int>(10, 0);
  Int IGO = 1, ISTAT = 0, IC = 1, NIWORK = 9, P30 = 0, P31 = 0, P32 = 0, P33 = 0, P34 = 0;
  // Set by a row that has already sized the work vectors as it wants them.
  bool keep_work = false;
};

// The kernels of one variable and one function; the others get a block of two variables.
bool single(Kernel k) { return k == Kernel::kSecant || k == Kernel::kBracketing || k == Kernel::kHalving; }

// Gives a problem the kernel can work on, so that what a row sees comes from its damage. Work
// vectors are left empty here, since their lengths depend on counts the damage may change.
Block valid_block(Kernel k) {
  Block b;
  b.kernel = k;
  const double RMISS = cvbtest::rmiss();
  // Level 4 lets the messages through that the rows look for.
  b.INFO[0] = 4;
  if (single(k)) {
    b.N = 1;
    b.NSPEC = 1;
    b.X = {0.5};
    b.F = {0.2};
    b.XMIN = {0.0};
    b.XMAX = {1.0};
    b.TOL = {1e-6};
    b.RPARAM.assign(k == Kernel::kHalving ? 2 : 3, RMISS);
    // IPARAM[3] tells the two CVB_SECANI shapes apart: 2 for the bracketing secant, 1 for the
    // plain one. Without it both groups of rows would run the same method.
    b.IPARAM = {30, 0, 0, k == Kernel::kBracketing ? 2 : 1, 1};
    return b;
  }
  b.N = 2;
  // Tears have no specs, the mixed block has one tear and one spec, and the remaining shapes have
  // two specs.
  b.NSPEC = k == Kernel::kTears ? 0 : k == Kernel::kMixed ? 1 : 2;
  b.X = {0.5, 0.5};
  b.F = {0.1, -0.2};
  b.XMIN = {0.0, 0.0};
  b.XMAX = {1.0, 1.0};
  b.TOL = {1e-6, 1e-6};
  if (k == Kernel::kTears) {
    b.XMIN = {-10.0, -10.0};
    b.XMAX = {10.0, 10.0};
  }
  b.IPARAM = {30, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  return b;
}

// The work vectors at their documented lengths for the counts the row left;
// counts that are no block get one slot, which the kernel must not pass.
void size_work(Block& b) {
  const double RMISS = cvbtest::rmiss();
  // Only counts from 1 to 8 are used as lengths. A row with N = 2^32 would otherwise make the test
  // itself allocate n * n elements before the kernel could refuse it.
  const bool counts_ok = b.N >= 1 && b.N <= 8 && b.NSPEC >= 0 && b.NSPEC <= b.N;
  const auto n = static_cast<std::size_t>(counts_ok ? b.N : 1);
  const std::size_t ns = counts_ok ? static_cast<std::size_t>(b.NSPEC) : 1;
  // Vectors only grow here, by repeating their last element, so values a row has damaged stay as
  // they are. With N = 0 the two elements from valid_block() remain.
  for (auto* v : {&b.X, &b.F, &b.XMIN, &b.XMAX, &b.TOL})
    v->resize(std::max(v->size(), n), v->empty() ? 0.0 : v->back());
  b.XOLD.assign(n, 0.0);
  b.FOLD.assign(n, 0.0);
  // A row that called size_work() from its damage gets here on the second call, and its poisoned
  // work vectors are not overwritten with zeros. XOLD and FOLD are cleared either way.
  if (b.keep_work) return;
  switch (b.kernel) {
    case Kernel::kSecant:
      // RSCR and ISCR are not sized for the single-variable kernels; they get their one slot at
      // the end of the function.
      b.RWORK.assign(15, 0.0);
      b.IWORK.assign(1, 0);
      break;
    case Kernel::kBracketing:
      b.RWORK.assign(20, 0.0);
      b.IWORK.assign(9, 0);
      break;
    case Kernel::kHalving:
      b.RWORK.assign(4, 0.0);
      b.IWORK.assign(4, 0);
      break;
    case Kernel::kBryspc:
      // For n = 2 this is 4 + 6 + 1 = 11 elements. A longer vector would hide a kernel that writes
      // past its length from the sanitizer build.
      b.RWORK.assign(n * n + 3 * n + 1, 0.0);
      b.IWORK.assign(1, 0);
      b.RSCR.assign(n * n, 0.0);
      b.ISCR.assign(n, 0);
      // A parameter vector that the row has already given its full length is kept; a shorter one
      // is replaced by missing values.
      if (b.RPARAM.size() < n) b.RPARAM.assign(n, RMISS);
      break;
    case Kernel::kTears:
    case Kernel::kMixed:
    case Kernel::kSpecs: {
      // For n = 2 the three shapes get 8, 11 and 34 elements, so the same entry point is held to a
      // different length for each mix of tears and specs.
      const std::size_t rw = b.kernel == Kernel::kTears   ? n * n + 2 * n
                             : b.kernel == Kernel::kMixed ? n * n + 3 * n + 1
                                                          : n * n + 10 * n + 10;
      b.RWORK.assign(rw, 0.0);
      b.IWORK.assign(11, 0);
      b.RSCR.assign(n * n + 2 * n, 0.0);
      b.ISCR.assign(n, 0);
      // Fourteen general entries and two for each spec: 16 for the mixed block, 18 for specs only.
      // Rows that set parameters assign exactly these lengths, or their values would be replaced
      // here.
      if (b.RPARAM.size() < 14 + 2 * ns) {
        b.RPARAM.assign(14 + 2 * ns, RMISS);
        // Applies only where the vector is filled here. A row that brings its own RPARAM has to
        // set this entry itself or leave it missing.
        b.RPARAM[5] = 1e-10;
      }
      const std::size_t nt = counts_ok ? n - ns : 1;
      // P30 adds to the number of checked entries only between 0 and 7. The rows with P30 = -1 or
      // the greatest Int therefore do not turn it into a vector length.
      const std::size_t checked = nt + static_cast<std::size_t>(b.P30 >= 0 && b.P30 < 8 ? b.P30 : 0);
      // With specs only there are no tears and the count is 0; one slot is kept so that the
      // pointers passed stay usable.
      b.P27.assign(std::max<std::size_t>(checked, 1), 0.0);
      b.P28.assign(std::max<std::size_t>(checked, 1), 0.0);
      b.P29.assign(std::max<std::size_t>(checked, 1), 1e-6);
      break;
    }
    case Kernel::kMltvar:
      // The state and parameter lengths come from the constants of the public header, so a change
      // there reaches this test without an edit.
      b.RWORK.assign(6 + n, 0.0);
      b.IWORK.assign(HMT_YSOLVE_NSTATE, 0);
      b.RSCR.assign(n * n, 0.0);
      b.ISCR.assign(1, 0);
      if (b.RPARAM.size() < HMT_YSOLVE_NPARAM + n) b.RPARAM.assign(HMT_YSOLVE_NPARAM + n, RMISS);
      break;
  }
  // An empty vector may give a null data pointer, so shapes that did not size these two get one
  // element each.
  if (b.ISCR.empty()) b.ISCR.assign(1, 0);
  if (b.RSCR.empty()) b.RSCR.assign(1, 0.0);
}

// All entry points take the same first 26 positions, and nullptr fills those this test has nothing
// for. NIWORK is passed to CVB_SECANI and CVB_INHALF only; the others get nullptr in its place.
void call(Block& b) {
  Int* IP = b.IPARAM.empty() ? nullptr : b.IPARAM.data();
  switch (b.kernel) {
    case Kernel::kSecant:
    case Kernel::kBracketing:
      // Both shapes make the identical call; IPARAM[3] from valid_block() picks the method.
      CVB_SECANI(b.X.data(), b.XOLD.data(), &b.N, b.F.data(), b.FOLD.data(), &b.NSPEC, b.TOL.data(), &b.IGO, &b.ISTAT,
                 b.INFO.data(), nullptr, &b.IC, b.RWORK.data(), nullptr, b.IWORK.data(), &b.NIWORK, b.RSCR.data(),
                 nullptr, b.ISCR.data(), nullptr, b.RPARAM.data(), nullptr, IP, nullptr, b.XMIN.data(), b.XMAX.data());
      break;
    case Kernel::kHalving:
      CVB_INHALF(b.X.data(), b.XOLD.data(), &b.N, b.F.data(), b.FOLD.data(), &b.NSPEC, b.TOL.data(), &b.IGO, &b.ISTAT,
                 b.INFO.data(), nullptr, &b.IC, b.RWORK.data(), nullptr, b.IWORK.data(), &b.NIWORK, b.RSCR.data(),
                 nullptr, b.ISCR.data(), nullptr, b.RPARAM.data(), nullptr, IP, nullptr, b.XMIN.data(), b.XMAX.data());
      break;
    case Kernel::kBryspc:
      CVB_BRYSPC(b.X.data(), b.XOLD.data(), &b.N, b.F.data(), b.FOLD.data(), &b.NSPEC, b.TOL.data(), &b.IGO, &b.ISTAT,
                 b.INFO.data(), nullptr, &b.IC, b.RWORK.data(), nullptr, b.IWORK.data(), nullptr, b.RSCR.data(),
                 nullptr, b.ISCR.data(), nullptr, b.RPARAM.data(), nullptr, IP, nullptr, b.XMIN.data(), b.XMAX.data());
      break;
    case Kernel::kTears:
    case Kernel::kMixed:
    case Kernel::kSpecs:
      // The only entry point with positions 27 to 34: three vectors, sized by the number of
      // checked entries, and five integers.
      CVB_BRYNEW(b.X.data(), b.XOLD.data(), &b.N, b.F.data(), b.FOLD.data(), &b.NSPEC, b.TOL.data(), &b.IGO, &b.ISTAT,
                 b.INFO.data(), nullptr, &b.IC, b.RWORK.data(), nullptr, b.IWORK.data(), nullptr, b.RSCR.data(),
                 nullptr, b.ISCR.data(), nullptr, b.RPARAM.data(), nullptr, IP, nullptr, b.XMIN.data(), b.XMAX.data(),
                 b.P27.data(), b.P28.data(), b.P29.data(), &b.P30, &b.P31, &b.P32, &b.P33, &b.P34);
      break;
    case Kernel::kMltvar:
      CVB_MLTVAR(b.X.data(), b.XOLD.data(), &b.N, b.F.data(), b.FOLD.data(), &b.NSPEC, b.TOL.data(), &b.IGO, &b.ISTAT,
                 b.INFO.data(), nullptr, &b.IC, b.RWORK.data(), nullptr, b.IWORK.data(), nullptr, b.RSCR.data(),
                 nullptr, b.ISCR.data(), nullptr, b.RPARAM.data(), nullptr, IP, nullptr, b.XMIN.data(), b.XMAX.data());
      break;
  }
}

// What a row expects: IGO and ISTAT after its last call (kAny: not
// pinned), a text the messages must hold ("" none asked), and whether X must
// come back bit for bit as it went in.
struct Expect {
  // A row with {} pins nothing and still gets the checks made after each call: a finite point
  // within its bounds, or a stop that says why.
  Int igo = kAny;
  Int istat = kAny;
  const char* message = "";
  // Compared after the first call only.
  bool x_kept = false;
};

struct Row {
  const char* name;
  Kernel kernel;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*damage)(Block&);
  Expect expect;
  // An upper limit: the loop ends earlier when the kernel stops or the problem has converged.
  int calls = 1;  // calls with IC = 1, 2, ... (the damage applies before the first)
};

// Damages shared by many rows.
void ic_zero(Block& b) { b.IC = 0; }
void ic_negative(Block& b) { b.IC = -3; }
void ic_min(Block& b) { b.IC = kMin; }
void x_nan(Block& b) { b.X[0] = kNaN; }
void x_inf(Block& b) { b.X[0] = -kInf; }
void f_nan(Block& b) { b.F[0] = kNaN; }
void f_inf(Block& b) { b.F[0] = kInf; }
// Refills at the current length, so the number of tolerances stays that of the valid block.
void tol_zero(Block& b) { b.TOL.assign(b.TOL.size(), 0.0); }
void tol_negative(Block& b) { b.TOL.assign(b.TOL.size(), -1e-6); }
void tol_nan(Block& b) { b.TOL.assign(b.TOL.size(), kNaN); }
// Only the first variable is damaged, which is why the expected texts name variable 1.
void bounds_inverted(Block& b) { std::swap(b.XMIN[0], b.XMAX[0]); }
// The box shrinks to the starting value itself, so the starting point is still within its bounds.
void bounds_equal(Block& b) { b.XMAX[0] = b.XMIN[0] = b.X[0]; }
void upper_nan(Block& b) { b.XMAX[0] = kNaN; }
void upper_inf(Block& b) { b.XMAX[0] = kInf; }
// The negated missing-value number stands for a lower bound that was not given. usable_box() does
// not count it as a bound.
void lower_missing(Block& b) { b.XMIN[0] = -cvbtest::rmiss(); }
void maxit_zero(Block& b) { b.IPARAM[0] = 0; }
void maxit_negative(Block& b) { b.IPARAM[0] = -5; }
void rparam_nan(Block& b) { b.RPARAM.assign(b.RPARAM.size(), kNaN); }
void rparam_huge(Block& b) { b.RPARAM.assign(b.RPARAM.size(), 1e300); }
void rparam_zero(Block& b) { b.RPARAM.assign(b.RPARAM.size(), 0.0); }
void rparam_negative(Block& b) { b.RPARAM.assign(b.RPARAM.size(), -0.3); }
void n_zero(Block& b) { b.N = 0; }
void n_negative(Block& b) { b.N = -1; }
// 2^32 squared is 2^64, beyond what Int can hold, while 2^32 itself is an ordinary positive number
// that a test for N below 1 lets pass.
void n_huge(Block& b) { b.N = Int{1} << 32; }  // N * N overflows
void n_max(Block& b) { b.N = kMax; }
// A restart pass with nothing kept: work vectors the kernel never wrote.
void restart_unwritten(Block& b) { b.INFO[5] = 2; }
// Sizing comes first because RWORK is still empty and would be filled at length 0. keep_work then
// stops the test's own size_work() call from putting zeros back in place of the NaNs.
void restart_nan_work(Block& b) {
  b.INFO[5] = 2;
  size_work(b);
  b.keep_work = true;
  b.RWORK.assign(b.RWORK.size(), kNaN);
}
// No restart is asked for here: on a first call the kernel meets counters at the greatest Int,
// where adding 1 would overflow.
void iwork_max(Block& b) {
  size_work(b);
  b.keep_work = true;
  b.IWORK.assign(b.IWORK.size(), kMax);
}
// The counterpart for a restart pass: kept counters at the least Int, where subtracting 1 would
// overflow.
void iwork_min_restart(Block& b) {
  b.INFO[5] = 2;
  size_work(b);
  b.keep_work = true;
  b.IWORK.assign(b.IWORK.size(), kMin);
}
// Calls then run with IC = 5, 6, 7, as the loop counts on from the first value.
void skipped_first_call(Block& b) { b.IC = 5; }  // a pass that never had IC = 1

// These texts are searched for as they stand in the message output, so the run of blanks before a
// number is part of the match.
const char* const kBadIC = "IC NOT A VALID NUMBER ON ENTRY";
const char* const kBadSizes = "INVALID BLOCK SIZES";
const char* const kBadBounds = "BOUNDS OF VARIABLE     1 ARE INVALID";
const char* const kNoValue = "VARIABLE     1 HAS NO FINITE VALUE";

// IGO 0 and a status, X as it came.
Expect refused(Int istat, const char* message) { return {0, istat, message, true}; }
// Goes on: a next point (checked for every row).
Expect goes_on(Int istat = kAny) { return {1, istat, "", false}; }

// Rows are grouped by kernel. A name becomes part of the test's name, so it has to be unique and
// made of letters, digits and underscores. Each row starts from a fresh valid_block(), so the
// order of rows does not matter.
const Row kRows[] = {
    // CVB_SECANI, plain secant.
    {"secant_ic_zero", Kernel::kSecant, ic_zero, refused(11, kBadIC)},
    {"secant_ic_negative", Kernel::kSecant, ic_negative, refused(11, kBadIC)},
    {"secant_bounds_inverted", Kernel::kSecant, bounds_inverted, {1, 12, "INCORRECT INPUT OF BOUNDS FOR X", true}},
    {"secant_bounds_equal", Kernel::kSecant, bounds_equal, {1, 12, "INCORRECT INPUT OF BOUNDS FOR X", true}},
    {"secant_upper_nan", Kernel::kSecant, upper_nan, {1, 12, "INCORRECT INPUT OF BOUNDS FOR X", true}},
    {"secant_upper_inf", Kernel::kSecant, upper_inf, {1, 12, "INCORRECT INPUT OF BOUNDS FOR X", true}},
    {"secant_lower_missing", Kernel::kSecant, lower_missing, {1, 12, "INCORRECT INPUT OF BOUNDS FOR X", true}},
    {"secant_x_nan", Kernel::kSecant, x_nan, {}},
    {"secant_x_inf", Kernel::kSecant, x_inf, {}},
    {"secant_f_nan", Kernel::kSecant, f_nan, {}, 3},
    {"secant_f_inf", Kernel::kSecant, f_inf, {}, 3},
    {"secant_tol_zero", Kernel::kSecant, tol_zero, goes_on(), 3},
    {"secant_tol_negative", Kernel::kSecant, tol_negative, goes_on(), 3},
    {"secant_tol_nan", Kernel::kSecant, tol_nan, {}, 3},
    {"secant_maxit_zero", Kernel::kSecant, maxit_zero, {}, 3},
    {"secant_maxit_negative", Kernel::kSecant, maxit_negative, {}, 3},
    {"secant_rparam_nan", Kernel::kSecant, rparam_nan, goes_on(), 3},
    {"secant_rparam_huge", Kernel::kSecant, rparam_huge, goes_on(), 3},
    {"secant_rparam_negative", Kernel::kSecant, rparam_negative, goes_on(), 3},
    {"secant_rwork_nan", Kernel::kSecant, restart_nan_work, {}, 3},
    {"secant_first_call_skipped", Kernel::kSecant, skipped_first_call, {}, 3},

    // CVB_SECANI, bracketing secant.
    {"bracketing_ic_zero", Kernel::kBracketing, ic_zero, refused(11, kBadIC)},
    {"bracketing_ic_min", Kernel::kBracketing, ic_min, refused(11, kBadIC)},
    {"bracketing_bounds_inverted", Kernel::kBracketing, bounds_inverted,
     {1, 12, "INCORRECT INPUT OF BOUNDS FOR X.", true}},
    {"bracketing_bounds_equal", Kernel::kBracketing, bounds_equal, {1, 12, "INCORRECT INPUT OF BOUNDS FOR X.", true}},
    {"bracketing_upper_nan", Kernel::kBracketing, upper_nan, {1, 12, "INCORRECT INPUT OF BOUNDS FOR X.", true}},
    {"bracketing_upper_inf", Kernel::kBracketing, upper_inf, {1, 12, "INCORRECT INPUT OF BOUNDS FOR X.", true}},
    {"bracketing_x_nan", Kernel::kBracketing, x_nan, goes_on(2), 2},
    {"bracketing_x_inf", Kernel::kBracketing, x_inf, goes_on(2), 2},
    // No point of the pass has a value: nowhere to step back to.
    {"bracketing_f_nan", Kernel::kBracketing, f_nan, {0, 11, "MANIPULATED PARAMETER NOT CHANGING", false}, 2},
    {"bracketing_tol_zero", Kernel::kBracketing, tol_zero, goes_on(2), 2},
    {"bracketing_tol_nan", Kernel::kBracketing, tol_nan, {}, 3},
    {"bracketing_maxit_negative", Kernel::kBracketing, maxit_negative, {}, 3},
    {"bracketing_rparam_nan", Kernel::kBracketing, rparam_nan, goes_on(2), 2},
    {"bracketing_rparam_huge", Kernel::kBracketing, rparam_huge, {}, 3},
    {"bracketing_rparam_zero", Kernel::kBracketing, rparam_zero, {}, 3},
    {"bracketing_niwork_negative", Kernel::kBracketing, [](Block& b) { b.NIWORK = -5; }, goes_on(2), 2},
    {"bracketing_niwork_min", Kernel::kBracketing, [](Block& b) { b.NIWORK = kMin; }, goes_on(2), 2},
    {"bracketing_niwork_imiss", Kernel::kBracketing, [](Block& b) { b.NIWORK = cvbtest::imiss(); }, goes_on(2), 2},
    {"bracketing_iwork_max", Kernel::kBracketing, iwork_max, {}, 3},
    {"bracketing_rwork_nan", Kernel::kBracketing, restart_nan_work, {}, 3},
    {"bracketing_first_call_skipped", Kernel::kBracketing, skipped_first_call, {}, 3},

    // CVB_INHALF.
    {"halving_ic_zero", Kernel::kHalving, ic_zero, refused(11, kBadIC)},
    {"halving_ic_negative", Kernel::kHalving, ic_negative, refused(11, kBadIC)},
    {"halving_upper_nan", Kernel::kHalving, upper_nan, {1, 12, "HINCORRECT INPUT OF BOUNDS FOR X.", true}},
    {"halving_upper_inf", Kernel::kHalving, upper_inf, {1, 12, "HINCORRECT INPUT OF BOUNDS FOR X.", true}},
    {"halving_lower_missing", Kernel::kHalving, lower_missing, {1, 12, "HINCORRECT INPUT OF BOUNDS FOR X.", true}},
    // Inverted bounds are told, and the search runs with the negative range.
    {"halving_bounds_inverted", Kernel::kHalving, bounds_inverted, {1, kAny, "HINCORRECT INPUT OF BOUNDS FOR X.", false},
     3},
    {"halving_bounds_equal", Kernel::kHalving, bounds_equal, {}, 3},
    {"halving_x_nan", Kernel::kHalving, x_nan, {}, 3},
    {"halving_x_inf", Kernel::kHalving, x_inf, {}, 3},
    {"halving_f_nan", Kernel::kHalving, f_nan, {}, 3},
    {"halving_rparam_nan", Kernel::kHalving, rparam_nan, {}, 3},
    {"halving_rparam_huge", Kernel::kHalving, rparam_huge, {}, 3},
    {"halving_rparam_negative", Kernel::kHalving, rparam_negative, {}, 3},
    {"halving_rparam_zero", Kernel::kHalving, rparam_zero, {}, 3},
    {"halving_iwork_max", Kernel::kHalving, iwork_max, {}, 3},
    {"halving_rwork_nan", Kernel::kHalving, restart_nan_work, {}, 3},
    {"halving_first_call_skipped", Kernel::kHalving, skipped_first_call, {}, 3},

    // CVB_BRYSPC.
    {"bryspc_n_zero", Kernel::kBryspc, n_zero, refused(11, kBadSizes)},
    {"bryspc_n_negative", Kernel::kBryspc, n_negative, refused(11, kBadSizes)},
    {"bryspc_n_huge", Kernel::kBryspc, n_huge, refused(11, kBadSizes)},
    {"bryspc_n_max", Kernel::kBryspc, n_max, refused(11, kBadSizes)},
    {"bryspc_ic_zero", Kernel::kBryspc, ic_zero, refused(11, kBadIC)},
    {"bryspc_ic_negative", Kernel::kBryspc, ic_negative, refused(11, kBadIC)},
    {"bryspc_bounds_inverted", Kernel::kBryspc, bounds_inverted, refused(12, kBadBounds)},
    {"bryspc_upper_nan", Kernel::kBryspc, upper_nan, refused(12, kBadBounds)},
    {"bryspc_upper_inf", Kernel::kBryspc, upper_inf, refused(12, kBadBounds)},
    {"bryspc_bounds_equal", Kernel::kBryspc, bounds_equal, {}, 4},
    {"bryspc_x_nan", Kernel::kBryspc, x_nan, refused(12, kNoValue)},
    {"bryspc_x_inf", Kernel::kBryspc, x_inf, refused(12, kNoValue)},
    {"bryspc_f_nan", Kernel::kBryspc, f_nan, refused(11, "FUNCTION     1 HAS NO FINITE VALUE")},
    {"bryspc_f_inf", Kernel::kBryspc, f_inf, refused(11, "FUNCTION     1 HAS NO FINITE VALUE")},
    {"bryspc_rparam_nan", Kernel::kBryspc, rparam_nan, goes_on(), 4},
    {"bryspc_rparam_huge", Kernel::kBryspc, rparam_huge, goes_on(), 4},
    {"bryspc_rparam_zero", Kernel::kBryspc, rparam_zero, goes_on(), 4},
    {"bryspc_rparam_negative", Kernel::kBryspc, rparam_negative, goes_on(), 4},
    {"bryspc_restart_unwritten", Kernel::kBryspc, restart_unwritten, {}, 3},
    {"bryspc_restart_nan_work", Kernel::kBryspc, restart_nan_work, {}, 3},
    {"bryspc_first_call_skipped", Kernel::kBryspc, skipped_first_call, {}, 3},

    // CVB_BRYNEW, tear streams only.
    {"tears_n_zero", Kernel::kTears, n_zero, refused(11, kBadSizes)},
    {"tears_n_huge", Kernel::kTears, n_huge, refused(11, kBadSizes)},
    {"tears_nspec_negative", Kernel::kTears, [](Block& b) { b.NSPEC = -1; }, refused(11, kBadSizes)},
    {"tears_nspec_above_n", Kernel::kTears, [](Block& b) { b.NSPEC = 3; }, refused(11, kBadSizes)},
    {"tears_ic_zero", Kernel::kTears, ic_zero, refused(11, kBadIC)},
    {"tears_upper_nan", Kernel::kTears, upper_nan, refused(12, kBadBounds)},
    {"tears_lower_inf", Kernel::kTears, [](Block& b) { b.XMIN[0] = kInf; }, refused(12, kBadBounds)},
    // A tear variable may go without bounds.
    {"tears_unbounded", Kernel::kTears, [](Block& b) {
       // Infinite bounds that point outwards are accepted for tears, unlike the lower bound of
       // +infinity in the row above. usable_box() is false here, so only finiteness of the point
       // is checked.
       b.XMIN.assign(2, -kInf);
       b.XMAX.assign(2, kInf);
     }, goes_on(2), 3},
    // Nothing can move: the solution lies at the (single) bound.
    {"tears_bounds_equal", Kernel::kTears, [](Block& b) {
       // Both variables are pinned, unlike bounds_equal(), which would leave the second one free
       // to move.
       b.XMIN = b.X;
       b.XMAX = b.X;
     }, {1, 4, "SOLUTION OUT OF BOUNDS", false}},
    {"tears_x_nan", Kernel::kTears, x_nan, refused(12, kNoValue)},
    {"tears_f_nan", Kernel::kTears, f_nan, {0, 11, "FUNCTION     1 HAS NO FINITE VALUE", false}},
    {"tears_wait_imiss", Kernel::kTears, [](Block& b) { b.IPARAM[1] = cvbtest::imiss(); }, goes_on(2), 3},
    {"tears_wait_max", Kernel::kTears, [](Block& b) { b.IPARAM[1] = kMax; }, goes_on(2), 3},
    {"tears_restart_nan_work", Kernel::kTears, restart_nan_work, {}, 3},

    // CVB_BRYNEW, tear streams with specs.
    {"mixed_nspec_above_n", Kernel::kMixed, [](Block& b) { b.NSPEC = 3; }, refused(11, kBadSizes)},
    {"mixed_n_max", Kernel::kMixed, n_max, refused(11, kBadSizes)},
    {"mixed_ic_negative", Kernel::kMixed, ic_negative, refused(11, kBadIC)},
    {"mixed_tear_bounds_inverted", Kernel::kMixed, bounds_inverted, refused(12, kBadBounds)},
    {"mixed_spec_upper_inf", Kernel::kMixed, [](Block& b) { b.XMAX[1] = kInf; },
     refused(12, "BOUNDS OF VARIABLE     2 ARE INVALID")},
    {"mixed_x_inf", Kernel::kMixed, x_inf, refused(12, kNoValue)},
    {"mixed_f_nan", Kernel::kMixed, f_nan, refused(11, "FUNCTION     1 HAS NO FINITE VALUE")},
    {"mixed_p30_negative", Kernel::kMixed, [](Block& b) { b.P30 = -1; }, refused(11, "POSITION 30")},
    {"mixed_p30_huge", Kernel::kMixed, [](Block& b) { b.P30 = kMax; }, refused(11, "POSITION 30")},
    {"mixed_counts_at_max", Kernel::kMixed, [](Block& b) {
       // Adding 1 to any of these would overflow Int, yet the kernel is expected to go on as with
       // ordinary counts.
       b.IPARAM[0] = kMax;
       b.IPARAM[1] = kMax;
       b.IPARAM[7] = kMax;
     }, goes_on(2), 4},
    {"mixed_wait_imiss", Kernel::kMixed, [](Block& b) { b.IPARAM[1] = cvbtest::imiss(); }, goes_on(2), 4},
    {"mixed_maxit_negative", Kernel::kMixed, maxit_negative, {}, 4},
    {"mixed_xtol_zero", Kernel::kMixed, [](Block& b) {
       // 16 is 14 + 2 * 1 for the one spec, long enough for size_work() to keep it. Entry 5 is
       // then 0 instead of the 1e-10 filled in there.
       b.RPARAM.assign(16, cvbtest::rmiss());
       b.RPARAM[5] = 0.0;
     }, {}, 6},
    {"mixed_restart_nan_work", Kernel::kMixed, restart_nan_work, {}, 3},
    {"mixed_iwork_max", Kernel::kMixed, iwork_max, {}, 3},

    // CVB_BRYNEW, specs only.
    {"specs_n_negative", Kernel::kSpecs, n_negative, refused(11, kBadSizes)},
    {"specs_n_huge", Kernel::kSpecs, n_huge, refused(11, kBadSizes)},
    {"specs_ic_zero", Kernel::kSpecs, ic_zero, refused(11, kBadIC)},
    {"specs_bounds_inverted", Kernel::kSpecs, bounds_inverted, refused(12, kBadBounds)},
    {"specs_upper_nan", Kernel::kSpecs, upper_nan, refused(12, kBadBounds)},
    {"specs_x_nan", Kernel::kSpecs, x_nan, refused(12, kNoValue)},
    {"specs_x_inf", Kernel::kSpecs, x_inf, refused(12, kNoValue)},
    {"specs_tol_nan", Kernel::kSpecs, tol_nan, refused(12, "TOLERANCE OF FUNCTION     1 HAS NO FINITE VALUE")},
    {"specs_tol_zero", Kernel::kSpecs, tol_zero, {}, 5},
    {"specs_tol_negative", Kernel::kSpecs, tol_negative, {}, 5},
    {"specs_perturbation_nan", Kernel::kSpecs, [](Block& b) {
       // 18 is 14 + 2 * 2 for two specs. Entries 14 and 15 are the first of the two groups that
       // hold one value per spec.
       b.RPARAM.assign(18, cvbtest::rmiss());
       b.RPARAM[14] = b.RPARAM[15] = kNaN;
     }, goes_on(2), 3},
    // A largest step or first fraction of 0 holds no step at nothing.
    {"specs_step_limits_zero", Kernel::kSpecs, [](Block& b) {
       b.RPARAM.assign(18, cvbtest::rmiss());
       // Set by hand, because size_work() gives this value only to an RPARAM it fills itself.
       b.RPARAM[5] = 1e-10;
       b.RPARAM[7] = 0.0;
       // The second group of values per spec, after entries 14 and 15.
       b.RPARAM[16] = b.RPARAM[17] = 0.0;
     }, goes_on(2), 4},
    {"specs_min_step_zero", Kernel::kSpecs, [](Block& b) {
       b.RPARAM.assign(18, cvbtest::rmiss());
       b.RPARAM[5] = 0.0;
     }, {}, 6},
    {"specs_restart_unwritten", Kernel::kSpecs, restart_unwritten, {}, 3},
    {"specs_iwork_min_restart", Kernel::kSpecs, iwork_min_restart, {}, 3},
    {"specs_iwork_max", Kernel::kSpecs, iwork_max, {}, 3},
    {"specs_first_call_skipped", Kernel::kSpecs, skipped_first_call, {}, 3},

    // CVB_MLTVAR (its outcome lines go to the trace).
    {"mltvar_n_zero", Kernel::kMltvar, n_zero, {1, kAny, "", true}},
    {"mltvar_n_huge", Kernel::kMltvar, n_huge, {1, 11, "", true}},
    {"mltvar_n_max", Kernel::kMltvar, n_max, {1, 11, "", true}},
    {"mltvar_ic_zero", Kernel::kMltvar, ic_zero, {1, 15, "", false}},
    {"mltvar_x_nan", Kernel::kMltvar, x_nan, {1, 16, "", true}},
    {"mltvar_f_nan", Kernel::kMltvar, f_nan, {}, 3},
    {"mltvar_bounds_inverted", Kernel::kMltvar, bounds_inverted, {}, 3},
    {"mltvar_rparam_nan", Kernel::kMltvar, rparam_nan, {}, 3},
    {"mltvar_rparam_huge", Kernel::kMltvar, rparam_huge, {}, 3},
    {"mltvar_iwork_max", Kernel::kMltvar, iwork_max, {}, 3},
    {"mltvar_first_call_skipped", Kernel::kMltvar, skipped_first_call, {}, 3},
};

// Tells whether the two bounds can be checked against: finite, in order, and smaller in size than
// the missing-value number. Equal bounds count as a box; NaN, infinite, inverted or missing ones
// do not.
bool usable_box(double lo, double hi) {
  return std::isfinite(lo) && std::isfinite(hi) && lo <= hi && std::fabs(lo) < cvbtest::rmiss() &&
         std::fabs(hi) < cvbtest::rmiss();
}

// Compares the bytes, because == would call a NaN different from itself and 0.0 the same as -0.0.
// Rows that hand in a NaN and expect it back depend on this.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class EquationBadInput : public cvbtest::HostTest, public ::testing::WithParamInterface<Row> {};

// Plays the host for one row: damage a valid block, size its vectors, then call the kernel and
// evaluate its point in turn. The point is checked after every call, the expected IGO, ISTAT and
// message once at the end.
TEST_P(EquationBadInput, StopsWithAStatusOrHandsBackAPointWithinTheBounds) {
  const Row& row = GetParam();
  Block b = valid_block(row.kernel);
  // Damage goes before sizing, since the counts it leaves decide the lengths.
  row.damage(b);
  size_work(b);
  const std::vector<double> x_in = b.X;
  const Int ic0 = b.IC;
  // NSPEC is left out here, unlike in size_work(). With N = 2 and NSPEC = 3 both elements of X are
  // still checked; they exist because valid_block() made them.
  const bool counts_ok = b.N >= 1 && b.N <= 8;
  const auto n = static_cast<std::size_t>(counts_ok ? b.N : 1);
  // Number of leading tear variables that are not held to their upper bound: 1 in the valid mixed
  // block. It is 0 for the other shapes, so all their variables are checked on both sides.
  const Int NT = row.kernel == Kernel::kMixed ? b.N - b.NSPEC : 0;
  for (int k = 0; k < row.calls; ++k) {
    if (k > 0) {
      // The host evaluates the returned point (a problem with its root at
      // 0.3 in every variable) and calls again, unless the kernel stopped.
      if (b.IGO == 0 || (b.ISTAT != 0 && b.ISTAT != 2)) break;
      bool met = true;
      for (std::size_t i = 0; i < n; ++i) {
        // A function that came in without a finite value stays that way, so the f_nan rows pass
        // NaN on every call. Otherwise X = {0.5, 0.5} gives F(1) = 0.2 + 0.05 = 0.25 and F(2) =
        // 0.2.
        if (std::isfinite(b.F[i])) b.F[i] = b.X[i] - 0.3 + (i + 1 < n ? 0.1 * b.X[i + 1] : 0.0);
        // The size of the tolerance counts, so -1e-6 works like 1e-6. A NaN on either side makes
        // the comparison false, and such a row runs on until its calls are used up or the kernel
        // stops.
        met = met && std::fabs(b.F[i]) <= std::fabs(b.TOL[i]);
      }
      if (met) break;  // the host's own test: the block has converged
      // Counts on from the row's own first IC, so 1 is followed by 2 and 3.
      b.IC = ic0 + k;
    }
    // Set afresh before each call, so an IGO of 0 afterwards was put there by this call. INFO is
    // not set again between calls.
    b.IGO = 1;
    const std::vector<double> x_before = b.X;
    call(b);
    SCOPED_TRACE("call " + std::to_string(k + 1) + ": IGO " + std::to_string(b.IGO) + ", ISTAT " +
                 std::to_string(b.ISTAT));
    if (k == 0) {
      if (row.expect.x_kept) {
        for (std::size_t i = 0; i < n; ++i) EXPECT_TRUE(same_bits(b.X[i], x_in[i])) << "X(" << i + 1 << ")";
      }
    }
    // The next point: finite, and within the bounds that make a box (the
    // tear variables of a block with specs: above the lower one). A
    // refusal hands back the host's own X, whatever it was.
    bool kept = true;
    // Compared with X before this call, not with the row's first X, since later calls start from a
    // point that has moved.
    for (std::size_t i = 0; i < n; ++i) kept = kept && same_bits(b.X[i], x_before[i]);
    // An untouched X needs no check after a stop, or where the row expects it back: a refused NaN
    // would fail the test for a finite value. With ISTAT 2 the point is checked even if it did not
    // move.
    if (b.ISTAT != 2 && kept && (b.IGO == 0 || row.expect.x_kept)) continue;
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_TRUE(std::isfinite(b.X[i])) << "X(" << i + 1 << ")";
      if (!usable_box(b.XMIN[i], b.XMAX[i])) continue;
      // Room for rounding at a bound: 1e-12 for an upper bound of 1 and 1e-11 for one of 10. The
      // floor of 1 keeps it from vanishing when the upper bound is near 0.
      const double slack = 1e-12 * std::fmax(1.0, std::fabs(b.XMAX[i]));
      EXPECT_GE(b.X[i], b.XMIN[i] - slack) << "X(" << i + 1 << ")";
      // For the mixed block this skips X(1), the tear, and holds X(2), the spec variable, to its
      // upper bound.
      if (static_cast<Int>(i) >= NT) {
        EXPECT_LE(b.X[i], b.XMAX[i] + slack) << "X(" << i + 1 << ")";
      }
    }
  }
  // IGO and ISTAT as the row expects them where the calls ended.
  if (row.expect.igo != kAny) {
    EXPECT_EQ(b.IGO, row.expect.igo);
  }
  if (row.expect.istat != kAny) {
    EXPECT_EQ(b.ISTAT, row.expect.istat);
  }
  // An empty text means the row asks for no message. The text may stand anywhere in the output, so
  // header lines and other messages do not disturb the match.
  if (row.expect.message[0] != '\0') {
    EXPECT_NE(cvbtest::output(CVBHOST_MESSAGES).find(row.expect.message), std::string::npos)
        << cvbtest::output(CVBHOST_MESSAGES);
  }
  // A stop says why: a message, or for the multivariable solver a trace line.
  if (b.IGO == 0) {
    // Fails only if both channels are empty, so one line on either is enough.
    EXPECT_FALSE(cvbtest::output(CVBHOST_MESSAGES).empty() && cvbtest::output(CVBHOST_TRACE).empty());
  }
}

// The row's name replaces the index in the test's name, so a failure points to its row and a
// single row can be run by a filter.
INSTANTIATE_TEST_SUITE_P(Rows,
                         EquationBadInput,
                         ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& p) { return std::string(p.param.name); });

// CVB_DIRECT has no status to tell bad input with: a count below 1 writes
// nothing, and values go through as they are (the host tests F itself).
TEST(DirectBadInput, CountsBelowOneWriteNothing) {
  // This test does not use the host fixture, so it clears the host itself.
  cvbhost_reset();
  for (Int N : {Int{0}, Int{-1}, kMin}) {
    // The old vectors start at 7.0, a value found in neither X nor F, so even a single copied
    // element would show.
    double X[1] = {1.0}, XOLD[1] = {7.0}, F[1] = {2.0}, FOLD[1] = {7.0};
    CVB_DIRECT(X, XOLD, &N, F, FOLD);
    EXPECT_EQ(X[0], 1.0) << N;
    EXPECT_EQ(XOLD[0], 7.0) << N;
    EXPECT_EQ(FOLD[0], 7.0) << N;
  }
}

}  // namespace
