// A method that says it has the optimum is checked at its final point:
// differences of the objective and the functions, the multipliers of the
// constraints and bounds that may hold there, and what the objective could
// still gain by the model that this leaves.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "loop/opt_drivers.h"

namespace cvb::loop {

namespace {

// Least squares with the sign rule of the Kuhn-Tucker conditions: min
// |g - A'l| over l, l(i) >= 0 where signed[i]; rows that would take the
// wrong sign drop out one at a time, the worst first. A holds one row per
// constraint (n entries each). Returns the residual g - A'l, and l.
std::vector<double> kkt_residual(const std::vector<std::vector<double>>& A,
                                 const std::vector<bool>& signed_row,
                                 const std::vector<double>& g,
                                 std::vector<double>* multipliers) {
  const std::size_t n = g.size();
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < A.size(); ++i) rows.push_back(i);
  std::vector<double> r = g;
  multipliers->assign(A.size(), 0.0);
  for (;;) {
    const std::size_t k = rows.size();
    r = g;
    if (k == 0) return r;
    // Normal equations (A A' + ridge) l = A g: the rows are few and of unit
    // length, and a ridge at rounding level settles rows that depend on
    // each other.
    std::vector<double> M(k * (k + 1), 0.0);  // k x (k + 1), the right side last
    for (std::size_t a = 0; a < k; ++a) {
      for (std::size_t b = 0; b < k; ++b) {
        double s = 0.0;
        for (std::size_t j = 0; j < n; ++j) s += A[rows[a]][j] * A[rows[b]][j];
        M[a * (k + 1) + b] = s + (a == b ? 1e-12 : 0.0);
      }
      double s = 0.0;
      for (std::size_t j = 0; j < n; ++j) s += A[rows[a]][j] * g[j];
      M[a * (k + 1) + k] = s;
    }
    for (std::size_t c = 0; c < k; ++c) {
      std::size_t p = c;
      for (std::size_t a = c + 1; a < k; ++a)
        if (std::abs(M[a * (k + 1) + c]) > std::abs(M[p * (k + 1) + c])) p = a;
      for (std::size_t b = 0; b <= k; ++b) std::swap(M[c * (k + 1) + b], M[p * (k + 1) + b]);
      const double piv = M[c * (k + 1) + c];
      if (piv == 0.0) continue;
      for (std::size_t a = c + 1; a < k; ++a) {
        const double t = M[a * (k + 1) + c] / piv;
        for (std::size_t b = c; b <= k; ++b) M[a * (k + 1) + b] -= t * M[c * (k + 1) + b];
      }
    }
    std::vector<double> l(k, 0.0);
    for (std::size_t c = k; c-- > 0;) {
      double s = M[c * (k + 1) + k];
      for (std::size_t b = c + 1; b < k; ++b) s -= M[c * (k + 1) + b] * l[b];
      const double piv = M[c * (k + 1) + c];
      l[c] = piv != 0.0 ? s / piv : 0.0;
    }
    std::size_t worst = k;
    for (std::size_t a = 0; a < k; ++a)
      if (signed_row[rows[a]] && l[a] < 0.0 && (worst == k || l[a] < l[worst])) worst = a;
    if (worst == k) {
      for (std::size_t a = 0; a < k; ++a) {
        (*multipliers)[rows[a]] = l[a];
        for (std::size_t j = 0; j < n; ++j) r[j] -= l[a] * A[rows[a]][j];
      }
      return r;
    }
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(worst));
  }
}

}  // namespace

KktCheck kkt_check(OptLoop& loop, double tol) {
  KktCheck out;
  const OptBlock& b = loop.block();
  const OptLoop::Point base = loop.last();
  const std::size_t ntear = b.tears.size(), ncon = b.constraints.size(), n = base.x.size();
  std::vector<double> lo(n), hi(n), h(n);
  for (std::size_t j = 0; j < n; ++j) {
    lo[j] = j < ntear ? b.tears[j].min : b.decisions[j - ntear].min;
    hi[j] = j < ntear ? b.tears[j].max : b.decisions[j - ntear].max;
    // A bound at kNoBound is none: such a variable is scaled by its size.
    if (!(lo[j] > -kNoBound)) lo[j] = -HUGE_VAL;
    if (!(hi[j] < kNoBound)) hi[j] = HUGE_VAL;
    h[j] = std::isfinite(hi[j] - lo[j]) && hi[j] > lo[j] ? 0.5 * (hi[j] - lo[j]) : std::max(1.0, std::abs(base.x[j]));
  }
  auto give_up = [&](const char* why) {
    out.why = why;
    loop.restore(base);
    return out;
  };
  // Two more points a variable, on both sides or, next to a bound, on the
  // side away from it: first derivatives to second order, scaled to the
  // half-widths (the changes over a step of one half-width).
  const double root_eps = std::sqrt(std::numeric_limits<double>::epsilon());
  const std::size_t nf = base.f.size();
  std::vector<double> g(n), x = base.x, f1(nf), f2(nf);
  std::vector<std::vector<double>> J(nf, std::vector<double>(n));
  for (std::size_t j = 0; j < n; ++j) {
    const double s = std::max(tol * h[j], root_eps * std::max(std::abs(base.x[j]), h[j]));
    const bool central = base.x[j] - s >= lo[j] && base.x[j] + s <= hi[j];
    const double dir = base.x[j] + 2.0 * s <= hi[j] ? 1.0 : -1.0;
    const double a = central ? base.x[j] + s : base.x[j] + dir * s;
    const double c = central ? base.x[j] - s : base.x[j] + dir * 2.0 * s;
    if (loop.passes() + 2 > b.max_passes) return give_up("no passes left to check it");
    double v1 = 0.0, v2 = 0.0;
    x[j] = a;
    if (!loop.try_eval(x, f1, &v1)) return give_up("the run was asked to stop");
    x[j] = c;
    if (!loop.try_eval(x, f2, &v2)) return give_up("the run was asked to stop");
    x[j] = base.x[j];
    const double t = (a - base.x[j]) / h[j];
    auto first = [&](double y0, double y1, double y2) {
      return central ? (y1 - y2) / (2.0 * t) : (-3.0 * y0 + 4.0 * y1 - y2) / (2.0 * t);
    };
    g[j] = first(base.fobj, v1, v2);
    bool finite = std::isfinite(g[j]);
    for (std::size_t i = 0; i < nf; ++i) {
      J[i][j] = first(base.f[i], f1[i], f2[i]);
      finite = finite && std::isfinite(J[i][j]);
    }
    if (!finite) return give_up("a value near the point is not finite");
  }
  loop.restore(base);

  // The functions that may hold at the point: every tear and equality, and
  // the inequalities and bounds that a step of sqrt(tol) half-widths
  // reaches, with the room to each (in half-widths).
  const double reach = std::sqrt(tol);
  std::vector<std::vector<double>> A;
  std::vector<bool> signed_row;
  std::vector<double> room, row_norm;
  std::vector<long> row_of;  // the function of each row (-1 for a bound)
  auto add = [&](std::vector<double> row, bool sign, double value, long fn) {
    double norm = 0.0;
    for (double v : row) norm += v * v;
    norm = std::sqrt(norm);
    if (!(norm > 0.0) || (sign && value / norm > reach)) return;
    for (double& v : row) v /= norm;
    A.push_back(std::move(row));
    signed_row.push_back(sign);
    room.push_back(sign ? std::max(0.0, value / norm) : 0.0);
    row_norm.push_back(norm);
    row_of.push_back(fn);
  };
  for (std::size_t i = 0; i < ntear; ++i) add(J[i], false, 0.0, static_cast<long>(i));
  for (std::size_t c = 0; c < ncon; ++c)
    add(J[ntear + c], !b.constraints[c].equality, base.f[ntear + c], static_cast<long>(ntear + c));
  for (std::size_t j = 0; j < n; ++j) {
    std::vector<double> e(n, 0.0);
    e[j] = 1.0;
    add(e, true, (base.x[j] - lo[j]) / h[j], -1);
    e[j] = -1.0;
    add(e, true, (hi[j] - base.x[j]) / h[j], -1);
  }
  std::vector<double> l;
  const std::vector<double> r = kkt_residual(A, signed_row, g, &l);

  // What the objective can still gain: onto the constraints and bounds that
  // hold with room, by their multipliers; and along the residual, to the
  // least value of the Lagrangian on that line (its curvature from one more
  // pass, a step of sqrt(tol) half-widths away) or to a bound, one
  // half-width at most.
  double gain = 0.0;
  for (std::size_t k = 0; k < l.size(); ++k) gain += std::max(0.0, l[k]) * room[k];
  // The residual's descent direction within the bounds: a variable at a
  // bound the residual pushes against keeps still.
  std::vector<double> d(n);
  double dn = 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    d[j] = -r[j];
    const double space = d[j] > 0.0 ? hi[j] - base.x[j] : base.x[j] - lo[j];
    if (!(space > 0.0)) d[j] = 0.0;
    dn += d[j] * d[j];
  }
  dn = std::sqrt(dn);
  if (dn > 0.0) {
    double rho = 0.0, tmax = 1.0;  // the slope along d, and the room along it
    for (std::size_t j = 0; j < n; ++j) {
      d[j] /= dn;
      rho -= r[j] * d[j];
      const double space = d[j] > 0.0 ? (hi[j] - base.x[j]) / h[j] : (base.x[j] - lo[j]) / h[j];
      if (d[j] != 0.0) tmax = std::min(tmax, space / std::abs(d[j]));
    }
    const double t = std::min(tmax, std::max(reach, std::cbrt(std::numeric_limits<double>::epsilon())));
    double kappa = 0.0;
    if (t > 0.0) {
      if (loop.passes() + 1 > b.max_passes) return give_up("no passes left to check it");
      for (std::size_t j = 0; j < n; ++j) x[j] = base.x[j] + t * d[j] * h[j];
      double vt = 0.0;
      if (!loop.try_eval(x, f1, &vt)) return give_up("the run was asked to stop");
      loop.restore(base);
      double dL = vt - base.fobj;
      for (std::size_t k = 0; k < l.size(); ++k)
        if (row_of[k] >= 0) dL -= l[k] / row_norm[k] * (f1[row_of[k]] - base.f[row_of[k]]);
      if (!std::isfinite(dL)) return give_up("a value near the point is not finite");
      kappa = 2.0 * (dL + rho * t) / (t * t);
    }
    gain += kappa > 0.0 && rho / kappa <= tmax ? rho * rho / (2.0 * kappa)
                                               : rho * tmax - 0.5 * std::max(kappa, 0.0) * tmax * tmax;
  }
  double slope = 0.0;
  for (double v : g) slope += std::abs(v);
  out.checked = true;
  out.gain = gain;
  out.limit = tol * (1.0 + std::abs(base.fobj) + slope);
  return out;
}

std::string format_g(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", v);
  return text;
}

bool confirmed(const KktCheck& k, std::string* reason) {
  if (!k.checked) {
    *reason += "; not confirmed as an optimum: " + k.why;
    return false;
  }
  const std::string found =
      format_g(k.gain) + " of a Kuhn-Tucker point by a difference check (limit " + format_g(k.limit) + ")";
  if (k.gain > k.limit) {
    *reason += ", but the point is no optimum: the objective is not within " + found;
    return false;
  }
  *reason += "; the point is confirmed: the objective is within " + found;
  return true;
}

}  // namespace cvb::loop
