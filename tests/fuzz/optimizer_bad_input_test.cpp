// Bad input to the optimization kernels CVB_OPTBQA and CVB_OPTCPX: each
// case drives a pass as a host does and checks that the kernel writes
// only inside the vectors of their documented sizes (guard words after
// each), never hands back a next point that is not finite or outside the
// bounds, and either goes on or ends with a defined status and message.
// Then the exported blocks: two identical passes give identical blocks
// whatever ran before them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cvb/cvb.h"
#include "cvb/host.h"
#include "cvb/refhost.h"
#include "host_fixture.h"
#include "optimize/bobyqa/optbqa_layout.h"
#include "optimize/complex/optcpx_layout.h"

namespace {

using Int = std::int64_t;
constexpr Int kMax = std::numeric_limits<Int>::max();
constexpr Int kMin = std::numeric_limits<Int>::min();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A host vector of `n` slots followed by guard words that the kernel must
// leave alone.
template <class T>
struct Guarded {
  static constexpr std::size_t kGuard = 16;
  static constexpr T kSentinel = static_cast<T>(-7777);
  std::vector<T> v;
  explicit Guarded(std::size_t n, T fill = T{}) : v(n + kGuard, kSentinel) {
    for (std::size_t i = 0; i < n; ++i) v[i] = fill;
  }
  T* data() { return v.data(); }
  T& operator[](std::size_t i) { return v[i]; }
  bool intact(std::size_t n) const {
    for (std::size_t i = n; i < v.size(); ++i)
      if (v[i] != kSentinel) return false;
    return true;
  }
};

// Whether the message channel holds a message of `label` with `number`.
bool has_message(const char* label, Int number) {
  const std::string want = std::string(" IN ") + label + " (MESSAGE " + std::to_string(number) + ",";
  for (const std::string& line : cvbtest::lines(CVBHOST_MESSAGES))
    if (line.find(want) != std::string::npos) return true;
  return false;
}

bool in_box(double x, double lo, double hi) { return std::isfinite(x) && x >= lo && x <= hi; }

// --- CVB_OPTBQA ---------------------------------------------------------

// Two decision variables in [0, 4], one equality x1 = 1 by default.
struct Bqa {
  Int N = 2, NDEC = 2, M = 1, NEQ = 1;
  Int MAXFUN = 60, NPT = cvbtest::imiss();
  Guarded<double> X{2}, XOLD{2}, XMIN{2, 0.0}, XMAX{2, 4.0}, F{1}, FOLD{1}, TOL{1, 1e-4}, RWORK{3};
  Guarded<double> RPARAM{static_cast<std::size_t>(cvb::bobyqa_rparam_slots(2, 5, 60, 1))};
  Guarded<Int> IWORK{4}, IPARAM{4}, INFO{20};
  Int IGO = 1, ISTAT = 2;
  std::function<double(const double*)> objective = [](const double* x) {
    return (x[0] - 1.5) * (x[0] - 1.5) + (x[1] - 2.0) * (x[1] - 2.0);
  };
  std::function<double(const double*)> constraint = [](const double* x) { return x[0] - 1.0; };

  Bqa() {
    X[0] = 3.0, X[1] = 3.0;
    const cvb::BqaParams<double, Int> p{{RPARAM.data(), 6}, {IPARAM.data(), 4}};
    p.RHOBEG() = 0.2, p.RHOEND() = 1e-4, p.PFAC0() = 1.0, p.PFAC_FIRST() = 10.0, p.PFAC_LATER() = 10.0;
    p.WIDTH() = cvbtest::rmiss();
    p.MAXFUN() = MAXFUN, p.NPT() = NPT, p.scale_by_tol() = 1, p.power() = 2;
    INFO[0] = 4;
  }
  cvb::BqaParams<double, Int> params() { return {{RPARAM.data(), 6}, {IPARAM.data(), 4}}; }
  void call(Int IC) {
    double FOBJ = objective(X.data());
    if (M >= 1) F[0] = constraint(X.data());
    CVB_OPTBQA(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), &NDEC, TOL.data(), &IGO, &ISTAT, INFO.data(), nullptr,
               &IC, RWORK.data(), nullptr, IWORK.data(), nullptr, nullptr, nullptr, nullptr, nullptr, RPARAM.data(),
               nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, &NEQ, nullptr, nullptr, nullptr,
               nullptr, &M);
  }
};

struct BqaCase {
  const char* name;
  std::function<void(Bqa&)> setup;
  Int istat;                                           // how the pass ends
  Int message;                                         // BOBYQA message number; 0: none is asked for
  Int max_calls;                                       // the pass ends within these calls
  std::function<void(Bqa&, Int IC)> during = nullptr;  // a protocol break before call IC
  bool box = true;                                     // the host's X is a point that X must keep inside the bounds
};

const BqaCase kBqaCases[] = {
    {"constraint_that_cannot_be_met_ends_after_the_cycle_cap",
     [](Bqa& b) { b.constraint = [](const double* x) { return 1.0 + x[0] * x[0]; }; }, 99, 11, 30 * 62 + 2},
    {"prefactor_factor_growth_to_inf_ends_the_pass",
     [](Bqa& b) {
       b.constraint = [](const double* x) { return 1.0 + x[0] * x[0]; };
       b.params().PFAC_FIRST() = 1e30;
       b.params().PFAC_LATER() = 1e30;
     },
     99, 11, 11 * 62},
    {"initial_prefactor_zero", [](Bqa& b) { b.params().PFAC0() = 0.0; }, 100, 10, 1},
    {"first_factor_nan", [](Bqa& b) { b.params().PFAC_FIRST() = kNaN; }, 100, 10, 1},
    {"later_factor_negative", [](Bqa& b) { b.params().PFAC_LATER() = -10.0; }, 100, 10, 1},
    {"exponent_zero", [](Bqa& b) { b.params().power() = 0; }, 100, 10, 1},
    {"exponent_minus_3", [](Bqa& b) { b.params().power() = -3; }, 100, 10, 1},
    {"exponent_imiss", [](Bqa& b) { b.params().power() = cvbtest::imiss(); }, 100, 10, 1},
    {"exponent_int64_max", [](Bqa& b) { b.params().power() = kMax; }, 100, 10, 1},
    {"exponent_int64_min", [](Bqa& b) { b.params().power() = kMin; }, 100, 10, 1},
    {"penalty_parameters_unread_without_constraints",
     [](Bqa& b) {
       b.M = 0, b.NEQ = 0;
       b.params().PFAC0() = 0.0, b.params().power() = kMin;
     },
     1, 0, 200},
    {"ndec_above_n", [](Bqa& b) { b.NDEC = 3; }, 100, 9, 1},
    {"n_minus_1", [](Bqa& b) { b.N = -1; }, 100, 9, 1},
    {"ndec_minus_1", [](Bqa& b) { b.NDEC = -1; }, 100, 9, 1},
    {"ndec_int64_max", [](Bqa& b) { b.N = kMax, b.NDEC = kMax; }, 100, 9, 1},
    {"neq_above_m", [](Bqa& b) { b.NEQ = 2; }, 100, 9, 1},
    {"m_minus_1", [](Bqa& b) { b.M = -1, b.NEQ = 0; }, 100, 9, 1},
    {"npt_int64_max", [](Bqa& b) { b.params().NPT() = kMax; }, 100, 1, 1},
    {"npt_int64_min", [](Bqa& b) { b.params().NPT() = kMin; }, 100, 1, 1},
    {"maxfun_int64_max", [](Bqa& b) { b.params().MAXFUN() = kMax; }, 100, 9, 1},
    {"maxfun_int64_min", [](Bqa& b) { b.params().MAXFUN() = kMin; }, 100, 9, 1},
    {"final_radius_zero", [](Bqa& b) { b.params().RHOEND() = 0.0; }, 100, 12, 1},
    {"tolerance_zero", [](Bqa& b) { b.TOL[0] = 0.0; }, 100, 13, 1},
    {"tolerance_nan", [](Bqa& b) { b.TOL[0] = kNaN; }, 100, 13, 1},
    {"x_nan", [](Bqa& b) { b.X[1] = kNaN; }, 100, 14, 1, nullptr, false},
    {"constraint_value_nan_is_violated", [](Bqa& b) { b.constraint = [](const double*) { return kNaN; }; }, 99, 11,
     30 * 62 + 2},
    {"iwork_not_handed_back_starts_the_pass_afresh", [](Bqa&) {}, 1, 0, 2000,
     [](Bqa& b, Int IC) {
       if (IC == 9) b.IWORK[0] = 2, b.IWORK[1] = kMax;
       if (IC == 20) b.IWORK[0] = 77, b.IWORK[3] = kMin;
     }},
    {"radius_scribbled_during_a_run", [](Bqa& b) { b.params().RHOBEG() = cvbtest::rmiss(); }, 1, 0, 2000,
     [](Bqa& b, Int IC) {
       if (IC == 3 || IC == 12) b.RWORK[0] = std::numeric_limits<double>::infinity();
     }},
};

void PrintTo(const BqaCase& c, std::ostream* os) { *os << c.name; }

class BobyqaBadInput : public cvbtest::HostTest, public ::testing::WithParamInterface<BqaCase> {};

TEST_P(BobyqaBadInput, EndsWithADefinedStatusInsideItsVectorsAndBounds) {
  const BqaCase& c = GetParam();
  Bqa b;
  c.setup(b);
  const std::vector<double> x0(b.X.v.begin(), b.X.v.begin() + 2);
  Int calls = 0;
  for (Int IC = 1; IC <= c.max_calls + 1; ++IC) {
    if (c.during) c.during(b, IC);
    b.call(IC);
    ++calls;
    EXPECT_EQ(b.IGO, 1);
    if (c.box) {
      for (std::size_t i = 0; i < 2; ++i)
        ASSERT_TRUE(in_box(b.X[i], 0.0, 4.0)) << "call " << IC << " X(" << i + 1 << ")";
    }
    if (b.ISTAT != 2) break;
  }
  EXPECT_EQ(b.ISTAT, c.istat);
  EXPECT_LE(calls, c.max_calls);
  if (c.message != 0) {
    EXPECT_TRUE(has_message("BOBYQA", c.message)) << cvbtest::output(CVBHOST_MESSAGES);
  }
  if (c.istat == 100) {
    for (std::size_t i = 0; i < 2; ++i) EXPECT_TRUE(b.X[i] == x0[i] || std::isnan(x0[i]));
  }
  // The documented sizes: X, XOLD, XMIN, XMAX N; F, FOLD, TOL M; RWORK 3;
  // IWORK 4; RPARAM the workspace and the history of the valid problem.
  for (auto* v : {&b.X, &b.XOLD, &b.XMIN, &b.XMAX}) EXPECT_TRUE(v->intact(2));
  for (auto* v : {&b.F, &b.FOLD, &b.TOL}) EXPECT_TRUE(v->intact(1));
  EXPECT_TRUE(b.RWORK.intact(3));
  EXPECT_TRUE(b.IWORK.intact(4));
  EXPECT_TRUE(b.RPARAM.intact(static_cast<std::size_t>(cvb::bobyqa_rparam_slots(2, 5, 60, 1))));
}

INSTANTIATE_TEST_SUITE_P(Cases, BobyqaBadInput, ::testing::ValuesIn(kBqaCases), [](const auto& p) {
  return std::string(p.param.name);
});

// A penalty exponent of 37 on a violation of thousands of tolerances: the
// quadratic model overflows and its predicted reduction turns NaN, after
// which the conjugate-gradient loop of the trust-region step never ended
// (issue 30). The pass must end within its cycles.
class BobyqaPenaltyOverflow : public cvbtest::HostTest {};

TEST_F(BobyqaPenaltyOverflow, PassEndsWhenThePenaltyOverflowsTheModel) {
  Int N = 2, NDEC = 2, M = 2, NEQ = 1, IGO = 1, ISTAT = 2;
  const Int MAXFUN = 22, NPT = 6;
  const double lo[] = {78.4, -21.8};
  std::vector<double> X{78.73, -21.08}, XOLD(2), XMIN{lo[0], lo[1]}, XMAX{lo[0] + 1.0, lo[1] + 1.0}, F(2), FOLD(2),
      TOL(2, 1e-4), RWORK(3);
  std::vector<double> RPARAM(static_cast<std::size_t>(cvb::bobyqa_rparam_slots(N, NPT, MAXFUN, M)));
  std::vector<Int> IWORK(4), IPARAM(4), INFO(20);
  const cvb::BqaParams<double, Int> p{{RPARAM.data(), 6}, {IPARAM.data(), 4}};
  p.RHOBEG() = cvbtest::rmiss(), p.RHOEND() = 5.9e-4, p.PFAC0() = 9.8, p.PFAC_FIRST() = 1.75, p.PFAC_LATER() = 8.3;
  p.WIDTH() = -4.2;
  p.MAXFUN() = MAXFUN, p.NPT() = NPT, p.scale_by_tol() = 1, p.power() = 37;
  const double root[] = {78.58, -21.53}, slope[] = {2.17, 12.86};
  Int calls = 0;
  for (Int IC = 1; ISTAT == 2 && calls < 40 * MAXFUN + 200; ++IC, ++calls) {
    double FOBJ = 0.0;
    for (int i = 0; i < 2; ++i) FOBJ += slope[i] * slope[i] * (X[i] - root[i]) * (X[i] - root[i]);
    F[0] = (X[0] - lo[0]) - 0.5;
    F[1] = 0.9 - (X[1] - lo[1]);
    CVB_OPTBQA(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), &NDEC, TOL.data(), &IGO, &ISTAT, INFO.data(), nullptr,
               &IC, RWORK.data(), nullptr, IWORK.data(), nullptr, nullptr, nullptr, nullptr, nullptr, RPARAM.data(),
               nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, &NEQ, nullptr, nullptr, nullptr,
               nullptr, &M);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(in_box(X[i], XMIN[i], XMAX[i])) << "call " << IC;
  }
  EXPECT_NE(ISTAT, 2) << "still going after " << calls << " calls";
}

// --- CVB_OPTCPX ---------------------------------------------------------

// Two variables in [0, 10], one constraint x1 <= 9.
struct Cpx {
  Int N = 2, M = 1;
  Guarded<double> X{2, 1.0}, XOLD{2}, XMIN{2, 0.0}, XMAX{2, 10.0}, F{1}, FOLD{1};
  Guarded<double> RWORK{static_cast<std::size_t>(cvb::cpx_rwork_slots(2, 1))};
  Guarded<double> RPARAM{static_cast<std::size_t>(cvb::cpx_rparam_slots(2))};
  Guarded<Int> IWORK{cvb::kCpxIworkSlots}, IPARAM{cvb::kCpxIparamSlots}, INFO{20};
  Int IGO = 1, ISTAT = 0, KFLAG = 1;
  std::function<double(const double*)> objective = [](const double* x) {
    return (x[0] - 3.0) * (x[0] - 3.0) + (x[1] - 4.0) * (x[1] - 4.0);
  };

  Cpx() {
    const cvb::CpxParams<double, Int> p = params();
    p.ALPHA() = 1.3, p.GAMMA() = 0.5, p.BETA() = 0.5, p.RELTOL() = 1e-6, p.ABSTOL() = 1e-4;
    p.SPREAD(1) = 1.0, p.SPREAD(2) = 1.0;
    p.MAXIT() = 200, p.NPOINT() = cvbtest::imiss(), p.IPRINT() = 0;
    INFO[0] = 4;
    INFO[17] = 0;
  }
  cvb::CpxParams<double, Int> params() {
    return {{RPARAM.data(), cvb::cpx_rparam_slots(2)}, {IPARAM.data(), cvb::kCpxIparamSlots}};
  }
  Int state() { return IWORK[1]; }
  void call(Int IC) {
    double FOBJ = objective(X.data());
    F[0] = 9.0 - X[0];
    CVB_OPTCPX(X.data(), XOLD.data(), &N, F.data(), FOLD.data(), nullptr, nullptr, &IGO, &ISTAT, INFO.data(), nullptr,
               &IC, RWORK.data(), nullptr, IWORK.data(), nullptr, nullptr, nullptr, nullptr, nullptr, RPARAM.data(),
               nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, nullptr, nullptr, nullptr, nullptr,
               nullptr, &M, &KFLAG);
  }
};

struct CpxCase {
  const char* name;
  std::function<void(Cpx&)> setup;
  Int state;    // IWORK(2) at the end of the drive
  Int istat;    // ISTAT then (0: as the host passed it)
  Int message;  // OPTCPX message number; 0: none
  Int max_calls;
  std::function<void(Cpx&, Int IC)> during = nullptr;
  bool box = true;  // the bounds are a valid box that X must keep to
};

const CpxCase kCpxCases[] = {
    {"maxit_int64_max_without_table_interval", [](Cpx& c) { c.params().MAXIT() = kMax; }, -1, 1, 0, 5000},
    {"table_interval_int64_max",
     [](Cpx& c) {
       c.params().IPRINT() = kMax;
       c.INFO[0] = 8;
     },
     -1, 1, 0, 5000},
    {"xmin_nan", [](Cpx& c) { c.XMIN[0] = kNaN; }, 0, 10, 5, 1, nullptr, false},
    {"bounds_inverted", [](Cpx& c) { std::swap(c.XMIN[1], c.XMAX[1]); }, 0, 10, 5, 1, nullptr, false},
    {"gamma_nan", [](Cpx& c) { c.params().GAMMA() = kNaN; }, 0, 10, 4, 1},
    {"beta_nan", [](Cpx& c) { c.params().BETA() = kNaN; }, 0, 10, 4, 1},
    {"spread_nan", [](Cpx& c) { c.params().SPREAD(1) = kNaN; }, 0, 10, 4, 1},
    {"alpha_rmiss", [](Cpx& c) { c.params().ALPHA() = cvbtest::rmiss(); }, 0, 10, 4, 1},
    {"gamma_zero", [](Cpx& c) { c.params().GAMMA() = 0.0; }, 0, 10, 4, 1},
    {"beta_negative", [](Cpx& c) { c.params().BETA() = -0.5; }, 0, 10, 4, 1},
    {"spread_above_one", [](Cpx& c) { c.params().SPREAD(2) = 1.5; }, 0, 10, 4, 1},
    {"start_outside_the_bounds", [](Cpx& c) { c.X[0] = 11.0; }, 0, 10, 6, 1, nullptr, false},
    {"n_int64_max", [](Cpx& c) { c.N = kMax; }, 0, 10, 3, 1},
    {"m_int64_max", [](Cpx& c) { c.M = kMax; }, 0, 10, 3, 1},
    {"stop_request_ends_the_drive", [](Cpx&) {}, -4, 4, 0, 6,
     [](Cpx& c, Int IC) {
       if (IC == 6) c.IWORK[5] = 1;
     }},
    {"nan_objective_collapse_ends_as_at_the_limit",
     [](Cpx& c) {
       c.params().MAXIT() = 1000000;
       c.objective = [](const double* x) { return x[0] == 1.0 && x[1] == 1.0 ? 1.0 : kNaN; };
     },
     -2, 0, 7, 2000},
    {"vertex_scribbled_restarts_the_method", [](Cpx&) {}, -1, 1, 0, 5000,
     [](Cpx& c, Int IC) {
       if (IC == 8) c.RWORK[3] = 1e300;
       if (IC == 15) c.RWORK[0] = kNaN;  // the centroid
     }},
    {"vertex_index_scribbled_restarts_the_method", [](Cpx&) {}, -1, 1, 0, 5000,
     [](Cpx&, Int IC) {
       if (IC == 3) CVB_OPCPX1.IVERT = 1000000;
       if (IC == 30) CVB_OPCPX1.IWORST = kMin;
     }},
};

void PrintTo(const CpxCase& c, std::ostream* os) { *os << c.name; }

class ComplexBadInput : public cvbtest::HostTest, public ::testing::WithParamInterface<CpxCase> {};

TEST_P(ComplexBadInput, EndsWithADefinedStateInsideItsVectorsAndBounds) {
  const CpxCase& c = GetParam();
  Cpx k;
  c.setup(k);
  Int calls = 0;
  // Driven as documented: call again while IWORK(2) is 1 to 4.
  for (Int IC = 1; IC <= c.max_calls + 1; ++IC) {
    if (c.during) c.during(k, IC);
    k.call(IC);
    ++calls;
    if (c.box) {
      for (std::size_t i = 0; i < 2; ++i) ASSERT_TRUE(in_box(k.X[i], 0.0, 10.0)) << "call " << IC;
    }
    if (k.state() < 1 || k.state() > 4) break;
  }
  EXPECT_EQ(k.state(), c.state);
  EXPECT_EQ(k.ISTAT, c.istat);
  EXPECT_LE(calls, c.max_calls);
  if (c.message != 0) {
    EXPECT_TRUE(has_message("OPTCPX", c.message)) << cvbtest::output(CVBHOST_MESSAGES);
  }
  for (auto* v : {&k.X, &k.XOLD, &k.XMIN, &k.XMAX}) EXPECT_TRUE(v->intact(2));
  for (auto* v : {&k.F, &k.FOLD}) EXPECT_TRUE(v->intact(1));
  EXPECT_TRUE(k.RWORK.intact(static_cast<std::size_t>(cvb::cpx_rwork_slots(2, 1))));
  EXPECT_TRUE(k.IWORK.intact(cvb::kCpxIworkSlots));
}

INSTANTIATE_TEST_SUITE_P(Cases, ComplexBadInput, ::testing::ValuesIn(kCpxCases), [](const auto& p) {
  return std::string(p.param.name);
});

// --- CVB_OPTPR ----------------------------------------------------------

// The printer is given its vector lengths only as counts: it reads N, M and
// K entries as the counts say and prints nothing for a mode it lacks.
struct OptprCase {
  const char* name;
  Int MODE, N, M, K;
  std::size_t lines;  // trace lines written
};

void PrintTo(const OptprCase& c, std::ostream* os) { *os << c.name; }

const OptprCase kOptprCases[] = {
    {"mode_zero", 0, 2, 1, 4, 0},
    {"mode_five", 5, 2, 1, 4, 0},
    {"mode_minus_one", -1, 2, 1, 4, 0},
    {"mode_int64_max", kMax, 2, 1, 4, 0},
    {"solution_with_negative_counts", 2, -1, -1, 4, 5},  // headings and the objective only
    {"complex_with_k_minus_one", 3, 2, 1, -1, 2},        // the heading, no column
    {"complex_with_k_int64_max", 3, 2, 1, kMax, 0},
    {"complex_with_k_int64_min", 3, 2, 1, kMin, 2},  // the heading, no column
};

class OptprBadInput : public cvbtest::HostTest, public ::testing::WithParamInterface<OptprCase> {};

TEST_P(OptprBadInput, PrintsOnlyWhatTheCountsBack) {
  const OptprCase& c = GetParam();
  Guarded<double> X{2, 1.0}, F{1, 0.5}, XMAX{2, 4.0}, XMIN{2, 0.0}, FHIGH{1, 1e35}, FLOW{1, 0.0}, V{8, 2.0};
  Guarded<double> G{4, 0.1}, FV{4, 3.0}, C{2, 1.5};
  double FOBJ = 7.0, RELTOL = 0.0, ABSTOL = 0.0;
  const Int ITRACE = 1, ITERM = 0;
  CVB_OPTPR(&c.MODE, &c.N, X.data(), &c.M, F.data(), XMAX.data(), XMIN.data(), FHIGH.data(), FLOW.data(), &FOBJ,
            &RELTOL, &ABSTOL, V.data(), G.data(), FV.data(), C.data(), &c.K, &ITRACE, &ITERM);
  EXPECT_EQ(cvbtest::lines(CVBHOST_TRACE).size(), c.lines) << cvbtest::output(CVBHOST_TRACE);
  for (auto* v : {&X, &XMAX, &XMIN, &C}) EXPECT_TRUE(v->intact(2));
  for (auto* v : {&F, &FHIGH, &FLOW}) EXPECT_TRUE(v->intact(1));
}

INSTANTIATE_TEST_SUITE_P(Cases, OptprBadInput, ::testing::ValuesIn(kOptprCases), [](const auto& p) {
  return std::string(p.param.name);
});

// --- the exported blocks ------------------------------------------------

template <class Block>
std::vector<unsigned char> bytes(const Block& b) {
  std::vector<unsigned char> v(sizeof b);
  std::memcpy(v.data(), &b, sizeof b);
  return v;
}

// The block after every call of a Complex pass.
std::vector<std::vector<unsigned char>> complex_pass() {
  Cpx k;
  std::vector<std::vector<unsigned char>> blocks;
  for (Int IC = 1; IC <= 400; ++IC) {
    k.call(IC);
    blocks.push_back(bytes(CVB_OPCPX1));
    if (k.state() < 1 || k.state() > 4) break;
  }
  return blocks;
}

// Unlike passes before it: other values, a stop in the middle.
void other_complex_pass(double scale) {
  Cpx k;
  k.objective = [scale](const double* x) { return -scale * x[0] * x[1]; };
  for (Int IC = 1; IC <= 100; ++IC) {
    if (IC == 60) k.IWORK[5] = 1;
    k.call(IC);
    if (k.state() < 1 || k.state() > 4) break;
  }
}

TEST(OptimizerBlocks, TwoIdenticalComplexPassesGiveIdenticalBlocks) {
  cvbhost_reset();
  other_complex_pass(1.0);
  const auto first = complex_pass();
  ASSERT_GT(first.size(), 10u);
  // Once after another pass in the same process, once after a reset.
  other_complex_pass(2.0);
  EXPECT_EQ(complex_pass(), first);
  other_complex_pass(3.0);
  cvbhost_reset();
  EXPECT_EQ(complex_pass(), first);
}

std::vector<std::vector<unsigned char>> bobyqa_pass() {
  Bqa b;
  std::vector<std::vector<unsigned char>> blocks;
  for (Int IC = 1; IC <= 2000; ++IC) {
    b.call(IC);
    blocks.push_back(bytes(CVB_BOBYQA1));
    if (b.ISTAT != 2) break;
  }
  return blocks;
}

// An unlike pass: a constraint that cannot be met, so that every penalty
// word and the rescue-free iteration words hold other values.
void other_bobyqa_pass(double shift) {
  Bqa b;
  b.constraint = [shift](const double* x) { return shift + x[0] * x[0]; };
  b.params().MAXFUN() = 20;
  for (Int IC = 1; IC <= 300; ++IC) {
    b.call(IC);
    if (b.ISTAT != 2) break;
  }
}

TEST(OptimizerBlocks, TwoIdenticalBobyqaPassesGiveIdenticalBlocks) {
  cvbhost_reset();
  other_bobyqa_pass(1.0);
  const auto first = bobyqa_pass();
  ASSERT_GT(first.size(), 10u);
  other_bobyqa_pass(2.0);
  EXPECT_EQ(bobyqa_pass(), first);
  other_bobyqa_pass(3.0);
  cvbhost_reset();
  EXPECT_EQ(bobyqa_pass(), first);
}

}  // namespace
