#include "runner/williams_otto.h"

#include <algorithm>
#include <cmath>

namespace cvbrun::wo {

namespace {

// Rate constants, 1/h, on the mass fractions (Arrhenius, T in Rankine).
double k1(double T) { return 5.9755e9 * std::exp(-12000.0 / T); }
double k2(double T) { return 2.5962e12 * std::exp(-15000.0 / T); }
double k3(double T) { return 9.6283e15 * std::exp(-20000.0 / T); }

// Solves g(E) = 0 for the effluent by Newton's method with an analytic
// Jacobian, halving a step that would make a flow negative.
bool solve_reactor(const Decisions& d, const Flows& R, Flows& E) {
  const double W = kDensity * d.V;
  const double a1 = k1(d.T) * W, a2 = k2(d.T) * W, a3 = k3(d.T) * W;
  const Flows in = {d.FA + R[kA], d.FB + R[kB], R[kC], R[kE], R[kP], R[kG]};
  E = {in[kA], in[kB], std::max(in[kC], 1.0), std::max(in[kE], 1.0), std::max(in[kP], 1.0), std::max(in[kG], 1.0)};
  auto residual = [&](const Flows& e, Flows& g, double J[6][6]) {
    double S = 0.0;
    for (double v : e) S += v;
    const double S2 = S * S, S3 = S2 * S;
    const double r1 = a1 * e[kA] * e[kB] / S2, r2 = a2 * e[kB] * e[kC] / S2, r3 = a3 * e[kC] * e[kP] / S2;
    g[kA] = in[kA] - r1 - e[kA];
    g[kB] = in[kB] - r1 - r2 - e[kB];
    g[kC] = in[kC] + 2 * r1 - 2 * r2 - r3 - e[kC];
    g[kE] = in[kE] + 2 * r2 - e[kE];
    g[kP] = in[kP] + r2 - 0.5 * r3 - e[kP];
    g[kG] = in[kG] + 1.5 * r3 - e[kG];
    if (J == nullptr) return;
    // d r / d e_j for r = a x_i x_k S^2 / S^2: a (delta_ij e_k + delta_kj e_i) / S^2 - 2 r / S.
    double d1[6], d2[6], d3[6];
    for (int j = 0; j < 6; ++j) {
      d1[j] = -2.0 * a1 * e[kA] * e[kB] / S3 + (j == kA ? a1 * e[kB] / S2 : 0.0) + (j == kB ? a1 * e[kA] / S2 : 0.0);
      d2[j] = -2.0 * a2 * e[kB] * e[kC] / S3 + (j == kB ? a2 * e[kC] / S2 : 0.0) + (j == kC ? a2 * e[kB] / S2 : 0.0);
      d3[j] = -2.0 * a3 * e[kC] * e[kP] / S3 + (j == kC ? a3 * e[kP] / S2 : 0.0) + (j == kP ? a3 * e[kC] / S2 : 0.0);
    }
    for (int j = 0; j < 6; ++j) {
      J[kA][j] = -d1[j];
      J[kB][j] = -d1[j] - d2[j];
      J[kC][j] = 2 * d1[j] - 2 * d2[j] - d3[j];
      J[kE][j] = 2 * d2[j];
      J[kP][j] = d2[j] - 0.5 * d3[j];
      J[kG][j] = 1.5 * d3[j];
      J[j][j] -= 1.0;
    }
  };
  double scale = 0.0;
  for (double v : in) scale += std::abs(v);
  for (int it = 0; it < 100; ++it) {
    Flows g;
    double J[6][6];
    residual(E, g, J);
    double gn = 0.0;
    for (double v : g) gn = std::max(gn, std::abs(v));
    if (gn <= 1e-11 * std::max(scale, 1.0)) return true;
    // Gaussian elimination with partial pivoting on J step = -g.
    double A[6][7];
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 6; ++j) A[i][j] = J[i][j];
      A[i][6] = -g[i];
    }
    for (int c = 0; c < 6; ++c) {
      int piv = c;
      for (int r = c + 1; r < 6; ++r) {
        if (std::abs(A[r][c]) > std::abs(A[piv][c])) piv = r;
      }
      if (A[piv][c] == 0.0) return false;
      for (int j = 0; j < 7; ++j) std::swap(A[c][j], A[piv][j]);
      for (int r = c + 1; r < 6; ++r) {
        const double m = A[r][c] / A[c][c];
        for (int j = c; j < 7; ++j) A[r][j] -= m * A[c][j];
      }
    }
    Flows step;
    for (int i = 5; i >= 0; --i) {
      double s = A[i][6];
      for (int j = i + 1; j < 6; ++j) s -= A[i][j] * step[j];
      step[i] = s / A[i][i];
    }
    double t = 1.0;
    for (int i = 0; i < 6; ++i) {
      // G may be zero (no recycle of it, no reaction 3 yet): a flow stays
      // at least a tiny fraction of what it was.
      while (E[i] + t * step[i] < 0.0 && t > 1e-12) t *= 0.5;
    }
    for (int i = 0; i < 6; ++i) E[i] = std::max(E[i] + t * step[i], 0.0);
  }
  return false;
}

}  // namespace

Pass run_units(const Decisions& d, const Flows& R) {
  Pass p;
  p.reactor_converged = solve_reactor(d, R, p.E);
  const Flows& E = p.E;
  // Heat exchanger: no change of flows. Decanter: all G leaves.
  p.FG = E[kG];
  // Column: P overhead less 10 % of E's flow, which stays in the bottoms
  // as P.
  p.FP = E[kP] - 0.1 * E[kE];
  const Flows bottoms = {E[kA], E[kB], E[kC], E[kE], 0.1 * E[kE], 0.0};
  // Splitter.
  p.Fpurge = d.eta * (E[kA] + E[kB] + E[kC] + 1.1 * E[kE]);
  for (int i = 0; i < kComponents; ++i) p.R[i] = (1.0 - d.eta) * bottoms[i];
  double sumE = 0.0;
  for (double v : E) sumE += v;
  const double rhoV = kDensity * d.V;
  p.roi = 100.0 *
          (2207.0 * p.FP + 50.0 * p.Fpurge - 168.0 * d.FA - 252.0 * d.FB - 2.22 * sumE - 84.0 * p.FG - 60.0 * rhoV) /
          (600.0 * rhoV);
  return p;
}

Flows start_recycle() { return {10000.0, 30000.0, 1000.0, 30000.0, 3000.0, 0.0}; }

}  // namespace cvbrun::wo
