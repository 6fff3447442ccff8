// The finite-difference routine on its own: where it places the perturbed
// point (the step cut to the box, the reversal at a bound) and the scale of
// tear variables and units factors it and the kernel read.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "host_fixture.h"
#include "optimize/sqp/sqp.h"

namespace {

using cvb::Int;
using cvb::Real;
using cvbtest::HostTest;

// One variable (a decision variable, or a tear variable of `kind`) and one
// function, driven from the start state to its first perturbed point.
struct OneVariable {
  Int NTEAR = 0;
  Int kind = 9;
  Real x = 0.0;
  Real dxl = -1.0, dxu = 1.0;
  Real step = 0.01;
  Int option = 0;  // no base again, no noise, one point

  Int ISTATE = 0, IPERT = 0;
  std::array<Real, 1> X{}, DXL{}, DXU{}, STEP{}, F{}, FC{}, GRAD{}, OBJP{}, XPT{}, LAM{};
  std::array<Real, 2> FERR{}, JAC{};
  std::array<Real, 8> W{};
  std::array<Real, 1> FPT{};
  std::array<Int, 1> MAP{}, SEL{-1}, KIND{}, FIXED{};
  std::array<Int, 4> ISAVE{}, ICTL{};
  std::array<Real, 5> RCTL{1.0E-8, 1.0E-14, 1.0, 1.0, 2.5};
  Real FOBJ = 1.0, FBASE = 0.0;

  void call() {
    ICTL = {0, option, 2, 4};
    cvb::CVB_FDPERT({.ISTATE = ISTATE,
                     .IPERT = IPERT,
                     .N = 1,
                     .NTEAR = NTEAR,
                     .M = 1,
                     .X = {X.data(), 1},
                     .DXL = {DXL.data(), 1},
                     .DXU = {DXU.data(), 1},
                     .STEP = {STEP.data(), 1},
                     .MAP = {MAP.data(), 1},
                     .SEL = {SEL.data(), 1},
                     .KIND = {KIND.data(), 1},
                     .FIXED = {FIXED.data(), 1},
                     .OBJFLAG = 1,
                     .FOBJ = FOBJ,
                     .FBASE = FBASE,
                     .F = {F.data(), 1},
                     .FC = {FC.data(), 1},
                     .LD = 1,
                     .JAC = {JAC.data(), 1, 1, 2},
                     .GRAD = {GRAD.data(), 1},
                     .ICTL = {ICTL.data(), 4},
                     .RCTL = {RCTL.data(), 5},
                     .ISAVE = {ISAVE.data(), 4},
                     .W = {W.data(), 8},
                     .FERR = {FERR.data(), 2},
                     .LEVEL = 0,
                     .IUNIT = 6,
                     .FPT = {FPT.data(), 1, 1, 1},
                     .OBJP = {OBJP.data(), 1},
                     .XPT = {XPT.data(), 1},
                     .ITER = 0,
                     .LAM = {LAM.data(), 1},
                     .NINEQ = 0,
                     .KALG = 1});
  }

  Real first_point() {
    DXL[0] = dxl;
    DXU[0] = dxu;
    STEP[0] = step;
    KIND[0] = kind;
    X[0] = x;
    call();
    return X[0];
  }
};

class FdpertTest : public HostTest {};

TEST_F(FdpertTest, StepIsCutToTheBoxAndReversedAtABound) {
  struct Case {
    const char* name;
    Int NTEAR;
    Int kind;
    Real x, dxl, dxu, step;
    Int option;
    Real want_x;     // the perturbed point
    Real want_step;  // the step kept for the variable
  };
  const Case cases[] = {
      // Box -0.9..0.9 after the 0.9 factor: a step above a quarter of it is 0.45.
      {"cut to a quarter", 0, 9, 0.0, -1.0, 1.0, 2.0, 0, 0.45, 0.45},
      // A component flow of 2.0 moves by at most 0.5 (2 + 0.001).
      {"tear flow of 2.0", 1, 0, 2.0, -1.8, 20.0, 5.0, 0, 3.0005, 1.0005},
      {"tear kind 1", 1, 1, 2.0, -1.8, 20.0, -5.0, 0, 0.9995, -1.0005},
      // The upper bound leaves 0.0009 of a 0.01 step: reversed.
      {"reversed", 0, 9, 0.0, -1.0, 0.001, 0.01, 0, -0.01, -0.01},
      // Two-point mode reverses only below a quarter: 0.0036 of 0.01 stays.
      {"two-point keeps", 0, 9, 0.0, -1.0, 0.004, 0.01, 1, 0.0036, 0.01},
      {"two-point reverses", 0, 9, 0.0, -1.0, 0.002, 0.01, 1, -0.01, -0.01},
  };
  for (const Case& c : cases) {
    OneVariable v;
    v.NTEAR = c.NTEAR;
    v.kind = c.kind;
    v.x = c.x;
    v.dxl = c.dxl;
    v.dxu = c.dxu;
    v.step = c.step;
    v.option = c.option;
    EXPECT_NEAR(v.first_point(), c.want_x, 1e-12) << c.name;
    EXPECT_NEAR(v.STEP[0], c.want_step, 1e-12) << c.name;
    EXPECT_EQ(v.ISTATE, 4) << c.name;
    EXPECT_EQ(v.IPERT, 1) << c.name;
  }
}

TEST_F(FdpertTest, ZeroLengthStepGivesAZeroDerivative) {
  // A tear variable at 0 with a step of 0 and no room.
  OneVariable v;
  v.NTEAR = 1;
  v.dxl = 0.0;
  v.dxu = 0.0;
  v.step = 0.0;
  EXPECT_EQ(v.first_point(), 0.0);
  // Nowhere to go: the point is the base, and the quotient is not 0/0.
  v.F[0] = 5.0;
  v.FOBJ = 3.0;
  v.call();
  EXPECT_EQ(v.ISTATE, -1);
  EXPECT_EQ(v.GRAD[0], 0.0);
  EXPECT_EQ(v.JAC[0], 0.0);
}

TEST(SqpScales, TearScale) {
  struct Case {
    const char* name;
    std::vector<Real> xv;
    std::vector<Int> kind, group;
    Int I;
    Real want;
  };
  const Case cases[] = {
      // A component flow of 5.0 in a group whose flows total 10000.
      {"flow in its group", {5.0, 9995.0, 400.0}, {0, 0, 0}, {1, 1, 2}, 1, 10.0},
      {"flow above 0.1 %", {50.0, 950.0}, {0, 0}, {1, 1}, 1, 50.0},
      {"zero, kind 9", {0.0}, {9}, {1}, 1, 0.01},
      {"kind 2 floor", {1.0E-5}, {2}, {1}, 1, 0.001},
      {"kind 3 floor", {-3.0}, {3}, {1}, 1, 100.0},  // 0.001 of the reference pressure 1.0E5
      {"negative other", {-4.0}, {1}, {1}, 1, 4.0},
  };
  cvbhost_reset();
  for (const Case& c : cases) {
    const Int nt = static_cast<Int>(c.xv.size());
    EXPECT_DOUBLE_EQ(cvb::CVB_TEARSC(c.I, {c.xv.data(), nt}, nt, {c.kind.data(), nt}, {c.group.data(), nt}), c.want)
        << c.name;
  }
}

TEST(SqpScales, UnitsFactors) {
  cvbhost_reset();
  struct Case {
    Int id;
    Real A, B;
  };
  // 0 without the host; 2 pressure (Pa shown in bar); 1 temperature; 99 a
  // code the table does not hold.
  const Case cases[] = {{0, 1.0, 0.0}, {2, 1.0E5, 0.0}, {1, 1.0, 273.15}, {99, 1.0, 0.0}, {-2, 1.0E5, 0.0}};
  for (const Case& c : cases) {
    Real A = -1.0, B = -1.0;
    CVB_GETRAB(&c.id, &A, &B);
    EXPECT_EQ(A, c.A) << c.id;
    EXPECT_EQ(B, c.B) << c.id;
    Real a2 = -1.0, b2 = -1.0;
    cvb::CVB_VARUCF(c.id, a2, b2);
    EXPECT_EQ(a2, c.A) << "VARUCF " << c.id;
    EXPECT_EQ(b2, c.B) << "VARUCF " << c.id;
  }
}

}  // namespace
