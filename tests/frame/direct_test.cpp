/*
 * Checks direct substitution: CVB_DIRECT replaces X by X + F in place and leaves the X and F it
 * was given in XOLD and FOLD. The cases also cover a count below 1 and an X that is missing or
 * NaN.
 */
#include <cmath>
#include <limits>

#include "cvb/cvb.h"
#include "host_fixture.h"

namespace {

using cvbtest::HostTest;

class DirectTest : public HostTest {};

TEST_F(DirectTest, NextPointIsXPlusFAndCopiesAreKept) {
  double X[2] = {1.0, 2.0}, XOLD[2] = {}, F[2] = {0.5, -2.0}, FOLD[2] = {};
  const int64_t N = 2;
  CVB_DIRECT(X, XOLD, &N, F, FOLD);
  EXPECT_EQ(X[0], 1.5);
  EXPECT_EQ(X[1], 0.0);
  EXPECT_EQ(XOLD[0], 1.0);
  EXPECT_EQ(XOLD[1], 2.0);
  EXPECT_EQ(FOLD[0], 0.5);
  EXPECT_EQ(FOLD[1], -2.0);
}

TEST_F(DirectTest, CountBelowOneWritesNothing) {
  for (int64_t N : {int64_t{0}, int64_t{-3}}) {
    double X[1] = {1.0}, XOLD[1] = {-7.0}, F[1] = {2.0}, FOLD[1] = {-9.0};
    CVB_DIRECT(X, XOLD, &N, F, FOLD);
    EXPECT_EQ(X[0], 1.0) << N;
    EXPECT_EQ(XOLD[0], -7.0) << N;
    EXPECT_EQ(FOLD[0], -9.0) << N;
  }
}

TEST_F(DirectTest, MissingAssumedValueTakesTheCorrectionAlone) {
  double X[1] = {cvbtest::rmiss()}, XOLD[1] = {}, F[1] = {5.0}, FOLD[1] = {};
  const int64_t N = 1;
  CVB_DIRECT(X, XOLD, &N, F, FOLD);
  EXPECT_EQ(X[0], 5.0);
  // The copy keeps the missing value itself, not a zero put in its place.
  EXPECT_EQ(XOLD[0], cvbtest::rmiss());
}

TEST_F(DirectTest, NaNIsNotMissingAndTakesTheSum) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double X[2] = {nan, 1.0E35 * 0.5}, XOLD[2] = {}, F[2] = {5.0, 1.0}, FOLD[2] = {};
  const int64_t N = 2;
  CVB_DIRECT(X, XOLD, &N, F, FOLD);
  EXPECT_TRUE(std::isnan(X[0]));
  // In a double 5E34 + 1.0 is 5E34 again, so this tells the sum from the correction alone, which
  // would be 1.0.
  EXPECT_EQ(X[1], 0.5E35 + 1.0);  // close to RMISS but not equal: a sum
}

}  // namespace
