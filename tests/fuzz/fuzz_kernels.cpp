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
//   cvb_fuzz list                         the kernels
// Exit status 0 when no sequence failed. The last line is the digest of
// all sequences, so two runs with the same seed can be compared.
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "cvb/refhost.h"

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
    if (same >= 40) fail("silent endless loop: the same point handed back 40 times with IGO 1");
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

struct Kernel {
  const char* name;
  Checker (*run)(uint64_t, const Options&);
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
    {"bobyqa", run_bobyqa},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "list") == 0) {
    for (const Kernel& k : kKernels) std::printf("%s\n", k.name);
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
      alarm(20);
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
