"""Difference stages evaluated ahead: threads (workers=), any executor
(executor=), a local Dask cluster. Every run is the one-point-at-a-time
run bit for bit."""
import concurrent.futures as cf
import multiprocessing
import threading
import time

import numpy as np
import pytest

import cvb

N = 4


def tears(x, shift=0.0):
    """A tear system x = g(x), F = g(x) - x; module level, so it pickles."""
    return np.array([0.4 * np.cos(x[(i + 1) % N]) + 0.1 * i + shift - x[i] for i in range(N)])


def hs71(x):
    return x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2]


def hs71_sumsq(x):
    return x @ x - 40.0


def hs71_prod(x):
    return np.prod(x) - 25.0


def failing(x):
    if x[0] != 0.0:
        raise ArithmeticError("flowsheet failed at %r" % (x,))
    return tears(x)


HS71 = dict(x0=[1, 5, 5, 1], bounds=[(1, 5)] * 4,
            constraints=[{"type": "eq", "fun": hs71_sumsq}, {"type": "ineq", "fun": hs71_prod}])


def same_run(a, b):
    for key in ("stop", "message", "istat", "passes", "iterations"):
        assert a[key] == b[key], key
    assert a.x.tobytes() == b.x.tobytes()
    assert a.history["x"].tobytes() == b.history["x"].tobytes()


def fork_pool(k):
    return cf.ProcessPoolExecutor(k, mp_context=multiprocessing.get_context("fork"))


@pytest.mark.parametrize("ahead", ["threads", "thread-executor", "processes"])
def test_newton_on_workers_is_the_sequential_run(ahead):
    seq = cvb.converge(tears, np.zeros(N), method="newton", tol=1e-12, args=(0.05,))
    if ahead == "threads":
        par = cvb.converge(tears, np.zeros(N), method="newton", tol=1e-12, args=(0.05,), workers=3)
    else:
        with (cf.ThreadPoolExecutor(3) if ahead == "thread-executor" else fork_pool(2)) as ex:
            par = cvb.converge(tears, np.zeros(N), method="newton", tol=1e-12, args=(0.05,), executor=ex)
    assert seq.converged
    same_run(seq, par)
    assert par.unused_evaluations == 0


def test_optimize_takes_an_executor_for_picklable_models():
    seq = cvb.optimize(hs71, **HS71)
    with fork_pool(2) as ex:
        par = cvb.optimize(hs71, executor=ex, **HS71)
    same_run(seq, par)
    assert seq.converged


def test_a_workers_exception_reaches_the_caller_as_raised():
    with pytest.raises(ArithmeticError, match="flowsheet failed"):
        cvb.converge(failing, np.zeros(N), method="newton", workers=2)
    with fork_pool(2) as ex, pytest.raises(ArithmeticError, match="flowsheet failed"):
        cvb.converge(failing, np.zeros(N), method="newton", executor=ex)


def test_threads_really_call_at_once():
    seen = set()

    def fun(x):
        seen.add(threading.get_ident())
        time.sleep(0.02)  # a flowsheet pass that lets go of the GIL
        return tears(x)

    out = cvb.converge(fun, np.zeros(N), method="newton", tol=1e-12, workers=4)
    assert out.converged
    assert len(seen) > 1


@pytest.mark.parametrize("kwargs, why", [
    (dict(workers=0), "workers must be between 1 and 1024"),
    (dict(workers=2, executor=cf.ThreadPoolExecutor(1)), "give workers or executor, not both"),
    (dict(executor=object()), "executor must be a concurrent.futures.Executor"),
])
def test_bad_workers_and_executors_are_refused(kwargs, why):
    with pytest.raises(ValueError, match=why):
        cvb.converge(tears, np.zeros(N), method="newton", **kwargs)


def test_a_local_dask_cluster_converges_a_case():
    distributed = pytest.importorskip("distributed", reason="Dask distributed is not installed "
                                      "(scripts/install-deps.sh installs python3-distributed)")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as c, \
            distributed.Client(c) as client:
        out = cvb.converge(tears, np.zeros(N), method="newton", tol=1e-12, executor=client.get_executor())
    seq = cvb.converge(tears, np.zeros(N), method="newton", tol=1e-12)
    same_run(seq, out)


def with_inner_block(x):
    """Converges a design spec inside each pass, as a nested block does."""
    target = 2.0 + x[0] ** 2
    inner = cvb.converge(lambda s: [s[0] ** 2 - target], [1.0], method="secant", bounds=[(0, 10)], tol=1e-12)
    f = tears(x)
    f[0] += 0.01 * (inner.x[0] - np.sqrt(target))
    return f


def test_runs_nested_in_worker_threads_go_ahead():
    seq = cvb.converge(with_inner_block, np.zeros(N), method="newton", tol=1e-10)
    par = cvb.converge(with_inner_block, np.zeros(N), method="newton", tol=1e-10, workers=3)
    assert seq.converged
    same_run(seq, par)
