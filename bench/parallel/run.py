"""Wall time of a run whose flowsheet pass takes a fixed time, with the
difference stages on 1, 2, 4, 8 workers (the loop's threads, a process
pool, a local Dask cluster where installed), beside the ideal speed-up that
the run's pass structure allows.

    PYTHONPATH=build/python python3 bench/parallel/run.py [--sleep 0.02] [--n 16]

The model is a tear system x = g(x) of n variables converged by Newton:
every Newton step is one serial pass (the trial point) and a stage of n
independent difference points. Each pass sleeps --sleep seconds (a
flowsheet pass, which lets go of the GIL), so the times measure the
passes' overlap and the loop's overhead, not the arithmetic.
"""
import argparse
import concurrent.futures as cf
import math
import multiprocessing
import time

import numpy as np

import cvb


def model(x, n, pause):
    time.sleep(pause)
    return np.array([0.4 * np.cos(x[(i + 1) % n]) + 0.1 * (i % 7) - x[i] for i in range(n)])


def run(n, pause, **ahead):
    t0 = time.perf_counter()
    out = cvb.converge(model, np.zeros(n), args=(n, pause), method="newton", tol=1e-10, max_passes=10000, **ahead)
    return time.perf_counter() - t0, out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sleep", type=float, default=0.02)
    ap.add_argument("--n", type=int, default=16)
    a = ap.parse_args()
    t1, seq = run(a.n, a.sleep)
    stages = seq.iterations  # one Jacobian of n points per Newton step
    staged = stages * a.n
    serial = seq.passes - staged
    print("newton, %d variables, %.0f ms a pass: %d passes = %d serial + %d stages of %d"
          % (a.n, a.sleep * 1e3, seq.passes, serial, stages, a.n))
    print("%-10s %7s %9s %8s %8s %8s" % ("workers", "engine", "wall s", "speedup", "ideal", "of ideal"))
    print("%-10d %7s %9.2f %8.2f %8.2f %8s" % (1, "-", t1, 1.0, 1.0, "-"))
    engines = [("threads", lambda w: ({"workers": w}, None)),
               ("procs", lambda w: (None, cf.ProcessPoolExecutor(w, mp_context=multiprocessing.get_context("fork"))))]
    try:
        import distributed

        def dask(w):
            cluster = distributed.LocalCluster(n_workers=w, threads_per_worker=1, processes=True,
                                               dashboard_address=None)
            return None, (cluster, distributed.Client(cluster))
        engines.append(("dask", dask))
    except ImportError:
        print("(dask: distributed is not installed)")
    for name, make in engines:
        for w in (2, 4, 8):
            kwargs, pool = make(w)
            if name == "procs":
                with pool:
                    t, out = run(a.n, a.sleep, executor=pool)
            elif name == "dask":
                cluster, client = pool
                with cluster, client:
                    t, out = run(a.n, a.sleep, executor=client.get_executor())
            else:
                t, out = run(a.n, a.sleep, **kwargs)
            assert out.passes == seq.passes and out.x.tobytes() == seq.x.tobytes(), "not the sequential run"
            ideal = seq.passes / (serial + stages * math.ceil(a.n / w))
            print("%-10d %7s %9.2f %8.2f %8.2f %8.2f" % (w, name, t, t1 / t, ideal, (t1 / t) / ideal))


if __name__ == "__main__":
    main()
