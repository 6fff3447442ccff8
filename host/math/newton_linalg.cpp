/*
 * Solves linear systems and inverts square matrices through LAPACK, falling back to a method that
 * tolerates singular input when the fast one is refused. Both operations share one test: factorize
 * by LU, estimate the reciprocal condition number from the factors and a 1-norm taken beforehand,
 * and accept only at kRcondSingular or above. LU results must also be free of Inf and NaN. On
 * refusal solve turns to a pivoted QR and invert to a singular value decomposition, each starting
 * from unfactorized data because LAPACK overwrites its matrix arguments.
 */
#include "host/math/newton_linalg.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cvb/host.h"
#include "host/math/blas_threads.h"

extern "C" {
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
// The trailing std::size_t is the hidden length Fortran compilers add for a character argument;
// the one-letter options used here pass 1.
void dgetrs_(const char* trans,
             const int* n,
             const int* nrhs,
             const double* a,
             const int* lda,
             const int* ipiv,
             double* b,
             const int* ldb,
             int* info,
             std::size_t trans_len);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork, int* info);
void dgecon_(const char* norm,
             const int* n,
             const double* a,
             const int* lda,
             const double* anorm,
             double* rcond,
             double* work,
             int* iwork,
             int* info,
             std::size_t norm_len);
void dgelsy_(const int* m,
             const int* n,
             const int* nrhs,
             double* a,
             const int* lda,
             double* b,
             const int* ldb,
             int* jpvt,
             const double* rcond,
             int* rank,
             double* work,
             const int* lwork,
             int* info);
void dgesvd_(const char* jobu,
             const char* jobvt,
             const int* m,
             const int* n,
             double* a,
             const int* lda,
             double* s,
             double* u,
             const int* ldu,
             double* vt,
             const int* ldvt,
             double* work,
             const int* lwork,
             int* info,
             std::size_t jobu_len,
             std::size_t jobvt_len);
}

namespace cvbhost::linalg {

namespace {

// Largest column sum of magnitudes: columns (1, -3) and (2, 1) sum to 4 and 3, so the result is 4.
double norm1(const double* a, int n) {
  double best = 0.0;
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += std::fabs(a[static_cast<std::size_t>(j) * n + i]);
    best = std::max(best, s);
  }
  return best;
}

// Whether the LU factors of a matrix of 1-norm anorm are well conditioned.
bool well_conditioned(const double* lu, int n, double anorm) {
  static std::vector<double> work;
  static std::vector<int> iwork;
  // dgecon needs 4n doubles and n integers of workspace; both buffers outlive the call and are
  // shared by all callers, so calls must not overlap.
  work.resize(4 * static_cast<std::size_t>(n));
  iwork.resize(static_cast<std::size_t>(n));
  double rcond = 0.0;
  int info = 0;
  dgecon_("1", &n, lu, &n, &anorm, &rcond, work.data(), iwork.data(), &info, 1);
  return info == 0 && std::isfinite(rcond) && rcond >= kRcondSingular;
}

// LU factors of a square matrix and whether it is well conditioned.
bool lu_well_conditioned(std::vector<double>& lu, int n, std::vector<int>& ipiv) {
  // The norm has to come first, since dgetrf replaces the matrix by its factors.
  const double anorm = norm1(lu.data(), n);
  int info = 0;
  ipiv.assign(static_cast<std::size_t>(n), 0);
  dgetrf_(&n, &n, lu.data(), &n, ipiv.data(), &info);
  if (info != 0 || anorm == 0.0) return false;
  return well_conditioned(lu.data(), n, anorm);
}

}  // namespace

bool all_finite(std::span<const double> v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

std::vector<double> copy_matrix(const double* a, std::int64_t ld, std::int64_t m, std::int64_t n, bool* replaced) {
  // Starts at zero, so an entry skipped below is already replaced.
  std::vector<double> c(static_cast<std::size_t>(m * n));
  bool any = false;
  for (std::int64_t j = 0; j < n; ++j) {
    for (std::int64_t i = 0; i < m; ++i) {
      // With ld = 4 and m = 3, entry (1, 2) is read from a[9] and written to c[7], as the copy is
      // packed without padding rows.
      const double v = a[j * ld + i];
      if (std::isfinite(v)) {
        c[static_cast<std::size_t>(j * m + i)] = v;
      } else {
        any = true;
      }
    }
  }
  if (replaced != nullptr) *replaced = any;
  return c;
}

std::int64_t solve(std::vector<double> a,
                   std::int64_t m64,
                   std::int64_t n64,
                   std::span<const double> b,
                   std::span<double> z) {
  const int m = static_cast<int>(m64);
  const int n = static_cast<int>(n64);
  // Zeroed up front so that the early and failing returns leave a finite answer.
  std::fill(z.begin(), z.end(), 0.0);
  if (m < 1 || n < 1) return 0;
  const blas::ThreadScope threads;
  if (m == n) {
    // Factorized in a copy, because the QR below needs the matrix itself if LU is refused.
    std::vector<double> lu = a;
    std::vector<int> ipiv;
    if (lu_well_conditioned(lu, n, ipiv)) {
      std::vector<double> x(b.begin(), b.end());
      const int one = 1;
      int info = 0;
      dgetrs_("N", &n, &one, lu.data(), &n, ipiv.data(), x.data(), &n, &info, 1);
      if (info == 0 && all_finite(x)) {
        std::copy(x.begin(), x.end(), z.begin());
        return n;
      }
    }
  }
  // Rank-revealing QR: the minimum-norm least-squares solution, which stays
  // finite whatever the rank.
  const int ldb = std::max(m, n);
  // Holds the m entries of b on entry and the n unknowns on return, hence the larger size: for m =
  // 2, n = 3 the third entry starts as padding.
  std::vector<double> x(static_cast<std::size_t>(ldb), 0.0);
  std::copy(b.begin(), b.end(), x.begin());
  std::vector<int> jpvt(static_cast<std::size_t>(n), 0);
  const int one = 1;
  int rank = 0;
  int info = 0;
  const double rcond = kRcondSingular;
  double query = 0.0;
  // An lwork of -1 only asks for the best workspace size, returned in query; the second call does
  // the work.
  int lwork = -1;
  dgelsy_(&m, &n, &one, a.data(), &m, x.data(), &ldb, jpvt.data(), &rcond, &rank, &query, &lwork, &info);
  lwork = std::max(1, static_cast<int>(query));
  std::vector<double> work(static_cast<std::size_t>(lwork));
  dgelsy_(&m, &n, &one, a.data(), &m, x.data(), &ldb, jpvt.data(), &rcond, &rank, work.data(), &lwork, &info);
  if (info != 0 || !all_finite(std::span<const double>(x.data(), static_cast<std::size_t>(n)))) return 0;
  std::copy(x.begin(), x.begin() + n, z.begin());
  return rank;
}

// Factorizes directly in inv and copies src again for the fallback, so the two must not overlap.
// An empty matrix counts as inverted.
bool invert(const double* src, std::int64_t ld, std::int64_t n64, double* inv) {
  const int n = static_cast<int>(n64);
  if (n < 1) return true;
  const blas::ThreadScope threads;
  const auto un = static_cast<std::size_t>(n);
  for (std::size_t j = 0; j < un; ++j)
    std::copy(src + j * static_cast<std::size_t>(ld), src + j * static_cast<std::size_t>(ld) + un, inv + j * un);
  {
    // Work of the factorization, kept from call to call (no n^2 in it).
    static std::vector<int> ipiv;
    static std::vector<double> work;
    ipiv.resize(un);
    const double anorm = norm1(inv, n);
    int info = 0;
    dgetrf_(&n, &n, inv, &n, ipiv.data(), &info);
    if (info == 0 && anorm != 0.0 && well_conditioned(inv, n, anorm)) {
      int lwork = -1;
      double query = 0.0;
      dgetri_(&n, inv, &n, ipiv.data(), &query, &lwork, &info);
      lwork = std::max(n, static_cast<int>(query));
      // Grows but never shrinks, and the full size is then offered to dgetri.
      if (work.size() < static_cast<std::size_t>(lwork)) work.resize(static_cast<std::size_t>(lwork));
      lwork = static_cast<int>(work.size());
      dgetri_(&n, inv, &n, ipiv.data(), work.data(), &lwork, &info);
      if (info == 0 && all_finite({inv, un * un})) return true;
    }
  }
  // Pseudo-inverse A+ = V S+ U', singular values below the threshold dropped.
  std::vector<double> s(un);
  std::vector<double> u(un * un);
  std::vector<double> vt(un * un);
  std::vector<double> w(un * un);
  for (std::size_t j = 0; j < un; ++j)
    std::copy(src + j * static_cast<std::size_t>(ld), src + j * static_cast<std::size_t>(ld) + un, w.begin() + j * un);
  int info = 0;
  int lwork = -1;
  double query = 0.0;
  dgesvd_("A", "A", &n, &n, w.data(), &n, s.data(), u.data(), &n, vt.data(), &n, &query, &lwork, &info, 1, 1);
  lwork = std::max(1, static_cast<int>(query));
  std::vector<double> work(static_cast<std::size_t>(lwork));
  dgesvd_("A", "A", &n, &n, w.data(), &n, s.data(), u.data(), &n, vt.data(), &n, work.data(), &lwork, &info, 1, 1);
  // Cleared before the failure check, so a failed decomposition yields zeros, and because the loop
  // below accumulates.
  std::fill(inv, inv + un * un, 0.0);
  if (info != 0 || !all_finite(s)) return false;
  // dgesvd sorts the singular values in descending order, so s[0] is the largest: with s = (10,
  // 5E-13) the cut is 1E-12 and the second is dropped.
  const double cut = s.empty() ? 0.0 : s[0] * kRcondSingular;
  for (int k = 0; k < n; ++k) {
    if (!(s[k] > cut) || s[k] == 0.0) continue;
    const double inv_s = 1.0 / s[k];
    // A+(i, j) += V(i, k) / s(k) * U(j, k), V(i, k) = VT(k, i).
    for (int j = 0; j < n; ++j) {
      const double ujk = u[static_cast<std::size_t>(k) * n + j] * inv_s;
      for (int i = 0; i < n; ++i) {
        inv[static_cast<std::size_t>(j) * n + i] += vt[static_cast<std::size_t>(i) * n + k] * ujk;
      }
    }
  }
  // Reached also when the pseudo-inverse is complete: diag(2, 0) gives diag(0.5, 0) and false.
  return false;
}

void note(std::string_view routine, std::string_view text) {
  std::string line = " ";
  line.append(routine);
  line.append(": ");
  line.append(text);
  // HPF_WRITE takes its integers by address, hence the named locals; the unit is narrowed to 32
  // bits first.
  const std::int64_t unit = static_cast<std::int32_t>(HDM_IGLOB[4]);
  const std::int64_t len = static_cast<std::int64_t>(line.size());
  const std::int64_t advance = 1;
  HPF_WRITE(&unit, line.data(), &len, &advance);
}

}  // namespace cvbhost::linalg
