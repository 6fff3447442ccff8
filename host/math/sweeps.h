// Sweeps of a square column-major matrix for the O(N^2) steps of the
// Newton and Broyden operations: four columns at a time, so that a vector
// indexed by rows is read and written once per four columns and the sums
// down a column run as four independent chains. Every sum keeps the order
// of the plain loop (by j for a row's sum, by i for a column's), so the
// values are those of the plain loops to the bit.
#ifndef CVBHOST_MATH_SWEEPS_H
#define CVBHOST_MATH_SWEEPS_H

#include <cstddef>

namespace cvbhost::sweeps {

// y(i) += sum_j A(i, j) x(j) (by columns; y holds its start values) and,
// when c is given, out(j) = sum_i c(i) A(i, j), in one sweep.
inline void gemv_and_dots(const double* A,
                          std::size_t n,
                          const double* __restrict x,
                          double* __restrict y,
                          const double* __restrict c,
                          double* __restrict out) {
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    const double* __restrict a0 = A + j * n;
    const double* __restrict a1 = a0 + n;
    const double* __restrict a2 = a1 + n;
    const double* __restrict a3 = a2 + n;
    const double x0 = x[j], x1 = x[j + 1], x2 = x[j + 2], x3 = x[j + 3];
    if (c != nullptr) {
      double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        y[i] = (((y[i] + a0[i] * x0) + a1[i] * x1) + a2[i] * x2) + a3[i] * x3;
        s0 += c[i] * a0[i];
        s1 += c[i] * a1[i];
        s2 += c[i] * a2[i];
        s3 += c[i] * a3[i];
      }
      out[j] = s0;
      out[j + 1] = s1;
      out[j + 2] = s2;
      out[j + 3] = s3;
    } else {
      for (std::size_t i = 0; i < n; ++i) y[i] = (((y[i] + a0[i] * x0) + a1[i] * x1) + a2[i] * x2) + a3[i] * x3;
    }
  }
  for (; j < n; ++j) {
    const double* __restrict a = A + j * n;
    const double xj = x[j];
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      y[i] += a[i] * xj;
      if (c != nullptr) s += c[i] * a[i];
    }
    if (c != nullptr) out[j] = s;
  }
}

// out(j) = sum_i c(i) A(i, j).
inline void dots(const double* A, std::size_t n, const double* __restrict c, double* __restrict out) {
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    const double* __restrict a0 = A + j * n;
    const double* __restrict a1 = a0 + n;
    const double* __restrict a2 = a1 + n;
    const double* __restrict a3 = a2 + n;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      s0 += c[i] * a0[i];
      s1 += c[i] * a1[i];
      s2 += c[i] * a2[i];
      s3 += c[i] * a3[i];
    }
    out[j] = s0;
    out[j + 1] = s1;
    out[j + 2] = s2;
    out[j + 3] = s3;
  }
  for (; j < n; ++j) {
    const double* __restrict a = A + j * n;
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) s += c[i] * a[i];
    out[j] = s;
  }
}

// A(i, j) += u(i) g(j) and, when f is given, y(i) -= sum_j A(i, j) f(j)
// with the new A (by columns), in one sweep.
inline void rank1_and_gemv(double* A,
                           std::size_t n,
                           const double* __restrict u,
                           const double* __restrict g,
                           const double* __restrict f,
                           double* __restrict y) {
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    double* __restrict a0 = A + j * n;
    double* __restrict a1 = a0 + n;
    double* __restrict a2 = a1 + n;
    double* __restrict a3 = a2 + n;
    const double g0 = g[j], g1 = g[j + 1], g2 = g[j + 2], g3 = g[j + 3];
    if (f != nullptr) {
      const double f0 = f[j], f1 = f[j + 1], f2 = f[j + 2], f3 = f[j + 3];
      for (std::size_t i = 0; i < n; ++i) {
        const double v0 = a0[i] + u[i] * g0, v1 = a1[i] + u[i] * g1;
        const double v2 = a2[i] + u[i] * g2, v3 = a3[i] + u[i] * g3;
        a0[i] = v0;
        a1[i] = v1;
        a2[i] = v2;
        a3[i] = v3;
        y[i] = (((y[i] - v0 * f0) - v1 * f1) - v2 * f2) - v3 * f3;
      }
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        a0[i] += u[i] * g0;
        a1[i] += u[i] * g1;
        a2[i] += u[i] * g2;
        a3[i] += u[i] * g3;
      }
    }
  }
  for (; j < n; ++j) {
    double* __restrict a = A + j * n;
    const double gj = g[j];
    for (std::size_t i = 0; i < n; ++i) {
      const double v = a[i] + u[i] * gj;
      a[i] = v;
      if (f != nullptr) y[i] -= v * f[j];
    }
  }
}

}  // namespace cvbhost::sweeps

#endif  // CVBHOST_MATH_SWEEPS_H
