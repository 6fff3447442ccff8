// Seeded call-sequence fuzzer of the kernels: random small problems
// (smooth, rootless, discontinuous, NaN- and Inf-returning), random
// parameters, restarts and, when asked, broken call protocol; each
// sequence is driven as a host drives it and checked after every call:
// the next point is finite and inside [XMIN, XMAX] (when those are a valid
// box), and a block that cannot go on does not hand back the same point
// for ever while saying "go on". Every sequence replays from its seed.
//
//   cvb_fuzz KERNEL SEED COUNT [breaks]   run COUNT sequences from SEED
//   cvb_fuzz KERNEL SEED 1 [breaks] -v    replay one, printing every call
//   cvb_fuzz KERNEL SEED COUNT twice      each sequence again, in reverse
//                                         order, must give the same digest
//   cvb_fuzz list                         the kernels: name, modes, cost
// Exit status 0 when no sequence failed. The last line is the digest of
// all sequences, so two runs with the same seed can be compared.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "cvb/converge.hpp"
#include "cvb/cvb.h"
#include "cvb/host.h"
#include "cvb/optimize.hpp"
#include "cvb/refhost.h"
#include "flowsheet_fixture.h"
#include "host/flowsheet/flowsheet.h"
#include "host/flowsheet/opt_writer_call.h"
#include "optimize/bobyqa/optbqa_layout.h"
#include "optimize/sqp/optiph_layout.h"
#include "sqp_loop.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define CVB_FUZZ_HAVE_SANITIZER 1
#endif

namespace {

using Int = int64_t;

double rmiss() { return HDM_RGLOB[0]; }
Int imiss() { return HDM_IGLOB[7]; }

// --- replay line on a crash, a sanitizer report or a hang ---
char g_replay[200] = "";

void say_replay() {
  if (g_replay[0]) {
    ssize_t unused = write(2, g_replay, strlen(g_replay));
    (void)unused;
  }
}

// A kernel must never end its host's process: an exit during a sequence
// names it.
void on_exit() {
  if (g_replay[0]) {
    const char what[] = "the process exited during a sequence\n";
    ssize_t unused = write(2, what, sizeof what - 1);
    (void)unused;
  }
  say_replay();
}

void on_fatal(int sig) {
  say_replay();
  signal(sig, SIG_DFL);
  raise(sig);
}

struct Rng {
  std::mt19937_64 g;
  explicit Rng(uint64_t seed) : g(seed) {}
  double uni(double a, double b) { return std::uniform_real_distribution<double>(a, b)(g); }
  Int pick(Int a, Int b) { return std::uniform_int_distribution<Int>(a, b)(g); }
  bool chance(double p) { return uni(0.0, 1.0) < p; }
};

// --- the problem: a "flowsheet" of N functions and its box ---
enum class Shape { kLinear, kCubic, kRootless, kStep, kNanRegion, kInfRegion, kNanAlways, kFlat };

struct Problem {
  Int n = 1;
  std::vector<double> xmin, xmax, x0, root, slope;
  Shape shape = Shape::kLinear;
  double cut = 0.0;  // the threshold of the step, NaN and Inf regions (scaled 0..1)

  double scaled(Int i, double x) const {
    const double w = xmax[i] - xmin[i];
    return w > 0 ? (x - xmin[i]) / w : 0.0;
  }

  // Function i at x; the coupling makes the Broyden kernels work for it.
  double f(Int i, const std::vector<double>& x) const {
    double v = slope[i] * (x[i] - root[i]);
    if (n > 1) v += 0.3 * slope[i] * (x[(i + 1) % n] - root[(i + 1) % n]);
    const double s = scaled(i, x[i]);
    switch (shape) {
      case Shape::kLinear: return v;
      case Shape::kCubic: return v + v * v * v;
      case Shape::kRootless: return v * v + 1.0 + std::fabs(slope[i]);
      case Shape::kStep: return s > cut ? v + slope[i] : v - slope[i];
      case Shape::kNanRegion: return s > cut ? std::numeric_limits<double>::quiet_NaN() : v;
      case Shape::kInfRegion: return s > cut ? std::numeric_limits<double>::infinity() : v;
      case Shape::kNanAlways: return std::numeric_limits<double>::quiet_NaN();
      case Shape::kFlat: return 1.0;
    }
    return v;
  }
  double objective(const std::vector<double>& x) const {
    double s = 0.0;
    for (Int i = 0; i < n; ++i) s += slope[i] * slope[i] * (x[i] - root[i]) * (x[i] - root[i]);
    if (shape == Shape::kNanAlways || (shape == Shape::kNanRegion && scaled(0, x[0]) > cut))
      return std::numeric_limits<double>::quiet_NaN();
    if (shape == Shape::kStep && scaled(0, x[0]) > cut) s += 5.0;
    return s;
  }
};

Problem make_problem(Rng& r, Int n_lo, Int n_hi) {
  Problem p;
  p.n = r.pick(n_lo, n_hi);
  const double widths[] = {1e-3, 1.0, 10.0, 1000.0};
  for (Int i = 0; i < p.n; ++i) {
    const double lo = r.uni(-100.0, 100.0);
    double w = widths[r.pick(0, 3)];
    if (r.chance(0.03)) w = 0.0;  // equal bounds
    p.xmin.push_back(lo);
    p.xmax.push_back(lo + w);
    p.x0.push_back(lo + w * r.uni(0.0, 1.0));
    // A root inside the box most of the time, outside it sometimes.
    p.root.push_back(lo + w * (r.chance(0.8) ? r.uni(0.05, 0.95) : r.uni(-2.0, 3.0)));
    double s = std::pow(10.0, r.uni(-3.0, 3.0));
    if (r.chance(0.5)) s = -s;
    p.slope.push_back(s / (w > 0 ? w : 1.0));
  }
  const Int k = r.pick(0, 19);
  p.shape = k < 8    ? Shape::kLinear
            : k < 11 ? Shape::kCubic
            : k < 13 ? Shape::kRootless
            : k < 15 ? Shape::kStep
            : k < 17 ? Shape::kNanRegion
            : k < 18 ? Shape::kInfRegion
            : k < 19 ? Shape::kNanAlways
                     : Shape::kFlat;
  p.cut = r.uni(0.2, 0.9);
  return p;
}

// A parameter as a host might pass it: mostly not given, sometimes sane,
// sometimes odd.
double rparam(Rng& r, double sane_lo, double sane_hi) {
  const Int k = r.pick(0, 9);
  if (k < 4) return rmiss();
  if (k < 8) return r.uni(sane_lo, sane_hi);
  if (k == 8) return 0.0;
  return -r.uni(sane_lo, sane_hi);
}

// --- the checker ---
struct Checker {
  bool failed = false;
  std::string why;
  uint64_t digest = 1469598103934665603ull;
  std::vector<double> last;
  int same = 0;
  Int same_limit = 40;  // a method that may repeat a point documents how often

  void mix(uint64_t v) {
    for (int b = 0; b < 8; ++b) {
      digest ^= (v >> (8 * b)) & 0xff;
      digest *= 1099511628211ull;
    }
  }
  void fail(const std::string& w) {
    if (!failed) {
      failed = true;
      why = w;
    }
  }

  // After a call: X is the next point; lo/hi the box as the host set it.
  // The first `lower_only` variables are held to their lower bound alone:
  // the tear variables of a block with tear streams and specs, whose new
  // point is max(X + DX, XMIN) by the method's rules (their upper bound is
  // the host's business; only the spec variables are stepped within both).
  void check(const double* x,
             Int n,
             const std::vector<double>& lo,
             const std::vector<double>& hi,
             Int igo,
             Int istat,
             bool going_on,
             Int lower_only = 0) {
    for (Int i = 0; i < n; ++i) {
      uint64_t bits;
      std::memcpy(&bits, &x[i], sizeof bits);
      mix(bits);
      if (!std::isfinite(x[i])) {
        fail("next point X(" + std::to_string(i + 1) + ") is not finite");
        return;
      }
      const bool box = std::isfinite(lo[i]) && std::isfinite(hi[i]) && lo[i] <= hi[i] && std::fabs(lo[i]) < rmiss() &&
                       std::fabs(hi[i]) < rmiss();
      if (box) {
        const double slack = 1e-9 * std::max(hi[i] - lo[i], std::max(std::fabs(lo[i]), std::fabs(hi[i])) * 1e-6);
        if (x[i] < lo[i] - slack || (i >= lower_only && x[i] > hi[i] + slack)) {
          char buf[160];
          std::snprintf(buf, sizeof buf, "X(%lld) = %.17g outside [%.17g, %.17g]", (long long)(i + 1), x[i], lo[i],
                        hi[i]);
          fail(buf);
          return;
        }
      }
    }
    mix(static_cast<uint64_t>(igo));
    mix(static_cast<uint64_t>(istat));
    if (!going_on) return;
    std::vector<double> now(x, x + n);
    same = (now == last) ? same + 1 : 0;
    last = now;
    if (same >= same_limit) {
      fail("silent endless loop: the same point handed back " + std::to_string(same_limit) + " times with IGO 1");
    }
  }
};

struct Options {
  bool breaks = false;
  bool verbose = false;
  bool twice = false;  // every sequence again in the same process, compared
};

// Protocol breaks the host may commit: a skipped, repeated or zero IC, a
// restart flag on a first pass, a scribbled work slot.
struct Protocol {
  Rng& r;
  bool breaks;
  Int ic = 0;
  Int next_ic() {
    ++ic;
    if (!breaks) return ic;
    const Int k = r.pick(0, 39);
    if (k == 0) return 0;
    if (k == 1) return -r.pick(1, 5);
    if (k == 2) return ic + r.pick(1, 5);
    if (k == 3) ic = 1;  // a restart
    return ic;
  }
  template <class T>
  void scribble(std::vector<T>& v) {
    if (!breaks || v.empty() || !r.chance(0.01)) return;
    T& slot = v[static_cast<size_t>(r.pick(0, static_cast<Int>(v.size()) - 1))];
    if constexpr (std::is_floating_point_v<T>) {
      const double odd[] = {std::nan(""), 1e300, -1e300, 0.0, -1.0, std::numeric_limits<double>::infinity()};
      slot = odd[r.pick(0, 5)];
    } else {
      const Int odd[] = {0, -1, 1, 7, 1000000, std::numeric_limits<Int>::max(), std::numeric_limits<Int>::min()};
      slot = odd[r.pick(0, 6)];
    }
  }
};

std::vector<Int> info_vector(Rng& r, bool breaks) {
  std::vector<Int> info(20, 0);
  info[0] = r.chance(0.2) ? imiss() : r.pick(0, 9);
  info[17] = r.pick(0, 3);
  if (breaks && r.chance(0.1)) info[5] = 2;  // a restart flag on a first pass
  return info;
}

bool host_converged(const Problem& p, const std::vector<double>& f, const std::vector<double>& tol) {
  for (Int i = 0; i < p.n; ++i)
    if (!(std::fabs(f[i]) <= std::fabs(tol[i]))) return false;
  return true;
}

constexpr int kPassCap = 600;

// --- one sequence per kernel family ---

// The single design-spec kernels: plain secant, bracketing secant, halving.
Checker run_single(int variant, uint64_t seed, const Options& o) {
  Rng r(seed);
  Checker c;
  Problem p = make_problem(r, 1, 1);
  Protocol pr{r, o.breaks};
  const Int N = 1, NSPEC = 1;
  Int NIWORK = r.pick(0, 12);
  std::vector<double> X{p.x0[0]}, XOLD(1), F(1), FOLD(1), TOL{r.chance(0.8) ? 1e-6 : -1e-6};
  std::vector<double> XMIN = p.xmin, XMAX = p.xmax;
  if (o.breaks && r.chance(0.05)) std::swap(XMIN[0], XMAX[0]);
  std::vector<double> RWORK(20), RSCR(4);
  std::vector<Int> IWORK(std::max<Int>(9, NIWORK)), ISCR(4), IPARAM(5, 0);
  std::vector<double> RPARAM{rparam(r, 0.001, 0.5), rparam(r, 0.01, 1.5), rparam(r, 1e-9, 1e-3)};
  IPARAM[0] = r.chance(0.1) ? r.pick(-2, 2) : r.pick(5, 60);
  IPARAM[1] = r.pick(0, 1);
  IPARAM[3] = variant == 2 ? 2 : 1;
  IPARAM[4] = r.pick(0, 1);
  std::vector<Int> INFO = info_vector(r, o.breaks);
  Int IGO = 1, ISTAT = 0;
  const std::vector<double> lo = XMIN, hi = XMAX;
  for (int pass = 0; pass < kPassCap && !c.failed; ++pass) {
    F[0] = p.f(0, X);
    if (pass > 0 && std::isfinite(F[0]) && std::fabs(F[0]) <= std::fabs(TOL[0])) break;
    Int IC = pr.next_ic();
    pr.scribble(RWORK);
    pr.scribble(IWORK);
    IGO = 1;
    if (variant == 0)
      CVB_INHALF(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), &NSPEC, TOL.data(), &IGO, &ISTAT, INFO.data(),
                 nullptr, &IC, RWORK.data(), nullptr, IWORK.data(), &NIWORK, RSCR.data(), nullptr, ISCR.data(), nullptr,
                 RPARAM.data(), nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data());
    else
      CVB_SECANI(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), &NSPEC, TOL.data(), &IGO, &ISTAT, INFO.data(),
                 nullptr, &IC, RWORK.data(), nullptr, IWORK.data(), &NIWORK, RSCR.data(), nullptr, ISCR.data(), nullptr,
                 RPARAM.data(), nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data());
    // The host stops on IGO 0 and on the statuses the kernels document as ends.
    const bool stop = IGO == 0 || ISTAT == 3 || ISTAT == 4 || ISTAT == 7 || ISTAT == 11 || ISTAT == 12 || ISTAT == 13;
    if (o.verbose)
      std::printf("IC %lld X %.17g F %.17g -> X %.17g IGO %lld ISTAT %lld\n", (long long)IC, XOLD[0], F[0], X[0],
                  (long long)IGO, (long long)ISTAT);
    c.check(X.data(), 1, lo, hi, IGO, ISTAT, !stop);
    if (stop) break;
  }
  return c;
}

// CVB_BRYNEW in its three modes (mode 0 tears only, 1 tears with specs,
// 2 specs only) and CVB_BRYSPC (mode 3).
Checker run_broyden(int mode, uint64_t seed, const Options& o) {
  Rng r(seed);
  Checker c;
  Problem p = make_problem(r, mode == 1 ? 2 : 1, 5);
  Protocol pr{r, o.breaks};
  const Int N = p.n;
  Int NSPEC = mode == 0 ? 0 : mode == 1 ? r.pick(1, N - 1) : N;
  const size_t n = static_cast<size_t>(N);
  std::vector<double> X = p.x0, XOLD(n), F(n), FOLD(n), TOL(n);
  for (auto& t : TOL) t = r.chance(0.8) ? 1e-6 : -1e-6;
  std::vector<double> XMIN = p.xmin, XMAX = p.xmax;
  if (o.breaks && r.chance(0.05)) std::swap(XMIN[0], XMAX[0]);
  std::vector<double> RWORK(n * n + 10 * n + 10), RSCR(n * n + 2 * n);
  std::vector<Int> IWORK(11), ISCR(n), IPARAM(10, 0);
  std::vector<double> RPARAM(mode == 3 ? n : 14 + 2 * n);
  for (auto& v : RPARAM) v = rparam(r, 1e-4, 0.5);
  if (mode != 3) {
    if (r.chance(0.7)) RPARAM[5] = 1e-10;
    IPARAM[0] = r.chance(0.1) ? r.pick(-1, 2) : r.pick(10, 80);
    IPARAM[1] = r.chance(0.1) ? imiss() : r.pick(0, 3);
    IPARAM[7] = r.pick(0, 3);
    IPARAM[9] = r.chance(0.8) ? 0 : 2;
  }
  std::vector<Int> INFO = info_vector(r, o.breaks);
  Int P30 = 0, P31 = 0, P32 = 0, P33 = 0, P34 = 0;
  std::vector<double> P27(n + 1), P28(n + 1), P29(n + 1, 1e-6);
  Int IGO = 1, ISTAT = 0;
  const std::vector<double> lo = XMIN, hi = XMAX;
  for (int pass = 0; pass < kPassCap && !c.failed; ++pass) {
    for (Int i = 0; i < N; ++i) F[static_cast<size_t>(i)] = p.f(i, X);
    if (pass > 0 && host_converged(p, F, TOL)) break;
    Int IC = pr.next_ic();
    pr.scribble(RWORK);
    pr.scribble(IWORK);
    for (Int i = 0; i < N - NSPEC; ++i) {
      P27[static_cast<size_t>(i)] = F[static_cast<size_t>(i)];
      P28[static_cast<size_t>(i)] = X[static_cast<size_t>(i)];
    }
    IGO = 1;
    if (mode == 3)
      CVB_BRYSPC(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), &NSPEC, TOL.data(), &IGO, &ISTAT, INFO.data(),
                 nullptr, &IC, RWORK.data(), nullptr, IWORK.data(), nullptr, RSCR.data(), nullptr, ISCR.data(), nullptr,
                 RPARAM.data(), nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data());
    else
      CVB_BRYNEW(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), &NSPEC, TOL.data(), &IGO, &ISTAT, INFO.data(),
                 nullptr, &IC, RWORK.data(), nullptr, IWORK.data(), nullptr, RSCR.data(), nullptr, ISCR.data(), nullptr,
                 RPARAM.data(), nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), P27.data(), P28.data(),
                 P29.data(), &P30, &P31, &P32, &P33, &P34);
    const bool stop = IGO == 0 || ISTAT == 4 || ISTAT == 11 || ISTAT == 12 || ISTAT == 25;
    if (o.verbose) {
      std::printf("IC %lld IGO %lld ISTAT %lld F", (long long)IC, (long long)IGO, (long long)ISTAT);
      for (double v : F) std::printf(" %.6g", v);
      std::printf(" X");
      for (double v : X) std::printf(" %.10g", v);
      std::printf("\n");
    }
    c.check(X.data(), N, lo, hi, IGO, ISTAT, !stop, mode == 1 ? N - NSPEC : 0);
    if (stop) break;
  }
  return c;
}

Checker run_mltvar(uint64_t seed, const Options& o) {
  Rng r(seed);
  Checker c;
  Problem p = make_problem(r, 1, 5);
  Protocol pr{r, o.breaks};
  const Int N = p.n, NSPEC = 0;
  const size_t n = static_cast<size_t>(N);
  std::vector<double> X = p.x0, XOLD(n), F(n), FOLD(n), TOL(n, 1e-6);
  std::vector<double> XMIN = p.xmin, XMAX = p.xmax;
  if (o.breaks && r.chance(0.05)) std::swap(XMIN[0], XMAX[0]);
  std::vector<double> RWORK(6 + n), RSCR(n * n), RPARAM(HMT_YSOLVE_NPARAM + n);
  for (auto& v : RPARAM) v = rmiss();
  if (r.chance(0.3)) RPARAM[7] = static_cast<double>(r.pick(5, 100));
  std::vector<Int> IWORK(HMT_YSOLVE_NSTATE), ISCR(1), IPARAM(1);
  std::vector<Int> INFO = info_vector(r, o.breaks);
  Int IGO = 1, ISTAT = 0;
  const std::vector<double> lo = XMIN, hi = XMAX;
  for (int pass = 0; pass < kPassCap && !c.failed; ++pass) {
    for (Int i = 0; i < N; ++i) F[static_cast<size_t>(i)] = p.f(i, X);
    if (pass > 0 && host_converged(p, F, TOL)) break;
    Int IC = pr.next_ic();
    pr.scribble(RWORK);
    pr.scribble(IWORK);
    IGO = 1;
    CVB_MLTVAR(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), &NSPEC, TOL.data(), &IGO, &ISTAT, INFO.data(), nullptr,
               &IC, RWORK.data(), nullptr, IWORK.data(), nullptr, RSCR.data(), nullptr, ISCR.data(), nullptr,
               RPARAM.data(), nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data());
    const bool stop = IGO == 0 || ISTAT != 2;
    c.check(X.data(), N, lo, hi, IGO, ISTAT, !stop);
    if (stop) break;
  }
  return c;
}

Checker run_complex(uint64_t seed, const Options& o) {
  Rng r(seed);
  Checker c;
  Problem p = make_problem(r, 1, 4);
  Protocol pr{r, o.breaks};
  const Int N = p.n, M = r.pick(0, 2);
  const size_t n = static_cast<size_t>(N), m = static_cast<size_t>(M);
  std::vector<double> X = p.x0, XOLD(n), F(m + 1), FOLD(m + 1);
  std::vector<double> XMIN = p.xmin, XMAX = p.xmax;
  if (o.breaks && r.chance(0.05)) std::swap(XMIN[0], XMAX[0]);
  const size_t K = std::max(n + 2, 2 * n);  // the most vertices a block can ask for
  std::vector<double> RWORK(n + K * (n + m + 1) + 2 * m + 1), RPARAM(8 + n);
  // The method has no defaults: a host passes its factors, now and then odd ones.
  auto given = [&](double lo, double hi) { return r.chance(0.9) ? r.uni(lo, hi) : rparam(r, lo, hi); };
  RPARAM[0] = given(1.0, 1.5);
  RPARAM[1] = given(0.1, 1.0);
  RPARAM[2] = given(0.1, 0.9);
  RPARAM[3] = given(1e-8, 1e-3);
  RPARAM[4] = given(1e-8, 1e-3);
  for (size_t i = 8; i < RPARAM.size(); ++i) RPARAM[i] = given(0.01, 1.0);
  for (size_t i = 5; i < 8; ++i) RPARAM[i] = rmiss();
  std::vector<Int> IWORK(6), IPARAM(3);
  IPARAM[0] = r.chance(0.1) ? r.pick(-1, 2) : r.pick(20, 300);
  IPARAM[1] = r.chance(0.5) ? imiss() : r.pick(0, 3 * N);
  IPARAM[2] = r.chance(0.5) ? imiss() : r.pick(0, 10);
  std::vector<Int> INFO = info_vector(r, o.breaks);
  Int IGO = 1, ISTAT = 0, KFLAG = 1;
  double FOBJ = 0.0;
  const std::vector<double> lo = XMIN, hi = XMAX;
  // A pass ends within its iteration limit; each iteration asks for at
  // most a reflected and a contracted point with up to 50 restoration
  // moves each, and building the complex takes up to 51 calls a vertex.
  // The cap counts the calls of one pass (a host restart, IC of 1 or
  // below, begins a new one); a sequence of restarts stops without a
  // verdict after two caps.
  const int cap = static_cast<int>(std::max<Int>(IPARAM[0], 0) + 1) * 102 + static_cast<int>(K) * 51 + 10;
  int pass_calls = 0;
  for (int pass = 0; pass < 2 * cap && !c.failed; ++pass) {
    FOBJ = p.objective(X);
    // Constraints: g_j(x) = 1 - scaled distance of x_j from the middle, mostly feasible.
    for (Int j = 0; j < M; ++j) {
      const Int i = j % N;
      F[static_cast<size_t>(j)] = 0.9 - std::fabs(2.0 * p.scaled(i, X[static_cast<size_t>(i)]) - 1.0);
    }
    Int IC = pr.next_ic();
    pr.scribble(RWORK);
    if (o.breaks && r.chance(0.01)) IWORK[5] = 1;  // a stop request
    CVB_OPTCPX(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), nullptr, nullptr, &IGO, &ISTAT, INFO.data(), nullptr,
               &IC, RWORK.data(), nullptr, IWORK.data(), nullptr, nullptr, nullptr, nullptr, nullptr, RPARAM.data(),
               nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, nullptr, nullptr, nullptr, nullptr,
               nullptr, &M, &KFLAG);
    // Documented: drive while IWORK(2) is 1 to 4.
    const bool stop = !(IWORK[1] >= 1 && IWORK[1] <= 4) || ISTAT == 10;
    if (o.verbose) {
      std::printf("IC %lld FOBJ %.6g IGO %lld ISTAT %lld IWORK(2) %lld X", (long long)IC, FOBJ, (long long)IGO,
                  (long long)ISTAT, (long long)IWORK[1]);
      for (double v : X) std::printf(" %.10g", v);
      std::printf("\n");
    }
    c.check(X.data(), N, lo, hi, IGO, ISTAT, !stop);
    if (stop) break;
    pass_calls = IC <= 1 ? 1 : pass_calls + 1;
    if (pass_calls == cap) c.fail("no end: still driving after the pass cap");
  }
  return c;
}

Checker run_bobyqa(uint64_t seed, const Options& o) {
  Rng r(seed);
  Checker c;
  Problem p = make_problem(r, 1, 4);
  Protocol pr{r, o.breaks};
  const Int N = p.n, NDEC = N, M = r.pick(0, 2), NEQ = r.pick(0, M);
  const size_t n = static_cast<size_t>(N), m = static_cast<size_t>(M);
  std::vector<double> X = p.x0, XOLD(n), F(m + 1), FOLD(m + 1), TOL(m + 1, 1e-4);
  std::vector<double> XMIN = p.xmin, XMAX = p.xmax;
  if (o.breaks && r.chance(0.05)) std::swap(XMIN[0], XMAX[0]);
  Int NPT = r.chance(0.6) ? imiss() : r.pick(N + 2, (N + 1) * (N + 2) / 2);
  const Int npt = NPT == imiss() ? 2 * N + 1 : NPT;
  const Int MAXFUN = r.pick(5, 200);
  const size_t work = static_cast<size_t>((npt + 5) * (npt + N) + 3 * N * (N + 5) / 2);
  const size_t hist = static_cast<size_t>(MAXFUN + 1) * (n + 3 + m);
  std::vector<double> RWORK(3), RPARAM(6 + work + hist);
  // RHOBEG and the penalty width have defaults (RMISS: 0.4, the sharp
  // penalty); the final radius and the penalty parameters have none, so a
  // host passes them, now and then odd ones (which the kernel refuses, so
  // that mostly odd ones would leave the penalty cycles unexercised).
  auto given = [&](double lo, double hi) { return r.chance(0.9) ? r.uni(lo, hi) : rparam(r, lo, hi); };
  RPARAM[0] = rparam(r, 0.05, 0.5);
  RPARAM[1] = given(1e-8, 1e-3);
  for (size_t i = 2; i < 5; ++i) RPARAM[i] = given(0.5, 10.0);
  RPARAM[5] = rparam(r, 0.5, 10.0);
  const Int odd_power[] = {imiss(), 0, -3, std::numeric_limits<Int>::max(), std::numeric_limits<Int>::min()};
  const Int power = r.chance(0.6) ? r.pick(1, 2) : r.chance(0.75) ? r.pick(3, 100) : odd_power[r.pick(0, 4)];
  std::vector<Int> IWORK(4), IPARAM{MAXFUN, NPT, r.pick(0, 1), power};
  std::vector<Int> INFO = info_vector(r, o.breaks);
  Int IGO = 1, ISTAT = 2;
  double FOBJ = 0.0;
  const std::vector<double> lo = XMIN, hi = XMAX;
  // A pass ends within a bounded number of penalty cycles, each an
  // optimizer run of at most MAXFUN values and two more evaluations. The
  // cap counts the calls of one pass: a host that starts the pass again
  // (IC of 1 or below) starts the count again. Such a host restarts every
  // dozen calls or so, and its pass never ends: its sequence stops without
  // a verdict after 1000 calls, plenty to meet every kind of break.
  const int cap = static_cast<int>(MAXFUN) * 40 + 200;
  const int calls = o.breaks ? std::min(cap, 1000) : cap;
  int pass_calls = 0;
  if (o.verbose) {
    std::printf("N %lld M %lld NEQ %lld NPT %lld MAXFUN %lld IPARAM(3) %lld IPARAM(4) %lld RPARAM", (long long)N,
                (long long)M, (long long)NEQ, (long long)NPT, (long long)MAXFUN, (long long)IPARAM[2],
                (long long)IPARAM[3]);
    for (size_t i = 0; i < 6; ++i) std::printf(" %.17g", RPARAM[i]);
    std::printf("\n");
    for (size_t i = 0; i < n; ++i)
      std::printf("X(%zu) %.17g in [%.17g, %.17g] root %.17g slope %.17g\n", i + 1, X[i], XMIN[i], XMAX[i], p.root[i],
                  p.slope[i]);
    std::printf("shape %d cut %.17g\n", static_cast<int>(p.shape), p.cut);
  }
  for (int pass = 0; pass < calls && !c.failed; ++pass) {
    FOBJ = p.objective(X);
    for (Int j = 0; j < M; ++j) {
      const Int i = j % N;
      const double s = p.scaled(i, X[static_cast<size_t>(i)]);
      F[static_cast<size_t>(j)] = j < NEQ ? s - 0.5 : 0.9 - s;
    }
    Int IC = pr.next_ic();
    pr.scribble(RWORK);
    pr.scribble(IWORK);
    CVB_OPTBQA(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), &NDEC, TOL.data(), &IGO, &ISTAT, INFO.data(), nullptr,
               &IC, RWORK.data(), nullptr, IWORK.data(), nullptr, nullptr, nullptr, nullptr, nullptr, RPARAM.data(),
               nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, &NEQ, nullptr, nullptr, nullptr,
               nullptr, &M);
    const bool stop = ISTAT != 2 && !(ISTAT == 0);  // 1 finished, 100 rejected
    if (o.verbose) {
      std::printf("IC %lld FOBJ %.6g IGO %lld ISTAT %lld IWORK %lld %lld %lld %lld RWORK %g %g %g X", (long long)IC,
                  FOBJ, (long long)IGO, (long long)ISTAT, (long long)IWORK[0], (long long)IWORK[1], (long long)IWORK[2],
                  (long long)IWORK[3], RWORK[0], RWORK[1], RWORK[2]);
      for (double v : X) std::printf(" %.10g", v);
      std::printf("\n");
    }
    c.check(X.data(), N, lo, hi, IGO, ISTAT, !stop);
    if (stop) break;
    pass_calls = IC <= 1 ? 1 : pass_calls + 1;
    if (pass_calls == cap) c.fail("no end: still evaluating after 40 x MAXFUN calls of one pass");
  }
  return c;
}

// The SQP block (CVB_OPTIPH) with KALG 1 to 4 on 0 to 2 tear variables
// and 1 to 3 decision variables under 0 to 3 constraints; restarts hand it
// a work vector full of garbage.
Checker run_sqp(Int KALG, uint64_t seed, const Options& o) {
  Rng r(seed);
  Checker c;
  Problem p = make_problem(r, 1, 3);
  Protocol pr{r, o.breaks};
  const Int NDEC = p.n, NTEAR = r.pick(0, 2), N = NTEAR + NDEC;
  const Int NEQ = r.pick(0, 1), NINEQ = r.pick(0, 2), NCON = NEQ + NINEQ, M = NTEAR + NCON;
  const Int P = r.pick(1, 30);
  cvbtest::SqpProblem q;
  q.N = N, q.NDEC = NDEC, q.M = M, q.NEQ = NEQ, q.NINEQ = NINEQ;
  const double tear_start = r.chance(0.8) ? r.uni(0.5, 5.0) : r.uni(-1e6, 1e6);
  for (Int t = 0; t < NTEAR; ++t) {
    q.x0.push_back(tear_start);
    q.xmin.push_back(r.chance(0.8) ? 0.0 : -1e30);
    q.xmax.push_back(r.chance(0.8) ? 1e3 : 1e30);
    q.tol.push_back(r.chance(0.8) ? 1e-5 : -1e-5);
  }
  for (Int j = 0; j < NDEC; ++j) {
    q.x0.push_back(p.x0[static_cast<size_t>(j)]);
    q.xmin.push_back(p.xmin[static_cast<size_t>(j)]);
    q.xmax.push_back(p.xmax[static_cast<size_t>(j)]);
  }
  for (Int k = 0; k < NCON; ++k) q.tol.push_back(r.chance(0.9) ? 1e-4 : rparam(r, 1e-6, 1e-2));
  const double gain = r.chance(0.9) ? 0.3 : r.uni(0.9, 3.0);  // tears: a contraction, now and then not
  q.eval = [&p, NTEAR, NDEC, NEQ, NCON, gain](const std::vector<double>& x, double& fobj, std::vector<double>& f,
                                              Int& nuncv) {
    const std::vector<double> d(x.begin() + NTEAR, x.end());
    fobj = p.objective(d);
    double sum = 0.0;
    for (Int j = 0; j < NDEC; ++j) sum += p.scaled(j, d[static_cast<size_t>(j)]);
    nuncv = 0;
    for (Int t = 0; t < NTEAR; ++t) {
      const double xt = x[static_cast<size_t>(t)];
      f[static_cast<size_t>(t)] = (gain * xt + 1.0 + t + 0.5 * sum) - xt;
      if (std::fabs(f[static_cast<size_t>(t)]) > 1e-5 * std::max(1.0, std::fabs(xt))) ++nuncv;
    }
    // The objective couples to the tears as a flowsheet's does.
    if (NTEAR > 0) fobj += 0.01 * x[0];
    for (Int k = 0; k < NCON; ++k) {
      const double s = p.scaled(k % NDEC, d[static_cast<size_t>(k % NDEC)]);
      f[static_cast<size_t>(NTEAR + k)] = k < NEQ ? s - 0.5 : 0.9 - s;
    }
  };
  cvbtest::SqpLoop b(q, KALG, P);
  // Parameters as a host might pass them: mostly the defaults of the
  // loop, sometimes odd; the perturbation steps now and then not given.
  const Int odd_int[] = {0, -1, imiss(), 1000000, std::numeric_limits<Int>::max(), std::numeric_limits<Int>::min()};
  for (Int slot : {cvb::sqp::kIpNlimit, cvb::sqp::kIpTrials, cvb::sqp::kIpFinalTears, cvb::sqp::kIpSearchTears,
                   cvb::sqp::kIpMaxSearch, cvb::sqp::kIpStepMethod, cvb::sqp::kIpLibInt25, cvb::sqp::kIpOptionCode}) {
    if (r.chance(0.05)) b.IPARAM[static_cast<size_t>(slot - 1)] = odd_int[r.pick(0, 5)];
  }
  if (r.chance(0.3)) b.IPARAM[cvb::sqp::kIpTwoPoint - 1] = 1;
  if (r.chance(0.2)) b.IPARAM[cvb::sqp::kIpNoise - 1] = 1;
  const double odd_real[] = {std::nan(""), std::numeric_limits<double>::infinity(), -1.0, 0.0, 1e300, rmiss()};
  for (Int slot = 1; slot <= cvb::sqp::kRparamFixed; ++slot) {
    if (r.chance(0.03)) b.RPARAM[static_cast<size_t>(slot - 1)] = odd_real[r.pick(0, 5)];
  }
  const cvb::sqp::HistoryLayout h = cvb::sqp::history_layout(NDEC, P, NCON);
  for (Int j = 0; j < NDEC; ++j) {
    double& step = b.RPARAM[static_cast<size_t>(h.STEP + j - 1)];
    step = r.chance(0.5) ? rmiss() : r.chance(0.9) ? r.uni(1e-7, 1e-2) : odd_real[r.pick(0, 5)];
  }
  b.INFO = info_vector(r, o.breaks);
  // Tear iterations at a point clamp the tears to their bounds: the same
  // point comes back up to the documented count of each stage (initial,
  // per line-search point, final).
  auto count = [&](Int slot) { return std::clamp<Int>(b.IPARAM[static_cast<size_t>(slot - 1)], 0, 1000000); };
  const Int initial = b.IPARAM[cvb::sqp::kIpOptionCode - 1] % 50;
  const Int most = std::max({count(cvb::sqp::kIpFinalTears), count(cvb::sqp::kIpSearchTears), initial, Int{0}});
  c.same_limit = std::max<Int>(40, most + 2);
  const std::vector<double> lo = b.XMIN, hi = b.XMAX;
  // A host that asks for a million tear iterations gets them: its sequence
  // stops without a verdict at the cap.
  const int cap = 20000;
  const bool verdict_at_cap = most <= 100;
  for (int call = 0; call < cap && !c.failed; ++call) {
    b.evaluate();
    if (o.breaks && r.chance(0.02)) b.FOBJ = odd_real[r.pick(0, 1)];
    b.IC = pr.next_ic();
    if (o.breaks && b.IC <= 1 && r.chance(0.5)) {
      // A restart with whatever the work vector holds.
      for (double& w : b.RWORK) w = r.chance(0.5) ? r.uni(-1e300, 1e300) : odd_real[r.pick(0, 5)];
    }
    // (RWORK holds the block's scales and state between calls: a host
    // that scribbles on it within a pass is not one the block can serve.)
    Int IC = b.IC;
    b.IGO = 1;
    CVB_OPTIPH(b.X.data(), b.XOLD.data(), &b.N, b.F.data(), b.FOLD.data(), &b.NDEC, b.TOL.data(), &b.IGO, &b.ISTAT,
               b.INFO.data(), nullptr, &IC, b.RWORK.data(), &b.LRWORK, b.IWORK.data(), &b.KIW, b.RSCR.data(), nullptr,
               b.IVDESC.data(), nullptr, b.RPARAM.data(), nullptr, b.IPARAM.data(), nullptr, b.XMIN.data(),
               b.XMAX.data(), &b.FOBJ, &b.NEQ, &b.NINEQ, &b.NCON, &b.KIW31, &b.NUNCV, &b.M, &b.KFLAG, &b.LDESC);
    // Documented: evaluate and call again while ISTAT is 2; any other
    // status ends the block (a further call after 14 to 26 stops the
    // program, as documented, so the host never makes one).
    const bool stop = b.ISTAT != 2;
    if (o.verbose) {
      std::printf("IC %lld FOBJ %.6g IGO %lld ISTAT %lld KIND %lld X", (long long)IC, b.FOBJ, (long long)b.IGO,
                  (long long)b.ISTAT, (long long)HDM_PERTB[2]);
      for (double v : b.X) std::printf(" %.10g", v);
      std::printf("\n");
    }
    // XMIN and XMAX come back in host units: the checker holds X to the
    // box the host set, tears only to be finite.
    // (the unscaling rounds: within a few units in the last place).
    auto same = [](double a, double e) { return a == e || std::fabs(a - e) <= 1e-14 * std::fabs(e); };
    for (size_t i = 0; i < b.XMIN.size(); ++i) {
      if (!same(b.XMIN[i], lo[i]) || !same(b.XMAX[i], hi[i])) {
        char buf[200];
        std::snprintf(buf, sizeof buf, "XMIN, XMAX(%zu) = %.17g, %.17g not handed back as %.17g, %.17g", i + 1,
                      b.XMIN[i], b.XMAX[i], lo[i], hi[i]);
        c.fail(buf);
      }
    }
    std::vector<double> tlo = lo, thi = hi;
    for (Int t = 0; t < NTEAR; ++t) tlo[static_cast<size_t>(t)] = thi[static_cast<size_t>(t)] = std::nan("");
    // A tear iteration (pass kind 3 or 5) hands back its point while the
    // tears, held at a bound, do not move: each stage is bounded by its
    // count and the whole by the cap, not by the repeated point.
    const Int kind = HDM_PERTB[2] % 10;
    const bool tear_pass = kind == 3 || kind == 5;
    if (tear_pass) c.same = 0;
    c.check(b.X.data(), N, tlo, thi, b.IGO, b.ISTAT, !stop && !tear_pass);
    if (stop) break;
    if (call == cap - 1 && verdict_at_cap) c.fail("no end: still evaluating after " + std::to_string(cap) + " calls");
  }
  return c;
}

// A real as a hostile host passes it: mostly ordinary, sometimes NaN, Inf,
// RMISS, huge or tiny.
double hostile_real(Rng& r) {
  const double odd[] = {std::nan(""),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(),
                        rmiss(),
                        -rmiss(),
                        1e300,
                        -1e300,
                        1e-300,
                        0.0,
                        -0.0};
  return r.chance(0.8) ? r.uni(-100.0, 100.0) : odd[r.pick(0, 9)];
}

// Vectors of exactly the documented length followed by guard words that
// must stay as they are.
template <class T>
struct Fenced {
  static constexpr size_t kGuard = 8;
  std::vector<T> v;
  size_t n;
  Fenced(size_t length, T fill) : v(length + kGuard, static_cast<T>(-7777)), n(length) {
    for (size_t i = 0; i < n; ++i) v[i] = fill;
  }
  T* data() { return v.data(); }
  bool intact() const {
    for (size_t i = n; i < v.size(); ++i)
      if (v[i] != static_cast<T>(-7777)) return false;
    return true;
  }
};

// CVB_DIRECT: X = X + F (F where X is exactly RMISS) over N entries.
Checker run_direct(uint64_t seed, const Options&) {
  Rng r(seed);
  Checker c;
  const Int N = r.chance(0.1) ? -r.pick(0, 5) : r.pick(1, 40);
  const size_t n = static_cast<size_t>(std::max<Int>(N, 0));
  Fenced<double> X(n, 0.0), XOLD(n, 0.0), F(n, 0.0), FOLD(n, 0.0);
  for (size_t i = 0; i < n; ++i) X.v[i] = hostile_real(r), F.v[i] = hostile_real(r);
  const std::vector<double> x0(X.v.begin(), X.v.begin() + static_cast<long>(n)),
      f0(F.v.begin(), F.v.begin() + static_cast<long>(n));
  CVB_DIRECT(X.data(), XOLD.data(), &N, F.data(), FOLD.data());
  if (!X.intact() || !XOLD.intact() || !F.intact() || !FOLD.intact()) c.fail("wrote past N");
  for (size_t i = 0; i < n && !c.failed; ++i) {
    const double want = x0[i] == rmiss() ? f0[i] : x0[i] + f0[i];
    uint64_t a, b;
    std::memcpy(&a, &X.v[i], sizeof a);
    std::memcpy(&b, &want, sizeof b);
    if (a != b && !(std::isnan(X.v[i]) && std::isnan(want))) c.fail("X(" + std::to_string(i + 1) + ") is not X + F");
    c.mix(a);
  }
  return c;
}

// CVB_OPTPR in every mode, with the sizes a host might pass and values
// that are not numbers; it writes nothing but lines.
Checker run_optpr(uint64_t seed, const Options&) {
  Rng r(seed);
  Checker c;
  const Int odd[] = {0, -1, 1000000, std::numeric_limits<Int>::max(), std::numeric_limits<Int>::min(), imiss()};
  const Int MODE = r.chance(0.9) ? r.pick(1, 4) : odd[r.pick(0, 5)];
  const Int N = r.chance(0.9) ? r.pick(1, 6) : odd[r.pick(0, 5)];
  const Int M = r.chance(0.9) ? r.pick(0, 3) : odd[r.pick(0, 5)];
  const Int K = r.chance(0.9) ? r.pick(1, 12) : odd[r.pick(0, 5)];
  const bool sane = N >= 1 && N <= 6 && M >= 0 && M <= 3 && K >= 1 && K <= 12;
  // Vectors as long as the counts say when they are small; the calls with
  // counts out of all measure are the ones that must not read them.
  const size_t n = sane ? static_cast<size_t>(N) : 1, m = sane ? static_cast<size_t>(std::max<Int>(M, 1)) : 1,
               k = sane ? static_cast<size_t>(K) : 1;
  std::vector<double> X(n), F(m), XMAX(n), XMIN(n), FHIGH(m), FLOW(m), V(n * k), G(m * k), FV(k), C(n);
  for (auto* v : {&X, &F, &XMAX, &XMIN, &FHIGH, &FLOW, &V, &G, &FV, &C})
    for (double& e : *v) e = hostile_real(r);
  double FOBJ = hostile_real(r), RELTOL = hostile_real(r), ABSTOL = hostile_real(r);
  const Int ITRACE = r.pick(0, 1), ITERM = r.pick(0, 1);
  CVB_OPCPX1.ITER = r.chance(0.9) ? r.pick(0, 100) : odd[r.pick(0, 5)];
  CVB_OPCPX1.FDEV = hostile_real(r);
  CVB_OPCPX1.FMIN = hostile_real(r);
  if (!sane && MODE == 3) return c;  // mode 3 reads the tables the counts size
  const Int Nc = sane ? N : std::min<Int>(N, 1), Mc = sane ? M : std::min<Int>(M, 1),
            Kc = sane ? K : std::min<Int>(K, 1);
  CVB_OPTPR(&MODE, &Nc, X.data(), &Mc, F.data(), XMAX.data(), XMIN.data(), FHIGH.data(), FLOW.data(), &FOBJ, &RELTOL,
            &ABSTOL, V.data(), G.data(), FV.data(), C.data(), &Kc, &ITRACE, &ITERM);
  c.mix(static_cast<uint64_t>(cvbhost_report_lines()));
  return c;
}

// Loop runs nested in the evaluation of another, of any method: the outer
// run must end exactly as it does alone, and neither may end the process.
Checker run_nested(uint64_t seed, const Options& o) {
  Rng r(seed);
  Checker c;
  const cvb::OptMethod opt[] = {cvb::OptMethod::kSqp, cvb::OptMethod::kSqpDgopt, cvb::OptMethod::kSlp,
                                cvb::OptMethod::kComplex, cvb::OptMethod::kBobyqa};
  const cvb::Method eq[] = {cvb::Method::kBroyden, cvb::Method::kBroydenSpecs, cvb::Method::kMultivar,
                            cvb::Method::kSecant,  cvb::Method::kWegstein,     cvb::Method::kNewton};
  // A run: an optimization (even) or a convergence (odd) on a problem of
  // its own, drawn once so that the outer alone and nested are the same.
  struct Run {
    bool optimize;
    cvb::OptBlock ob;
    cvb::Block cb;
    Problem p;
  };
  auto draw = [&](int max_passes) {
    Run u;
    u.p = make_problem(r, 1, 3);
    u.optimize = r.chance(0.6);
    if (u.optimize) {
      u.ob.method = opt[r.pick(0, 4)];
      for (Int j = 0; j < u.p.n; ++j) {
        const size_t i = static_cast<size_t>(j);
        if (!(u.p.xmax[i] > u.p.xmin[i])) u.p.xmax[i] = u.p.xmin[i] + 1.0;
        u.p.x0[i] = std::clamp(u.p.x0[i], u.p.xmin[i], u.p.xmax[i]);
        u.ob.decisions.push_back({"X" + std::to_string(j + 1), u.p.x0[i], u.p.xmin[i], u.p.xmax[i]});
      }
      u.ob.constraints.push_back({"C1", false, 1e-4});
      u.ob.max_passes = max_passes;
    } else {
      u.cb.method = eq[r.pick(0, 5)];
      const bool one = u.cb.method == cvb::Method::kSecant;
      const Int n = one ? 1 : u.p.n;
      for (Int j = 0; j < n; ++j) {
        cvb::Variable v;
        const size_t i = static_cast<size_t>(j);
        v.start = u.p.x0[i];
        v.min = u.p.xmin[i];
        v.max = u.p.xmax[i] > u.p.xmin[i] ? u.p.xmax[i] : u.p.xmin[i] + 1.0;
        v.tol = 1e-6;
        v.spec = u.cb.method != cvb::Method::kBroyden && u.cb.method != cvb::Method::kWegstein &&
                 u.cb.method != cvb::Method::kNewton;
        if (u.cb.method == cvb::Method::kBroyden) v.spec = j == n - 1 && n > 1;
        v.stream = "S" + std::to_string(j + 1);
        u.cb.vars.push_back(v);
      }
      if (one) u.p.n = 1;
      u.cb.max_passes = max_passes;
    }
    return u;
  };
  // Tears are fixed points: F = g(x) - x with g a contraction of the problem.
  auto run = [](const Run& u, const std::function<void()>& inside) {
    uint64_t d = 1469598103934665603ull;
    auto mix = [&](double v) {
      uint64_t b;
      std::memcpy(&b, &v, sizeof b);
      d = (d ^ b) * 1099511628211ull;
    };
    try {
      if (u.optimize) {
        const cvb::OptOutcome out = cvb::optimize(u.ob, [&](std::span<const double> x, std::span<double> f) {
          if (inside) inside();
          const std::vector<double> xv(x.begin(), x.end());
          f[0] = 0.9 - std::fabs(2.0 * u.p.scaled(0, xv[0]) - 1.0);
          return u.p.objective(xv);
        });
        for (double v : out.x) mix(v);
        mix(out.objective);
        mix(static_cast<double>(out.passes));
        mix(static_cast<double>(out.istat));
      } else {
        const cvb::Outcome out = cvb::converge(u.cb, [&](std::span<const double> x, std::span<double> f) {
          if (inside) inside();
          const std::vector<double> xv(x.begin(), x.end());
          for (Int i = 0; i < u.p.n; ++i) f[static_cast<size_t>(i)] = u.p.f(i, xv);
        });
        for (double v : out.x) mix(v);
        mix(static_cast<double>(out.passes));
        mix(static_cast<double>(out.istat));
      }
    } catch (const std::invalid_argument&) {
      mix(-1.0);  // a block the loop refuses: the same refusal both times
    }
    return d;
  };
  const Run outer = draw(o.breaks ? 80 : 200);
  const Run inner = draw(40);
  if (o.verbose) {
    auto name = [](const Run& u) {
      return u.optimize ? std::string("optimize ") + cvb::to_string(u.ob.method)
                        : std::string("converge ") + cvb::to_string(u.cb.method);
    };
    std::printf("outer %s, n %lld, shape %d; inner %s\n", name(outer).c_str(), (long long)outer.p.n,
                static_cast<int>(outer.p.shape), name(inner).c_str());
  }
  const uint64_t alone = run(outer, {});
  int inner_runs = 0;
  const uint64_t nested = run(outer, [&] {
    if (inner_runs++ < 30) run(inner, {});
  });
  c.mix(alone);
  if (nested != alone) c.fail("the outer run nested ends otherwise than alone");
  return c;
}

// The optimization report writers (and through them CVB_OPTNMS and
// CVB_OPTHIS) with counts, rows, codes and areas at random: they must stay
// inside the vectors sized by the counts they were told, inside the pool,
// and give back every scratch record.
Checker run_opt_writers(uint64_t seed, const Options&) {
  Rng r(seed);
  Checker c;
  cvbhost::build(cvbtest::example_flowsheet(r.chance(0.5)));
  cvbhost::OptRunDesc run;
  run.m = r.pick(-1, 4);
  run.history_table = r.chance(0.5);
  run.kept = r.pick(0, 4);
  cvbhost::OptWriterCall w = cvbhost::opt_writer_call("C-1", run);
  const Int odd[] = {0, -1, 1, 7, 1000000, imiss(), std::numeric_limits<Int>::max(), std::numeric_limits<Int>::min()};
  auto hostile_int = [&](Int sane_lo, Int sane_hi) {
    return r.chance(0.8) ? r.pick(sane_lo, sane_hi) : odd[r.pick(0, 7)];
  };
  // The vector lengths follow N, NVAR, NCON and M (a host passes vectors
  // that long), so those are drawn where vectors can follow; NDEC and NCENT
  // take any value, which the writers must refuse when it contradicts them.
  auto length = [&](Int lo, Int hi) { return r.chance(0.95) ? r.pick(lo, hi) : r.chance(0.5) ? -1 : 100000; };
  if (r.chance(0.5)) w.n = length(0, 6);
  if (r.chance(0.5)) w.ndec = hostile_int(0, 4);
  if (r.chance(0.3)) w.nvar = length(0, 6);
  if (r.chance(0.3)) w.ncon = length(0, 4);
  if (r.chance(0.3)) w.ncent = hostile_int(0, 4);
  if (r.chance(0.3)) w.m = length(0, 6);
  if (r.chance(0.2)) w.lcids = hostile_int(0, 6);
  for (Int slot : {3, 8, 16, 18, 28, 33, 36, 38, 45}) {
    if (r.chance(0.15)) w.iconv[static_cast<size_t>(slot - 1)] = hostile_int(0, 6);
  }
  for (Int slot = 1; slot <= 9; ++slot) {
    if (r.chance(0.1)) w.iparam[static_cast<size_t>(slot - 1)] = hostile_int(0, 8);
  }
  // The SQP history's length P sizes RPARAM, which a host passes that long:
  // a P the kernel takes stays one RPARAM can follow here.
  Int& P_given = w.iparam[2];
  if (P_given > 100 && P_given < imiss()) P_given = 100;
  for (auto& e : w.entries)
    if (r.chance(0.1)) e = hostile_int(-3, 12);
  for (auto& e : w.conrw)
    if (r.chance(0.1)) e = hostile_int(0, 5);
  for (auto& e : w.codes)
    if (r.chance(0.05)) e = hostile_int(-3, 12);
  for (auto& e : w.rparam)
    if (r.chance(0.05)) e = hostile_real(r);
  for (auto* v : {&w.x, &w.newx, &w.err, &w.tol, &w.xmin, &w.xmax})
    for (auto& e : *v)
      if (r.chance(0.05)) e = hostile_real(r);
  w.obj = hostile_real(r);
  w.set_status(r.chance(0.8) ? r.pick(1, 30) : odd[r.pick(0, 7)]);
  if (r.chance(0.05)) HDM_WORK[1] = odd[r.pick(0, 7)];
  // Every vector as long as the largest count claims, where that is small;
  // RPARAM as long as the largest history the counts can ask for.
  const auto grow = [](auto& v, Int n) {
    if (n > 0 && n <= 400000 && static_cast<Int>(v.size()) < n) v.resize(static_cast<size_t>(n));
  };
  for (Int n : {w.n, w.nvar, w.ncon, w.m}) {
    for (Int k : {n, n + w.ncon, n + w.m, 2 * n}) {
      grow(w.newx, k), grow(w.x, k), grow(w.err, k), grow(w.tol, k), grow(w.xmin, k), grow(w.xmax, k);
      grow(w.scale, k), grow(w.codes, k), grow(w.flags, k), grow(w.entries, k), grow(w.conrw, k);
    }
  }
  const Int D = std::clamp<Int>(std::max(w.ndec, w.n), 0, 100), C = std::clamp<Int>(std::max(w.ncon, w.m), 0, 100);
  const Int P = std::clamp<Int>(w.iparam[2], 0, 100);
  const Int hist = cvb::sqp::history_layout(D, P, C).length + 16;
  grow(w.rparam, hist);
  // The BOBYQA writer reads its history where the kernel's layout puts it
  // for the counts it is given (a host passes an RPARAM that long).
  const Int ndec = std::clamp<Int>(w.ndec, 0, 100);
  const Int npt = w.iparam[1] == imiss() ? 2 * ndec + 1 : std::clamp<Int>(w.iparam[1], 0, 10000);
  grow(w.rparam,
       cvb::bobyqa_rparam_slots(ndec, npt, std::clamp<Int>(w.iparam[0], 0, 100), std::clamp<Int>(w.m, 0, 100)) + 16);
  const Int live = cvbhost_live_scratch();
  HDM_RPTGLB[11] = r.pick(0, 2);
  switch (r.pick(0, 2)) {
    case 0: w.call(CVB_IPHR); break;
    case 1: w.call(CVB_CMPLXR); break;
    default: w.call(CVB_BOBYQAR); break;
  }
  if (cvbhost_live_scratch() != live) c.fail("a scratch record was not given back");
  c.mix(static_cast<uint64_t>(cvbhost_report_lines()));
  return c;
}

struct Kernel {
  const char* name;
  Checker (*run)(uint64_t, const Options&);
  // No call protocol to break: one mode. Cost: the workers scripts/fuzz.sh
  // gives each mode (a sequence costs that much more than most).
  bool protocol = true;
  int cost = 1;
};

const Kernel kKernels[] = {
    {"secant", [](uint64_t s, const Options& o) { return run_single(1, s, o); }},
    {"bracketing", [](uint64_t s, const Options& o) { return run_single(2, s, o); }},
    {"halving", [](uint64_t s, const Options& o) { return run_single(0, s, o); }},
    {"brynew-tears", [](uint64_t s, const Options& o) { return run_broyden(0, s, o); }},
    {"brynew-mixed", [](uint64_t s, const Options& o) { return run_broyden(1, s, o); }},
    {"brynew-specs", [](uint64_t s, const Options& o) { return run_broyden(2, s, o); }},
    {"bryspc", [](uint64_t s, const Options& o) { return run_broyden(3, s, o); }},
    {"mltvar", run_mltvar},
    {"complex", run_complex},
    {"bobyqa", run_bobyqa, true, 2},
    {"direct", run_direct, false},
    {"opt-writers", run_opt_writers, false},
    {"nested", run_nested, false, 6},
    {"optpr", run_optpr, false},
    {"sqp-vf02aa", [](uint64_t s, const Options& o) { return run_sqp(1, s, o); }, true, 1},
    {"sqp-dgopt1", [](uint64_t s, const Options& o) { return run_sqp(2, s, o); }, true, 1},
    // KALG 3 and 4 both take HSQ_PSLP1: one kernel draws either.
    {"sqp-pslp1", [](uint64_t s, const Options& o) { return run_sqp(3 + static_cast<Int>(s % 2), s, o); }, true, 2},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "list") == 0) {
    // Name, the modes to run, the relative cost (scripts/fuzz.sh reads it).
    for (const Kernel& k : kKernels) std::printf("%s %s %d\n", k.name, k.protocol ? "kept,breaks" : "kept", k.cost);
    return 0;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s KERNEL SEED COUNT [breaks] [twice] [-v] | list\n", argv[0]);
    return 2;
  }
  const Kernel* kernel = nullptr;
  for (const Kernel& k : kKernels)
    if (std::strcmp(k.name, argv[1]) == 0) kernel = &k;
  if (!kernel) {
    std::fprintf(stderr, "unknown kernel %s (try: %s list)\n", argv[1], argv[0]);
    return 2;
  }
  const uint64_t seed0 = std::strtoull(argv[2], nullptr, 10);
  const long count = std::strtol(argv[3], nullptr, 10);
  Options o;
  for (int a = 4; a < argc; ++a) {
    if (std::strcmp(argv[a], "breaks") == 0) o.breaks = true;
    if (std::strcmp(argv[a], "-v") == 0) o.verbose = true;
    if (std::strcmp(argv[a], "twice") == 0) o.twice = true;
  }
  std::atexit(on_exit);
  signal(SIGSEGV, on_fatal);
  signal(SIGABRT, on_fatal);
  signal(SIGFPE, on_fatal);
  signal(SIGBUS, on_fatal);
  signal(SIGALRM, on_fatal);
#ifdef CVB_FUZZ_HAVE_SANITIZER
  __sanitizer_set_death_callback(say_replay);
#endif
  uint64_t digest = 0;
  long failures = 0;
  // With "twice" every sequence runs again, in reverse order, so that each
  // follows another predecessor: what a kernel keeps between runs (its
  // saved state, the exported blocks) must not change a run.
  std::vector<uint64_t> first(static_cast<std::size_t>(count > 0 ? count : 0));
  const int rounds = o.twice ? 2 : 1;
  for (int round = 0; round < rounds; ++round) {
    for (long i = 0; i < count; ++i) {
      const long k = round == 0 ? i : count - 1 - i;
      const uint64_t seed = seed0 + static_cast<uint64_t>(k);
      std::snprintf(g_replay, sizeof g_replay, "REPLAY: %s %s %llu 1%s -v   (crashed, a sanitizer report or hung)\n",
                    argv[0], kernel->name, (unsigned long long)seed, o.breaks ? " breaks" : "");
      cvbhost_reset();
      // Generous: a sequence of 20000 SQP calls under the sanitizers on a
      // loaded machine takes tens of seconds; a hang takes for ever.
      alarm(180);
      Checker c = kernel->run(seed, o);
      alarm(0);
      if (round == 1) {
        if (c.digest != first[static_cast<std::size_t>(k)]) {
          ++failures;
          std::printf("FAIL %s seed %llu%s: a second run in the same process differs\n", kernel->name,
                      (unsigned long long)seed, o.breaks ? " breaks" : "");
        }
        continue;
      }
      first[static_cast<std::size_t>(k)] = c.digest;
      digest = digest * 1099511628211ull ^ c.digest;
      if (c.failed) {
        ++failures;
        std::printf("FAIL %s seed %llu%s: %s\n  replay: %s %s %llu 1%s -v\n", kernel->name, (unsigned long long)seed,
                    o.breaks ? " breaks" : "", c.why.c_str(), argv[0], kernel->name, (unsigned long long)seed,
                    o.breaks ? " breaks" : "");
      }
    }
  }
  g_replay[0] = '\0';
  std::printf("%s: %ld sequences from seed %llu%s, %ld failed, digest %016llx\n", kernel->name, count,
              (unsigned long long)seed0, o.breaks ? " with protocol breaks" : "", failures, (unsigned long long)digest);
  return failures == 0 ? 0 : 1;
}
