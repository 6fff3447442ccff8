// The rescue of the interpolation system, entered directly on the state
// the kernel leaves after its initial set: old points put back by
// updates, provisional points valued by reverse communication, and the
// system and model sound afterwards.
#include "bobyqa_host.h"
#include "optimize/bobyqa/routines.h"

namespace {

using cvbtest::BobyqaBlock;

// A separable quadratic: the model of the initial set (NPT = 2n + 1)
// reproduces it exactly.
double quadratic(std::span<const double> x) {
  return (x[0] - 0.15) * (x[0] - 0.15) + 2.0 * (x[1] + 0.05) * (x[1] + 0.05) + 0.5 * x[2] * x[2];
}

class BobyqaRescue : public cvbtest::HostTest {
 protected:
  BobyqaBlock b{3, 7, 100, 0.1, 1e-6};

  // Runs the initial set; the kernel then waits for its first iteration value.
  void SetUp() override {
    HostTest::SetUp();
    b.X = {0.0, 0.0, 0.0};
    b.run({.objective = quadratic, .constraints = {}, .m = 0}, 7);
    ASSERT_EQ(b.IWORK[0], 2);
  }

  double f_at(const cvb::BobyqaWorkspace& w, std::int64_t k) {
    std::vector<double> x(3);
    for (std::int64_t i = 1; i <= 3; ++i) x[i - 1] = w.XBASE(i) + w.XPT(k, i);
    return quadratic(x);
  }

  // One call of the rescue, as the main iteration makes it.
  void rescue(const cvb::BobyqaWorkspace& w) {
    const cvb::RescueScratch r = cvb::rescue_scratch(w);
    cvb::CVB_RESCUE({.n = 3,
                     .NPT = 7,
                     .XL = {b.XMIN.data(), 3},
                     .XU = {b.XMAX.data(), 3},
                     .levels = {},
                     .MAXFUN = b.MAXFUN,
                     .w = w,
                     .PTSAUX = r.PTSAUX,
                     .PTSID = r.PTSID,
                     .RW = r.RW,
                     .IWORK = {b.IWORK.data(), 4},
                     .FPEN = 0.0});
  }

  // Point 3 almost on point 2: no update can put both back.
  void spoil(const cvb::BobyqaWorkspace& w) {
    for (std::int64_t i = 1; i <= 3; ++i) w.XPT(3, i) = w.XPT(2, i);
    w.XPT(3, 3) += 1e-9;
    w.FVAL(3) = f_at(w, 3);
  }
};

TEST_F(BobyqaRescue, PutsBackEveryOldPointWithoutAskingForValues) {
  const cvb::BobyqaWorkspace w = b.workspace();
  const std::int64_t nf = CVB_BOBYQA1.NF;
  const std::int64_t kopt = CVB_BOBYQA1.KOPT;
  ASSERT_NE(kopt, 1);  // the origin moves
  std::vector<std::vector<double>> before;
  for (std::int64_t k = 1; k <= 7; ++k)
    before.push_back({w.XBASE(1) + w.XPT(k, 1), w.XBASE(2) + w.XPT(k, 2), w.XBASE(3) + w.XPT(k, 3)});
  b.IWORK[0] = 0;
  rescue(w);
  EXPECT_EQ(b.IWORK[0], 0);
  EXPECT_EQ(CVB_BOBYQA1.NF, nf);
  // XBASE is the old best point; every old point is still there.
  for (std::int64_t i = 1; i <= 3; ++i) EXPECT_EQ(w.XOPT(i), 0.0);
  for (std::int64_t k = 1; k <= 7; ++k) {
    for (std::int64_t i = 1; i <= 3; ++i) {
      EXPECT_NEAR(w.XBASE(i) + w.XPT(k, i), before[k - 1][i - 1], 1e-15);
    }
  }
  EXPECT_LT(cvbtest::lagrange_error(w, CVB_BOBYQA1.KOPT), 1e-10);
  EXPECT_LT(cvbtest::model_misfit(w, CVB_BOBYQA1.KOPT), 1e-12);
}

TEST_F(BobyqaRescue, AsksForTheProvisionalPointsThatRemainOnePerCall) {
  const cvb::BobyqaWorkspace w = b.workspace();
  spoil(w);
  b.IWORK[0] = 0;
  rescue(w);
  int requests = 0;
  while (b.IWORK[0] == 3 && requests < 10) {
    ++requests;
    const cvb::RescueScratch r = cvb::rescue_scratch(w);
    std::vector<double> x = {r.RW(1), r.RW(2), r.RW(3)};
    CVB_BOBYQA1.FCUR = quadratic(x);
    CVB_BOBYQA1.NF += 1;
    rescue(w);
  }
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(b.IWORK[0], 0);
  // Every point now carries its own value, and the system and the model fit.
  for (std::int64_t k = 1; k <= 7; ++k) EXPECT_NEAR(w.FVAL(k), f_at(w, k), 1e-14) << k;
  EXPECT_LT(cvbtest::lagrange_error(w, CVB_BOBYQA1.KOPT), 1e-10);
  EXPECT_LT(cvbtest::model_misfit(w, CVB_BOBYQA1.KOPT), 1e-12);
}

TEST_F(BobyqaRescue, WithNoValuesLeftItStopsWithoutAsking) {
  const cvb::BobyqaWorkspace w = b.workspace();
  spoil(w);
  b.MAXFUN = CVB_BOBYQA1.NF;
  b.IWORK[0] = 0;
  rescue(w);
  EXPECT_EQ(b.IWORK[0], 0);
  EXPECT_EQ(CVB_BOBYQA1.NF, -1);
}

TEST_F(BobyqaRescue, UpdateWithARowAlreadyInTheFirstColumnOnlyClearsIt) {
  // ZMAT with row KNEW zero beyond column 1: no rotation touches column 1
  // other than through the update itself, and the other columns stay.
  const cvb::BobyqaWorkspace w = b.workspace();
  const std::int64_t knew = 4;
  for (std::int64_t j = 2; j <= w.NPTM; ++j) w.ZMAT(knew, j) = 0.0;
  std::vector<double> col2(7);
  for (std::int64_t k = 1; k <= 7; ++k) col2[k - 1] = w.ZMAT(k, 2);
  std::vector<double> vlag(10, 0.0);
  vlag[knew - 1] = 1.0;
  cvb::CVB_UPDATE(3, 7, w.BMAT, w.ZMAT, w.NDIM, {vlag.data(), 10}, 0.0, 1.0, knew, w.WSCR.from(1, w.NDIM));
  for (std::int64_t k = 1; k <= 7; ++k) EXPECT_EQ(w.ZMAT(k, 2), col2[k - 1]);
  EXPECT_EQ(vlag[knew - 1], 0.0);
}

}  // namespace
