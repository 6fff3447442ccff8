#!/usr/bin/python3
"""Per-evaluation overhead of cvb.converge against SciPy's root (hybr): the
time of a whole run, less the user function's own time, per evaluation, on
the same small systems (n = 2) from the same start to the same tolerance.
Times are the process's CPU time (other work on the machine moves them
least). The two sides run in interleaved pairs; the medians are printed as
one JSON object per method on standard output.

    PYTHONPATH=BUILD/python python3 bench/peers/python_overhead.py [rounds]
"""
import json
import statistics
import sys
import time

import numpy as np
from scipy import optimize

import cvb

C = np.array([0.6, 0.3])


def tear(x):  # calculated minus assumed: x = 0.5 x + 0.5 C + a small coupling
    return np.array([0.5 * (C[0] - x[0]) + 0.01 * x[1], 0.5 * (C[1] - x[1]) + 0.01 * x[0]])


def spec(x):  # a mild nonlinear system, root near C
    return np.array([x[0] + 0.1 * x[0] ** 3 - C[0] - 0.1 * C[0] ** 3 + 0.01 * (x[1] - C[1]),
                     x[1] + 0.1 * x[1] ** 3 - C[1] - 0.1 * C[1] ** 3])


def spec1(x):
    return np.array([x[0] + 0.1 * x[0] ** 3 - C[0] - 0.1 * C[0] ** 3])


CASES = [  # method, function, start, tolerance
    ("direct", tear, [0.0, 0.0], 1e-10),
    ("wegstein", tear, [0.0, 0.0], 1e-10),
    ("broyden", tear, [0.0, 0.0], 1e-10),
    ("newton", tear, [0.0, 0.0], 1e-10),
    ("secant", spec1, [0.0], 1e-10),
    ("bracket", spec1, [0.0], 1e-10),
    ("halving", spec1, [0.0], 1e-10),
    ("broyden-specs", spec, [0.0, 0.0], 1e-10),
    ("multivar", spec, [0.0, 0.0], 1e-10),
]


def fun_cost(fun, x0, calls=2000):
    x = np.array(x0, dtype=float)
    for _ in range(calls):  # warm up
        fun(x)
    t0 = time.process_time()
    for _ in range(calls):
        fun(x)
    return (time.process_time() - t0) / calls


def ours(method, fun, x0, tol, repeat):
    n = len(x0)
    bounds = [(-5.0, 5.0)] * n
    nspec = 0 if fun is tear else n
    t0 = time.process_time()
    for _ in range(repeat):
        r = cvb.converge(fun, x0, method=method, bounds=bounds, tol=tol, max_passes=500, nspec=nspec)
    return (time.process_time() - t0) / repeat, r.passes, r.converged


def scipy_hybr(fun, x0, tol, repeat):
    t0 = time.process_time()
    for _ in range(repeat):
        r = optimize.root(fun, x0, method="hybr", tol=tol)
    return (time.process_time() - t0) / repeat, r.nfev, r.success


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 9
    for method, fun, x0, tol in CASES:
        mine, theirs = [], []
        ours(method, fun, x0, tol, 50)  # warm up both sides
        scipy_hybr(fun, x0, tol, 50)
        for r in range(rounds):
            per_fun = fun_cost(fun, x0)
            sides = [0, 1] if r % 2 == 0 else [1, 0]
            for s in sides:
                if s == 0:
                    t, nfev, ok = ours(method, fun, x0, tol, 50)
                    mine.append((t - nfev * per_fun) / nfev)
                    ours_nfev, ours_ok = nfev, ok
                else:
                    t, nfev, ok = scipy_hybr(fun, x0, tol, 50)
                    theirs.append((t - nfev * per_fun) / nfev)
                    peer_nfev = nfev
        ratios = [a / b for a, b in zip(mine, theirs)]
        print(json.dumps({"kind": "python_overhead", "method": method, "ours_us": statistics.median(mine) * 1e6,
                          "scipy_hybr_us": statistics.median(theirs) * 1e6, "ratio": statistics.median(ratios),
                          "fun_us": per_fun * 1e6, "ours_nfev": ours_nfev, "ours_converged": ours_ok,
                          "scipy_nfev": peer_nfev, "rounds": rounds}), flush=True)


if __name__ == "__main__":
    main()
