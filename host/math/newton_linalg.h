// Dense linear algebra of the Newton and Broyden operations (LAPACK), with
// the guards that keep a singular matrix or a value that is not finite
// from turning into an Inf or NaN step, and the trace note that says so.
#ifndef CVBHOST_MATH_NEWTON_LINALG_H
#define CVBHOST_MATH_NEWTON_LINALG_H

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace cvbhost::linalg {

// Below this reciprocal condition number a matrix counts as singular.
inline constexpr double kRcondSingular = 1.0E-13;

bool all_finite(std::span<const double> v);

// Column-major m x n copy of a matrix with leading dimension ld; entries
// that are not finite become 0. `replaced` (if given) is set when any was.
std::vector<double> copy_matrix(const double* a,
                                std::int64_t ld,
                                std::int64_t m,
                                std::int64_t n,
                                bool* replaced = nullptr);

// Solves the m x n system A z = b (A column-major, m rows) in the
// least-squares, minimum-norm sense: by LU when square and well
// conditioned, else by a rank-revealing QR. Returns the rank found; a rank
// below min(m, n) (or a failure) means the matrix was singular. z has n
// entries; all are finite.
std::int64_t solve(std::vector<double> a,
                   std::int64_t m,
                   std::int64_t n,
                   std::span<const double> b,
                   std::span<double> z);

// The inverse of the n x n matrix `src` (column-major, leading dimension
// ld, left as it is) into `inv` (n x n, leading dimension n). Returns false
// when it was singular; `inv` then holds the pseudo-inverse. Only that
// rare case takes storage of order n^2 beyond `inv`.
bool invert(const double* src, std::int64_t ld, std::int64_t n, double* inv);

// A line on the trace unit (HDM_IGLOB slot 5) from a host math operation.
void note(std::string_view routine, std::string_view text);

}  // namespace cvbhost::linalg

#endif  // CVBHOST_MATH_NEWTON_LINALG_H
