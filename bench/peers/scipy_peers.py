#!/usr/bin/python3
"""SciPy's methods on the benchmark problems (loaded from the problems
library through ctypes): brentq and toms748 on one variable, root with hybr
and broyden1 on the systems, SLSQP and COBYLA on the constrained problems. Every
evaluation is counted, finite-difference ones included. One JSON object per
line on standard output."""
import ctypes
import json
import math
import sys

import numpy as np
from scipy import optimize

lib = ctypes.CDLL(sys.argv[1])
D = ctypes.c_double
P = ctypes.POINTER(D)
lib.cvbb_root_name.restype = ctypes.c_char_p
lib.cvbb_sys_name.restype = ctypes.c_char_p
lib.cvbb_con_name.restype = ctypes.c_char_p
lib.cvbb_root_eval.restype = D
lib.cvbb_root_eval.argtypes = [ctypes.c_int, D]
lib.cvbb_con_eval.restype = D
lib.cvbb_nlp_name.restype = ctypes.c_char_p
lib.cvbb_nlp_eval.restype = D


class Stop(Exception):
    pass


def emit(**kw):
    print(json.dumps(kw), flush=True)


def roots():
    for k in range(lib.cvbb_root_count()):
        a, b, x0, tol = D(), D(), D(), D()
        lib.cvbb_root_setup(k, ctypes.byref(a), ctypes.byref(b), ctypes.byref(x0), ctypes.byref(tol))
        name = lib.cvbb_root_name(k).decode()
        for label, method in (("brentq", optimize.brentq), ("toms748", optimize.toms748)):
            count = [0, 0, math.inf]

            def f(x):
                v = lib.cvbb_root_eval(k, x)
                count[0] += 1
                count[2] = min(count[2], abs(v))
                if count[1] == 0 and abs(v) <= tol.value:
                    count[1] = count[0]
                    raise Stop()
                return v

            try:
                method(f, a.value, b.value, xtol=1e-300, rtol=4 * np.finfo(float).eps, maxiter=500)
            except (Stop, ValueError, RuntimeError):
                pass
            emit(group="roots", problem=name, method=label, passes=count[1], error=count[2],
                 converged=count[1] > 0)


def systems():
    for k in range(lib.cvbb_sys_count()):
        n = lib.cvbb_sys_size(k)
        x0, lo, hi = (np.zeros(n) for _ in range(3))
        tol = D()
        lib.cvbb_sys_setup(k, x0.ctypes.data_as(P), lo.ctypes.data_as(P), hi.ctypes.data_as(P), ctypes.byref(tol))
        name = lib.cvbb_sys_name(k).decode()
        for label, method in (("scipy-hybr", "hybr"), ("broyden1", "broyden1")):
            count = [0, 0, math.inf]

            def f(x):
                x = np.ascontiguousarray(x, dtype=float)
                out = np.zeros(n)
                lib.cvbb_sys_eval(k, x.ctypes.data_as(P), out.ctypes.data_as(P))
                count[0] += 1
                m = float(np.max(np.abs(out)))
                if m < count[2]:
                    count[2] = m
                if count[1] == 0 and m <= tol.value:
                    count[1] = count[0]
                    raise Stop()
                return out

            try:
                if method == "hybr":
                    optimize.root(f, x0.copy(), method="hybr", options={"xtol": 1e-14, "maxfev": 400 * (n + 1)})
                else:
                    optimize.root(f, x0.copy(), method="broyden1", options={"maxiter": 400, "fatol": tol.value})
            except (Stop, ValueError, OverflowError, np.linalg.LinAlgError, FloatingPointError):
                pass
            except Exception:  # broyden1 raises its own NoConvergence
                pass
            emit(group="systems", problem=name, method=label, passes=count[1], error=count[2],
                 converged=count[1] > 0)


def constrained():
    for k in range(lib.cvbb_con_count()):
        n, m = lib.cvbb_con_size(k), lib.cvbb_con_constraints(k)
        x0, lo, hi = (np.zeros(n) for _ in range(3))
        fbest = D()
        lib.cvbb_con_setup(k, x0.ctypes.data_as(P), lo.ctypes.data_as(P), hi.ctypes.data_as(P), ctypes.byref(fbest))
        name = lib.cvbb_con_name(k).decode()
        count = [0]
        cache = {}

        def evaluate(x):
            key = tuple(np.asarray(x, dtype=float))
            if key not in cache:
                xx = np.ascontiguousarray(x, dtype=float)
                c = np.zeros(m)
                f = lib.cvbb_con_eval(k, xx.ctypes.data_as(P), c.ctypes.data_as(P))
                count[0] += 1  # objective and constraints come from one pass
                cache[key] = (f, c)
            return cache[key]

        res = optimize.minimize(lambda x: evaluate(x)[0], x0.copy(), method="SLSQP",
                                bounds=list(zip(lo, hi)),
                                constraints=[{"type": "ineq", "fun": lambda x: evaluate(x)[1]}],
                                options={"ftol": 1e-10, "maxiter": 500})
        f, c = evaluate(res.x)
        emit(group="constrained", problem=name, method="scipy-slsqp", passes=count[0], f=f,
             violation=float(max(0.0, -float(np.min(c)))), converged=bool(res.success))

        # COBYLA: SciPy's (1.10) takes no bounds, so they are two more
        # inequalities each; the final radius 1e-6, as NLopt's x tolerance.
        count[0] = 0
        cache.clear()
        res = optimize.minimize(lambda x: evaluate(x)[0], x0.copy(), method="COBYLA",
                                constraints=[{"type": "ineq", "fun": lambda x: evaluate(x)[1]},
                                             {"type": "ineq", "fun": lambda x: np.concatenate([x - lo, hi - x])}],
                                options={"rhobeg": 1.0, "tol": 1e-6, "maxiter": 5000})
        f, c = evaluate(res.x)
        outside = float(np.max(np.concatenate([lo - res.x, res.x - hi])))
        emit(group="constrained", problem=name, method="scipy-cobyla", passes=count[0], f=f,
             violation=float(max(0.0, -float(np.min(c)), outside)), converged=bool(res.success))


def nlp():
    for k in range(lib.cvbb_nlp_count()):
        n, m, meq = lib.cvbb_nlp_size(k), lib.cvbb_nlp_constraints(k), lib.cvbb_nlp_equalities(k)
        x0, lo, hi = (np.zeros(n) for _ in range(3))
        fbest = D()
        lib.cvbb_nlp_setup(k, x0.ctypes.data_as(P), lo.ctypes.data_as(P), hi.ctypes.data_as(P), ctypes.byref(fbest))
        name = lib.cvbb_nlp_name(k).decode()
        count = [0]
        cache = {}

        def evaluate(x):
            key = tuple(np.asarray(x, dtype=float))
            if key not in cache:
                xx = np.ascontiguousarray(x, dtype=float)
                c = np.zeros(max(m, 1))
                f = lib.cvbb_nlp_eval(k, xx.ctypes.data_as(P), c.ctypes.data_as(P))
                count[0] += 1  # objective and constraints come from one pass
                cache[key] = (f, c[:m])
            return cache[key]

        cons = []
        if meq > 0:
            cons.append({"type": "eq", "fun": lambda x: evaluate(x)[1][:meq]})
        if m > meq:
            cons.append({"type": "ineq", "fun": lambda x: evaluate(x)[1][meq:]})
        res = optimize.minimize(lambda x: evaluate(x)[0], x0.copy(), method="SLSQP",
                                bounds=list(zip(lo, hi)), constraints=cons,
                                options={"ftol": 1e-10, "maxiter": 500})
        f, c = evaluate(res.x)
        viol = max([0.0] + [abs(float(v)) for v in c[:meq]] + [-float(v) for v in c[meq:]])
        emit(group="nlp", problem=name, method="scipy-slsqp", passes=count[0], f=f,
             violation=viol, converged=bool(res.success))


roots()
systems()
constrained()
nlp()
