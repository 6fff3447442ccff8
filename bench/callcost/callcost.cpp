// Cost of the kernels' own work per call, with trivial "flowsheets" so that
// the method's arithmetic dominates. Prints one JSON line per measurement
// (bench/report.py turns them into the call-cost tables).
//
// scaling: for each equation kernel and N = 10, 100, 300, 1000, a fresh
// pass in a child process; every steady call (a Broyden or trust-region
// iteration of the kind that repeats, not the Jacobian phase nor its first
// step) is timed alone with a steady clock, the evaluation outside the
// timed span; the median is reported beside the median of a fused O(N^2)
// floor measured in the same process (one sweep for H y and s' H, one for
// the rank-one update of H with the product -H f: the least a Broyden
// iteration on an N by N matrix must do), and the peak resident memory the
// run added. Beside them: the first call after the host put every vector
// back to what it was one call before (a restore), timed the same way; the
// peak of what the library and the host math allocated beyond the host's
// vectors, in N^2 doubles; and the allocations per steady call.
//
// bobyqa: our BOBYQA against NLopt's on the same problem, CPU time of whole
// runs per evaluation with the function's own cost subtracted, in rounds
// that alternate which side runs first; the ratio of each round, their
// median and spread.
#include <malloc.h>
#include <nlopt.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "cvb/loop.h"
#include "cvb/refhost.h"
#include "host/math/sweeps.h"

// Every operator new of the process is counted, and the bytes live (by
// the allocator's usable size), so that what a kernel takes beyond the
// host's vectors shows.
namespace alloc {
std::size_t live = 0, peak = 0, count = 0;
void* take(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  live += malloc_usable_size(p);
  peak = std::max(peak, live);
  ++count;
  return p;
}
void give(void* p) {
  if (p == nullptr) return;
  live -= malloc_usable_size(p);
  std::free(p);
}
}  // namespace alloc

namespace {

using I = std::int64_t;
using Clock = std::chrono::steady_clock;

// A number for a JSON line (null when there is none).
std::string num(double v) {
  if (!std::isfinite(v)) return "null";
  char b[32];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// Resident set size and its high-water mark, in kB (/proc/self/status).
long status_kb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t k = std::strlen(key);
  while (std::getline(in, line)) {
    if (line.compare(0, k, key) == 0) return std::atol(line.c_str() + k + 1);
  }
  return 0;
}

// Which BLAS the process runs with, from its mappings.
std::string blas_loaded() {
  std::ifstream in("/proc/self/maps");
  std::string line;
  bool reference = false;
  while (std::getline(in, line)) {
    if (line.find("openblas") != std::string::npos) return "OpenBLAS";
    if (line.find("libblas.so") != std::string::npos) reference = true;
  }
  return reference ? "reference" : "unknown";
}

// ---------------------------------------------------------------- floor

// The fused O(N^2) floor: u = H y and v = s' H in one sweep; then H += (s -
// u) v' / (v' y) and dx = -H f in a second.
struct Floor {
  std::size_t n;
  std::vector<double> H, s, y, f, u, v, g, dx;
  explicit Floor(std::size_t m) : n(m), H(m * m), s(m), y(m), f(m), u(m), v(m), g(m), dx(m) {
    for (std::size_t j = 0; j < n; ++j) {
      for (std::size_t i = 0; i < n; ++i) H[j * n + i] = (i == j ? -1.0 : 0.0) + 1e-3 / double(1 + i + j);
      s[j] = 1e-3 * double(j % 7);
      y[j] = 1e-3 * double(j % 5) + 1e-4;
      f[j] = 0.1;
    }
  }
  // Two sweeps of H, with the host math's own four-column loops: H y with
  // s' H, then the rank-one change with -H f. The least a Broyden step on
  // a kept N x N matrix can do.
  void step() {
    std::fill(u.begin(), u.end(), 0.0);
    cvbhost::sweeps::gemv_and_dots(H.data(), n, y.data(), u.data(), s.data(), v.data());
    double den = 0.0;
    for (std::size_t k = 0; k < n; ++k) den += v[k] * y[k];
    if (den == 0.0) den = 1.0;
    const double scale = 1e-9 / den;  // small, so H stays as it is over many repeats
    for (std::size_t i = 0; i < n; ++i) {
      u[i] = s[i] - u[i];
      g[i] = v[i] * scale;
    }
    std::fill(dx.begin(), dx.end(), 0.0);
    cvbhost::sweeps::rank1_and_gemv(H.data(), n, u.data(), g.data(), f.data(), dx.data());
  }
};

double floor_us(std::size_t n) {
  Floor fl(n);
  std::vector<double> t;
  const auto budget = Clock::now() + std::chrono::milliseconds(n >= 300 ? 400 : 100);
  for (int k = 0; k < 3 || (Clock::now() < budget && k < 100000); ++k) {
    const auto t0 = Clock::now();
    fl.step();
    t.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  return median(t);
}

// ---------------------------------------------------------------- kernels

// N uncoupled cubic equations f_i = d + d^3 / 2, d = x_i - c_i, x in
// [-1, 1], started at -0.5: nonlinear, so the updates have work to do.
void cubic(const std::vector<double>& x, std::vector<double>& f) {
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double d = x[i] - (0.2 + 0.05 * static_cast<double>(i % 7));
    f[i] = d + 0.5 * d * d * d;
  }
}

enum class Kernel { kTears, kSpecs, kBryspc, kMltvar, kYsolve };
const char* kernel_name(Kernel k) {
  switch (k) {
    case Kernel::kTears: return "brynew-tears";
    case Kernel::kSpecs: return "brynew-specs";
    case Kernel::kBryspc: return "bryspc";
    case Kernel::kMltvar: return "mltvar";
    case Kernel::kYsolve: return "HMT_YSOLVE";
  }
  return "?";
}

// Everything a host hands a kernel and keeps between its calls.
struct Host {
  Kernel kernel;
  I N, NSPEC, IGO = 1, ISTAT = 0, P30 = 0;
  std::vector<double> X, XOLD, F, FOLD, TOL, XMIN, XMAX, RWORK, RSCR, RPARAM, P27, P28, P29, f;
  std::vector<I> INFO, IWORK, ISCR, IPARAM, P31 = std::vector<I>(8, 0);
  I unread[8] = {};

  // HMT_YSOLVE on its own: the solver's vectors as the multivariable
  // kernel hands them, without the kernel's copies.
  std::vector<I> ISTATE = std::vector<I>(HMT_YSOLVE_NSTATE, 0);
  std::vector<double> PARAM = std::vector<double>(HMT_YSOLVE_NPARAM, 0.0), XC, WT, XB, FB, PS, U, V, H;

  Host(Kernel k, I n) : kernel(k), N(n), NSPEC(k == Kernel::kTears ? 0 : n) {
    const auto un = static_cast<std::size_t>(n);
    X.assign(un, -0.5);
    XOLD.assign(un, 0.0);
    F.assign(un, 0.0);
    FOLD.assign(un, 0.0);
    TOL.assign(un, 1.0E-8);
    XMIN.assign(un, -1.0);
    XMAX.assign(un, 1.0);
    RWORK.assign(un * un + 10 * un + 16, 0.0);
    RSCR.assign(un * un + 4 * un + 16, 0.0);
    RPARAM.assign(16 + 14 + 2 * un + 16, HDM_RGLOB[0]);
    if (k == Kernel::kSpecs || k == Kernel::kTears) RPARAM[5] = 1.0E-10;  // minimum step
    P27.assign(un, 0.0);
    P28.assign(un, 0.0);
    P29.assign(un + 8, 0.0);
    INFO.assign(20, HDM_IGLOB[7]);
    INFO[0] = 0;  // no traces
    INFO[5] = 0;  // a fresh pass
    IWORK.assign(16, 0);
    ISCR.assign(2 * un + 16, 0);
    IPARAM.assign(16, 0);
    IPARAM[0] = 1000000;  // MAXIT
    IPARAM[1] = 1;        // WAIT
    if (k == Kernel::kYsolve) {
      XC.assign(2 * un, -0.5);
      WT.assign(un, 1.0);
      for (auto* v : {&XB, &FB, &PS, &U, &V}) v->assign(un, 0.0);
      H.assign(un * un, 0.0);
      ISTATE[2] = 1;
      ISTATE[3] = -1;
      PARAM[7] = 1.0E9;  // MAXIT; EPS 0: never met
    }
    if (k == Kernel::kMltvar) {
      RPARAM[6] = 0.0;    // EPS: never met, so that the solver keeps stepping
      RPARAM[7] = 1.0E9;  // MAXIT
    }
    evaluate();
  }

  // The flowsheet: a tear block's error is the change its pass makes.
  void evaluate() {
    if (kernel == Kernel::kYsolve) std::copy(XC.begin(), XC.begin() + N, X.begin());
    cubic(X, F);
    if (kernel == Kernel::kTears) {
      for (double& v : F) v = -v;
    }
  }

  void call(I ic) {
    IGO = 1;
    f = F;  // the kernels scale F in place; the host keeps its own
    switch (kernel) {
      case Kernel::kTears:
      case Kernel::kSpecs:
        P27 = F;
        P28 = X;
        CVB_BRYNEW(X.data(), XOLD.data(), &N, f.data(), FOLD.data(), &NSPEC, TOL.data(), &IGO, &ISTAT, INFO.data(),
                   &unread[0], &ic, RWORK.data(), &unread[1], IWORK.data(), &unread[2], RSCR.data(), &unread[3],
                   ISCR.data(), &unread[4], RPARAM.data(), &unread[5], IPARAM.data(), &unread[6], XMIN.data(),
                   XMAX.data(), P27.data(), P28.data(), P29.data(), &P30, &P31[0], &P31[2], &P31[4], &P31[6]);
        break;
      case Kernel::kBryspc:
        CVB_BRYSPC(X.data(), XOLD.data(), &N, f.data(), FOLD.data(), &NSPEC, TOL.data(), &IGO, &ISTAT, INFO.data(),
                   &unread[0], &ic, RWORK.data(), &unread[1], IWORK.data(), &unread[2], RSCR.data(), &unread[3],
                   ISCR.data(), &unread[4], RPARAM.data(), &unread[5], IPARAM.data(), &unread[6], XMIN.data(),
                   XMAX.data());
        break;
      case Kernel::kYsolve:
        PARAM[4] = ic == 1 ? 0.0 : 1.0;
        HMT_YSOLVE(&N, &N, ISTATE.data(), PARAM.data(), XC.data(), WT.data(), XMAX.data(), XMIN.data(), F.data(),
                   XB.data(), FB.data(), PS.data(), U.data(), V.data(), H.data());
        IGO = ISTATE[0] >= 0 ? 1 : 0;
        break;
      case Kernel::kMltvar:
        CVB_MLTVAR(X.data(), XOLD.data(), &N, f.data(), FOLD.data(), &NSPEC, TOL.data(), &IGO, &ISTAT, INFO.data(),
                   &unread[0], &ic, RWORK.data(), &unread[1], IWORK.data(), &unread[2], RSCR.data(), &unread[3],
                   ISCR.data(), &unread[4], RPARAM.data(), &unread[5], IPARAM.data(), &unread[6], XMIN.data(),
                   XMAX.data());
        break;
    }
  }

  // Whether call ic (just made) factorized or inverted a fresh Jacobian.
  bool factorizing(I ic, I entry_before) const {
    switch (kernel) {
      case Kernel::kTears: return false;
      case Kernel::kSpecs: return ic == N + 1;  // the last column, then the first Newton step
      case Kernel::kBryspc: return ic == N + 1;
      case Kernel::kMltvar: return entry_before == 2 && IWORK[2] == 3;
      case Kernel::kYsolve: return entry_before == 2 && ISTATE[2] == 3;
    }
    return false;
  }

  // Whether call ic (just made) was a steady one.
  bool steady(I ic, I entry_before) const {
    switch (kernel) {
      case Kernel::kTears: return ic >= 3;       // WAIT = 1: one plain step, one step without update
      case Kernel::kSpecs: return ic >= N + 3;   // past the first Newton step and the first update
      case Kernel::kBryspc: return ic >= N + 2;  // base, N perturbations (the last inverts)
      case Kernel::kMltvar: return entry_before == 3 && IWORK[2] == 3;  // a trial returned, a trial out
      case Kernel::kYsolve: return entry_before == 3 && ISTATE[2] == 3;
    }
    return false;
  }
};

// Steady calls of fresh passes, as many as fit in the time budget (at least
// one pass); the median time of a call and how many were timed. Once a pass
// every host vector is kept before a steady call and put back after it,
// and the call made again from there is timed as the first after a
// restore.
void measure(Kernel k, I n) {
  const long rss0 = status_kb("VmRSS:");
  std::vector<double> t, first, restored;
  t.reserve(100000);
  first.reserve(10000);
  restored.reserve(10000);
  const int per_pass = k == Kernel::kMltvar ? 12 : 8;
  const auto budget = Clock::now() + std::chrono::milliseconds(n >= 300 ? 200 : 300);
  int passes = 0;
  std::size_t extra_peak = 0, steady_allocs = 0, steady_calls = 0;
  I restore_factorizations = 0;
  do {
    cvbhost_reset();
    Host h(k, n);
    Host kept = h;
    // What the library holds beyond the host's vectors, from here on.
    const std::size_t base = alloc::live;
    alloc::peak = base;
    int taken = 0;
    bool restore_done = false;
    const I limit = 3 * n + 200;
    for (I ic = 1; ic <= limit && taken < per_pass; ++ic) {
      const I entry = k == Kernel::kYsolve ? h.ISTATE[2] : h.IWORK[2];
      const bool try_restore = taken >= 2 && !restore_done;
      if (try_restore) kept = h;
      const std::size_t allocs0 = alloc::count;
      const auto t0 = Clock::now();
      h.call(ic);
      const auto t1 = Clock::now();
      const std::size_t allocs = alloc::count - allocs0;
      if (h.IGO != 1 || h.ISTAT == 25) break;
      if (h.factorizing(ic, entry)) first.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
      if (h.steady(ic, entry)) {
        t.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        ++taken;
        steady_allocs += allocs;
        ++steady_calls;
        if (try_restore) {
          restore_done = true;
          h = kept;  // the host's vectors as they were before the call
          const I factorized0 = cvbhost_newtdx_factorizations();
          const auto r0 = Clock::now();
          h.call(ic);
          const auto r1 = Clock::now();
          restored.push_back(std::chrono::duration<double, std::micro>(r1 - r0).count());
          restore_factorizations += cvbhost_newtdx_factorizations() - factorized0;
        }
      }
      h.evaluate();
    }
    const std::size_t pass_peak = alloc::peak - base;
    extra_peak = std::max(extra_peak, pass_peak);
    ++passes;
  } while (Clock::now() < budget && passes < 10000);
  const long peak = status_kb("VmHWM:") - rss0;
  const double n2 = static_cast<double>(n) * static_cast<double>(n) * sizeof(double);
  std::printf(
      "{\"kind\": \"scaling\", \"blas\": \"%s\", \"kernel\": \"%s\", \"n\": %lld, \"per_call_us\": %s, "
      "\"calls\": %zu, \"first_us\": %s, \"restored_us\": %s, \"floor_us\": %s, \"peak_mb\": %.4g, "
      "\"library_n2\": %.4g, \"allocs_per_call\": %.4g, \"restore_factorizations\": %lld}\n",
      blas_loaded().c_str(), kernel_name(k), static_cast<long long>(n), num(median(t)).c_str(), t.size(),
      num(median(first)).c_str(), num(median(restored)).c_str(), num(floor_us(static_cast<std::size_t>(n))).c_str(),
      peak / 1024.0, static_cast<double>(extra_peak) / n2,
      steady_calls ? static_cast<double>(steady_allocs) / static_cast<double>(steady_calls) : 0.0,
      static_cast<long long>(restore_factorizations));
  std::fflush(stdout);
}

// ---------------------------------------------------------------- BOBYQA

double trivial(const double* x, I n) {
  double f = 0.0;
  for (I i = 0; i < n; ++i) {
    const double d = x[i] - 0.3;
    f += d * d + 0.1 * d * d * d * d;
  }
  return f;
}

I budget(I n) { return 2 * n + 1 + 10 * n; }

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// CPU seconds per evaluation of `run` (which returns its evaluations),
// repeated for at least `min_s` seconds.
double per_eval(const std::function<I()>& run, double min_s) {
  I evals = 0;
  const double t0 = cpu_seconds();
  double t = t0;
  do {
    evals += run();
    t = cpu_seconds();
  } while (t - t0 < min_s);
  return (t - t0) / static_cast<double>(evals);
}

I run_ours(I n) {
  cvbhost_reset();
  I m = 0, neq = 0;
  const I npt = 2 * n + 1, maxfun = budget(n);
  std::vector<double> X(n, -0.5), XOLD(n), XMIN(n, -1.0), XMAX(n, 1.0), F(1), FOLD(1), TOL(1, 1.0), RWORK(4);
  const I ws = (npt + 5) * (npt + n) + 3 * n * (n + 5) / 2;
  std::vector<double> RPARAM(6 + ws + (maxfun + 2) * (n + 3) + 16, 0.0);
  std::vector<I> INFO(20, 0), IWORK(4, 0), IPARAM = {maxfun, npt, 1, 2, 0};
  I IGO = 0, ISTAT = 2, calls = 0;
  RPARAM[0] = 0.1;
  RPARAM[1] = 1e-12;  // never reached within the budget
  RPARAM[2] = 1.0;
  RPARAM[3] = RPARAM[4] = 10.0;
  RPARAM[5] = HDM_RGLOB[0];
  for (I ic = 1; ic <= maxfun + 1; ++ic) {
    const double FOBJ = trivial(X.data(), n);
    ++calls;
    CVB_OPTBQA(X.data(), XOLD.data(), &n, F.data(), FOLD.data(), &n, TOL.data(), &IGO, &ISTAT, INFO.data(), nullptr,
               &ic, RWORK.data(), nullptr, IWORK.data(), nullptr, nullptr, nullptr, nullptr, nullptr, RPARAM.data(),
               nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, &neq, nullptr, nullptr, nullptr,
               nullptr, &m);
    if (ISTAT != 2) break;
  }
  return calls;
}

struct NloptCount {
  I n = 0, calls = 0;
};
double nlopt_trivial(unsigned, const double* x, double*, void* p) {
  auto* c = static_cast<NloptCount*>(p);
  ++c->calls;
  return trivial(x, c->n);
}

I run_nlopt(I n) {
  NloptCount c;
  c.n = n;
  std::vector<double> x(n, -0.5), lo(n, -1.0), hi(n, 1.0);
  nlopt_opt opt = nlopt_create(NLOPT_LN_BOBYQA, static_cast<unsigned>(n));
  nlopt_set_min_objective(opt, nlopt_trivial, &c);
  nlopt_set_lower_bounds(opt, lo.data());
  nlopt_set_upper_bounds(opt, hi.data());
  nlopt_set_initial_step1(opt, 0.1);
  nlopt_set_maxeval(opt, static_cast<int>(budget(n)));
  double f = 0.0;
  nlopt_optimize(opt, x.data(), &f);
  nlopt_destroy(opt);
  return c.calls;
}

double function_cost(I n) {
  std::vector<double> x(n, 0.1);
  volatile double sink = 0.0;
  return per_eval(
      [&] {
        for (int k = 0; k < 1000; ++k) {
          x[0] += 1e-12;
          sink = sink + trivial(x.data(), n);
        }
        return I{1000};
      },
      0.02);
}

void bobyqa_rounds(I n, int rounds) {
  std::vector<double> ours, theirs, ratios;
  const double min_s = 0.15;
  for (int r = 0; r < rounds; ++r) {
    const double fn = function_cost(n);
    double a = 0.0, b = 0.0;
    if (r % 2 == 0) {
      a = per_eval([&] { return run_ours(n); }, min_s);
      b = per_eval([&] { return run_nlopt(n); }, min_s);
    } else {
      b = per_eval([&] { return run_nlopt(n); }, min_s);
      a = per_eval([&] { return run_ours(n); }, min_s);
    }
    ours.push_back((a - fn) * 1e6);
    theirs.push_back((b - fn) * 1e6);
    ratios.push_back((a - fn) / (b - fn));
  }
  std::string list;
  for (double q : ratios) list += (list.empty() ? "" : ", ") + std::to_string(q);
  std::printf(
      "{\"kind\": \"bobyqa\", \"n\": %lld, \"rounds\": %d, \"ours_us\": %.6g, \"nlopt_us\": %.6g, "
      "\"ratio_median\": %.4f, \"ratio_min\": %.4f, \"ratio_max\": %.4f, \"ratios\": [%s]}\n",
      static_cast<long long>(n), rounds, median(ours), median(theirs), median(ratios),
      *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()), list.c_str());
  std::fflush(stdout);
}

// Runs fn in a child process, so that each measurement starts from a fresh
// host and its peak memory is its own.
void in_child(const std::function<void()>& fn) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    fn();
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace

// ---------------------------------------------------------------- threads

// The library's one call that BLAS threads can speed up: the inversion of a
// fresh difference Jacobian (HMT_MB01CD, as CVB_BRYSPC calls it; the other
// kernels' first calls factorize the same way). Wall time per call with 1,
// 2 and 4 threads for the library's calls, in rounds that alternate the
// counts; the median of each.
void threads_rounds(I n, int rounds) {
  const auto un = static_cast<std::size_t>(n);
  std::vector<double> J(un * un), A(un * un), R(un * un);
  std::vector<I> iscr(un);
  for (std::size_t j = 0; j < un; ++j)
    for (std::size_t i = 0; i < un; ++i) J[j * un + i] = (i == j ? 4.0 : 0.0) + 1.0 / double(1 + i + 2 * j);
  const int counts[] = {1, 2, 4};
  std::vector<double> t[3];
  for (int r = 0; r < rounds; ++r) {
    for (int c = 0; c < 3; ++c) {
      const int k = (r % 2 == 0) ? c : 2 - c;
      cvbhost_set_blas_threads(counts[k]);
      A = J;
      const auto t0 = Clock::now();
      HMT_MB01CD(A.data(), &n, &n, iscr.data(), R.data());
      t[k].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
  }
  cvbhost_set_blas_threads(0);
  std::printf(
      "{\"kind\": \"threads\", \"blas\": \"%s\", \"n\": %lld, \"t1_us\": %s, \"t2_us\": %s, \"t4_us\": %s, "
      "\"rounds\": %d}\n",
      blas_loaded().c_str(), static_cast<long long>(n), num(median(t[0])).c_str(), num(median(t[1])).c_str(),
      num(median(t[2])).c_str(), rounds);
  std::fflush(stdout);
}

// ---------------------------------------------------------------- loop

// A pass of the C loop (cvb_converge, direct substitution) against a bare
// host loop around the same kernel: evaluate, test every |F(i)| against its
// tolerance, CVB_DIRECT. Both evaluate the same slowly converging tears
// (F = (c - x) / 10^6, never within the tolerance) for the same passes; the
// time per pass of whole runs, in rounds that alternate which side runs
// first, and the ratio of each round.
struct LoopTears {
  static int fun(std::int64_t n, const double* x, double* f, void*) {
    for (std::int64_t i = 0; i < n; ++i) f[i] = 1.0E-6 * (0.5 + 0.01 * static_cast<double>(i) - x[i]);
    return 0;
  }
};

double bare_loop_us(I n, I passes) {
  std::vector<double> X(static_cast<std::size_t>(n), 0.0), XOLD(X), F(X), FOLD(X), TOL(X.size(), 1.0E-300);
  const auto t0 = Clock::now();
  for (I k = 0; k < passes; ++k) {
    LoopTears::fun(n, X.data(), F.data(), nullptr);
    double worst = 0.0;
    for (I i = 0; i < n; ++i) worst = std::max(worst, std::abs(F[i]) / TOL[i]);
    if (worst <= 1.0) break;
    CVB_DIRECT(X.data(), XOLD.data(), &n, F.data(), FOLD.data());
  }
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  if (!(X[0] > 0.0)) std::printf("?");  // the loop's result is used
  return us / static_cast<double>(passes);
}

double c_loop_us(I n, I passes) {
  std::vector<double> x(static_cast<std::size_t>(n), 0.0);
  cvb_options o;
  cvb_options_init(&o);
  o.method = CVB_METHOD_DIRECT;
  o.max_passes = passes;
  o.tol_all = 1.0E-300;
  cvb_result r;
  const auto t0 = Clock::now();
  cvb_converge(LoopTears::fun, nullptr, n, x.data(), &o, &r);
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  return us / static_cast<double>(r.passes);
}

void loop_rounds(I n, int rounds) {
  const I passes = 200000;
  std::vector<double> ours, bare, ratio;
  for (int r = 0; r < rounds; ++r) {
    double a = 0.0, b = 0.0;
    if (r % 2 == 0) {
      a = c_loop_us(n, passes);
      b = bare_loop_us(n, passes);
    } else {
      b = bare_loop_us(n, passes);
      a = c_loop_us(n, passes);
    }
    ours.push_back(a);
    bare.push_back(b);
    ratio.push_back(a / b);
  }
  std::printf(
      "{\"kind\": \"loop\", \"n\": %lld, \"passes\": %lld, \"ours_us\": %s, \"bare_us\": %s, \"ratio_median\": "
      "%s, \"ratio_min\": %s, \"ratio_max\": %s, \"rounds\": %d}\n",
      static_cast<long long>(n), static_cast<long long>(passes), num(median(ours)).c_str(), num(median(bare)).c_str(),
      num(median(ratio)).c_str(), num(*std::min_element(ratio.begin(), ratio.end())).c_str(),
      num(*std::max_element(ratio.begin(), ratio.end())).c_str(), rounds);
  std::fflush(stdout);
}

// Arguments: the parts to run (scaling, bobyqa, threads, loop; default all), then
// optionally sizes for scaling (default 10 100 300 1000).
int main(int argc, char** argv) {
  bool scaling = false, bobyqa = false, threads = false, loop = false;
  std::vector<I> sizes;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "scaling") == 0)
      scaling = true;
    else if (std::strcmp(argv[k], "bobyqa") == 0)
      bobyqa = true;
    else if (std::strcmp(argv[k], "threads") == 0)
      threads = true;
    else if (std::strcmp(argv[k], "loop") == 0)
      loop = true;
    else
      sizes.push_back(std::atoll(argv[k]));
  }
  if (!scaling && !bobyqa && !threads && !loop) scaling = bobyqa = threads = loop = true;
  if (sizes.empty()) sizes = {10, 100, 300, 1000};
  if (scaling) {
    for (Kernel k : {Kernel::kTears, Kernel::kSpecs, Kernel::kBryspc, Kernel::kMltvar, Kernel::kYsolve}) {
      for (I n : sizes) in_child([&] { measure(k, n); });
    }
  }
  if (bobyqa) {
    for (I n : {10, 40, 100}) in_child([&] { bobyqa_rounds(n, 7); });
  }
  if (loop) {
    for (I n : {2, 50}) in_child([&] { loop_rounds(n, 7); });
  }
  if (threads) {
    for (I n : {100, 300, 1000, 2000, 3000}) in_child([&] { threads_rounds(n, n >= 2000 ? 5 : 9); });
  }
  return 0;
}

void* operator new(std::size_t n) { return alloc::take(n); }
void* operator new[](std::size_t n) { return alloc::take(n); }
void operator delete(void* p) noexcept { alloc::give(p); }
void operator delete[](void* p) noexcept { alloc::give(p); }
void operator delete(void* p, std::size_t) noexcept { alloc::give(p); }
void operator delete[](void* p, std::size_t) noexcept { alloc::give(p); }
