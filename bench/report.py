#!/usr/bin/python3
"""Turns the JSON lines of a benchmark run (ours and the peers') and the call
cost measurements into one table per group and writes docs/benchmarks.md.

usage: report.py OUT.md MACHINE-TEXT callcost.jsonl results.jsonl..."""
import json
import math
import statistics
import sys

OURS = {
    "roots": ["secant", "bracket", "halving"],
    "systems": ["bryspc", "brynew-specs", "mltvar"],
    "bounds": ["optbqa"],
    "constrained": ["optcpx", "optbqa-penalty"],
    "nlp": ["hsq-vf02aa", "hsq-dgopt1", "hsq-pslp1"],
}
PEERS = {
    "roots": ["brentq", "toms748"],
    "systems": ["hybrd", "scipy-hybr", "broyden1"],
    "bounds": ["powell-bobyqa", "nlopt-bobyqa"],
    "constrained": ["nlopt-cobyla", "scipy-cobyla", "nlopt-slsqp", "scipy-slsqp"],
    "nlp": ["nlopt-slsqp", "scipy-slsqp"],
}
# The peers the targets are set against; the others are shown for reference
# (SLSQP uses gradients, here by counted forward differences).
TARGETS = dict(PEERS, constrained=["nlopt-cobyla", "scipy-cobyla"])
TITLES = {
    "roots": "One variable (passes to the first evaluation with |f| <= tol)",
    "systems": "Systems of equations as design specs (passes to the first evaluation with every |f_i| <= tol)",
    "bounds": "Bound-constrained, no derivatives (evaluations to termination)",
    "constrained": "Inequality-constrained, no derivatives (evaluations to termination)",
    "nlp": "SQP step services on smooth programs with equalities, forward-difference derivatives (evaluations to termination)",
}

HEADER = """# Benchmarks

`bench/run.sh` builds the benchmarks (Release, in `build-bench/`), installs the
peers when they are missing (Debian packages python3-scipy, python3-nlopt,
libnlopt-dev, libcminpack-dev, libbenchmark-dev), drives our kernels through `cvb.h` with the
reference host exactly as a host does (evaluate where the kernel asks, call
with IC = 1, 2, ...), runs the peers on the same problems from the same start
points to the same tolerance, measures the call cost (`bench/callcost/`)
and rewrites this file. Every figure below comes from one such run; repeat it
with `./bench/run.sh` (a few minutes). Every evaluation a peer makes is
counted, finite-difference ones included. Equations count the passes up to the
first evaluation within tolerance (where a host stops); optimizers count the
evaluations to termination. The problems are in `bench/problems/problems.cpp`,
our host loops in `bench/ours/`, the peers' drivers in `bench/peers/`; the
Hock-Schittkowski collection, through the Python package, in its own section
at the end (`bench/hs/`, also run alone: `bench/hs/run.py`).
"""


NOTES = """## Where we lose, and why

- SQP step services: HSQ_VF02AA and HSQ_DGOPT1 (one engine) take no more
  evaluations than the better SLSQP peer on each program. HSQ_PSLP1 is
  successive linear programming: its steps use no curvature, so at an
  optimum that is not a vertex (every program here) it converges only as
  fast as its trust region shrinks around the zig-zag of LP steps, two to
  three times the SQP count. A per-variable radius that is cut where a step
  reverses the last one keeps that within 2.7x (one radius for all took
  1334 evaluations on Rosen-Suzuki).
- One variable: brentq and toms748 are handed the bracket's two ends (two
  passes with a sign change) and interpolate inside it from the start; our
  secant kernels start from the host's point with a probe step of 1% of the
  range (the default of RPARAM(1)) and spend their first passes finding the
  slope, then a bracket. The bracketing variant meets the target on the
  median; it still loses where one end of the bracket is the answer
  (root-at-bound: brentq evaluates the bound first) or where the start lies
  in a flat tail (tanh-steep). The plain secant converges linearly on
  multiple roots (triple-root, flat-5th), where the bracketing variant
  switches to an inverse-parabola extrapolation. Interval halving is
  bisection by design: about log2(range/tol) passes once the sign change is
  found; it is shown for its robustness.
- Systems, multivariable solver: one difference Jacobian (n + 1 passes),
  then a trust-region dogleg step on the Broyden-updated model, the radius
  growing on good agreement and shrinking on poor; it meets hybrd's median
  and converges on trigonometric-10, where both hybrd variants stop
  without convergence. Freudenstein-Roth has a local minimum of the
  residual that stops every method from this start.
- Systems, Broyden kernels (figures from bench_ours, which prints each
  run's stop reason, ISTAT and Broyden iterations on standard error;
  `CVB_BENCH_TRACE=8 build-bench/bench/bench_ours systems` adds the
  kernels' own traces and messages). Both build the Jacobian by forward
  differences of 1% of each variable's range (N + 1 passes) and then take
  one Broyden step per pass. Where the problem is mildly nonlinear they
  match or beat hybrd (rosenbrock 6 passes against 25: two Newton steps
  solve it; discrete-bvp-10 and broyden-tridiagonal-10/100 level). They
  lose on the strongly curved problems because neither has an acceptance
  test or a trust region: every step is taken whole unless a bound cuts
  it (brynew's largest-step parameter, RPARAM(14 + NSPEC + k) as a
  fraction of variable k's range, would cut it too, but the runner and the
  bench do not give it; bryspc has none). On helical-valley and trigonometric-10 the traces show the scaled
  steps (DX of order 1 to 4.5 on a range of 2) throwing the iterates from
  bound to bound after the first Broyden step; brynew ends with message 2
  (predicted step below RPARAM(6) with 2, then 10, variables at bounds,
  ISTAT 25), bryspc with "MANIPULATED PARAMETERS NOT CHANGING" followed by
  "SOLUTION OUT OF BOUNDS" (ISTAT 4, IGO 1) over and over until the pass
  limit. The host's step control (HMT_NEWTQX) damps brynew's steps only
  when RPARAM(5), the growth ratio of the scaled residual, is given, and
  the runner does not give it: with `CVB_BENCH_GROWTH=1.0` brynew solves
  helical-valley in 63 passes but no longer solves powell-singular
  (1.4e-05 at the pass limit) nor trigonometric-10, so damping alone is no
  cure. bryspc also fails broyden-tridiagonal-10 and -100 one step short:
  its not-moving test (every |DX(i) / XOLD(i)| below 1.0E-5) ends the pass
  with IGO 0 and ISTAT 11 at max |f| 1.5e-05 and 1.9e-05, while the
  superlinear steps (scaled 4e-4, 6e-5, 9e-6, 3e-7 on broyden-tridiagonal-10)
  were about to meet the 1e-8 tolerance; that test does not read TOL, so
  tolerances much tighter than 1e-5 relative in X are out of its reach. On
  powell-singular the perturbation size decides, not the singular Jacobian
  at the root: with the default 1% of the range bryspc's steps shrink only
  linearly and it reaches 6.3e-05 in the pass limit, and brynew needs 106
  passes; with a perturbation of 1e-5 of the range (RPARAM(k) of bryspc,
  RPARAM(14 + k) of brynew) both converge in 27 passes, as hybrd does
  (bench_ours's loop with only that change; the equations test
  BroydenPerturbation.PowellSingularConvergesWhenSmallInBothKernels
  prints the passes of the test loop).
- A step cap in the host's Newton step (HMT_NEWTQX, which may shorten
  the step along DX) was measured on this table and is not kept: a cap on
  the RMS of the scaled step, kept in its work words between calls,
  halved when the squared residual fell by less than a tenth of what the
  linear model predicted and widened to twice the step when it fell by
  more than three quarters of it, never below 1e-10. With the default
  perturbation brynew then solves helical-valley (33 passes) and
  trigonometric-10 (48) but no longer powell-singular (106 passes without
  the cap, 9.1e-06 at the pass limit with it); with a perturbation of
  1e-5 (`CVB_BENCH_PERTURB=1e-5`) helical-valley converges in 164 passes,
  powell-singular stays at 27 and trigonometric-10 still fails. A system
  made worse by more than 10 % rules it out.
- Call cost of the equation kernels: every steady iteration is O(N^2).
  CVB_BRYSPC and the tears-only path of CVB_BRYNEW (HMT_BRYSTM) update the
  inverse by Broyden's formula in two sweeps of the matrix (H y with s' H,
  then the update with the step -H F). The specs-only path updates J
  (HMT_FBROYD, two sweeps of J) and the host's bounded Newton step
  (HMT_NEWTDX) keeps the inverse of the J it last solved with in the
  host's RSCR and gives it the same rank-one change (two sweeps of H); one
  more sweep of J checks that the step solves the matrix handed (backward
  error within 32 times that of a fresh factorization, else J is
  factorized again). Because the inverse lives in the host's vector, a
  call after the host put its vectors back costs what any steady call
  does. The multivariable solver (HMT_YSOLVE) works on the inverse H in
  the host's RSCR and keeps J beside it (one per H, so alternating blocks
  keep theirs); its step takes J s, the update of H and of J, -H F and
  J' W^2 F (and J times the steepest-descent direction when the Newton
  step does not fit): two to three times the floor's two sweeps. J is not
  in the host's vectors, so after a restore it is rebuilt from H by an
  inversion: the "after a restore" column of mltvar and HMT_YSOLVE is a
  factorization, which only a second N^2 vector from the host (the
  kernel's argument list has none) would avoid. The first call after
  fresh differences factorizes (LAPACK): that is where OpenBLAS and the
  reference BLAS differ. Figures of this section come from a machine
  shared with other sessions; the ratios are taken within one process.
- Bound-constrained: the reference is Powell's own BOBYQA (his published
  Fortran as Debian's r-cran-minqa builds it, driven from R by
  `bench/peers/r_peers.R` on the variables scaled onto -1..+1, as our kernel
  scales them), which runs every NPT as given. NLopt's BOBYQA takes no NPT,
  so its rows for the same problem with different NPT are the same run with
  its own choice (2n + 1), shown for reference; our
  kernel runs each NPT as given (NPT = 16 on points-10 ends at another
  first-order point, as the published results show). Our kernel ends, as
  the published method does, when RHO has reached RHOEND and the last steps
  at that radius are done; NLopt also stops on its own x-tolerance test,
  which fires earlier, so it ends with less accuracy for fewer evaluations
  (compare the final values on rosenbrock-box). The gap closes with a larger
  RHOEND where that accuracy is not needed; it is not a fault of the kernel.
- Constrained: the peers are NLopt's COBYLA and SciPy's (which takes no
  bounds in SciPy 1.10, so they are passed as inequalities), with SLSQP
  for reference; a run counts as solved when its constraints hold within
  1e-6 and its objective is within 1e-6 (relative) of the best feasible
  value any method found, and the table lists every failure, ours and the
  peers'. The Complex method has no model of the functions; it moves
  one vertex of 2n..n+2 points per iteration and stops on the spread of the
  objective over the complex, so it needs several times COBYLA's passes,
  and on hs21 (an objective nearly flat in x1) the spread test fires before
  the optimum. The BOBYQA penalty layer (p = 2; here RHOBEG 0.03, RHOEND
  1e-6, initial prefactor 100, TOL 1e-6) restarts the optimizer with a ten
  times larger prefactor whenever a run ends outside a constraint. With
  p = 2 the violation left after a cycle falls as 1/PFAC, so about
  log10(multiplier/(2 TOL)/PFAC0) cycles are needed, and each cycle
  restarts from scratch: NPT - 1 new values for its model, one
  re-evaluation, and all RHO levels from RHOBEG down to RHOEND again. That
  is the cost: box-1965 takes 289 evaluations over 5 cycles against
  COBYLA's 30, rosen-suzuki 612 over 5 cycles against 164, and hs21, whose
  first run ends feasible, 20. Constraint values divided by their 1e-6
  tolerance (IPARAM(3) = 1) give the raw penalty with a prefactor 1e12
  times larger, so only a prefactor 1e12 times smaller is equivalent; at
  the same prefactor the first run meets a wall that steep and ends
  feasible but far from the optimum, so this benchmark passes the raw
  values (IPARAM(3) = 0). Closing the gap needs a different penalty (an
  exact or augmented-Lagrangian one) or a model kept across restarts: a
  change of method, not a fix.
- Call cost of BOBYQA: ours and NLopt's run in alternating rounds (one
  first, then the other, seven rounds), each side for at least 0.15 s of
  CPU time per round; the ratio is taken per round and the median shown
  with the spread, so that a change of the machine's load during the run
  moves both sides alike.
"""


def load(paths):
    rows = []
    for p in paths:
        with open(p) as fh:
            for line in fh:
                line = line.strip()
                if line.startswith("{"):
                    rows.append(json.loads(line))
    return rows


def quality(r):
    if r.get("not_built"):
        return ""
    if "error" in r:
        return "%.1e" % r["error"]
    return "f=%.8g viol=%.1e" % (r["f"], r["violation"])


def solved(r, group, best_f):
    """Converged, and (optimizers) feasible; constrained runs must also end
    near the best value any method found. Bound-constrained runs that end at
    another first-order point count as solved and are marked."""
    if r.get("not_built") or not r["converged"] or r["passes"] <= 0:
        return False
    if group == "constrained" and best_f is not None:
        # Within 1e-6 (relative) of the best feasible value any method found.
        return r["violation"] <= 1e-6 and r["f"] <= best_f + 1e-6 * max(1.0, abs(best_f))
    if group == "nlp" and best_f is not None:
        return r["violation"] <= 1e-6 and r["f"] <= best_f + 1e-4 * max(1.0, abs(best_f))
    if group == "bounds":
        return r["violation"] <= 1e-6
    return True


def other_minimum(r, group, best_f):
    return group == "bounds" and best_f is not None and r["f"] > best_f + 1e-6 * max(1.0, abs(best_f))


def convergence(rows, lines, summary, findings):
    for group in ("roots", "systems", "bounds", "constrained", "nlp"):
        g = [r for r in rows if r["group"] == group]
        if not g:
            continue
        problems = list(dict.fromkeys(r["problem"] for r in g))
        lines += ["## " + TITLES[group], "",
                  "| problem | method | passes | final error | best peer | peer passes | ratio |",
                  "|---|---|---|---|---|---|---|"]
        good = {}  # (method, problem) -> passes
        for p in problems:
            pr = [r for r in g if r["problem"] == p]
            fs = [r["f"] for r in pr if "f" in r and r["violation"] <= 1e-6 and not r.get("not_built")]
            best_f = min(fs) if fs else None
            peers = [r for r in pr if r["method"] in TARGETS[group] and solved(r, group, best_f)]
            best_peer = min(peers, key=lambda r: r["passes"]) if peers else None
            for r in pr:
                if solved(r, group, best_f):
                    good[(r["method"], p)] = r["passes"]
            for r in pr:
                if r["method"] not in OURS[group]:
                    continue
                if r.get("not_built"):
                    lines.append("| %s | %s | not built | | %s | %s | |" % (
                        p, r["method"], best_peer["method"] if best_peer else "none",
                        best_peer["passes"] if best_peer else "-"))
                    continue
                ok = solved(r, group, best_f)
                passes = str(r["passes"]) if ok else "failed (%d)" % r["passes"]
                if ok and other_minimum(r, group, best_f):
                    passes += " (other local minimum)"
                ratio = "%.2f" % (r["passes"] / best_peer["passes"]) if ok and best_peer else "-"
                if not ok and best_peer:
                    findings.append("%s did not solve %s (%s) where %s did in %d passes" % (
                        r["method"], p, quality(r), best_peer["method"], best_peer["passes"]))
                lines.append("| %s | %s | %s | %s | %s | %s | %s |" % (
                    p, r["method"], passes, quality(r), best_peer["method"] if best_peer else "none",
                    best_peer["passes"] if best_peer else "-", ratio))
            for r in pr:
                if r["method"] in PEERS[group]:
                    ok = solved(r, group, best_f)
                    passes = str(r["passes"]) if ok else "failed (%d)" % r["passes"]
                    if ok and other_minimum(r, group, best_f):
                        passes += " (other local minimum)"
                    lines.append("| %s | %s (peer) | %s | %s | | | |" % (p, r["method"], passes, quality(r)))
        lines.append("")
        # Medians: each of our methods against each peer over the problems
        # both solved; the best peer is the one with the lowest median there.
        for m in OURS[group]:
            mine = {p: v for (mm, p), v in good.items() if mm == m}
            if not any(r["method"] == m and not r.get("not_built") for r in g):
                summary.append("| %s | %s | not built | | | | |" % (group, m))
                continue
            best = None
            for q in TARGETS[group]:
                common = [p for p in mine if (q, p) in good]
                if not common:
                    continue
                a = statistics.median(mine[p] for p in common)
                b = statistics.median(good[(q, p)] for p in common)
                if best is None or b < best[2]:
                    best = (q, a, b, len(common))
            failed = [p for p in problems if p not in mine and any((q, p) in good for q in TARGETS[group])]
            if best:
                q, a, b, k = best
                met = a <= b and not failed
                summary.append("| %s | %s | %g | %s | %g | %d | %s |" % (
                    group, m, a, q, b, k, ("met" if met else "missed: median %.2fx%s" % (
                        a / b, "; fails where a peer converges: " + ", ".join(failed) if failed else ""))))
            else:
                summary.append("| %s | %s | - | none | - | 0 | %s |" % (
                    group, m, "fails where a peer converges: " + ", ".join(failed) if failed else "-"))


def callcost(path, lines, summary):
    rows = []
    try:
        with open(path) as fh:
            for line in fh:
                line = line.strip()
                if line.startswith("{"):
                    rows.append(json.loads(line))
    except (OSError, ValueError):
        return
    lines += ["## Call cost (the method's own work per call)", ""]

    def us(v):
        return "-" if v is None else ("%.3g us" % v if v < 1e3 else "%.3g ms" % (v / 1e3))

    scaling = [r for r in rows if r.get("kind") == "scaling"]
    blases = []
    for r in scaling:
        if r["blas"] not in blases:
            blases.append(r["blas"])
    kernels = []
    for r in scaling:
        if r["kernel"] not in kernels:
            kernels.append(r["kernel"])
    if scaling:
        lines += [
            "Equation kernels (`bench_callcost scaling`): a fresh pass on N uncoupled cubic equations "
            "f_i = d + d^3/2 (tear errors for brynew-tears), in a process of its own; every steady call "
            "(a Broyden or trust-region iteration after the first one that follows the differences) is "
            "timed alone, the evaluation outside the timed span, and the median shown. Beside it, in the "
            "same process, the median of a fused O(N^2) floor: one sweep of an N by N matrix for H y and "
            "s' H, one for the rank-one update with the product -H f, in the same four-column loops as "
            "the host's sweeps. \"first call\" is the call that factorizes or inverts the fresh "
            "difference Jacobian; \"after a restore\" the median of the call made again after the host "
            "put every vector back to what it was before a steady call (once a pass), beside its ratio to "
            "the floor; \"peak memory\" what the process's resident set grew by (the host's "
            "vectors included); \"library memory\" the peak of what the library and the host math held "
            "beyond the host's vectors during the pass, in N^2 doubles (operator new counted); "
            "\"allocations\" the allocations per steady call. HMT_YSOLVE is the host's multivariable "
            "solver called alone, as the mltvar kernel calls it. The library's BLAS calls run "
            "single-threaded (its default).", ""]
        for blas in blases:
            part = [r for r in scaling if r["blas"] == blas]
            lines += ["BLAS and LAPACK: %s." % blas, "",
                      "| kernel | N | per call | floor | x floor | exponent from the N before | first call | "
                      "after a restore | x floor | peak memory | library memory | allocations |",
                      "|---|---|---|---|---|---|---|---|---|---|---|---|"]
            for k in kernels:
                ks = sorted((r for r in part if r["kernel"] == k), key=lambda r: r["n"])
                prev = None
                for r in ks:
                    ratio = r["per_call_us"] / r["floor_us"] if r["per_call_us"] and r["floor_us"] else None
                    e = "-"
                    if prev and prev["per_call_us"] and r["per_call_us"]:
                        e = "%.2f" % (math.log(r["per_call_us"] / prev["per_call_us"]) / math.log(r["n"] / prev["n"]))
                    rr = r.get("restored_us")
                    rratio = rr / r["floor_us"] if rr and r["floor_us"] else None
                    lib = r.get("library_n2")
                    allocs = r.get("allocs_per_call")
                    lines.append("| %s | %d | %s | %s | %s | %s | %s | %s | %s | %.1f MB | %s | %s |" % (
                        k, r["n"], us(r["per_call_us"]), us(r["floor_us"]),
                        "%.2f" % ratio if ratio else "-", e, us(r.get("first_us")), us(rr),
                        "%.2f" % rratio if rratio else "-", r["peak_mb"],
                        "-" if lib is None else "%.2f N^2" % lib, "-" if allocs is None else "%.3g" % allocs))
                    prev = r
                big = {r["n"]: r for r in ks}
                if blas == blases[0] and 1000 in big and 300 in big and big[1000]["per_call_us"]:
                    r1, r3 = big[1000], big[300]
                    ratio = r1["per_call_us"] / r1["floor_us"]
                    rr = r1.get("restored_us")
                    rratio = rr / r1["floor_us"] if rr else ratio
                    e = math.log(r1["per_call_us"] / r3["per_call_us"]) / math.log(1000 / 300)
                    allocs = r1.get("allocs_per_call") or 0
                    ok = ratio <= 3.0 and rratio <= 3.0 and e <= 2.2 and allocs == 0
                    summary.append("| call cost | %s | %.2f x floor at N = 1000 (%.2f after a restore), exponent "
                                   "%.2f from 300, %.3g allocations a call | O(N^2) floor | 1.00 | - | %s |" % (
                                       k, ratio, rratio, e, allocs,
                                       "met" if ok else "missed: target 3x (after a restore too), 2.2, none"))
            lines.append("")
    lp = sorted((r for r in rows if r.get("kind") == "loop"), key=lambda r: r["n"])
    if lp:
        lines += ["The C loop's own cost (`bench_callcost loop`): a pass of `cvb_converge` (direct substitution) "
                  "against a bare host loop around the same kernel (evaluate, test every |F(i)| against its "
                  "tolerance, CVB_DIRECT) on the same slowly converging tears, %d passes a run, in rounds that "
                  "alternate which side runs first; the ratio of each round." % lp[0]["passes"], "",
                  "| n | cvb_converge per pass | bare loop per pass | ratio, median of rounds | spread | rounds |",
                  "|---|---|---|---|---|---|"]
        for r in lp:
            lines.append("| %d | %s | %s | %.2f | %.2f - %.2f | %d |" % (
                r["n"], us(r["ours_us"]), us(r["bare_us"]), r["ratio_median"], r["ratio_min"], r["ratio_max"],
                r["rounds"]))
        lines.append("")
        at50 = [r for r in lp if r["n"] == 50]
        if at50:
            r = at50[0]
            summary.append("| call cost | cvb_converge pass at n = 50 | %.2f x a bare kernel loop | bare loop | 1.00 | - "
                           "| %s |" % (r["ratio_median"], "met" if r["ratio_median"] <= 3.0 else "missed: target 3x"))
    po = [r for r in rows if r.get("kind") == "python_overhead"]
    if po:
        lines += ["Python per-evaluation overhead (`bench/peers/python_overhead.py`): the time of a whole "
                  "`cvb.converge` run, less the function's own time, per evaluation, against SciPy's "
                  "`root(method='hybr')` on the same system (n = 2, one variable for the one-spec methods) from "
                  "the same start to the same tolerance; interleaved pairs, medians. A run of few evaluations "
                  "carries its fixed cost (checks, result) on each.", "",
                  "| method | ours per evaluation | evaluations | SciPy hybr per evaluation | evaluations | ratio |",
                  "|---|---|---|---|---|---|"]
        for r in po:
            lines.append("| %s | %s | %d | %s | %d | %.2f |" % (
                r["method"], us(r["ours_us"]), r["ours_nfev"], us(r["scipy_hybr_us"]), r["scipy_nfev"], r["ratio"]))
        lines.append("")
        worst = max(r["ratio"] for r in po)
        summary.append("| call cost | Python per evaluation, every method | up to %.2f x SciPy's | scipy-hybr | 1.00 | "
                       "%d | %s |" % (worst, len(po), "met" if worst <= 1.0 else "missed: up to %.2fx" % worst))
    th = sorted((r for r in rows if r.get("kind") == "threads"), key=lambda r: r["n"])
    if th:
        lines += ["BLAS threads (`bench_callcost threads`): the inversion of a fresh difference Jacobian "
                  "(HMT_MB01CD, the one call of the equation kernels that BLAS threads can speed up) with "
                  "1, 2 and 4 threads for the library's calls, in rounds that alternate the counts; medians. "
                  "The library's default is 1 (docs/refhost.md says how to give it more).", "",
                  "| N | 1 thread | 2 threads | 4 threads | rounds |", "|---|---|---|---|---|"]
        for r in th:
            lines.append("| %d | %s | %s | %s | %d |" % (r["n"], us(r["t1_us"]), us(r["t2_us"]), us(r["t4_us"]),
                                                       r["rounds"]))
        lines.append("")
    bq = sorted((r for r in rows if r.get("kind") == "bobyqa"), key=lambda r: r["n"])
    if bq:
        lines += ["BOBYQA against NLopt's (`bench_callcost bobyqa`): CPU time of whole runs of 2n + 1 + 10n "
                  "evaluations (NPT = 2n + 1 on both sides) on a smooth quartic in [-1, 1]^n, per evaluation, "
                  "the function's own cost subtracted; the two run in alternating rounds and the ratio of each "
                  "round is taken.", "",
                  "| n | ours per evaluation | NLopt per evaluation | ratio, median of rounds | spread | rounds |",
                  "|---|---|---|---|---|---|"]
        for r in bq:
            lines.append("| %d | %s | %s | %.2f | %.2f - %.2f | %d |" % (
                r["n"], us(r["ours_us"]), us(r["nlopt_us"]), r["ratio_median"], r["ratio_min"], r["ratio_max"],
                r["rounds"]))
        lines.append("")
        worst = max(r["ratio_median"] for r in bq)
        summary.append("| call cost | optbqa (per evaluation) | %s x peer (medians; spread %s) | nlopt-bobyqa | "
                       "1.00 | %d | %s |" % (
                           "/".join("%.2f" % r["ratio_median"] for r in bq),
                           ", ".join("%.2f-%.2f" % (r["ratio_min"], r["ratio_max"]) for r in bq), len(bq),
                           "met" if worst <= 1.0 else "missed: up to %.2fx the peer's cost" % worst))


def plant(rows, lines, summary):
    """The Williams-Otto plant: flowsheet passes to the optimum, inner ones
    included; the peer's best run that ends within 0.05 % ROI of ours."""
    g = [r for r in rows if r["group"] == "plant"]
    if not g:
        return
    ours = {r["method"]: r for r in g if r["method"] != "scipy-slsqp"}
    peers = [r for r in g if r["method"] == "scipy-slsqp"]
    lines += ["## A plant with a recycle: Williams-Otto (flowsheet passes to the optimum, inner ones included)", "",
              "Maximum ROI at FP = 4763 lb/h from the same start (FA 6500, FB 14700 lb/h, T 655 R, V 60 ft3, "
              "eta 0.1). Our SQP converges the six recycle flows with the optimization (infeasible path) or "
              "converges them inside (feasible path, the runner's inner Broyden block, 1e-10 relative); SciPy's "
              "SLSQP is run feasible-path through the same inner block, with forward differences at the step "
              "shown (on variables scaled to about 1).", "",
              "| method | step | passes | points | ROI (%) | converged |", "|---|---|---|---|---|---|"]
    for name in ("sqp", "sqp-feasible"):
        if name in ours:
            r = ours[name]
            lines.append("| cvb %s (%s path) | 1e-6 of the range | %d | | %.6f | %s |" % (
                name, "infeasible" if name == "sqp" else "feasible", r["passes"], r["roi"],
                "yes" if r["converged"] else "no"))
    for r in peers:
        lines.append("| scipy-slsqp (feasible path) | %.2g | %d | %d | %.6f | %s |" % (
            r["eps"], r["passes"], r["evaluations"], r["roi"], "yes" if r["converged"] else "no"))
    lines.append("")
    if "sqp" not in ours:
        return
    best = ours["sqp"]
    good = [r for r in peers if r["converged"] and abs(r["roi"] - best["roi"]) <= 0.05]
    if good:
        peer = min(good, key=lambda r: r["passes"])
        ratio = best["passes"] / peer["passes"]
        lines += ["Infeasible-path SQP takes %.2f of the passes of the peer's best run (%d against %d). "
                  "Target: at most a third." % (ratio, best["passes"], peer["passes"]), ""]
        summary.append("| plant (Williams-Otto) | sqp, infeasible path | %d | scipy-slsqp, feasible path (step %.2g) | "
                       "%d | 1 | %s |" % (best["passes"], peer["eps"], peer["passes"],
                                          "met (%.2f of the peer's passes)" % ratio if ratio <= 1.0 / 3.0
                                          else "missed (%.2f of the peer's passes)" % ratio))


def main():
    out, machine, cost, paths = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    rows = load(paths)
    # Powell's own BOBYQA runs every NPT as given, NLopt's only 2n + 1:
    # where Powell's ran, it is the reference of the bound-constrained group.
    if any(r["method"] == "powell-bobyqa" for r in rows):
        TARGETS["bounds"] = ["powell-bobyqa"]
    lines, summary, findings = [], [], []
    convergence(rows, lines, summary, findings)
    plant(rows, lines, summary)
    callcost(cost, lines, summary)
    head = [HEADER, "Machine: " + machine + ".", "",
            "## Summary", "",
            "Medians over the problems both our method and the peer solved; the peer shown is the one with the "
            "lowest median there (constrained: COBYLA; SLSQP is shown in the tables for reference). Target: our median no more than the best peer's, and no failure where a peer "
            "converges; for the call cost, no more than the peer's cost.", "",
            "| group | ours | our median | best peer | peer median | problems | target |",
            "|---|---|---|---|---|---|---|"] + summary + [""]
    if findings:
        head += ["Not converged where a peer converged:", ""] + ["- " + f for f in findings] + [""]
    text = "\n".join(head + [NOTES] + lines) + "\n"
    with open(out, "w") as fh:
        fh.write(text)
    sys.stdout.write(text)


main()
