// Update of the factored inverse of the interpolation system (BMAT, ZMAT)
// when interpolation point KNEW is replaced (Powell 2009, after Powell's
// 2004 least-Frobenius-norm updating). Keeps no state.
#include <algorithm>
#include <cmath>

#include "optimize/bobyqa/routines.h"

namespace cvb {

void CVB_UPDATE(Int n,
                Int NPT,
                Matrix<Real> BMAT,
                Matrix<Real> ZMAT,
                Int NDIM,
                Slots<Real> VLAG,
                Real BETA,
                Real DENOM,
                Int KNEW,
                Slots<Real> WSCR) {
  (void)NDIM;
  const Int NPTM = NPT - n - 1;

  // Rotations that gather row KNEW of ZMAT into its first column; entries
  // below this fraction of the largest count as zero.
  Real ZTEST = 0.0;
  for (Int k = 1; k <= NPT; ++k) {
    for (Int j = 1; j <= NPTM; ++j) ZTEST = std::max(ZTEST, std::abs(ZMAT(k, j)));
  }
  ZTEST *= 1.0e-20;

  for (Int j = 2; j <= NPTM; ++j) {
    if (std::abs(ZMAT(KNEW, j)) > ZTEST) {
      const Real TEMP = std::sqrt(ZMAT(KNEW, 1) * ZMAT(KNEW, 1) + ZMAT(KNEW, j) * ZMAT(KNEW, j));
      const Real TEMPA = ZMAT(KNEW, 1) / TEMP;
      const Real TEMPB = ZMAT(KNEW, j) / TEMP;
      for (Int i = 1; i <= NPT; ++i) {
        const Real t = TEMPA * ZMAT(i, 1) + TEMPB * ZMAT(i, j);
        ZMAT(i, j) = TEMPA * ZMAT(i, j) - TEMPB * ZMAT(i, 1);
        ZMAT(i, 1) = t;
      }
    }
    ZMAT(KNEW, j) = 0.0;
  }

  for (Int i = 1; i <= NPT; ++i) WSCR(i) = ZMAT(KNEW, 1) * ZMAT(i, 1);
  const Real ALPHA = WSCR(KNEW);
  const Real TAU = VLAG(KNEW);
  VLAG(KNEW) -= 1.0;

  // The first column of ZMAT.
  {
    const Real TEMP = std::sqrt(DENOM);
    const Real TEMPB = ZMAT(KNEW, 1) / TEMP;
    const Real TEMPA = TAU / TEMP;
    for (Int i = 1; i <= NPT; ++i) ZMAT(i, 1) = TEMPA * ZMAT(i, 1) - TEMPB * VLAG(i);
  }

  // BMAT, keeping its last n rows symmetric.
  for (Int j = 1; j <= n; ++j) {
    const Int JP = NPT + j;
    WSCR(JP) = BMAT(KNEW, j);
    const Real TEMPA = (ALPHA * VLAG(JP) - TAU * WSCR(JP)) / DENOM;
    const Real TEMPB = (-BETA * WSCR(JP) - TAU * VLAG(JP)) / DENOM;
    for (Int i = 1; i <= JP; ++i) {
      BMAT(i, j) = BMAT(i, j) + TEMPA * VLAG(i) + TEMPB * WSCR(i);
      if (i > NPT) BMAT(JP, i - NPT) = BMAT(i, j);
    }
  }
}

}  // namespace cvb
