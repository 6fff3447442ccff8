#!/usr/bin/python3
"""Checks the published solutions in problems.py: f at x* against f*, the
violation at x*, and a tight SLSQP polish started at x* (with the problem's
own bounds closed by the bench's box) that must not find a lower objective
than f* nearby. A sign slip in a transcription shows as a large |f(x*) - f*|,
a violated constraint, or a polish that runs away.

    python3 bench/hs/check.py [--problem HS71]

Exits 1 when a problem fails a check."""

import argparse
import os
import sys
import warnings

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from problems import PROBLEMS  # noqa: E402


def polish(p, x):
    import scipy.optimize as spo
    lo, hi = p.box()
    cons = p.constraints()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        r = spo.minimize(p.fun, np.clip(x, lo, hi), method="SLSQP", bounds=list(zip(lo, hi)), constraints=cons,
                         options={"ftol": 1e-14, "maxiter": 500})
    return r.x


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--problem", action="append")
    a = ap.parse_args()
    names = a.problem or list(PROBLEMS)
    bad = 0
    print("%-6s %3s %18s %10s %10s %10s  %s" % ("name", "n", "f*", "rel f(x*)", "viol x*", "rel pol", "verdict"))
    for name in names:
        p = PROBLEMS[name]
        scale = max(1.0, abs(p.fs))
        fx = p.fun(p.xs)
        df = abs(fx - p.fs) / scale
        v = p.violation(p.xs)
        xp = polish(p, p.xs)
        fp, vp = p.fun(xp), p.violation(xp)
        dp = (fp - p.fs) / scale
        # x* is published to 6-10 digits: f(x*) within 1e-4 relative, the constraints
        # within 1e-4; the polished point at least as feasible and not lower than f*.
        polished = vp <= 1e-6 and abs(dp) <= 1e-7
        ok = df <= 1e-4 and (v <= 1e-4 or polished) and (vp > 1e-6 or dp >= -1e-6)
        verdict = "ok" if ok else "CHECK"
        if polished:
            verdict += " (polished f* to 1e-7)"
        print("%-6s %3d %18.10g %10.1e %10.1e %10.1e  %s %s" % (name, p.n, p.fs, df, v, dp, verdict,
                                                                 ("- " + p.note) if p.note else ""))
        bad += not ok
    print("%d problems, %d to check" % (len(names), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
