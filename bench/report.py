#!/usr/bin/python3
"""Turns the JSON lines of a benchmark run (ours and the peers') into one
table per group and writes docs/benchmarks.md.

usage: report.py OUT.md MACHINE-TEXT results.jsonl..."""
import json
import statistics
import sys

OURS = {
    "roots": ["secant", "bracket", "halving"],
    "systems": ["bryspc", "brynew-specs", "mltvar"],
    "bounds": ["optbqa"],
    "constrained": ["optcpx", "optbqa-penalty"],
}
PEERS = {
    "roots": ["brentq", "toms748"],
    "systems": ["hybrd", "scipy-hybr", "broyden1"],
    "bounds": ["nlopt-bobyqa"],
    "constrained": ["nlopt-cobyla", "nlopt-slsqp", "scipy-slsqp"],
}
TITLES = {
    "roots": "One variable (passes to the first evaluation with |f| <= tol)",
    "systems": "Systems of equations as design specs (passes to the first evaluation with every |f_i| <= tol)",
    "bounds": "Bound-constrained, no derivatives (evaluations to termination)",
    "constrained": "Inequality-constrained, no derivatives (evaluations to termination)",
}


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
    if "error" in r:
        return "%.1e" % r["error"]
    return "f=%.8g viol=%.1e" % (r["f"], r["violation"])


def ok(r, group, best_f):
    if not r["converged"] or r["passes"] <= 0:
        return False
    if group in ("bounds", "constrained") and best_f is not None:
        # A run that stopped well above the best value any method found, or
        # outside its constraints, has not solved the problem.
        return r.get("violation", 0.0) <= 1e-6 and r["f"] <= best_f + 1e-4 * max(1.0, abs(best_f))
    return True


def main():
    out, machine, paths = sys.argv[1], sys.argv[2], sys.argv[3:]
    rows = load(paths)
    lines = ["# Benchmarks", "",
             "Measured by `./bench/run.sh` (see the README); every figure below comes from that run.",
             "", "Machine: " + machine, ""]
    summary = []
    for group in ("roots", "systems", "bounds", "constrained"):
        g = [r for r in rows if r["group"] == group]
        if not g:
            continue
        problems = list(dict.fromkeys(r["problem"] for r in g))
        lines += ["## " + TITLES[group], "",
                  "| problem | method | passes | final error | best peer | peer passes | ratio |",
                  "|---|---|---|---|---|---|---|"]
        ours_med = {m: [] for m in OURS[group]}
        peer_med = []
        lost = []
        for p in problems:
            pr = [r for r in g if r["problem"] == p]
            fs = [r["f"] for r in pr if "f" in r and r.get("violation", 0.0) <= 1e-6]
            best_f = min(fs) if fs else None
            peers = [r for r in pr if r["method"] in PEERS[group] and ok(r, group, best_f)]
            best_peer = min(peers, key=lambda r: r["passes"]) if peers else None
            if best_peer:
                peer_med.append(best_peer["passes"])
            for r in pr:
                if r["method"] not in OURS[group]:
                    continue
                good = ok(r, group, best_f)
                passes = str(r["passes"]) if good else "failed"
                ratio = "%.2f" % (r["passes"] / best_peer["passes"]) if good and best_peer else "-"
                if good:
                    ours_med[r["method"]].append(r["passes"])
                elif best_peer:
                    lost.append("%s on %s" % (r["method"], p))
                lines.append("| %s | %s | %s | %s | %s | %s | %s |" % (
                    p, r["method"], passes, quality(r), best_peer["method"] if best_peer else "none",
                    best_peer["passes"] if best_peer else "-", ratio))
            for r in pr:
                if r["method"] in PEERS[group]:
                    lines.append("| %s | %s (peer) | %s | %s | | | |" % (
                        p, r["method"], r["passes"] if ok(r, group, best_f) else "failed", quality(r)))
        lines.append("")
        pm = statistics.median(peer_med) if peer_med else float("nan")
        for m, v in ours_med.items():
            if v:
                summary.append("- %s, %s: median %.1f passes over %d solved problems; best peers' median %.1f%s" % (
                    group, m, statistics.median(v), len(v), pm,
                    "" if not lost else "; not converged where a peer converged: " + ", ".join(
                        x for x in lost if x.startswith(m + " "))))
    lines = lines[:6] + ["## Summary", ""] + summary + [""] + lines[6:]
    text = "\n".join(lines) + "\n"
    with open(out, "w") as fh:
        fh.write(text)
    sys.stdout.write(text)


main()
