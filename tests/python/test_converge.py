"""cvb.converge: every method on a table of problems, SciPy's conventions and
answers, the pass limit, a callback that stops the run, the user's
exception, runs that leave nothing behind, and bad arguments."""

import math
import re
import threading

import numpy as np
import pytest

import cvb

try:
    import scipy.optimize as spo
except ImportError:  # the comparisons below are skipped
    spo = None

needs_scipy = pytest.mark.skipif(spo is None, reason="SciPy is not installed (python3-scipy)")


def tears_linear(x):  # fixed point x = g(x): F = g(x) - x
    return [0.5 * x[1] + 1.0 - x[0], 0.25 * x[0] + 0.5 - x[1]]


def tears_trig(x):
    return [0.5 * math.cos(x[1]) + 0.5 - x[0], 0.5 * math.sin(x[0]) + 0.2 - x[1]]


def circle(x):
    return np.array([x[0] ** 2 + x[1] ** 2 - 2.0, x[0] - x[1]])


def scipy_root_example(x):  # the example of scipy.optimize.root's documentation
    return [x[0] + 0.5 * (x[0] - x[1]) ** 3 - 1.0, 0.5 * (x[1] - x[0]) ** 3 + x[1]]


PROBLEMS = [
    # (method, fun, x0, bounds, tol, nspec)
    ("direct", tears_linear, [0.0, 0.0], None, 1e-9, None),
    ("wegstein", tears_trig, [0.0, 0.0], [(-10, 10)] * 2, 1e-9, None),
    ("broyden", tears_trig, [0.0, 0.0], None, 1e-9, None),
    ("newton", tears_linear, [0.0, 0.0], [(None, None), (-np.inf, np.inf)], 1e-9, None),
    ("secant", lambda x: x[0] ** 2 - 2.0, [1.0], [(0, 2)], 1e-10, None),
    ("bracket", lambda x: [math.exp(x[0]) - 3.0], 0.5, [(0, 3)], 1e-10, None),
    ("halving", lambda x: x ** 3 - 0.5, [0.5], [(0, 1)], 1e-10, None),
    ("broyden-specs", circle, [0.5, 0.5], [(-5, 5)] * 2, 1e-6, None),
    ("multivar", circle, [0.5, 0.5], [(-5, 5)] * 2, 1e-10, None),
    ("broyden", circle, [0.5, 0.5], [(-5, 5)] * 2, 1e-9, 2),
]


@pytest.mark.parametrize("method,fun,x0,bounds,tol,nspec", PROBLEMS, ids=[p[0] for p in PROBLEMS])
def test_every_method_converges_with_the_shared_result_names(method, fun, x0, bounds, tol, nspec):
    r = cvb.converge(fun, x0, method=method, bounds=bounds, tol=tol, nspec=nspec)
    assert r.converged, r.message
    assert r.stop == cvb.CONVERGED and r.message == "every error within its tolerance"
    n = np.size(x0)
    assert isinstance(r.x, np.ndarray) and r.x.shape == (n,)
    assert isinstance(r.f, np.ndarray) and r.f.shape == (n,)
    assert np.all(np.abs(np.ravel(fun(r.x))) <= tol)
    np.testing.assert_array_equal(r.f, np.ravel(fun(r.x)))
    assert isinstance(r.passes, int) and r.passes >= 1
    assert r.istat_text == cvb.status_text(method, r.istat)  # None where the kernel gives it no meaning
    if method == "newton":  # its steps, apart from the passes of its difference Jacobians
        assert 1 <= r.iterations < r.passes
    else:
        assert r.iterations == -1
    h = r.history
    rows = min(r.passes, 100)  # the last history_size (default 100) passes
    assert h["x"].shape == (rows, n) and h["f"].shape == (rows, n) and h["max_err_tol"].shape == (rows,)
    np.testing.assert_array_equal(h["x"][0], np.ravel(x0))
    np.testing.assert_array_equal(h["x"][-1], r.x)
    assert h["max_err_tol"][-1] <= 1.0 < h["max_err_tol"][0]
    assert r["x"] is r.x  # a dict with attributes, as SciPy's results are


@needs_scipy
@pytest.mark.parametrize("method", ["multivar", "broyden-specs", "broyden"])
def test_the_same_root_as_scipy_root(method):
    ref = spo.root(scipy_root_example, [0.0, 0.0], method="hybr")
    assert ref.success
    # The specs-only Broyden method counts steps below 1e-5 relative as not
    # moving: its tolerance must not ask for less.
    tol = 1e-6 if method == "broyden-specs" else 1e-8
    r = cvb.converge(scipy_root_example, [0.0, 0.0], method=method, bounds=[(-2, 2)] * 2, tol=tol,
                     nspec=2 if method == "broyden" else None)
    assert r.converged, r.message
    np.testing.assert_allclose(r.x, ref.x, atol=1e-5)


@needs_scipy
@pytest.mark.parametrize("method", ["secant", "bracket", "halving"])
def test_the_same_root_as_scipy_brentq(method):
    f = lambda x: math.cos(x) - x  # noqa: E731
    ref = spo.brentq(f, 0.0, 1.0, xtol=1e-14)
    r = cvb.converge(lambda x: [f(x[0])], [0.5], method=method, bounds=[(0, 1)], tol=1e-11)
    assert r.converged, r.message
    assert abs(r.x[0] - ref) < 1e-9


@pytest.mark.parametrize("method", cvb.methods())
def test_the_pass_limit_always_holds(method):
    one = method in ("secant", "bracket", "halving")
    calls = []

    def no_root(x):
        calls.append(1)
        g = 1.0 + x[0] ** 2 / (1.0 + x[0] ** 2)  # at least 1 everywhere
        return [g] if one else [g, 1.0 + abs(x[1]) / (1.0 + abs(x[1]))]

    x0 = [0.5] if one else [0.5, 0.5]
    for limit in (1, 3, 25):
        calls.clear()
        r = cvb.converge(no_root, x0, method=method, bounds=[(-3, 3)] * len(x0), max_passes=limit)
        assert not r.converged
        assert r.stop in (cvb.PASS_LIMIT, cvb.METHOD_STOPPED), r.message
        assert r.passes == len(calls) <= limit
        if r.stop == cvb.PASS_LIMIT:
            assert r.passes == limit and r.message == "pass limit reached"


def test_a_callback_returning_true_stops_the_run():
    seen = []

    def callback(x, f):
        seen.append((x.copy(), f.copy()))
        return len(seen) == 2

    r = cvb.converge(tears_linear, [0.0, 0.0], method="direct", tol=1e-12, callback=callback)
    assert r.stop == cvb.CALLBACK_STOPPED and not r.converged
    assert r.message == "the progress callback asked to stop"
    assert r.passes == 2 and len(seen) == 2
    np.testing.assert_array_equal(seen[1][0], r.x)
    np.testing.assert_array_equal(seen[0][0], [0.0, 0.0])


class Refused(Exception):
    pass


@pytest.mark.parametrize("method,fun,x0,bounds,tol,nspec", PROBLEMS, ids=[p[0] for p in PROBLEMS])
def test_the_users_exception_propagates_and_leaves_nothing_behind(method, fun, x0, bounds, tol, nspec):
    first = cvb.converge(fun, x0, method=method, bounds=bounds, tol=tol, nspec=nspec)
    calls = [0]

    def failing(x):
        calls[0] += 1
        if calls[0] == 3:
            raise Refused("the flowsheet failed at pass 3")
        return fun(x)

    with pytest.raises(Refused, match="the flowsheet failed at pass 3"):
        cvb.converge(failing, x0, method=method, bounds=bounds, tol=tol, nspec=nspec)
    again = cvb.converge(fun, x0, method=method, bounds=bounds, tol=tol, nspec=nspec)
    assert again.passes == first.passes
    np.testing.assert_array_equal(again.x, first.x)
    np.testing.assert_array_equal(again.history["x"], first.history["x"])


def test_an_exception_in_the_callback_propagates():
    def callback(x, f):
        raise KeyError("from the callback")

    with pytest.raises(KeyError, match="from the callback"):
        cvb.converge(tears_linear, [0.0, 0.0], callback=callback)


def test_args_are_passed_on():
    r = cvb.converge(lambda x, a, b: [a * x[0] - b], [0.5], method="secant", bounds=[(0, 2)], tol=1e-12,
                     args=(2.0, 3.0))
    assert r.converged and abs(r.x[0] - 1.5) < 1e-10


def test_runs_from_threads_and_a_run_nested_in_fun_get_what_they_get_alone():
    def inner_solved(x):
        # A tear block converged inside each pass of an outer spec block.
        inner = cvb.converge(lambda t: [0.5 * t[0] + x[0] - t[0]], [0.0], method="direct", tol=1e-13)
        return [inner.x[0] - 1.0]  # t = 2 x, so x = 0.5

    nested = cvb.converge(inner_solved, [0.2], method="secant", bounds=[(0, 1)], tol=1e-9)
    assert nested.converged and abs(nested.x[0] - 0.5) < 1e-8

    alone = [cvb.converge(tears_trig, [0.0, 0.0]), cvb.converge(circle, [0.5, 0.5], method="multivar",
                                                               bounds=[(-5, 5)] * 2)]
    results = {}

    def work(k):
        for _ in range(10):
            if k == 0:
                results.setdefault(k, []).append(cvb.converge(tears_trig, [0.0, 0.0]))
            else:
                results.setdefault(k, []).append(cvb.converge(circle, [0.5, 0.5], method="multivar",
                                                              bounds=[(-5, 5)] * 2))

    threads = [threading.Thread(target=work, args=(k,)) for k in (0, 1)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for k in (0, 1):
        assert len(results[k]) == 10
        for r in results[k]:
            np.testing.assert_array_equal(r.x, alone[k].x)
            assert r.passes == alone[k].passes


def test_status_text_reads_the_kernels_table_and_messages_are_the_runs_own():
    assert cvb.status_text("multivar", 14) == "iteration limit of the solver reached"
    assert cvb.status_text("direct", 0) is None
    for _ in range(2):  # the second run's messages are its own, not the first's too
        r = cvb.converge(lambda x: [1.0 + x[0]], [0.5], method="halving", bounds=[(0, 1)])
        assert r.stop == cvb.METHOD_STOPPED and r.istat == 13
        assert r.message == cvb.status_text("halving", r.istat)
        assert r.messages.count("INHALF") == 1, r.messages
    assert cvb.converge(tears_linear, [0.0, 0.0]).messages == ""


def test_a_converged_multivariable_run_reads_as_done_in_every_language():
    r = cvb.converge(circle, [0.5, 0.5], method="multivar", bounds=[(-5, 5)] * 2, tol=1e-10)
    assert r.converged
    text = cvb.status_text("multivar", r.istat)
    assert text is not None and "to evaluate" not in text
    assert r.istat_text == text
    # The words of the one table, which C and Fortran read as well.
    assert text == "normal return with a new point" if r.istat == 2 else r.istat == 0


def ok(x):
    return [x[0] - 0.5, x[1] - 0.5]


BAD = [
    # (what, keyword arguments over fun=ok, x0=[0.1, 0.2], message)
    ("unknown method", dict(method="hybr"), "unknown method 'hybr'"),
    ("method not a name", dict(method=3), "unknown method 3"),
    ("fun not callable", dict(fun=3), "fun must be callable"),
    ("callback not callable", dict(callback=3), "callback must be callable"),
    ("x0 empty", dict(x0=[]), "x0 must be a non-empty one-dimensional"),
    ("x0 two-dimensional", dict(x0=[[0.1, 0.2]]), "x0 must be a non-empty one-dimensional"),
    ("x0 not numbers", dict(x0=["a", "b"]), "x0 must be a sequence of numbers"),
    ("x0 NaN", dict(x0=[0.1, math.nan]), "x0 must be finite"),
    ("bounds count", dict(bounds=[(0, 1)]), "bounds has 1 pairs for 2 variables"),
    ("bounds not pairs", dict(bounds=[0, 1]), "bounds[0] must be a (low, high) pair"),
    ("bounds not a list", dict(bounds=3), "bounds must be a list of (low, high) pairs"),
    ("bounds inverted", dict(bounds=[(0, 1), (1, 0)]), "bounds[1] must have low below high"),
    ("bound NaN", dict(bounds=[(math.nan, 1), (0, 1)]), "bounds[0] low is NaN"),
    ("bound not a number", dict(bounds=[("a", 1), (0, 1)]), "bounds[0] low must be a number"),
    ("start outside its bounds", dict(bounds=[(0, 1), (0.5, 1)]), "start of x[1] outside its bounds"),
    ("tol zero", dict(tol=0.0), "tol must not be zero or NaN"),
    ("tol NaN in one", dict(tol=[1e-6, math.nan]), "tol must not be zero or NaN"),
    ("tol shape", dict(tol=[1e-6, 1e-6, 1e-6]), "tol must be a number or one number per variable"),
    ("max_passes zero", dict(max_passes=0), "max_passes must be between 1 and 10000000"),
    ("max_passes float", dict(max_passes=2.5), "max_passes must be an integer"),
    ("nspec", dict(nspec=3), "nspec must be between 0 and 2"),
    ("one-spec method, two variables", dict(method="secant"), "secant converges one design spec"),
    ("tear method with a spec", dict(method="direct", nspec=1), "direct converges tear streams only"),
    ("diag_level", dict(diag_level=11), "diag_level must be between 0 and 10"),
    ("q", dict(qmin=1.0), "qmin must not be above qmax"),
    ("max_step", dict(max_step=0.0), "max_step must be above 0"),
    ("first_step", dict(first_step=-1.0), "first_step must be above 0"),
    ("fun returns too few", dict(fun=lambda x: [1.0]), "fun must return 2 numbers (one per variable), got [1.0]"),
    ("fun returns text", dict(fun=lambda x: "ab"), "fun must return 2 numbers"),
]


@pytest.mark.parametrize("what,kwargs,message", BAD, ids=[b[0] for b in BAD])
def test_bad_arguments_raise_value_error(what, kwargs, message):
    call = dict(fun=ok, x0=[0.1, 0.2])
    call.update(kwargs)
    with pytest.raises(ValueError, match=re.escape(message)):
        cvb.converge(call.pop("fun"), call.pop("x0"), **call)


@pytest.mark.parametrize("call,message", [
    (lambda: cvb.status_text("nope", 0), "unknown method 'nope'"),
    (lambda: cvb.run("nope"), "unknown case 'nope' (the cases: recycle, cavett"),
    (lambda: cvb.run(3), "case must be a case name"),
    (lambda: cvb.run("recycle", method="secant"), "method secant does not fit case recycle"),
    (lambda: cvb.run("recycle", method="nope"), "unknown method 'nope'"),
    (lambda: cvb.run("recycle", max_passes=0), "max_passes must be between 1 and 1000000"),
    (lambda: cvb.run("recycle", diag=-1), "diag must be between 0 and 10"),
], ids=["status_text method", "run case", "run case type", "run method fit", "run method", "run max_passes",
        "run diag"])
def test_bad_arguments_of_the_other_entry_points(call, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        call()


def test_scipys_result_names_read_the_shared_fields():
    r = cvb.converge(lambda x: [x[0] ** 2 - 2], [1.0], method="secant", bounds=[(0, 2)], tol=1e-10)
    # status agrees with success (0, as SciPy's methods have it); nit counts
    # the passes of a method that counts no iterations of its own.
    assert (r.success, r.nfev, r.status) == (r.converged, r.passes, r.stop) == (True, r.passes, cvb.CONVERGED)
    assert r.iterations == -1 and r.nit == r.passes
    assert r["fun"] is r["f"] and r.fun is r.f
    o = cvb.optimize(lambda x: (x[0] - 1) ** 2, [0.0], bounds=[(-2, 2)])
    assert o.fun == o.objective and o["success"] == o.converged
    assert "fun" not in o.keys() and "success" in dir(o)
    with pytest.raises(AttributeError):
        r.no_such_field
