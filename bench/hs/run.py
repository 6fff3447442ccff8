#!/usr/bin/python3
"""Hock-Schittkowski bench: cvb's sqp, slp and bobyqa (cvb.optimize, no
derivatives given) beside SciPy's SLSQP with finite differences and NLopt's
SLSQP (forward differences) and COBYLA, on the problems of problems.py, each
in the same finite box from the same start.

    bench/hs/run.py [--solver sqp] [--problem HS71] [--jobs 6] [--json FILE] [--markdown FILE]

A problem is solved when, at the x the solver returns, |f - f*| <= 1e-6 max(1, |f*|)
and the largest violation (equalities, inequalities, box) is at most 1e-6: the
bench checks that itself, the solver's flag is only reported beside it. A point
that is not solved but feasible, where a tight SLSQP polish started from it
gains no more than that, is marked "local" (another local optimum, or a
stationary point): not solved, so a success claimed there counts as false too,
but the lists say which. One evaluation (pass) is the objective and every
constraint at one point; SciPy and NLopt ask for them separately, and are
charged once per distinct point. The cvb package comes from PYTHONPATH, else
from build/python beside this folder's project. The whole bench (534 runs)
takes a few seconds on 6 processes.
"""

import argparse
import json
import math
import os
import sys
import time
import warnings
from concurrent.futures import ProcessPoolExecutor

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from problems import PROBLEMS  # noqa: E402

SOLVERS = ["sqp", "slp", "bobyqa", "scipy-slsqp", "nlopt-slsqp", "nlopt-cobyla"]
BUDGET = 3000  # passes each solver may spend on a problem
FTOL = 1e-6  # solved: |f - f*| <= FTOL max(1, |f*|)
VTOL = 1e-6  # and violation <= VTOL


class Budget(Exception):
    """The solver asked for more passes than BUDGET."""


class Model:
    """The problem as one pass: objective and constraints at a point, counted.
    fun(x) always evaluates (cvb's loop calls it once a pass); values(x) serves
    the point of the last pass again (the constraints at that point, and SciPy's
    and NLopt's separate calls for the objective and the constraints)."""

    def __init__(self, p, budget=None):
        self.p, self.passes, self.last, self.budget = p, 0, None, budget
        self.ne, self.ng = len(p.eq_values(p.xs)), len(p.ineq_values(p.xs))

    def evaluate(self, x):
        x = np.array(x, dtype=float)
        if self.budget is not None and self.passes >= self.budget:
            raise Budget()
        self.passes += 1
        try:
            with np.errstate(all="ignore"):
                f = float(self.p.fun(x))
                e, g = self.p.eq_values(x), self.p.ineq_values(x)
        except (ValueError, ZeroDivisionError, OverflowError):
            f, e, g = math.nan, np.full(self.ne, math.nan), np.full(self.ng, math.nan)
        self.last = (x, (f, e, g))
        return self.last[1]

    def __call__(self, x):
        if self.last is not None and np.array_equal(self.last[0], x):
            return self.last[1]
        return self.evaluate(x)


def constraints_of(p, m):
    cons = []
    if p.eq:
        cons.append({"type": "eq", "fun": lambda x: m(x)[1]})
    if p.ineq:
        cons.append({"type": "ineq", "fun": lambda x: m(x)[2]})
    return cons


def run_cvb(p, method):
    import cvb
    m = Model(p)
    lo, hi = p.box()
    r = cvb.optimize(lambda x: m.evaluate(x)[0], p.start(), constraints=constraints_of(p, m), method=method,
                     bounds=list(zip(lo, hi)), max_passes=BUDGET)
    return r.x, bool(r.converged), m.passes, r.message


def run_scipy(p):
    import scipy.optimize as spo
    m = Model(p, BUDGET)
    lo, hi = p.box()
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            r = spo.minimize(lambda x: m(x)[0], p.start(), method="SLSQP", bounds=list(zip(lo, hi)),
                             constraints=constraints_of(p, m), options={"ftol": 1e-10, "maxiter": BUDGET})
    except Budget:
        return m.last[0], False, m.passes, "stopped by the bench at %d passes" % BUDGET
    return r.x, bool(r.success), m.passes, r.message


def run_nlopt(p, algorithm):
    import nlopt
    m = Model(p, BUDGET)
    lo, hi = p.box()
    n = p.n
    ne, ng = m.ne, m.ng
    fd = {"x": None}

    def sweep(x):
        """Forward differences of objective and constraints in one sweep of n passes."""
        if fd["x"] is not None and np.array_equal(fd["x"], x):
            return fd["d"]
        f0, e0, g0 = m(x)
        df, de, dg = np.zeros(n), np.zeros((ne, n)), np.zeros((ng, n))
        for i in range(n):
            h = 1.49e-8 * max(1.0, abs(x[i]))
            xi = x.copy()
            xi[i] = x[i] + h if x[i] + h <= hi[i] else x[i] - h
            f1, e1, g1 = m(xi)
            s = xi[i] - x[i]
            df[i], de[:, i], dg[:, i] = (f1 - f0) / s, (e1 - e0) / s, (g1 - g0) / s
        fd.update(x=x.copy(), d=(df, de, dg))
        return fd["d"]

    def obj(x, grad):
        if grad.size:
            grad[:] = sweep(x)[0]
        return m(x)[0]

    def eqc(result, x, grad):
        if grad.size:
            grad[:] = sweep(x)[1]
        result[:] = m(x)[1]

    def inc(result, x, grad):  # NLopt's inequalities are c(x) <= 0
        if grad.size:
            grad[:] = -sweep(x)[2]
        result[:] = -m(x)[2]

    opt = nlopt.opt(algorithm, n)
    opt.set_lower_bounds(lo)
    opt.set_upper_bounds(hi)
    opt.set_min_objective(obj)
    if ne:
        opt.add_equality_mconstraint(eqc, [1e-8] * ne)
    if ng:
        opt.add_inequality_mconstraint(inc, [1e-8] * ng)
    opt.set_xtol_rel(1e-10)
    opt.set_ftol_rel(1e-12)
    opt.set_maxeval(BUDGET)
    x, code = p.start(), None
    try:
        x = opt.optimize(p.start())
        code = opt.last_optimize_result()
    except Budget:
        return m.last[0], False, m.passes, "stopped by the bench at %d passes" % BUDGET
    except (nlopt.RoundoffLimited, ValueError, RuntimeError) as e:
        # NLopt ends with an exception where it gives up; it returns no point then.
        return m.last[0], False, m.passes, "%s: %s" % (type(e).__name__, e)
    success = isinstance(code, int) and 1 <= code <= 4  # SUCCESS, STOPVAL, FTOL, XTOL
    return np.asarray(x), success, m.passes, str(code)


def polish_gain(p, x):
    """How much lower a tight SLSQP gets from x (relative), to tell another local
    optimum from a point that is no optimum."""
    import scipy.optimize as spo
    lo, hi = p.box()
    cons = p.constraints()
    with warnings.catch_warnings(), np.errstate(all="ignore"):
        warnings.simplefilter("ignore")
        try:
            r = spo.minimize(p.fun, np.clip(x, lo, hi), method="SLSQP", bounds=list(zip(lo, hi)),
                             constraints=cons, options={"ftol": 1e-14, "maxiter": 500})
        except (ValueError, ZeroDivisionError, OverflowError):
            return math.inf
    if not np.all(np.isfinite(r.x)) or p.violation(r.x) > VTOL:
        return math.inf
    return (p.fun(x) - p.fun(r.x)) / max(1.0, abs(p.fun(x)))


def one(job):
    name, solver = job
    p = PROBLEMS[name]
    t = time.time()
    try:
        if solver in ("sqp", "slp", "bobyqa"):
            x, flag, passes, msg = run_cvb(p, solver)
        elif solver == "scipy-slsqp":
            x, flag, passes, msg = run_scipy(p)
        else:
            import nlopt
            x, flag, passes, msg = run_nlopt(p, nlopt.LD_SLSQP if solver == "nlopt-slsqp" else nlopt.LN_COBYLA)
    except Exception as e:  # a solver that raises has claimed nothing
        return dict(problem=name, solver=solver, verdict="error", claimed=False, passes=0, f=None, viol=None,
                    message="%s: %s" % (type(e).__name__, e), seconds=time.time() - t)
    x = np.asarray(x, dtype=float)
    with np.errstate(all="ignore"):
        try:
            f = float(p.fun(x))
        except (ValueError, ZeroDivisionError, OverflowError):
            f = math.nan
        v = p.violation(x) if np.all(np.isfinite(x)) else math.inf
    if not math.isfinite(v):
        v = math.inf
    err = abs(f - p.fs) / max(1.0, abs(p.fs)) if math.isfinite(f) else math.inf
    if err <= FTOL and v <= VTOL:
        verdict = "solved"
    elif v <= VTOL and math.isfinite(f) and polish_gain(p, x) <= FTOL:
        verdict = "local"
    else:
        verdict = "unsolved"
    return dict(problem=name, solver=solver, verdict=verdict, claimed=flag, passes=passes,
                f=f if math.isfinite(f) else None, err=err if math.isfinite(err) else None,
                viol=v if math.isfinite(v) else None, message=str(msg), seconds=time.time() - t)


def summarise(rows, solvers, names):
    by = {(r["problem"], r["solver"]): r for r in rows}
    out = {}
    for s in solvers:
        mine = [by[(n, s)] for n in names]
        out[s] = dict(
            solved=sum(r["verdict"] == "solved" for r in mine),
            local=sum(r["verdict"] == "local" for r in mine),
            claimed=sum(r["claimed"] for r in mine),
            false_successes=[r["problem"] for r in mine if r["claimed"] and r["verdict"] not in ("solved",)],
            false_failures=[r["problem"] for r in mine if not r["claimed"] and r["verdict"] == "solved"],
            false_local=sum(r["claimed"] and r["verdict"] == "local" for r in mine),
            passes=sum(r["passes"] for r in mine))
        if s != "scipy-slsqp" and "scipy-slsqp" in solvers:
            both = [n for n in names if by[(n, s)]["verdict"] == "solved" and by[(n, "scipy-slsqp")]["verdict"]
                    == "solved"]
            out[s]["both_with_slsqp"] = len(both)
            out[s]["passes_both"] = sum(by[(n, s)]["passes"] for n in both)
            out[s]["slsqp_passes_both"] = sum(by[(n, "scipy-slsqp")]["passes"] for n in both)
            out[s]["more_passes_than_slsqp"] = [n for n in both if by[(n, s)]["passes"]
                                                > by[(n, "scipy-slsqp")]["passes"]]
    return out


def targets(summary, solvers):
    """The bench's targets for cvb's methods, met or missed, as list items."""
    out = []
    if "sqp" in solvers and "scipy-slsqp" in solvers:
        q, p = summary["sqp"], summary["scipy-slsqp"]
        out.append("- Target: sqp solves at least as many as scipy-slsqp: %d against %d, %s." %
                   (q["solved"], p["solved"], "met" if q["solved"] >= p["solved"] else "missed"))
        out.append("- Target: sqp no more passes than scipy-slsqp on the problems both solve: %d against %d, %s "
                   "(more on %d of %d)." % (q["passes_both"], q["slsqp_passes_both"], "met" if not q["more_passes_than_slsqp"]
                                            else "missed per problem", len(q["more_passes_than_slsqp"]),
                                            q["both_with_slsqp"]))
    for s in ("sqp", "slp", "bobyqa"):
        if s in solvers:
            m = summary[s]
            out.append("- Target: %s claims no success on an unsolved problem: %d such claims, %s%s." % (
                s, len(m["false_successes"]), "met" if not m["false_successes"] else "missed",
                "" if not m["false_successes"] else " (%d of them at another local optimum or stationary point)"
                % m["false_local"]))
    return out + [""]


LEGEND = ("S solved; L not solved, but feasible and a tight SLSQP started there gains less than 1e-6: another "
          "local optimum or stationary point, or a violation within 1e-6 that buys an objective below f*; - not "
          "solved; E the solver raised; * the solver claims success; the number is passes. A claim at an L point "
          "counts as a false success, marked (L) in the lists.")

MARK = {"solved": "S", "local": "L", "unsolved": "-", "error": "E"}


def cell(r):
    return "%s%s %d" % (MARK[r["verdict"]], "*" if r["claimed"] else " ", r["passes"])


def text_report(rows, solvers, names, summary):
    by = {(r["problem"], r["solver"]): r for r in rows}
    w = max(12, max(len(s) for s in solvers) + 1)
    lines = ["%-6s %3s " % ("", "n") + "".join("%*s" % (w, s) for s in solvers)]
    for n in names:
        lines.append("%-6s %3d " % (n, PROBLEMS[n].n) + "".join("%*s" % (w, cell(by[(n, s)])) for s in solvers))
    lines.append("")
    lines.append(LEGEND)
    lines.append("")
    for s in solvers:
        fs = [by[(n, s)] for n in summary[s]["false_successes"]]
        lines.append("%s false successes (%d): %s" % (s, len(fs), ", ".join(
            "%s (f %.8g, viol %.1e%s)" % (r["problem"], r["f"] if r["f"] is not None else math.nan,
                                          r["viol"] if r["viol"] is not None else math.inf,
                                          ", local" if r["verdict"] == "local" else "") for r in fs) or "none"))
        lines.append("%s false failures (%d): %s" % (s, len(summary[s]["false_failures"]),
                                                     ", ".join(summary[s]["false_failures"]) or "none"))
    lines.append("")
    lines.append("%-13s %7s %6s %8s %10s %10s %6s" % ("solver", "solved", "local", "claimed", "false succ",
                                                      "false fail", "passes"))
    for s in solvers:
        m = summary[s]
        lines.append("%-13s %7d %6d %8d %10d %10d %6d" % (s, m["solved"], m["local"], m["claimed"],
                                                          len(m["false_successes"]), len(m["false_failures"]),
                                                          m["passes"]))
    for s in solvers:
        m = summary[s]
        if "passes_both" in m:
            lines.append("%s vs scipy-slsqp on the %d problems both solve: %d passes against %d; more passes on "
                         "%d: %s" % (s, m["both_with_slsqp"], m["passes_both"], m["slsqp_passes_both"],
                                     len(m["more_passes_than_slsqp"]), ", ".join(m["more_passes_than_slsqp"])))
    lines.append("")
    lines += [t[2:] for t in targets(summary, solvers) if t]
    return "\n".join(lines)


def markdown(rows, solvers, names, summary, seconds, command):
    by = {(r["problem"], r["solver"]): r for r in rows}
    md = ["## Hock-Schittkowski collection", "",
          "`%s` (%.0f s here): %d problems of Hock and Schittkowski's collection with n <= 15, published "
          "definitions, starts and optima (`bench/hs/problems.py`; `bench/hs/check.py` checks f and the violation "
          "at every published x*), each in one finite box for every solver (missing bounds at %g x max(1, |x0|, "
          "|x*|)), no derivatives given. Solved: |f - f*| <= 1e-6 max(1, |f*|) and violation <= 1e-6 at the "
          "returned x, checked by the bench; the flag is the solver's own claim. A pass is the objective and every "
          "constraint at one point; each solver may spend %d." % (command, seconds, len(names), 10, BUDGET), "",
          "| solver | solved | L (not solved) | claimed success | false successes | false failures | passes |",
          "|---|---|---|---|---|---|---|"]
    for s in solvers:
        m = summary[s]
        md.append("| %s | %d | %d | %d | %d | %d | %d |" % (s, m["solved"], m["local"], m["claimed"],
                                                           len(m["false_successes"]), len(m["false_failures"]),
                                                           m["passes"]))
    md.append("")
    md += targets(summary, solvers)
    for s in solvers:
        m = summary[s]
        if "passes_both" in m:
            md.append("- %s beside scipy-slsqp on the %d problems both solve: %d passes against %d (more on %d)." %
                      (s, m["both_with_slsqp"], m["passes_both"], m["slsqp_passes_both"],
                       len(m["more_passes_than_slsqp"])))
    md.append("")
    for s in solvers:
        m = summary[s]
        md.append("- %s false successes: %s; false failures: %s." % (
            s, ", ".join(n + (" (L)" if by[(n, s)]["verdict"] == "local" else "") for n in m["false_successes"])
            or "none", ", ".join(m["false_failures"]) or "none"))
    md += ["", "Per problem: " + LEGEND, "",
           "| problem | n | " + " | ".join(solvers) + " |", "|---|---|" + "---|" * len(solvers)]
    for n in names:
        md.append("| %s | %d | " % (n, PROBLEMS[n].n) + " | ".join(cell(by[(n, s)]).replace("*", "\\*")
                                                                   for s in solvers) + " |")
    return "\n".join(md) + "\n"


BEGIN, END = "<!-- hs bench: begin -->", "<!-- hs bench: end -->"


def write_markdown(path, text):
    """Puts the section between the markers of path (appended when they are missing)."""
    old = open(path).read() if os.path.exists(path) else ""
    block = BEGIN + "\n" + text + END + "\n"
    if BEGIN in old and END in old:
        new = old[:old.index(BEGIN)] + block + old[old.index(END) + len(END) + 1:]
    else:
        new = old + ("\n" if old and not old.endswith("\n\n") else "") + block
    open(path, "w").write(new)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--solver", action="append", choices=SOLVERS, help="a solver (repeat; default all)")
    ap.add_argument("--problem", action="append", help="a problem, e.g. HS71 (repeat; default all)")
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--json", help="write every row to this file")
    ap.add_argument("--markdown", help="put the tables into this Markdown file (between its markers)")
    ap.add_argument("--verbose", action="store_true", help="print each run's message")
    a = ap.parse_args()
    if not any(os.path.isdir(os.path.join(d, "cvb")) for d in os.environ.get("PYTHONPATH", "").split(":") if d):
        os.environ["PYTHONPATH"] = os.path.join(ROOT, "build", "python") + (
            ":" + os.environ["PYTHONPATH"] if os.environ.get("PYTHONPATH") else "")
        sys.path.insert(0, os.path.join(ROOT, "build", "python"))
    solvers = a.solver or SOLVERS
    names = [n.upper() for n in a.problem] if a.problem else list(PROBLEMS)
    for n in names:
        if n not in PROBLEMS:
            ap.error("unknown problem %s (known: %s)" % (n, " ".join(PROBLEMS)))
    t = time.time()
    jobs = [(n, s) for n in names for s in solvers]
    if a.jobs > 1 and len(jobs) > 1:
        with ProcessPoolExecutor(a.jobs) as ex:
            rows = list(ex.map(one, jobs, chunksize=1))
    else:
        rows = [one(j) for j in jobs]
    seconds = time.time() - t
    if a.verbose:
        for r in rows:
            print("%-6s %-13s %-8s %-5s %5d f=%s viol=%s  %s" % (r["problem"], r["solver"], r["verdict"],
                                                                r["claimed"], r["passes"], r["f"], r["viol"],
                                                                r["message"]))
    summary = summarise(rows, solvers, names)
    print(text_report(rows, solvers, names, summary))
    print("%d runs in %.1f s" % (len(rows), seconds))
    if a.json:
        with open(a.json, "w") as fh:
            json.dump(dict(rows=rows, summary=summary, seconds=seconds), fh, indent=1)
    if a.markdown:
        write_markdown(a.markdown, markdown(rows, solvers, names, summary, seconds,
                                            "bench/hs/run.py --markdown docs/benchmarks.md"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
