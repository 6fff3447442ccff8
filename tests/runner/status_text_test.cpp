// The one status table, by what its readers see: every value the kernels
// document (the enums of cvb/cvb.h) has a text, C and C++ read the same
// one, no two values of a family share a text, and the loop ends on the
// search stops and the minimum step only.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "cvb/converge.hpp"
#include "cvb/cvb.h"
#include "cvb/loop.h"
#include "cvb/optimize.hpp"
#include "loop/status_text.h"

namespace {

using cvb::Method;
using cvb::OptMethod;

// Each family with the methods that share it and every value it documents.
struct Family {
  const char* name;
  std::vector<Method> methods;
  std::vector<OptMethod> opt_methods;
  std::vector<std::int64_t> values;
};

const std::vector<Family>& families() {
  static const std::vector<Family> f{
      {"spec",
       {Method::kSecant, Method::kBracket, Method::kHalving},
       {},
       {CVB_SPEC_NORMAL, CVB_SPEC_NEW_POINT, CVB_SPEC_MAX_ITERATIONS, CVB_SPEC_OUTSIDE_BOUNDS, CVB_SPEC_INFEASIBLE,
        CVB_SPEC_NOT_CHANGING, CVB_SPEC_FLAT_OR_BOUNDS, CVB_SPEC_NO_SIGN_CHANGE}},
      {"broyden",
       {Method::kBroyden, Method::kBroydenSpecs},
       {},
       {CVB_BROYDEN_NEW_POINT, CVB_BROYDEN_OUTSIDE_BOUNDS, CVB_BROYDEN_NOT_CHANGING, CVB_BROYDEN_BAD_BOUNDS,
        CVB_BROYDEN_MINIMUM_STEP}},
      {"mltvar",
       {Method::kMultivar},
       {},
       {CVB_MLTVAR_CONVERGED, CVB_MLTVAR_NEW_POINT, CVB_MLTVAR_NO_IMPROVEMENT, CVB_MLTVAR_MORE_UNKNOWNS,
        CVB_MLTVAR_NOTHING_TO_VARY, CVB_MLTVAR_ITERATION_LIMIT, CVB_MLTVAR_INVALID_ENTRY, CVB_MLTVAR_OUTSIDE_BOUNDS,
        CVB_MLTVAR_ZERO_DIAGONAL}},
      {"newton", {Method::kNewton}, {}, {cvb::kNewtonNotFinite}},
      {"optiph",
       {},
       {OptMethod::kSqp, OptMethod::kSqpDgopt, OptMethod::kSlp},
       {CVB_OPTIPH_CONVERGED, CVB_OPTIPH_EVALUATE, CVB_OPTIPH_SEARCH_FAILED, CVB_OPTIPH_UPHILL,
        CVB_OPTIPH_BOUNDS_INVERTED, CVB_OPTIPH_ARTIFICIAL_BOUND, CVB_OPTIPH_WORKSPACE, CVB_OPTIPH_SIZES,
        CVB_OPTIPH_QP_NOT_CONVERGED, CVB_OPTIPH_QP_INFEASIBLE, CVB_OPTIPH_QP_INPUT, CVB_OPTIPH_ITERATION_LIMIT,
        CVB_OPTIPH_LIBRARY_UNUSABLE, CVB_OPTIPH_VIOLATED, CVB_OPTIPH_REFUSED}},
      {"optcpx",
       {},
       {OptMethod::kComplex},
       {CVB_OPTCPX_CONVERGED, cvb::kComplexIterationLimit, CVB_OPTCPX_STOPPED, CVB_OPTCPX_REFUSED}},
      {"optbqa",
       {},
       {OptMethod::kBobyqa},
       {CVB_OPTBQA_FINISHED, CVB_OPTBQA_EVALUATE, CVB_OPTBQA_VIOLATED, CVB_OPTBQA_REFUSED}},
  };
  return f;
}

// The text of (method, ISTAT) through C, after checking C++ agrees.
std::string c_text(Method m, std::int64_t v) {
  const char* c = cvb_status_text(static_cast<std::int64_t>(m), v);
  const char* cpp = cvb::status_text(m, v);
  EXPECT_EQ(c, cpp) << "C and C++ read different texts for ISTAT " << v;
  return c != nullptr ? c : "";
}
std::string c_text(OptMethod m, std::int64_t v) {
  const char* c = cvb_opt_status_text(static_cast<std::int64_t>(m), v);
  const char* cpp = cvb::opt_status_text(m, v);
  EXPECT_EQ(c, cpp) << "C and C++ read different texts for ISTAT " << v;
  return c != nullptr ? c : "";
}

TEST(StatusTable, EveryDocumentedValueHasOneTextDistinctInItsFamily) {
  for (const Family& f : families()) {
    std::set<std::string> texts;
    for (const std::int64_t v : f.values) {
      std::set<std::string> per_method;
      for (const Method m : f.methods) per_method.insert(c_text(m, v));
      for (const OptMethod m : f.opt_methods) per_method.insert(c_text(m, v));
      ASSERT_EQ(per_method.size(), 1u) << f.name << " " << v << ": the methods of a family share its texts";
      const std::string t = *per_method.begin();
      EXPECT_FALSE(t.empty()) << f.name << " " << v << " has no text";
      EXPECT_TRUE(texts.insert(t).second) << f.name << ": \"" << t << "\" twice";
    }
  }
}

TEST(StatusTable, NoTextForAValueNoFamilyDocuments) {
  for (const Family& f : families()) {
    for (std::int64_t v = -1; v <= 101; ++v) {
      bool documented = false;
      for (const std::int64_t d : f.values) documented = documented || d == v;
      if (documented) continue;
      for (const Method m : f.methods) EXPECT_EQ(cvb_status_text(static_cast<std::int64_t>(m), v), nullptr);
      for (const OptMethod m : f.opt_methods) EXPECT_EQ(cvb_opt_status_text(static_cast<std::int64_t>(m), v), nullptr);
    }
  }
  EXPECT_EQ(cvb_status_text(CVB_METHOD_DIRECT, 0), nullptr);  // no ISTAT of its own
  EXPECT_EQ(cvb_status_text(CVB_METHOD_WEGSTEIN, 0), nullptr);
  EXPECT_EQ(cvb_status_text(CVB_METHOD_COUNT, 0), nullptr);
  EXPECT_EQ(cvb_opt_status_text(CVB_OPT_METHOD_COUNT, 1), nullptr);
}

// A status the kernel returns while the run goes on, which is also the
// last status of a run the loop judges converged, does not ask for more.
TEST(StatusTable, TheNewPointStatusesDoNotReadAsARequest) {
  for (const Method m : {Method::kBracket, Method::kBroyden, Method::kMultivar}) {
    const std::string t = c_text(m, 2);
    EXPECT_EQ(t.find("to evaluate"), std::string::npos) << t;
  }
}

TEST(StatusTable, TheLoopEndsOnTheSearchStopsAndTheMinimumStepOnly) {
  std::set<std::pair<cvb::KernelFamily, std::int64_t>> ends;
  for (const cvb::StatusRow& r : cvb::status_table()) {
    if (r.ends) ends.emplace(r.family, r.ISTAT);
  }
  using F = cvb::KernelFamily;
  const std::set<std::pair<F, std::int64_t>> expected{
      {F::kSingleSpec, CVB_SPEC_MAX_ITERATIONS}, {F::kSingleSpec, CVB_SPEC_INFEASIBLE},
      {F::kSingleSpec, CVB_SPEC_NOT_CHANGING},   {F::kSingleSpec, CVB_SPEC_FLAT_OR_BOUNDS},
      {F::kSingleSpec, CVB_SPEC_NO_SIGN_CHANGE}, {F::kBroyden, CVB_BROYDEN_MINIMUM_STEP},
      {F::kNewtonLoop, cvb::kNewtonNotFinite}};
  EXPECT_EQ(ends, expected);
}

}  // namespace
