// The optimization report writers: whole sections (report and summary
// records) against approved golden files, Complex and BOBYQA from real
// runs of their kernels, SQP from a history the test fills; and the bad
// inputs of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cpx_loop.h"
#include "cvb/cvb.h"
#include "cvb/refhost.h"
#include "flowsheet_fixture.h"
#include "golden.h"
#include "host/flowsheet/flowsheet.h"
#include "host/flowsheet/opt_writer_call.h"
#include "opt_loop.h"
#include "optimize/bobyqa/optbqa_layout.h"
#include "report/common/report_host.h"
#include "report/optimization/opt_writer.h"
#include "report/optimization/sqp_history.h"
#include "report_support.h"
#include "sqp_loop.h"
#include "words.h"

namespace {

// The writer arguments of block `id` with the builder's defaults; M the
// constraints (m < 0) or m.
cvbhost::OptWriterCall opt_call(const std::string& id, std::int64_t m = -1) {
  // The makers below call build before this, so that the block `id` exists when its arguments are
  // gathered.
  cvbhost::OptRunDesc r;
  r.m = m;
  return cvbhost::opt_writer_call(id, r);
}

using cvbtest::ReportTest;
using Lines = std::vector<std::string>;
using Writer = decltype(&CVB_CMPLXR);

// An optimization block "OPT-1" over a tear stream S1 (one component
// variable), a calculator tear CALC1 X, two decision variables and
// `ncon` constraints; `long_names` puts everything two levels down and
// gives the constraints long IDs, so that the name lines wrap.
cvbhost::FlowsheetDesc opt_flowsheet(const std::string& method, int ncon, bool long_names = false, bool tears = true) {
  using cvbhost::VarKind;
  const std::string lv = long_names ? "REACTION-SECTION.COOLING-TRAIN" : "";
  cvbhost::FlowsheetDesc d;
  d.streams = {{"S1", lv, {{"MIXED", {{"WATER", 18.015}, {"ETHANOL", 46.07}}}}}};
  d.blocks = {{"MIX1", lv}, {"CALC1", lv}};
  cvbhost::ConvergenceDesc c;
  for (int k = 1; k <= ncon; ++k) {
    // The same ID goes into the flowsheet's specs and into the block's list, which refers to the
    // spec by it.
    const std::string id = (long_names ? "PURITY-LIMIT" : "CON") + std::to_string(k);
    d.specs.push_back({id, lv});
    c.specs.push_back(id);
  }
  d.variables.push_back(cvbtest::s1_water());
  d.variables.push_back(cvbtest::calc1_x());
  cvbhost::VariableDesc v;
  v.kind = VarKind::kVaried;
  v.name = "FEED RATIO";
  v.label = "FEED RATIO";
  v.owner = "MIX1";
  v.description = long_names ? "RATIO OF THE SIDE FEED TO THE MAIN FEED OF THE MIXER MIX1 IN THE COOLING TRAIN"
                             : "RATIO OF SIDE FEED TO MAIN FEED";
  d.variables.push_back(v);
  // Clears what FEED RATIO left behind, above all its label: SPLIT FRAC has none of its own.
  v = {};
  v.kind = VarKind::kVaried;
  v.name = "SPLIT FRAC";
  v.owner = "MIX1";
  v.description = "SPLIT FRACTION";
  d.variables.push_back(v);
  d.variables.push_back(cvbtest::calc1_y());
  c.id = "OPT-1";
  c.level = lv;
  c.method = method;
  c.kind = 3;
  c.tears = {{"S1", 1.0E-3, {1.0E-5}}};
  c.calc_tears = {"CALC1 X"};
  // The order matters: tear variables first, then the varied ones. The helpers below find the
  // decision variables and the constraint rows at the offset n - ndec, here 4 - 2 = 2.
  c.variables = {"S1 WATER", "CALC1 X", "FEED RATIO", "SPLIT FRAC"};
  // Without tears the block has n = ndec = 2 and the offset is 0. The descriptions of S1 WATER and
  // CALC1 X stay in the flowsheet, but the block no longer names them.
  if (!tears) {
    c.tears.clear();
    c.calc_tears.clear();
    c.variables = {"FEED RATIO", "SPLIT FRAC"};
  }
  c.defined = {"CALC1 Y"};
  // One inner list for each recorded pass, with one value for each defined variable: CALC1 Y is
  // 1.5, then 2.5.
  c.defined_values = {{1.5}, {2.5}};
  d.convergence.push_back(c);
  return d;
}

// The decision variables are X(3), X(4); the constraints follow the two
// tear equations in ERR.
void set_final(cvbhost::OptWriterCall& w, const std::vector<double>& x, const std::vector<double>& f, double obj) {
  // The number of tear variables is also the number of tear equations, so one offset serves both X
  // and ERR: with n = 4 and ndec = 2, x[0] goes to w.x[2] and f[0] to w.err[2].
  const auto ntear = static_cast<std::size_t>(w.n - w.ndec);
  for (std::size_t j = 0; j < x.size(); ++j) {
    w.x[ntear + j] = x[j];
    w.newx[ntear + j] = x[j];
  }
  // The host's constraint status words: active on the bound, inactive
  // inside, anything else (a violated constraint) left blank.
  for (std::size_t k = 0; k < f.size(); ++k) {
    w.err[ntear + k] = f[k];
    // The constraint functions count as met at 0 and above. For example f = {-0.01, 0.0, 0.2}
    // gives blank, ACT and INAC.
    w.flags[ntear + k] = cvbtest::w4(std::abs(f[k]) < 1.0E-6 ? "ACT" : f[k] > 0.0 ? "INAC" : "");
  }
  w.obj = obj;
}

// Joins the three outputs into one list under fixed separator lines, so that one golden file
// covers the report, the summary records and the library calls, and a line that moved from one to
// another shows as a difference.
Lines section() {
  Lines l = cvbtest::lines(CVBHOST_REPORT);
  l.push_back("---- results summary ----");
  for (const auto& s : cvbtest::summary_lines()) l.push_back(s);
  l.push_back("---- results library ----");
  for (std::int64_t k = 1; k <= cvbhost_forsum_count(); ++k) l.push_back(cvbhost_forsum_entry(k));
  return l;
}

// --- Complex: the constrained problem of Box (1965) ---------------------

using cvbtest::box_problem;

// complex_call reads the two counts; the name is there for the reader of the case.
struct CpxCase {
  const char* name;
  std::int64_t maxit;
  std::int64_t npoint;  // -1: not given
};

// The kernel run and the flowsheet are separate things: the run on Box's problem supplies the
// numbers, the flowsheet built afterwards supplies the names, and this function joins them in the
// writer's arguments.
cvbhost::OptWriterCall complex_call(const CpxCase& c, bool long_names = false) {
  cvbtest::CpxParams q;
  q.reltol = 1.0E-10;
  q.abstol = 1.0E-12;
  q.maxit = c.maxit;
  q.npoint = c.npoint;
  cvbtest::CpxLoop loop(box_problem(), q);
  loop.run();
  cvbhost::build(opt_flowsheet("COMPLEX", 3, long_names));
  cvbhost::OptWriterCall w = opt_call("OPT-1");
  w.iparam[0] = c.maxit;
  // Read back from the loop after the run and not taken from c.npoint, which is -1 when no count
  // was given.
  w.iparam[1] = loop.IPARAM[1];
  set_final(w, loop.X, loop.F, loop.FOBJ);
  for (int j = 0; j < 2; ++j) {
    // The kernel knows only the two decision variables; in the writer's arrays they follow the two
    // tear variables.
    w.xmin[2 + j] = loop.XMIN[j];
    w.xmax[2 + j] = loop.XMAX[j];
  }
  // Anything but the kernel's success becomes 3, the status the Complex writer explains as the
  // maximum number of iterations exceeded.
  w.set_status(loop.ISTAT == 1 ? 1 : 3);
  // Both counts come from the iteration counter the kernel keeps in a global block, so they must
  // be read before another Complex run.
  w.set_total(CVB_OPCPX1.ITER);
  w.set_lastloop(CVB_OPCPX1.ITER);
  return w;
}

// --- BOBYQA: a quadratic under one inequality ---------------------------

cvbhost::OptWriterCall bobyqa_call(std::int64_t maxfun,
                                   std::int64_t npt_given,
                                   std::int64_t status,
                                   bool long_names = false) {
  // Runs the kernel on a problem of two variables and keeps the arrays it worked in, because the
  // writer prints the history out of RPARAM. The status is the caller's and not the kernel's, so a
  // section can be shown as converged or stopped whatever the run did.
  const std::int64_t n = 2, m = 1;
  const std::int64_t npt = npt_given < 0 ? cvbtest::imiss() : npt_given;
  // The history layout needs the real number of interpolation points. When none is given, the
  // kernel receives the missing value and 2n + 1 = 5 is used here for the size.
  const std::int64_t npt_used = npt_given < 0 ? 2 * n + 1 : npt_given;
  std::vector<double> X{0.2, -0.3}, XOLD(2, 0.0), XMIN{-1.0, -1.0}, XMAX{1.0, 1.0}, F(1, 0.0), FOLD(1, 0.0),
      TOL(1, 1.0E-4), RWORK(4, 0.0);
  const cvb::BobyqaHistory h = cvb::bobyqa_history(n, npt_used, maxfun, m);
  // The history lies in the same array as the parameters set below, so the array must reach to the
  // history's last slot; 8 more entries are added.
  std::vector<double> RPARAM(static_cast<std::size_t>(h.last() + 8), 0.0);
  RPARAM[0] = 0.3;
  RPARAM[1] = 1.0E-5;
  RPARAM[2] = 1.0;
  RPARAM[3] = 10.0;
  RPARAM[4] = 10.0;
  RPARAM[5] = cvbtest::rmiss();
  std::vector<std::int64_t> INFO(20, 0), IWORK(4, 0), IPARAM{maxfun, npt, 1, 2, 0};
  INFO[0] = 0;
  std::int64_t IGO = 0, ISTAT = 2, neq = 0, nn = n, mm = m;
  // The objective alone has its minimum at (0.5, -0.2), where the constraint function is 0.2 - 0.5
  // + 0.2 = -0.1.
  const cvbtest::OptFlowsheet fs{
      [](std::span<const double> x) { return (x[0] - 0.5) * (x[0] - 0.5) + (x[1] + 0.2) * (x[1] + 0.2); },
      [](std::span<const double> x, std::span<double> f) { f[0] = 0.2 - x[0] - x[1]; }, m};
  // Joins the driver to the kernel's long argument list. The arrays and IGO live outside the
  // lambda and keep their contents from call to call, since the kernel returns for each evaluation
  // and must resume where it stopped. x, igo and istat are copied back so that the driver can go
  // on from them.
  auto kernel = [&](std::int64_t IC, std::vector<double>& x, double FOBJ, const std::vector<double>& f,
                    std::int64_t& igo, std::int64_t& istat) {
    X = x;
    F[0] = f[0];
    ISTAT = istat;
    CVB_OPTBQA(X.data(), XOLD.data(), &nn, F.data(), FOLD.data(), &nn, TOL.data(), &IGO, &ISTAT, INFO.data(), nullptr,
               &IC, RWORK.data(), nullptr, IWORK.data(), nullptr, nullptr, nullptr, nullptr, nullptr, RPARAM.data(),
               nullptr, IPARAM.data(), nullptr, XMIN.data(), XMAX.data(), &FOBJ, &neq, nullptr, nullptr, nullptr,
               nullptr, &mm);
    x = X;
    igo = IGO;
    istat = ISTAT;
  };
  // A copy, because the lambda writes into X while the driver holds its own point.
  std::vector<double> x = X;
  const cvbtest::OptRun run = cvbtest::run_optimizer(
      x, fs, kernel, [](std::int64_t, std::int64_t istat) { return istat == 2; }, 10000);

  cvbhost::build(opt_flowsheet("BOBYQA", 1, long_names));
  cvbhost::OptWriterCall w = opt_call("OPT-1");
  w.iparam.assign(IPARAM.begin(), IPARAM.end());
  // The kernel was given 5 entries; the writer's array is filled up with zeros to 20.
  w.iparam.resize(20, 0);
  w.rparam = RPARAM;
  w.rwork = RWORK;
  w.rwork.resize(8, 0.0);
  set_final(w, run.calls.back().X, run.F, run.FOBJ);
  for (int j = 0; j < 2; ++j) {
    w.xmin[2 + j] = XMIN[static_cast<std::size_t>(j)];
    w.xmax[2 + j] = XMAX[static_cast<std::size_t>(j)];
  }
  // The calls of the last pass, whose history the kernel kept.
  const std::int64_t nit = IWORK[1];
  w.set_status(status);
  w.set_total(static_cast<std::int64_t>(run.calls.size()));
  w.set_lastloop(nit);
  w.tol[static_cast<std::size_t>(w.n - w.ndec)] = 1.0E-4;  // the constraint's tolerance
  return w;
}

// --- SQP: a history the test fills --------------------------------------

// D = 2 decision variables, C = 3 constraints, room for P + 1 = 11
// iterations, K recorded. NTEAR = 2 (S1 WATER and CALC1 X), F = 1.
cvbhost::OptWriterCall sqp_call(std::int64_t K, bool long_names = false, bool tears = true) {
  // Makes the writer's arguments without running a kernel: the history values are computed from
  // the iteration number, so an expected row can be worked out by hand.
  cvbhost::build(opt_flowsheet("SQP", 3, long_names, tears));
  // M counts the tear equations as well: 2 + 3 with tears, 3 without.
  cvbhost::OptWriterCall w = opt_call("OPT-1", tears ? 5 : 3);
  const cvb::SqpHistory h = cvb::sqp_history(2, 10, 3);
  w.rparam.assign(static_cast<std::size_t>(h.last() + 4), 0.0);
  w.iparam[0] = 200;
  w.iparam[1] = 3;
  w.iparam[2] = 10;
  w.iconv[32] = 1;  // report the history
  w.iconv[35] = K;
  // From K = 0 on, the iterations, this count and the total all differ, K = 4 giving 4, 9 and 14,
  // so they cannot pass for each other in the output.
  w.iconv[37] = 2 * K + 1;
  w.set_total(3 * K + 2);
  // The slots of the history count from 1, the vector from 0.
  const auto at = [&](std::int64_t slot) -> double& { return w.rparam[static_cast<std::size_t>(slot - 1)]; };
  // Fills K + 1 rows, as iteration 0 is recorded too. K must not exceed 10, the P of the layout,
  // and K = -1 fills none. Row 0 has f = 1, hence H1 = 10, H2 = 10.5, H3 = 0.01, H4 = 3 and
  // constraints of -0.1, -0.2 and -0.3; row 2 has f = 1/3, hence a second variable of 1.667.
  for (std::int64_t k = 0; k <= K; ++k) {
    const double f = 1.0 / static_cast<double>(k + 1);
    at(h.value(1, k)) = 0.5 + 0.1 * static_cast<double>(k);
    at(h.value(2, k)) = 2.0 - f;
    at(h.H1() + k) = 10.0 * f;
    at(h.H2() + k) = 10.0 * f + 0.5;
    at(h.H3() + k) = 0.01 * f;
    at(h.H4() + k) = 3.0 * f;
    for (std::int64_t c = 1; c <= 3; ++c) at(h.constraint(c, k)) = -0.1 * static_cast<double>(c) * f;
    // The function with the largest error: none, the tear stream, the
    // calculator tear, the first constraint; then a value never written.
    const double which[] = {0.01, 1.01, 2.01, 3.01, cvbtest::rmiss()};
    // Row k takes entry k mod 5, so K = 4 shows each kind once; row 2 gets 2.01 and is printed
    // with the calculator tear's label, #X.
    at(h.H6() + k) = which[k % 5];
  }
  for (std::int64_t c = 1; c <= 3; ++c) at(h.shadow_price(c)) = 0.25 * static_cast<double>(c);
  // The tear-stream group of each tear equation: entry 1 the stream S1,
  // entry 2 the calculator tear.
  w.kiw = 10;
  // With tears n is 4, so these are iwork[14] and iwork[15]. The formula keeps the slot number,
  // kiw + n + i, apart from the -1 that turns it into an index.
  w.iwork[static_cast<std::size_t>(w.kiw + w.n + 1 - 1)] = 1;
  w.iwork[static_cast<std::size_t>(w.kiw + w.n + 2 - 1)] = 2;
  // These values differ from what the loop wrote, 1.25 against 10/3 for the objective at K = 2, so
  // a test can tell that the writer has put them into the last row.
  set_final(w, {0.9, 1.9}, {-0.01, 0.0, -0.02}, 1.25);
  const auto t0 = static_cast<std::size_t>(w.n - w.ndec);
  w.tol[t0] = 1.0E-3;
  w.tol[t0 + 1] = 0.1;
  w.tol[t0 + 2] = 2.5E-4;
  // Overrides two of the words that set_final derived from the values. They are now ACT, INAC and
  // blank, and the SQP writer turns the blank one into VIOL.
  w.flags[t0] = cvbtest::w4("ACT");
  w.flags[t0 + 1] = cvbtest::w4("INAC");
  return w;
}

// --- SQP: a real run of the kernel --------------------------------------

// min (x1 - 1)^2 + (x2 - 2)^2 with x1 + x2 <= 2 by the SQP block (library
// KALG), at most `passes` flowsheet passes; its history (P = 20) as the
// kernel left it.
cvbhost::OptWriterCall sqp_run(std::int64_t kalg, std::int64_t passes, std::int64_t P = 20) {
  // The minimum lies on the constraint, at (0.5, 1.5) with an objective of 0.5: the free minimum
  // (1, 2) exceeds x1 + x2 <= 2 by 1, and half of that comes off each variable.
  cvbtest::SqpLoop b(cvbtest::quadratic(), kalg, P);
  b.IPARAM[0] = passes;
  const std::int64_t calls = b.run(500);
  // The defined variable has a value at every pass the kernel counted.
  cvbhost::FlowsheetDesc d = opt_flowsheet("SQP", 1, false, false);
  // Replaces the two values set by opt_flowsheet with 40, running from 0.5 to 20.0.
  d.convergence[0].defined_values.clear();
  for (int k = 1; k <= 40; ++k) d.convergence[0].defined_values.push_back({0.5 * k});
  cvbhost::build(d);
  // One constraint and no tears, so M is 1 and the offset n - ndec is 0. That is why the bounds
  // and the tolerance below start at index 0.
  cvbhost::OptWriterCall w = opt_call("OPT-1", 1);
  w.iparam.assign(b.IPARAM.begin(), b.IPARAM.end());
  w.iparam.resize(20, 0);
  w.rparam = b.RPARAM;
  // IWORK and KIW go over together, since entries of IWORK are addressed by an offset from KIW.
  w.iwork = b.IWORK;
  w.kiw = b.KIW;
  for (int j = 0; j < 2; ++j) {
    w.xmin[static_cast<std::size_t>(j)] = b.XMIN[static_cast<std::size_t>(j)];
    w.xmax[static_cast<std::size_t>(j)] = b.XMAX[static_cast<std::size_t>(j)];
  }
  set_final(w, b.X, b.F, b.FOBJ);
  w.tol[0] = 1.0E-6;
  // The iteration count of the library (IWORK(6), IWORK(8) for KALG 2).
  const std::int64_t K = kalg == 2 ? b.IWORK[7] : b.IWORK[5];
  w.iconv[32] = 1;
  w.iconv[35] = K;
  w.set_total(calls);
  w.set_lastloop(calls);
  // Unlike the other makers, this one passes the kernel's own status on unchanged.
  w.set_status(b.ISTAT);
  return w;
}

// --- whole sections -------------------------------------------------------

struct GoldenCase {
  // One golden text: `writer` and `name` select the approved file and also form the test's name,
  // so the pair must be unique. `make` is a function and not a finished call, because building
  // changes the host's global tables and the list is already read while the tests are being
  // registered.
  const char* writer;
  const char* name;
  std::function<cvbhost::OptWriterCall()> make;
  Writer call;
  // The page length. The BOBYQA case long_history repeats the converged run with 30 in place of
  // 60, so only the page breaks can differ.
  std::int64_t page = 60;
};

const std::vector<GoldenCase>& golden_cases() {
  // A static inside the function is built on first use, so the list is complete whenever the
  // registration of the tests asks for its size.
  static const std::vector<GoldenCase> g{
      {"cmplxr", "converged",
       [] {
         return complex_call({"converged", 500, 4});
       },
       CVB_CMPLXR},
      {"cmplxr", "not_converged",
       [] {
         // At most 6 iterations instead of 500, and the number of points is left to the kernel.
         return complex_call({"not_converged", 6, -1});
       },
       CVB_CMPLXR},
      {"cmplxr", "long_names",
       [] {
         return complex_call({"long_names", 500, 4}, true);
       },
       CVB_CMPLXR},
      {"bobyqar", "converged", [] { return bobyqa_call(200, 5, 1); }, CVB_BOBYQAR},
      {"bobyqar", "not_converged", [] { return bobyqa_call(8, -1, 3); }, CVB_BOBYQAR},
      {"bobyqar", "long_history", [] { return bobyqa_call(200, 5, 1); }, CVB_BOBYQAR, 30},
      {"iphr", "converged", [] { return sqp_call(4); }, CVB_IPHR},
      {"iphr", "not_converged",
       [] {
         auto w = sqp_call(6);
         // Status 12 adds the two-line reason of a failed line search to the section.
         w.set_status(12);
         return w;
       },
       CVB_IPHR},
      {"iphr", "long_names", [] { return sqp_call(2, true); }, CVB_IPHR},
      {"iphr", "real_run", [] { return sqp_run(1, 200); }, CVB_IPHR},
      {"iphr", "real_run_iteration_limit", [] { return sqp_run(3, 200, 2); }, CVB_IPHR},
      {"iphr", "plots",
       [] {
         auto w = sqp_call(4);
         w.iparam[8] = 1;  // IPARAM(9): plots wanted
         return w;
       },
       CVB_IPHR},
      {"iphr", "missing_values",
       [] {
         auto w = sqp_call(3);
         // The indices below follow the offset of 2: xmin[2] is the bound of FEED RATIO, and
         // tol[3] belongs to the second constraint, CON2.
         const double R = cvbtest::rmiss();
         w.x[0] = R;     // a tear variable never evaluated
         w.xmin[2] = R;  // a decision variable without bounds
         w.xmax[2] = R;
         w.tol[3] = R;  // a constraint without tolerance
         w.obj = R;
         return w;
       },
       CVB_IPHR},
  };
  return g;
}

class OptWritersGolden : public ReportTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(OptWritersGolden, WholeSectionAndSummaryMatchTheApprovedText) {
  const GoldenCase& g = golden_cases()[GetParam()];
  cvbhost::OptWriterCall w = g.make();
  // Cleared after make and not before, so that nothing written while building the flowsheet or
  // running a kernel can get into the compared text.
  cvbhost_clear_output(CVBHOST_REPORT);
  cvbhost_clear_output(CVBHOST_SUMMARY);
  cvbhost_set_page_length(g.page);
  // Option 2 lets the writer store summary records; with option 1 the summary would stay empty and
  // the golden text would lack them.
  HDM_RPTGLB[11] = 2;
  w.call(g.call);
  // The page length is a global setting, put back to 60 so that the next test breaks its pages as
  // before.
  cvbhost_set_page_length(60);
  EXPECT_TRUE(cvbtest::matches_golden(g.writer, g.name, section()));
}

INSTANTIATE_TEST_SUITE_P(OptWriters,
                         OptWritersGolden,
                         ::testing::Range<std::size_t>(0, golden_cases().size()),
                         [](const auto& p) {
                           // GoogleTest wants unique names of letters, digits and underscores, so
                           // the writer and case names in the list must keep to these.
                           const GoldenCase& g = golden_cases()[p.param];
                           return std::string(g.writer) + "_" + g.name;
                         });

}  // namespace

namespace {

// --- bad input ------------------------------------------------------------

bool has(const Lines& l, const std::string& s) {
  // Finds s anywhere within a single line; a text that runs over two lines is not found.
  return std::any_of(l.begin(), l.end(), [&](const std::string& x) { return x.find(s) != std::string::npos; });
}

// A call the writer must survive, with the texts that have to appear, the texts that must not, and
// the number of calls to the results library. For BOBYQA and SQP that number is 1 with a stored
// history and 0 without one.
struct BadCase {
  const char* name;
  std::function<cvbhost::OptWriterCall()> make;
  Writer call;
  std::vector<std::string> present, absent;
  std::int64_t forsum_calls;
};

// RPARAM exactly as long as the history, so that a read beyond it shows
// under the sanitizers.
cvbhost::OptWriterCall sqp_exact(std::int64_t K) {
  // The fill stops at iteration 10, the last the layout has room for, and the claimed count is set
  // afterwards: K = 40 fills rows 0 to 10 and then claims 40, K = -1 fills nothing.
  auto w = sqp_call(std::min<std::int64_t>(K, 10));
  w.iconv[35] = K;
  // Cuts off the 4 spare entries that sqp_call adds behind the history.
  w.rparam.resize(static_cast<std::size_t>(cvb::sqp_history(2, 10, 3).last()));
  return w;
}

const std::vector<BadCase>& bad_cases() {
  static const std::vector<BadCase> c{
      {"bobyqa_no_stored_iteration",
       [] {
         auto w = bobyqa_call(200, 5, 1);
         // The kernel's history is still in RPARAM; only the count says that none is stored. The
         // table and its data set must then be missing.
         w.set_lastloop(0);
         return w;
       },
       CVB_BOBYQAR,
       {"FINAL TRUST REGION RADIUS", "*** FINAL VALUES ***"},
       {"ITER-", "HISVGP", "OPT_FUNC"},
       0},
      {"bobyqa_count_beyond_the_history",
       [] {
         auto w = bobyqa_call(8, 5, 3);
         w.set_lastloop(500);  // room for MAXFUN + 1 = 9 calls
         // The layout must be asked for with the n, points, MAXFUN and m of the run, 2, 5, 8 and
         // 1, or the cut would fall in the wrong place.
         const cvb::BobyqaHistory h = cvb::bobyqa_history(2, 5, 8, 1);
         w.rparam.resize(static_cast<std::size_t>(h.last()));
         return w;
       },
       CVB_BOBYQAR,
       {"ITER-", "         9 "},
       {"        10 "},
       1},
      {"sqp_no_stored_iteration",
       [] { return sqp_exact(-1); },
       CVB_IPHR,
       {"*** FINAL VALUES ***"},
       {"ITER-", "OPT_FUNC"},
       0},
      {"sqp_count_beyond_the_history",
       [] { return sqp_exact(40); },
       CVB_IPHR,
       {"        10 ", "SHADOW PR."},
       {"        11 "},
       1},
      {"sqp_history_not_wanted",
       [] {
         auto w = sqp_call(3);
         // Rows 0 to 3 are filled, but the flag for the history is off, so the table must not
         // appear and the library must not be called.
         w.iconv[32] = 0;
         return w;
       },
       CVB_IPHR,
       {"*** FINAL VALUES ***"},
       {"ITER-"},
       0},
      {"sqp_bounds_inverted",
       [] {
         auto w = sqp_call(3);
         // Status 23 ends the section early: the reason and the status record are written, but no
         // objective, final values or history, though the call carries them.
         w.set_status(23);
         return w;
       },
       CVB_IPHR,
       {"UPPER BOUND IS BELOW LOWER BOUND", "BLKSTAT"},
       {"OBJECTIVE FUNCTION VALUE", "*** FINAL VALUES ***", "ITER-", "OPT_FUNC"},
       0},
      {"complex_no_constraints",
       [] {
         auto w = complex_call({"c", 500, -1});
         // Only the counts change. The three constraints remain in the flowsheet and in the
         // arrays, and must still not be printed.
         w.ncon = 0;
         w.ncent = 0;
         return w;
       },
       CVB_CMPLXR,
       {"*** FINAL VALUES ***", "NPOINT =    6"},
       {"CONSTRAINT ", "CONSTRAINTS:"},
       1},
      {"sqp_no_constraints",
       [] {
         auto w = sqp_call(2);
         w.ncon = 0;
         w.ncent = 0;
         // M drops from 5 to the 2 tear equations, as it counts them together with the
         // constraints.
         w.m = 2;
         return w;
       },
       CVB_IPHR,
       {"*** FINAL VALUES ***", "VARY2"},
       {"CONSTRAINT ", "CONSTRA-        INT 1"},
       1},
      {"bobyqa_no_variables",
       [] {
         auto w = bobyqa_call(200, 5, 1);
         // The three counts go to 0 together and so agree with each other. Setting n alone to 0 is
         // one of the contradictions refused further down.
         w.n = 0;
         w.ndec = 0;
         w.nvar = 0;
         return w;
       },
       // The kernel keeps no history for a problem without variables.
       CVB_BOBYQAR,
       {"METHOD: BOBYQA"},
       {"VAR#  TEAR", "ITER-", "OPT_FUNC"},
       0},
      {"bobyqa_npt_outside_its_range",
       [] {
         auto w = bobyqa_call(200, 5, 1);
         w.iparam[1] = 40;  // above (n + 1)(n + 2)/2 = 6: the kernel refused it
         return w;
       },
       CVB_BOBYQAR,
       {"NO. OF INTERPOLATION CONDITIONS =   40"},
       {"ITER-", "OPT_FUNC"},
       0},
      {"sqp_no_variables",
       [] {
         auto w = sqp_call(2);
         // Unlike the BOBYQA case above, the SQP history is still shown, with its shadow prices
         // but without columns for the variables.
         w.n = 0;
         w.ndec = 0;
         w.nvar = 0;
         return w;
       },
       CVB_IPHR,
       {"METHOD: SQP", "SHADOW PR."},
       {"VAR#  TEAR", "VARY1"},
       1},
  };
  return c;
}

class OptWritersBadInput : public ReportTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(OptWritersBadInput, PrintWhatTheyCanAndNothingFalse) {
  const BadCase& c = bad_cases()[GetParam()];
  cvbhost::OptWriterCall w = c.make();
  cvbhost_clear_output(CVBHOST_REPORT);
  cvbhost_clear_output(CVBHOST_SUMMARY);
  // A known start value, so that the 7 checked below can only come from this call of the writer.
  CVB_BOBYQA1.LWSPAC = 0;
  HDM_RPTGLB[11] = 2;
  w.call(c.call);
  // Report and summary are searched as one list: ITER- belongs to the report's table, OPT_FUNC to
  // a data set of the summary. An absent text may therefore stand in neither.
  Lines all = cvbtest::lines(CVBHOST_REPORT);
  for (const auto& s : cvbtest::summary_lines()) all.push_back(s);
  for (const auto& s : c.present) EXPECT_TRUE(has(all, s)) << s;
  for (const auto& s : c.absent) EXPECT_FALSE(has(all, s)) << s;
  EXPECT_EQ(cvbhost_forsum_count(), c.forsum_calls);
  // The workspace slot is published only with a stored history.
  if (c.call == CVB_BOBYQAR) {
    EXPECT_EQ(CVB_BOBYQA1.LWSPAC, c.forsum_calls > 0 ? 7 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(OptWriters,
                         OptWritersBadInput,
                         ::testing::Range<std::size_t>(0, bad_cases().size()),
                         [](const auto& p) { return std::string(bad_cases()[p.param].name); });

// Counts, rows and areas that contradict each other or the pool (issue 30):
// each writer stays inside the vectors sized by the largest count it was
// told and inside the pool, and gives back its scratch records (the
// fixture checks); where the
// counts cannot all be true it writes nothing.
struct Damage {
  // One contradiction to plant in an otherwise good call. `apply` may also change host globals, as
  // the name area cases do, so it runs after make has built the flowsheet. Where `refused` is
  // false the test compares no text; the call only has to come back without reading or writing
  // outside its arrays.
  const char* name;
  void (*apply)(cvbhost::OptWriterCall&);
  bool refused;  // the section is not written
};

// The ends of the integer range, where adding 1 to the one or taking 1 from the other already
// overflows in an index or a bound check.
constexpr std::int64_t kMaxInt = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinInt = std::numeric_limits<std::int64_t>::min();

const Damage kDamages[] = {
    {"ndec_above_n", [](cvbhost::OptWriterCall& w) { w.ndec = w.n + 3; }, true},
    {"n_zero", [](cvbhost::OptWriterCall& w) { w.n = 0; }, true},
    {"n_negative", [](cvbhost::OptWriterCall& w) { w.n = -1; }, true},
    {"ncon_above_m", [](cvbhost::OptWriterCall& w) { w.ncon = w.m + 3; }, true},
    {"ncent_above_ncon", [](cvbhost::OptWriterCall& w) { w.ncent = w.ncon + 5; }, true},
    {"constraint_row_zero", [](cvbhost::OptWriterCall& w) { std::fill(w.conrw.begin(), w.conrw.end(), 0); }, true},
    {"constraint_row_minus_1", [](cvbhost::OptWriterCall& w) { std::fill(w.conrw.begin(), w.conrw.end(), -1); }, true},
    {"constraint_row_past_the_pool",
     [](cvbhost::OptWriterCall& w) { std::fill(w.conrw.begin(), w.conrw.end(), kMaxInt); }, true},
    {"entry_max", [](cvbhost::OptWriterCall& w) { w.entries[0] = kMaxInt; }, true},
    {"entry_min", [](cvbhost::OptWriterCall& w) { w.entries[0] = kMinInt; }, true},
    {"tear_count_huge", [](cvbhost::OptWriterCall& w) { w.iconv[2] = kMaxInt; }, true},
    {"tear_count_negative", [](cvbhost::OptWriterCall& w) { w.iconv[2] = -1; }, true},
    {"identifier_width_negative", [](cvbhost::OptWriterCall& w) { w.lcids = -1; }, true},
    {"identifier_base_huge", [](cvbhost::OptWriterCall& w) { w.iconv[7] = kMaxInt; }, false},
    {"identifier_base_min", [](cvbhost::OptWriterCall& w) { w.iconv[7] = kMinInt; }, true},
    {"name_area_zero", [](cvbhost::OptWriterCall&) { HDM_WORK[1] = 0; }, true},
    {"name_area_at_the_pool_end", [](cvbhost::OptWriterCall&) { HDM_WORK[1] = HDM_POOL_SIZE; }, true},
    {"history_length_imiss", [](cvbhost::OptWriterCall& w) { w.iparam[2] = cvbtest::imiss(); }, false},
    {"iterations_huge",
     [](cvbhost::OptWriterCall& w) {
       w.iconv[35] = kMaxInt;
       w.set_lastloop(kMaxInt);
       // One below the last loop's count, since equal counts make the SQP writer print its
       // iterations before the passes.
       w.set_total(kMaxInt - 1);
     },
     false},
};

struct NamedOptWriter {
  const char* name;
  Writer writer;
  // A maker and not a ready call, so that each damage starts from a fresh flowsheet and fresh
  // arrays.
  std::function<cvbhost::OptWriterCall()> make;
};

const NamedOptWriter kOptWriters[] = {
    {"iphr", CVB_IPHR, [] { return sqp_call(3); }},
    {"cmplxr", CVB_CMPLXR,
     [] {
       return complex_call({"c", 500, 4});
     }},
    {"bobyqar", CVB_BOBYQAR, [] { return bobyqa_call(60, 5, 1); }},
};

class OptWritersDamagedCounts : public ReportTest,
                                public ::testing::WithParamInterface<std::tuple<std::size_t, std::size_t>> {};

TEST_P(OptWritersDamagedCounts, StayInsideTheirVectorsAndThePool) {
  const auto [wi, di] = GetParam();
  cvbhost::OptWriterCall w = kOptWriters[wi].make();
  kDamages[di].apply(w);
  // Every vector as long as the largest count claims, where that is small.
  const auto grow = [](auto& v, std::int64_t n) {
    // Lengthens and never shortens. Counts of 0 or less and those from 1000 up are left alone, as
    // no array could match them; the writer has to refuse or limit those by itself.
    if (n > 0 && n < 1000 && static_cast<std::int64_t>(v.size()) < n) v.resize(static_cast<std::size_t>(n));
  };
  // The sum covers arrays that hold several groups one after the other. For ncon_above_m in the
  // SQP call it is n 4 + ncon 8 + M 5 = 17.
  for (std::int64_t n : {w.n, w.nvar, w.ncon, w.ncent, w.m, w.ndec, w.n + w.ncon + w.m}) {
    grow(w.newx, n), grow(w.x, n), grow(w.err, n), grow(w.tol, n), grow(w.xmin, n), grow(w.xmax, n);
    grow(w.scale, n), grow(w.codes, n), grow(w.flags, n), grow(w.entries, n), grow(w.conrw, n);
  }
  cvbhost_clear_output(CVBHOST_REPORT);
  HDM_RPTGLB[11] = 2;
  w.call(kOptWriters[wi].writer);
  if (kDamages[di].refused) {
    EXPECT_TRUE(cvbtest::lines(CVBHOST_REPORT).empty()) << cvbtest::output(CVBHOST_REPORT);
  }
}

INSTANTIATE_TEST_SUITE_P(OptWriters,
                         OptWritersDamagedCounts,
                         ::testing::Combine(::testing::Range<std::size_t>(0, std::size(kOptWriters)),
                                            ::testing::Range<std::size_t>(0, std::size(kDamages))),
                         [](const auto& p) {
                           return std::string(kOptWriters[std::get<0>(p.param)].name) + "_" +
                                  kDamages[std::get<1>(p.param)].name;
                         });

// Results-library option 1: the library is called, but the summary gets
// neither status records nor data sets.
TEST_F(ReportTest, ResultsLibraryOnlyWritesNoSummaryRecords) {
  for (Writer wr : {CVB_CMPLXR, CVB_BOBYQAR, CVB_IPHR}) {
    // Each writer gets a clean host; otherwise the library calls would add up over the loop and
    // the count of 1 would fail from the second writer on.
    cvbhost_reset();
    cvbhost::OptWriterCall w = wr == CVB_CMPLXR    ? complex_call({"c", 500, 4})
                               : wr == CVB_BOBYQAR ? bobyqa_call(200, 5, 1)
                                                   : sqp_call(3);
    cvbhost_clear_output(CVBHOST_SUMMARY);
    HDM_RPTGLB[11] = 1;
    w.call(wr);
    EXPECT_TRUE(cvbtest::summary_lines().empty());
    // Asserted and not merely expected, because the next line reads entry 1.
    ASSERT_EQ(cvbhost_forsum_count(), 1);
    EXPECT_EQ(std::string(cvbhost_forsum_entry(1)).substr(0, 12), "CONVERGENCE ");
  }
}

// The sense flag 0: objective, penalty and Lagrangian change sign, the
// prefactor and the constraints keep theirs; the final values go into the
// last recorded SQP row before it is shown.
TEST_F(ReportTest, MaximisedBlocksShowTheObjectiveNegated) {
  cvbhost::OptWriterCall w = sqp_call(2);
  w.iconv[27] = 0;
  cvbhost_clear_output(CVBHOST_REPORT);
  w.call(CVB_IPHR);
  const Lines l = cvbtest::report_lines();
  EXPECT_TRUE(has(l, "OBJECTIVE FUNCTION VALUE =   -1.2500"));
  // Row 0 as sqp_call filled it, with f = 1: the 3 and the 0.01 keep their sign, while 10 and 10.5
  // turn negative.
  EXPECT_TRUE(has(l, "         0                          0.30000E+01   -0.10000E+02    0.10000E-01   -0.10500E+02"));
  // Row 2 is the last recorded one. Its objective was 10/3 = 3.333 in the history; the final 1.25
  // has replaced it and is shown negated.
  EXPECT_TRUE(has(l, "         2          #X              0.10000E+01   -0.12500E+01"));
  const cvb::SqpHistory h = cvb::sqp_history(2, 10, 3);
  // The writer changes the caller's RPARAM, but the sign is turned for display only, so 1.25 stays
  // positive here. The second variable went from 1.667 to 1.9 and the third constraint from -0.1
  // to -0.02.
  EXPECT_EQ(w.rparam[static_cast<std::size_t>(h.H1() + 2 - 1)], 1.25);  // stored as the block has it
  EXPECT_EQ(w.rparam[static_cast<std::size_t>(h.value(2, 2) - 1)], 1.9);
  EXPECT_EQ(w.rparam[static_cast<std::size_t>(h.constraint(3, 2) - 1)], -0.02);
}

// Constraint status words: the three kept ones stay, anything else becomes
// "VIOL" in the caller's array too.
TEST_F(ReportTest, ConstraintStatusWordsAreNormalisedInPlace) {
  cvbhost::OptWriterCall w = sqp_call(2);
  // The words of the constraints start at index 2, behind those of the two tear variables.
  w.flags[2] = cvbtest::w4("CVGD");
  w.flags[3] = cvbtest::w4("XX");
  w.flags[4] = cvbtest::w4("");
  w.call(CVB_IPHR);
  EXPECT_EQ(w.flags[2], cvbtest::w4("CVGD"));
  EXPECT_EQ(w.flags[3], cvbtest::w4("VIOL"));
  EXPECT_EQ(w.flags[4], cvbtest::w4("VIOL"));
}

// A compact tolerance: the point and four characters, then the exponent's
// sign and two digits; without a sign the last three stay blank, without a
// point all eight.
TEST(CompactTolerance, KeepsThePointFourCharactersAndTheExponent) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // In the first text the point is followed by 1000 and the exponent gives -02, so the fifth digit
  // and the E are lost. What stands before the point goes too, a minus sign included: -0.25000E+03
  // gives .2500+03 and 12.3456 gives .3456.
  for (const Case& c : {Case{" 0.10000E-02", ".1000-02"}, Case{"-0.25000E+03", ".2500+03"},
                        Case{"   12.3456  ", ".3456   "}, Case{"     NaN    ", "        "}}) {
    std::int64_t w[2] = {};
    cvb::compact_tolerance(c.text, w);
    EXPECT_EQ(cvbtest::text_of_words(w, 2), c.expected) << c.text;
  }
}

}  // namespace

namespace {

// --- names ------------------------------------------------------------------

// OPTNMS through its export for the block of `d`, in the report (mode
// -2) or as the progress lines of pass mode + 1.
Lines names(const cvbhost::FlowsheetDesc& d, std::int64_t mode) {
  cvbhost::build(d);
  // The references to the block and the tables are taken after build, as they must describe the
  // flowsheet just built.
  const cvbhost::BuiltBlock& b = cvbhost::convergence_block("OPT-1");
  const cvbhost::Tables& t = cvbhost::tables();
  // Arrays handed over for the name lists, four words for each entry and two for each constraint.
  // The extra words keep them from being empty for a block without entries.
  std::vector<std::int64_t> tears(4 * b.entries.size() + 4), cons(2 * b.spec_rows.size() + 2),
      calcs(4 * b.entries.size() + 4);
  const std::int64_t nv = static_cast<std::int64_t>(b.entries.size());
  const std::int64_t nc = static_cast<std::int64_t>(b.spec_rows.size());
  const std::int64_t unit = HDM_FILES[13],
                     nt = b.n_tear_streams + static_cast<std::int64_t>(d.convergence[0].calc_tears.size());
  // Counts tear streams and calculator tears, not tear variables: with_calc_tears(3) gives 1 + 3 =
  // 4.
  const std::int64_t z = 0;
  cvbhost_clear_output(CVBHOST_REPORT);
  CVB_OPTNMS(&b.id, &z, &mode, &nv, b.entries.data(), &nc, b.spec_rows.data(), cvbhost::word(t.t1), &t.lt1, &z,
             cvbhost::word(t.t2), &t.lt2, &z, &z, &z, &z, cvbhost::word(t.spec), &t.lspec, &z, &z, tears.data(), &z,
             cons.data(), &unit, &z, &nt, &z, calcs.data());
  return cvbtest::report_lines();
}

cvbhost::FlowsheetDesc with_calc_tears(int n) {
  cvbhost::FlowsheetDesc d = opt_flowsheet("SQP", 2);
  cvbhost::ConvergenceDesc& c = d.convergence[0];
  c.calc_tears.clear();
  c.variables = {"S1 WATER"};
  // The list limits n to 3; a larger value would read past its end.
  const char* names[] = {"CALC1 X", "CALC1 U", "CALC1 V"};
  for (int k = 0; k < n; ++k) {
    // CALC1 X is already described by opt_flowsheet, so descriptions are added only for the names
    // after it.
    if (k > 0) {
      cvbhost::VariableDesc v;
      v.kind = cvbhost::VarKind::kCalculator;
      v.name = names[k];
      // Skips the six characters of the owner and the blank, which leaves U or V.
      v.short_name = std::string(names[k]).substr(6);
      v.owner = "CALC1";
      d.variables.push_back(v);
    }
    c.calc_tears.push_back(names[k]);
    c.variables.push_back(names[k]);
  }
  // The decision variables are appended last to keep the tears-first order of opt_flowsheet.
  c.variables.push_back("FEED RATIO");
  c.variables.push_back("SPLIT FRAC");
  return d;
}

TEST_F(ReportTest, OptimizationNamesInTheReportAndAsProgressLines) {
  EXPECT_EQ(names(with_calc_tears(2), -2), (Lines{"     OPTIMIZATION: OPT-1", "     TEAR STREAMS: S1",
                                                  "     FORTRAN TEARS: (CALC1    X       )    (CALC1    U       )",
                                                  "     CONSTRAINTS: CON1      CON2"}));
  // Three items take the FORMAT with the continuation group; the record
  // ends where the items run out.
  EXPECT_EQ(names(with_calc_tears(3), -2),
            (Lines{"     OPTIMIZATION: OPT-1", "     TEAR STREAMS: S1",
                   "     FORTRAN TEARS: (CALC1    X       )    (CALC1    U       )",
                   "                    (CALC1    V       )    (", "     CONSTRAINTS: CON1      CON2"}));
  // The progress lines of pass 3 list no constraints.
  EXPECT_EQ(names(with_calc_tears(1), 2),
            (Lines{"      ITER   3 FOR OPTIMIZATION: OPT-1", "      ITER   3 FOR TEAR STREAMS: S1",
                   "      ITER   3 FOR FORTRAN TEARS: (CALC1    X       )    ("}));
}

// --- status and final values ------------------------------------------------

struct BoxCase {
  // `method` chooses the writer and with it the wording: status 3 speaks of flowsheet passes for
  // SQP and of iterations for COMPLEX. Empty `reasons` stand for a box that gives none.
  std::int64_t status;
  const char* method;
  Lines reasons;
};

const std::string kStars = "     " + std::string(71, '*');
std::string boxed(const std::string& s) {
  std::string l = "     *     " + s;
  // The box is 76 columns wide: the text is padded to 75, then comes the star. A longer text is
  // not cut; the reason of status 14 comes to 11 + 65 = 76 characters, which puts its star in
  // column 77.
  l.resize(std::max<std::size_t>(l.size(), 75), ' ');
  return l + "*";
}

class OptStatusBox : public ReportTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(OptStatusBox, ShowsTheReasonOfTheStatus) {
  const BoxCase& c = GetParam();
  cvbhost::OptWriterCall w = std::string(c.method) == "SQP" ? sqp_call(2) : complex_call({"c", 500, 4});
  w.set_status(c.status);
  cvbhost_clear_output(CVBHOST_REPORT);
  w.call(std::string(c.method) == "SQP" ? CVB_IPHR : CVB_CMPLXR);
  const Lines l = cvbtest::report_lines();
  const std::string empty = "     *" + std::string(69, ' ') + "*";
  // The expected block starts with the blank line above the box, which is why the comparison
  // begins one line before the first row of stars.
  Lines expected{"", kStars, empty, boxed("BLOCK NOT CONVERGED"), empty};
  for (const auto& r : c.reasons) expected.push_back(boxed(r));
  expected.push_back(empty);
  expected.push_back(kStars);
  const auto at = std::find(l.begin(), l.end(), kStars);
  ASSERT_NE(at, l.end());
  EXPECT_EQ(Lines(at - 1, at - 1 + static_cast<std::ptrdiff_t>(expected.size())), expected);
  EXPECT_TRUE(has(l, "STATUS: NOT CONVERGED"));
}

INSTANTIATE_TEST_SUITE_P(
    OptWriters,
    OptStatusBox,
    ::testing::Values(BoxCase{3, "SQP", {"EXCEEDED MAXIMUM NUMBER OF FLOWSHEET PASSES"}},
                      BoxCase{3, "COMPLEX", {"EXCEEDED MAXIMUM NUMBER OF ITERATIONS"}},
                      BoxCase{8, "SQP", {"ZERO TOL-SPEC FOR CONSTRAINT(S)"}},
                      BoxCase{12, "SQP", {"LINE SEARCH FAILED ON FINAL ITERATION", "SOLUTION MAY NOT BE OPTIMAL"}},
                      // Its FORMAT puts the closing star one column further out.
                      BoxCase{14, "SQP", {"AN UPHILL SEARCH DIRECTION PREDICTED" + std::string(29, ' ')}},
                      BoxCase{15,
                              "SQP",
                              {"NO FEASIBLE POINT FOUND TO QUADRATIC SUBPROBLEM",
                               "CONSTRAINTS MAY BE INCONSISTENT OR VARIABLE BOUNDS",
                               "AND/OR NLIMIT/MAX-STEP SETTINGS MAY BE TOO RESTRICTIVE"}},
                      BoxCase{16, "SQP", {"CONSTRAINTS MAY BE INCONSISTENT"}},
                      BoxCase{17, "SQP", {"WORKSPACE TOO SMALL"}},
                      BoxCase{18, "SQP", {"INTERNAL ERROR, N, AND M INCONSISTENT WITH MEQ"}},
                      BoxCase{19, "SQP", {"QUADRATIC SUBPROBLEM NOT CONVERGED"}},
                      BoxCase{20,
                              "SQP",
                              {"QUADRATIC SUBPROBLEM INFEASIBLE", "CONSTRAINTS MAY BE INCONSISTENT OR VARIABLE BOUNDS",
                               "AND/OR NLIMIT/MAX-STEP SETTINGS MAY BE TOO RESTRICTIVE"}},
                      BoxCase{21, "SQP", {"INTERNAL ERROR. ERROR IN INPUT TO QPSOL"}},
                      BoxCase{22, "SQP", {"EXCEEDED MAXIMUM NUMBER OF OPTIMIZATION ITERATIONS"}},
                      // The block's own code for a library it cannot act on: no reason.
                      BoxCase{26, "SQP", {}},
                      BoxCase{98, "COMPLEX", {"STREAMS CROSSING THE CONVERGENCE LOOP NOT IN MASS BALANCE"}},
                      BoxCase{99, "SQP", {"OPTIMIZATION SATISFIED BUT CONSTRAINTS STILL VIOLATED"}},
                      BoxCase{42, "COMPLEX", {}}),
    [](const auto& p) { return std::string(p.param.method) + "_" + std::to_string(p.param.status); });

TEST_F(ReportTest, SqpWithEqualCountsPrintsIterationsThenPasses) {
  cvbhost::OptWriterCall w = sqp_call(2);
  // sqp_call(2) sets a total of 3 * 2 + 2 = 8. Both counts become 9 here to reach the equal case,
  // while the 2 iterations still come from iconv[35].
  w.set_total(9);
  w.set_lastloop(9);
  w.call(CVB_IPHR);
  const Lines l = cvbtest::report_lines();
  const auto at = std::find(l.begin(), l.end(), "     METHOD: SQP           STATUS: CONVERGED");
  ASSERT_NE(at, l.end());
  EXPECT_EQ(*(at + 1), "     TOTAL NUMBER OF ITERATIONS:     2");
  EXPECT_EQ(*(at + 2), "     NUMBER OF FLOWSHEET PASSES:     9");
}

// The compact style: rows only when M exceeds NCON; level 5 every varied
// variable and the flagged tear variables, level 6 everything; the
// terminal gets the same variables at terminal level 5.
struct CompactCase {
  const char* name;
  // Report level, number of equations M and terminal level. The Complex call has three
  // constraints, so m = 4 lets the rows through and m = 3 does not; at level 6 the defined
  // variable CALC1 Y is printed even then.
  std::int64_t level, m, term;
  Lines rows;  // the first columns of the rows printed
  bool objective;
  // The variables expected on the terminal, without the two further lines that the test adds when
  // there are some.
  std::size_t terminal_rows;
};

class OptCompactStyle : public ReportTest, public ::testing::WithParamInterface<CompactCase> {};

TEST_P(OptCompactStyle, PrintsTheRowsOfItsLevel) {
  const CompactCase& c = GetParam();
  cvbhost::OptWriterCall w = complex_call({"c", 500, 4});
  w.m = c.m;
  w.ires[0] = c.level;
  w.ires[17] = c.term;
  // The mark brings S1 WATER into level 5, which leaves out CALC1 X, a tear variable without one.
  w.flags[0] = cvbtest::w4("*");  // S1 WATER still off
  // 0 selects the compact style, 1 the full one.
  HDM_RPTGLB[0] = 0;
  cvbhost_clear_output(CVBHOST_REPORT);
  cvbhost_clear_output(CVBHOST_TERMINAL);
  w.call(CVB_CMPLXR);
  Lines rows;
  for (const auto& l : cvbtest::report_lines()) {
    // Keeps the table rows: three blanks, then the variable's number in column 4. The first 22
    // columns hold the number and the name, which is enough to tell which variables were printed.
    if (l.size() > 6 && l[3] >= '1' && l[3] <= '9' && l.substr(0, 3) == "   ") rows.push_back(l.substr(0, 22));
  }
  EXPECT_EQ(rows, c.rows);
  EXPECT_EQ(has(cvbtest::report_lines(), "OBJECTIVE FUNCTION VALUE"), c.objective);
  const Lines t = cvbtest::lines(CVBHOST_TERMINAL);
  // Two lines come on top of the variables, but only when there is something to list: level6
  // expects 3 + 2 = 5 lines, the others none.
  EXPECT_EQ(t.size(), c.terminal_rows == 0 ? 0 : c.terminal_rows + 2) << (t.empty() ? "" : t[0]);
}

INSTANTIATE_TEST_SUITE_P(
    OptWriters,
    OptCompactStyle,
    ::testing::Values(CompactCase{"level4", 4, 4, 0, {}, false, 0},
                      CompactCase{"level5",
                                  5,
                                  4,
                                  0,
                                  {"   1  S1 WATER        ", "   3  FEED RATIO      ", "   4  SPLIT FRAC      "},
                                  true,
                                  0},
                      CompactCase{"level6",
                                  6,
                                  4,
                                  5,
                                  {"   1  S1 WATER        ", "   2  CALC1 X         ", "   3  FEED RATIO      ",
                                   "   4  SPLIT FRAC      ", "   5  CALC1 Y         "},
                                  true,
                                  3},
                      CompactCase{"m_equal_ncon", 6, 3, 5, {"   5  CALC1 Y         "}, true, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// The results summary does not depend on the report style: the compact
// style stores the status, constraint, variable and history records the
// full style stores, whatever its report level prints.
TEST_F(ReportTest, CompactStyleStoresTheSummaryRecordsOfTheFullStyle) {
  for (Writer wr : {CVB_CMPLXR, CVB_BOBYQAR, CVB_IPHR}) {
    Lines stored[2];
    // The index into `stored` is the style switch itself, 0 compact and 1 full. The host is reset
    // before each run, so the records of one style cannot reach the list of the other.
    for (int full = 0; full <= 1; ++full) {
      cvbhost_reset();
      cvbhost::OptWriterCall w = wr == CVB_CMPLXR    ? complex_call({"c", 500, 4})
                                 : wr == CVB_BOBYQAR ? bobyqa_call(200, 5, 1)
                                                     : sqp_call(3);
      // Level 4 prints no variable rows in the compact style, so the records cannot be a
      // by-product of printed rows.
      w.ires[0] = 4;
      HDM_RPTGLB[0] = full;
      HDM_RPTGLB[11] = 2;
      cvbhost_clear_output(CVBHOST_SUMMARY);
      w.call(wr);
      stored[full] = cvbtest::summary_lines();
    }
    // Without this check two empty summaries would count as equal.
    for (const char* set : {"OPT_STAT", "OPT_CONST", "OPT_VARY", "OPT_TEAR"}) {
      EXPECT_TRUE(std::any_of(stored[0].begin(), stored[0].end(), [&](const std::string& l) {
        return l.find(set) != std::string::npos;
      })) << set;
    }
    EXPECT_EQ(stored[0], stored[1]);
  }
}

// The compact second-pass heading: VARIED'/TEAR-VAR, its inner apostrophe
// part of the text, and the columns after it where the heading puts them.
TEST_F(ReportTest, CompactVariedHeadingKeepsItsApostrophe) {
  cvbhost::OptWriterCall w = complex_call({"c", 500, 4});
  w.m = 4;  // M above NCON: the compact style prints rows
  w.ires[0] = 6;
  HDM_RPTGLB[0] = 0;
  cvbhost_clear_output(CVBHOST_REPORT);
  w.call(CVB_CMPLXR);
  const Lines l = cvbtest::report_lines();
  // The runs of blanks are part of the expected text: a heading that closed up at the apostrophe
  // would shift NEW X and the columns after it.
  const std::string head = "VAR#  VARIED'/TEAR-VAR    VARIABLE DESCRIPTION" + std::string(30, ' ') + "NEW X" +
                           std::string(12, ' ') + "G(X)" + std::string(13, ' ') + "X" + std::string(11, ' ') +
                           "ERR/TOL";
  EXPECT_TRUE(has(l, head));
}

// A varied variable on its upper bound is marked so in its summary row.
TEST_F(ReportTest, VariedVariableAtItsUpperBoundGetsBoundCode5) {
  cvbhost::OptWriterCall w = complex_call({"c", 500, 4});
  // Not the bound itself but 5E-7 below 100, so the writer's comparison has to allow a small
  // difference. x is left alone and still holds the kernel's 3.0000000008, the second number of
  // the expected record.
  w.newx[2] = 99.9999995;
  w.xmax[2] = 100.0;
  HDM_RPTGLB[11] = 2;
  cvbhost_clear_output(CVBHOST_SUMMARY);
  w.call(CVB_CMPLXR);
  const Lines s = cvbtest::summary_lines();
  const auto vary =
      std::find_if(s.begin(), s.end(), [](const std::string& l) { return l.find("OPT_VARY") != std::string::npos; });
  ASSERT_NE(vary, s.end());
  EXPECT_NE(vary->find("5:\"FEED RATIO      \" 5:\"            \" 0:~9.99999995e+01 0:~3.000000000800494e+00 0:~0e+00 "
                       "0:~1e+02 5:\"UB  \""),
            std::string::npos)
      << *vary;
}

}  // namespace

namespace {

// --- edge cases of the history tables --------------------------------------

Lines table_rows(const Lines& l) {
  // Picks the numbered rows and the shadow price rows out of a section. The iteration number is
  // right-aligned to end at index 9, so 0 and 10 both have a digit there. The length is tested
  // before s[9] is read.
  Lines out;
  for (const auto& s : l) {
    if (s.rfind("     ", 0) == 0 && s.size() > 14 &&
        (std::isdigit(static_cast<unsigned char>(s[9])) || s.find("SHADOW") != std::string::npos))
      out.push_back(s);
  }
  return out;
}

// A tear variable whose descriptor has no identifier group shows the
// component ID that HVA_VARIDS gives, but no attribute or element, in its
// row and in its summary record.
TEST_F(ReportTest, TearVariableWithoutIdentifierGroupShowsNoAttributeOrElement) {
  cvbhost::OptWriterCall w = sqp_call(2);
  const cvb::rpt::BlockRecord br(w.block);
  ASSERT_TRUE(br.found());
  const cvb::Int T = br.descriptor_table(w.nvar, w.ndec, w.n, w.ncon);
  // The position of the table depends on the counts passed above; this keeps the write below from
  // landing elsewhere in the pool when no table was found.
  ASSERT_GT(T, 0);
  // Changes the built pool directly. It has to follow sqp_call, whose build fills the descriptors.
  cvb::rpt::pool_i(T + cvb_descriptor_word(1, HDM_DSC_GROUP)) = 0;  // S1 WATER
  HDM_RPTGLB[11] = 2;
  cvbhost_clear_output(CVBHOST_SUMMARY);
  w.call(CVB_IPHR);
  const Lines l = cvbtest::report_lines();
  const auto row =
      std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("   1  S1 WATER", 0) == 0; });
  ASSERT_NE(row, l.end());
  // The blanks between WATER and the unit are where the attribute and the element would stand.
  EXPECT_EQ(row->substr(0, 80), "   1  S1 WATER         S1       MIXED    WATER                      KMOL/HR     ");
  const Lines s = cvbtest::summary_lines();
  const auto tear =
      std::find_if(s.begin(), s.end(), [](const std::string& x) { return x.find("OPT_TEAR") != std::string::npos; });
  ASSERT_NE(tear, s.end());
  EXPECT_NE(tear->find("5:\"S1      \" 5:\"MIXED   \" 5:\"WATER   \" 5:\"        \" 5:\"        \""), std::string::npos)
      << *tear;
}

TEST_F(ReportTest, SqpWithOneRecordedIterationShowsItsFinalValuesAndTheShadowPrices) {
  cvbhost::OptWriterCall w = sqp_call(0);
  w.call(CVB_IPHR);
  const Lines rows = table_rows(cvbtest::report_lines());
  ASSERT_EQ(rows.size(), 4u);  // two groups of columns, two rows each
  // With K = 0 the single row is both the first and the last, so the final values replace what was
  // filled in: 1.25 for the objective of 10, then -0.01, 0 and -0.02 for the constraints and 0.9
  // and 1.9 for the variables. The 10.5 from H2 stays.
  EXPECT_EQ(rows[0], "         0                          0.30000E+01    0.12500E+01    0.10000E-01    0.10500E+02");
  EXPECT_EQ(rows[1].substr(0, 16), "      SHADOW PR.");
  EXPECT_EQ(rows[2], "         0          -0.10000E-01    0.00000E+00   -0.20000E-01    0.90000E+00    0.19000E+01");
}

TEST_F(ReportTest, SqpWithoutTearStreamsPrintsNoWaitAndNamesOnlyConstraints) {
  // The last argument takes S1 and CALC1 X out of the block, which leaves n = 2 and M = 3, the
  // constraints alone.
  cvbhost::OptWriterCall w = sqp_call(2, false, false);
  w.call(CVB_IPHR);
  const Lines l = cvbtest::report_lines();
  EXPECT_FALSE(has(l, "WAIT ="));
  EXPECT_FALSE(has(l, "TEAR STREAMS:"));
  // Column 2: "CONSTRA-", "INT", a blank piece, "FOR CMAX".
  const auto at = std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("     ITER-", 0) == 0; });
  ASSERT_NE(at, l.end());
  EXPECT_EQ(at->substr(0, 28), "     ITER-          CONSTRA-");
  EXPECT_EQ((at + 1)->substr(0, 23), "     ATION          INT");
  EXPECT_EQ((at + 2)->substr(0, 8), "     NO.");
  EXPECT_EQ((at + 3)->substr(0, 28), "                    FOR CMAX");
}

TEST_F(ReportTest, BobyqaWithoutConstraintsHasTheObjectiveAndTheVariablesOnly) {
  cvbhost::OptWriterCall w = bobyqa_call(200, 5, 1);
  // The history was recorded by a run with one constraint and the counts are set to 0 afterwards.
  // The test therefore looks at the headings and the data set's list of columns, not at the
  // numbers.
  w.m = 0;
  w.ncon = 0;
  w.ncent = 0;
  HDM_RPTGLB[11] = 2;
  cvbhost_clear_output(CVBHOST_SUMMARY);
  w.call(CVB_BOBYQAR);
  const Lines l = cvbtest::report_lines();
  const auto at = std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("     ITER-", 0) == 0; });
  ASSERT_NE(at, l.end());
  EXPECT_EQ(*at, "     ITER-          OBJECT-        VARY1          VARY2");
  const Lines s = cvbtest::summary_lines();
  const auto ds =
      std::find_if(s.begin(), s.end(), [](const std::string& x) { return x.find("OPT_FUNC") != std::string::npos; });
  ASSERT_NE(ds, s.end());
  EXPECT_EQ(ds->find("CONSTR-"), std::string::npos);
  EXPECT_NE(ds->find("5:\"OBJECT- \" 5:\"IVE     \" 5:\"FUNCTION\""), std::string::npos);
  EXPECT_TRUE(has(s, "3:\"NCOL\" 7:\"(\" 7:\"#\" 2:#3"));  // NCOLS - 1: objective and two variables
}

TEST_F(ReportTest, BobyqaMaximisedShowsObjectivePenaltyAndLagrangianNegated) {
  cvbhost::OptWriterCall w = bobyqa_call(200, 5, 1);
  w.iconv[27] = 0;
  // The same numbers as in bobyqa_call(200, 5, 1), so that the slots written below are those the
  // writer reads.
  const cvb::BobyqaHistory h = cvb::bobyqa_history(2, 5, 200, 1);
  // The first row gets easy numbers: objective 5, penalty 2, prefactor 3 and constraint 0.25. The
  // fourth column expected below is the sum 5 + 2 = 7, negated like its two parts, while 3 and
  // 0.25 keep their sign.
  w.rparam[static_cast<std::size_t>(h.values(1) - 1)] = 5.0;
  w.rparam[static_cast<std::size_t>(h.values(1))] = 2.0;
  w.rparam[static_cast<std::size_t>(h.values(1) + 1)] = 3.0;
  w.rparam[static_cast<std::size_t>(h.constraints(1) - 1)] = 0.25;
  HDM_RPTGLB[11] = 2;
  w.call(CVB_BOBYQAR);
  const Lines rows = table_rows(cvbtest::report_lines());
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "         1          -0.50000E+01   -0.20000E+01    0.30000E+01   -0.70000E+01    0.25000E+00");
  const Lines s = cvbtest::summary_lines();
  const auto ds =
      std::find_if(s.begin(), s.end(), [](const std::string& x) { return x.find("OPT_FUNC") != std::string::npos; });
  ASSERT_NE(ds, s.end());
  // The data set must carry the same signs as the table: -5 for the objective, -7 for the
  // Lagrangian and 3 for the prefactor.
  EXPECT_NE(ds->find("5:\"FUNCTION\" 0:~1e+35 0:~1e+35 0:~1e+35 0:~-5e+00"), std::string::npos);
  EXPECT_NE(ds->find("5:\"FUNCTION\" 0:~1e+35 0:~1e+35 0:~1e+35 0:~-7e+00"), std::string::npos);
  EXPECT_NE(ds->find("5:\"FACTOR  \" 0:~1e+35 0:~1e+35 0:~1e+35 0:~3e+00"), std::string::npos);
}

}  // namespace
