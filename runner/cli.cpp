#include "runner/cli.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cvb/refhost.h"
#include "runner/cases.h"

namespace cvbrun {

namespace {

constexpr const char* kUsage =
    "usage: cvbrun [CASE] [--method NAME]\n"
    "       cvbrun --list | --help\n"
    "Converges a built-in flowsheet with the cvb library and prints one line per\n"
    "flowsheet pass and a closing summary. Without CASE it runs `recycle`.\n";

int fail(const std::string& what) {
  std::fprintf(stderr, "cvbrun: %s (try --help)\n", what.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string case_name = "recycle";
  std::string method_text;
  bool case_given = false;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--list") {
      for (const auto& c : all_cases()) std::printf("%-20s %s\n", c->name().c_str(), c->description().c_str());
      return 0;
    }
    if (a == "--method") {
      if (k + 1 >= argc) return fail("--method needs a name");
      method_text = argv[++k];
      continue;
    }
    if (!a.empty() && a[0] == '-') return fail("unknown option " + a);
    if (case_given) return fail("more than one case given");
    case_name = a;
    case_given = true;
  }

  auto c = find_case(case_name);
  if (!c) return fail("unknown case " + case_name);
  Block b = c->block();
  b.method = c->methods().front();
  if (!method_text.empty()) {
    Method m;
    if (!cvb::method_from_string(method_text, &m)) return fail("unknown method " + method_text);
    bool fits = false;
    for (Method ok : c->methods()) fits = fits || ok == m;
    if (!fits) return fail("method " + method_text + " does not fit case " + case_name);
    b.method = m;
  }

  cvbhost_reset();
  std::printf("case %s: block %s, %zu variables, method %s\n", c->name().c_str(), b.id.c_str(), b.vars.size(),
              cvb::to_string(b.method));
  const cvb::Outcome out = cvb::converge(
      b, [&](std::span<const double> X, std::span<double> F) { c->evaluate(X, F); },
      [&](const cvb::Pass& p) {
        std::printf("  pass %4d  max err/tol %12.4e  at %s %s\n", p.number, p.max_err_tol,
                    b.vars[p.worst].stream.c_str(), b.vars[p.worst].component.c_str());
      });
  const Variable& w = b.vars[out.worst];
  if (out.converged) {
    std::printf("block %s CONVERGED in %d passes, max err/tol %.4e\n", b.id.c_str(), out.passes, out.max_err_tol);
  } else {
    std::printf("block %s NOT CONVERGED after %d passes (%s), max err/tol %.4e at %s %s = %.6g\n",
                b.id.c_str(), out.passes, out.reason.c_str(), out.max_err_tol, w.stream.c_str(),
                w.component.c_str(), out.x[out.worst]);
  }
  for (const auto& line : c->results(out.x)) std::printf("%s\n", line.c_str());
  return out.converged ? 0 : 1;
}

}  // namespace cvbrun
