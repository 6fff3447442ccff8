"""Classic systems F(x) = 0 without bounds (More, Garbow and Hillstrom 1981,
and two small coupled ones): the passes of cvb's default method (multivar)
and of Broyden for tear streams beside the evaluations of SciPy's hybrid
method (root, "hybr"), each to |F| <= 1e-8. Run with the interpreter cvb is
built for (cvb from build/python unless PYTHONPATH gives one):

    /usr/bin/python3 bench/general/run.py
"""
import os
import pathlib
import sys

import numpy as np
import scipy.optimize as spo

if "PYTHONPATH" not in os.environ:
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "build" / "python"))
import cvb  # noqa: E402


def rosenbrock(x):
    return [10 * (x[1] - x[0] ** 2), 1 - x[0]]


def powell_badly_scaled(x):
    return [1e4 * x[0] * x[1] - 1, np.exp(-x[0]) + np.exp(-x[1]) - 1.0001]


def helical_valley(x):
    theta = np.arctan2(x[1], x[0]) / (2 * np.pi)
    return [10 * (x[2] - 10 * theta), 10 * (np.hypot(x[0], x[1]) - 1), x[2]]


def trigonometric(x):
    n = len(x)
    c = np.sum(np.cos(x))
    return [n - c + (i + 1) * (1 - np.cos(x[i])) - np.sin(x[i]) for i in range(n)]


def broyden_tridiagonal(x):
    p = np.concatenate(([0.0], x, [0.0]))
    return [(3 - 2 * p[i]) * p[i] - p[i - 1] - 2 * p[i + 1] + 1 for i in range(1, len(x) + 1)]


def coupled(x):
    return [x[0] - 1.0 + 0.1 * (x[1] - 2.0) * (x[2] - 3.0), x[1] ** 3 - 8.0, x[2] ** 2 - 9.0]


def scipy_root_example(x):
    return [x[0] + 0.5 * (x[0] - x[1]) ** 3 - 1.0, 0.5 * (x[1] - x[0]) ** 3 + x[1]]


PROBLEMS = [
    ("rosenbrock", rosenbrock, [-1.2, 1.0]),
    ("powell-badly-scaled", powell_badly_scaled, [0.0, 1.0]),
    ("helical-valley", helical_valley, [-1.0, 0.0, 0.0]),
    ("trigonometric-5", trigonometric, [0.2] * 5),
    ("broyden-tridiagonal-5", broyden_tridiagonal, [-1.0] * 5),
    ("coupled-3", coupled, [0.5, 1.8, 3.5]),
    ("scipy-root-example", scipy_root_example, [0.0, 0.0]),
]


def solved(fun, x):
    return bool(np.max(np.abs(fun(x))) <= 1e-8)


def main():
    print("%-22s %-20s %-20s %-20s" % ("problem", "multivar (default)", "broyden (tears)", "scipy hybr"))
    for name, fun, x0 in PROBLEMS:
        cells = []
        for method in ("multivar", "broyden"):
            r = cvb.converge(fun, x0, method=method, tol=1e-8, max_passes=500)
            cells.append("%s %d" % ("ok" if r.success and solved(fun, r.x) else "FAIL", r.nfev))
        s = spo.root(fun, x0, method="hybr", tol=1e-12)
        cells.append("%s %d" % ("ok" if solved(fun, s.x) else "FAIL", s.nfev))
        print("%-22s %-20s %-20s %-20s" % (name, *cells))


if __name__ == "__main__":
    main()
