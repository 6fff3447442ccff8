#!/usr/bin/python3
"""The Williams-Otto plant (loaded from the plant library through ctypes):
our infeasible- and feasible-path SQP as the runner runs them, and SciPy's
SLSQP as a feasible-path peer: the recycle converged inside every
evaluation by the same inner tear block, derivatives by SLSQP's forward
differences, the variables scaled as in the reference run. Every flowsheet
pass is counted, inner ones and those of difference points included. One
JSON object per line on standard output."""
import ctypes
import json
import sys
import warnings

import numpy as np
from scipy import optimize

lib = ctypes.CDLL(sys.argv[1])
D = ctypes.c_double
P = ctypes.POINTER(D)
lib.cvbb_wo_select.argtypes = [ctypes.c_char_p]
lib.cvbb_wo_eval.restype = D
lib.cvbb_wo_eval.argtypes = [P, ctypes.c_int, P]
lib.cvbb_wo_optimize.argtypes = [P, ctypes.POINTER(ctypes.c_int)]


# SLSQP clips its own trial points to the bounds and says so each time.
warnings.filterwarnings("ignore", message="Values in x were outside bounds")


def emit(**kw):
    print(json.dumps(kw), flush=True)


def ours(method):
    lib.cvbb_wo_select(method.encode())
    roi, conv = D(), ctypes.c_int()
    passes = lib.cvbb_wo_optimize(ctypes.byref(roi), ctypes.byref(conv))
    emit(group="plant", problem="williams-otto", method=method, passes=passes, roi=roi.value,
         converged=bool(conv.value))


def slsqp(eps):
    n = lib.cvbb_wo_select(b"sqp-feasible")
    start, lo, hi = [], [], []
    for j in range(n):
        s, a, b = D(), D(), D()
        lib.cvbb_wo_decision(j, ctypes.byref(s), ctypes.byref(a), ctypes.byref(b))
        start.append(s.value)
        lo.append(a.value)
        hi.append(b.value)
    sc = np.array([1e4, 1e4, 100.0, 10.0, 0.1])
    cache = {}

    def at(z):
        key = tuple(z)
        if key not in cache:
            x = (np.asarray(z) * sc).astype(float)
            fp = D()
            roi = lib.cvbb_wo_eval(x.ctypes.data_as(P), n, ctypes.byref(fp))
            cache.clear()
            cache[key] = (roi, fp.value)
        return cache[key]

    res = optimize.minimize(lambda z: -at(z)[0], np.array(start) / sc, method="SLSQP",
                            bounds=list(zip(np.array(lo) / sc, np.array(hi) / sc)),
                            constraints=[{"type": "eq", "fun": lambda z: at(z)[1] / 1000.0}],
                            options={"ftol": 1e-10, "maxiter": 300, "eps": eps})
    roi, fp = at(res.x)
    emit(group="plant", problem="williams-otto", method="scipy-slsqp", eps=eps, passes=lib.cvbb_wo_passes(),
         roi=roi, converged=bool(res.success) and abs(fp) <= 0.01, evaluations=int(res.nfev))


for m in ("sqp", "sqp-feasible"):
    ours(m)
# SLSQP's difference step (on the scaled variables) at its default and at
# the steps around ours (1e-6 of each range): the report takes the peer's
# best run that reaches the optimum.
for eps in (1.4901161193847656e-08, 1e-7, 1e-6, 1e-5, 1e-4):
    slsqp(eps)
