#include "runner/loop.h"

#include <algorithm>
#include <cmath>

#include "cvb/cvb.h"

namespace cvbrun {

double absolute_tolerance(const Variable& v, double x) {
  if (v.tol >= 0.0) return v.tol;
  // A relative tolerance on a zero flow would never be met: measure it
  // against a magnitude of at least 1 in the case's units.
  return -v.tol * std::max(std::abs(x), 1.0);
}

double max_error_ratio(const Block& b, std::span<const double> x, std::span<const double> f, int* worst) {
  double largest = 0.0;
  int at = 0;
  for (std::size_t i = 0; i < b.vars.size(); ++i) {
    const double tol = absolute_tolerance(b.vars[i], x[i]);
    const double r = tol > 0.0 ? std::abs(f[i]) / tol : (f[i] == 0.0 ? 0.0 : HUGE_VAL);
    if (!(r <= largest)) {  // a NaN error counts as the largest
      largest = r;
      at = static_cast<int>(i);
    }
  }
  if (worst != nullptr) *worst = at;
  return largest;
}

Outcome converge(const Block& b, const Evaluate& evaluate, const Progress& progress) {
  const std::size_t n = b.vars.size();
  Outcome out;
  out.x.resize(n);
  out.f.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) out.x[i] = b.vars[i].start;
  std::vector<double> xold(n), fold(n);
  const int64_t N = static_cast<int64_t>(n);

  for (int pass = 1; pass <= b.max_passes; ++pass) {
    evaluate(out.x, out.f);
    out.passes = pass;
    out.max_err_tol = max_error_ratio(b, out.x, out.f, &out.worst);
    if (progress) progress(pass, out.max_err_tol, out.worst);
    if (out.max_err_tol <= 1.0) {
      out.converged = true;
      return out;
    }
    switch (b.method) {
      case Method::kDirect:
        CVB_DIRECT(out.x.data(), xold.data(), &N, out.f.data(), fold.data());
        break;
    }
  }
  return out;
}

}  // namespace cvbrun
