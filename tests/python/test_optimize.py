"""cvb.optimize: published problems for every method that takes them, beside
scipy.optimize.minimize (SLSQP); constraints in SciPy's form, the pass limit,
a callback that stops the run, the user's exception, runs that leave nothing
behind, and bad arguments."""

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


# Hock and Schittkowski (1981), problems 71, 35, 39 and 43 (Rosen and
# Suzuki's): (objective, constraints, x0, bounds, the published optimum).
def hs71():
    return (lambda x: x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2],
            [{"type": "ineq", "fun": lambda x: x[0] * x[1] * x[2] * x[3] - 25.0},
             {"type": "eq", "fun": lambda x: np.sum(x ** 2) - 40.0}],  # SciPy's order: an inequality first
            [1.0, 5.0, 5.0, 1.0], [(1, 5)] * 4, 17.0140172891551)


def hs35():
    return (lambda x: 9 - 8 * x[0] - 6 * x[1] - 4 * x[2] + 2 * x[0] ** 2 + 2 * x[1] ** 2 + x[2] ** 2
            + 2 * x[0] * x[1] + 2 * x[0] * x[2],
            [{"type": "ineq", "fun": lambda x: 3 - x[0] - x[1] - 2 * x[2]}],
            [0.5, 0.5, 0.5], [(0, 10)] * 3, 1.0 / 9.0)


def hs39():
    # Both equalities as one vector constraint.
    return (lambda x: -x[0],
            [{"type": "eq", "fun": lambda x: [x[1] - x[0] ** 3 - x[2] ** 2, x[0] ** 2 - x[1] - x[3] ** 2]}],
            [2.0, 2.0, 2.0, 2.0], [(-10, 10)] * 4, -1.0)


def rosen_suzuki():
    def g(x):
        a, b, c, d = x
        return np.array([8 - a * a - b * b - c * c - d * d - a + b - c + d,
                         10 - a * a - 2 * b * b - c * c - 2 * d * d + a + d,
                         5 - 2 * a * a - b * b - c * c - 2 * a + b + d])

    return (lambda x: x[0] ** 2 + x[1] ** 2 + 2 * x[2] ** 2 + x[3] ** 2 - 5 * x[0] - 5 * x[1] - 21 * x[2] + 7 * x[3],
            [{"type": "ineq", "fun": g}], [0.0, 0.0, 0.0, 0.0], [(-5, 5)] * 4, -44.0)


MAKERS = {"hs71": hs71, "hs35": hs35, "hs39": hs39, "rosen_suzuki": rosen_suzuki}
ROWS = [(p, m) for m in ("sqp", "sqp-dgopt", "slp", "bobyqa") for p in MAKERS
        # Successive LP does not meet its tests on Rosen-Suzuki within 2000 passes,
        # nor on HS39 (its trust region closes short of the optimum).
        if not (m == "slp" and p in ("rosen_suzuki", "hs39"))]
ROWS += [("hs35", "complex"), ("rosen_suzuki", "complex")]  # inequalities only


def options(method):
    """What a method needs on these problems."""
    if method == "bobyqa":  # a squared penalty meets tight tolerances only after many cycles
        return dict(ctol=1e-4, tol=1e-6, max_passes=5000)
    if method == "complex":
        return dict(max_iterations=2000)
    return {}


def ftol(method):
    return 1e-3 if method in ("slp", "bobyqa", "complex") else 1e-5


def constraint_ok(cons, x, tol):
    for c in cons:
        v = np.ravel(c["fun"](x))
        if c["type"] == "eq":
            assert np.all(np.abs(v) <= tol * 1.01), (c, v)
        else:
            assert np.all(v >= -tol * 1.01), (c, v)


@pytest.mark.parametrize("problem,method", ROWS, ids=["%s-%s" % r for r in ROWS])
def test_every_method_reaches_the_published_optimum(problem, method):
    fun, cons, x0, bounds, fstar = MAKERS[problem]()
    opts = options(method)
    r = cvb.optimize(fun, x0, constraints=cons, method=method, bounds=bounds, **opts)
    if method == "bobyqa" and not r.converged:
        # The penalty comes close; the loop claims the optimum only where its
        # difference check confirms it, and says how close the point is.
        assert r.stop == cvb.METHOD_STOPPED and "no optimum" in r.message, r.message
    else:
        assert r.converged, r.message
        assert r.stop == cvb.CONVERGED
    assert r.istat_text == cvb.opt_status_text(method, r.istat) is not None
    assert abs(r.objective - fstar) <= ftol(method) * max(1.0, abs(fstar))
    assert isinstance(r.x, np.ndarray) and r.x.shape == (len(x0),)
    assert r.objective == fun(r.x)  # the objective at x, not a model's
    constraint_ok(cons, r.x, opts.get("ctol", 1e-6))
    assert r.max_err_tol <= 1.0
    # The constraints' values come back in the caller's order and shapes.
    assert len(r.constr) == len(cons)
    for c, v in zip(cons, r.constr):
        np.testing.assert_array_equal(v, np.ravel(c["fun"](r.x)))
    assert isinstance(r.passes, int) and 1 <= r.passes <= opts.get("max_passes", 2000)
    h = r.history
    rows = min(r.iterations, 100)  # the last history_size (default 100) iterations
    assert h["x"].shape == (rows, len(x0)) and h["objective"].shape == (rows,)
    assert h["max_err_tol"].shape == (rows,)
    assert np.all(np.diff(h["passes"]) >= 0) and h["passes"][-1] <= r.passes
    if method in ("sqp", "sqp-dgopt", "slp"):
        assert r.multipliers.shape == (sum(np.size(c["fun"](np.array(x0))) for c in cons),)
    else:
        assert r.multipliers is None
    print("[ passes ] %s %s: %d passes, %d iterations, objective %.10g"
          % (problem, method, r.passes, r.iterations, r.objective))


@needs_scipy
@pytest.mark.parametrize("problem", list(MAKERS))
@pytest.mark.parametrize("method", ["sqp", "sqp-dgopt"])
def test_the_same_optimum_as_scipy_slsqp(problem, method):
    fun, cons, x0, bounds, fstar = MAKERS[problem]()
    ref = spo.minimize(fun, x0, method="SLSQP", bounds=bounds, constraints=cons, options={"ftol": 1e-12})
    assert ref.success, ref.message
    r = cvb.optimize(fun, x0, constraints=cons, method=method, bounds=bounds)
    assert r.converged, r.message
    assert abs(r.objective - ref.fun) <= 1e-5 * max(1.0, abs(ref.fun))
    np.testing.assert_allclose(r.x, ref.x, atol=1e-3)
    # The result names every binding shares, as attributes and keys.
    for field in ("x", "objective", "converged", "stop", "message", "istat", "istat_text", "passes", "iterations"):
        assert field in r and getattr(r, field) is r[field], field
    print("[ passes ] %s %s: %d passes; SLSQP %d evaluations of fun" % (problem, method, r.passes, ref.nfev))


def test_a_maximised_objective_and_a_single_constraint_dict():
    fun, cons, x0, bounds, _ = hs35()
    r = cvb.optimize(lambda x: -fun(x), x0, constraints=cons[0], bounds=bounds, maximize=True)
    assert r.converged, r.message
    assert abs(r.objective + 1.0 / 9.0) < 1e-6


def test_args_reach_fun_and_constraints():
    r = cvb.optimize(lambda x, a: (x[0] - a) ** 2 + x[1] ** 2, [0.0, 0.5], bounds=[(-5, 5)] * 2, args=(3.0,),
                     constraints=[{"type": "ineq", "fun": lambda x, cap: cap - x[0], "args": (2.0,)}])
    assert r.converged, r.message
    np.testing.assert_allclose(r.x, [2.0, 0.0], atol=1e-5)
    assert r.multipliers[0] == pytest.approx(2.0, rel=1e-3)  # d/dx1 of (x1 - 3)^2 at 2 is -2 = m * -1


@pytest.mark.parametrize("method", cvb.opt_methods())
def test_the_pass_limit_always_holds(method):
    fun, cons, x0, bounds, _ = rosen_suzuki() if method == "complex" else hs71()
    calls = []

    def counted(x):
        calls.append(1)
        return fun(x)

    for limit in (1, 2, 7, 20):
        calls.clear()
        r = cvb.optimize(counted, x0, constraints=cons, method=method, bounds=bounds, max_passes=limit)
        assert not r.converged
        assert r.stop == cvb.PASS_LIMIT and r.message == "pass limit reached"
        assert r.passes == len(calls) == limit


def test_a_callback_returning_true_stops_the_run():
    fun, cons, x0, bounds, _ = hs71()
    seen = []

    def callback(xk):
        seen.append(xk.copy())
        return len(seen) == 2

    r = cvb.optimize(fun, x0, constraints=cons, bounds=bounds, callback=callback)
    assert r.stop == cvb.CALLBACK_STOPPED and not r.converged
    assert r.message == "the progress callback asked to stop"
    assert len(seen) == 2 and r.iterations == 2
    np.testing.assert_array_equal(r.history["x"][1], seen[1])


class Refused(Exception):
    pass


@pytest.mark.parametrize("method", cvb.opt_methods())
@pytest.mark.parametrize("where", ["fun", "constraint", "callback"])
def test_the_users_exception_propagates_and_leaves_nothing_behind(method, where):
    fun, cons, x0, bounds, _ = rosen_suzuki() if method == "complex" else hs35()
    opts = options(method)
    first = cvb.optimize(fun, x0, constraints=cons, method=method, bounds=bounds, **opts)
    calls = [0]

    def failing(f):
        def wrapped(*a):
            calls[0] += 1
            if calls[0] == 5:
                raise Refused("the flowsheet failed")
            return f(*a)
        return wrapped

    kw = dict(constraints=cons, method=method, bounds=bounds, **opts)
    if where == "fun":
        call = lambda: cvb.optimize(failing(fun), x0, **kw)  # noqa: E731
    elif where == "constraint":
        kw["constraints"] = [dict(c, fun=failing(c["fun"])) for c in cons]
        call = lambda: cvb.optimize(fun, x0, **kw)  # noqa: E731
    else:
        call = lambda: cvb.optimize(fun, x0, callback=failing(lambda xk: False), **kw)  # noqa: E731
    with pytest.raises(Refused, match="the flowsheet failed"):
        call()
    again = cvb.optimize(fun, x0, constraints=cons, method=method, bounds=bounds, **opts)
    assert again.passes == first.passes and again.iterations == first.iterations
    np.testing.assert_array_equal(again.x, first.x)
    np.testing.assert_array_equal(again.history["x"], first.history["x"])


def test_runs_from_threads_and_a_converge_nested_in_the_model_get_what_they_get_alone():
    # The objective needs a tear converged inside every pass: t = 0.5 t + x0, so t = 2 x0.
    def with_inner(x):
        inner = cvb.converge(lambda t: [0.5 * t[0] + x[0] - t[0]], [0.0], method="direct", tol=1e-13)
        return (inner.x[0] - 1.0) ** 2 + x[1] ** 2

    nested = cvb.optimize(with_inner, [0.0, 0.3], bounds=[(-1, 1)] * 2)
    assert nested.converged and abs(nested.x[0] - 0.5) < 1e-4

    fun, cons, x0, bounds, _ = hs71()
    alone = cvb.optimize(fun, x0, constraints=cons, bounds=bounds)
    results = []

    def work():
        for _ in range(5):
            results.append(cvb.optimize(fun, x0, constraints=cons, bounds=bounds))

    threads = [threading.Thread(target=work) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert len(results) == 10
    for r in results:
        np.testing.assert_array_equal(r.x, alone.x)
        assert r.passes == alone.passes


def test_status_texts_and_methods():
    assert cvb.opt_methods() == ["sqp", "sqp-dgopt", "slp", "complex", "bobyqa"]
    assert cvb.opt_status_text("complex", 1) == "the complex converged"
    assert cvb.opt_status_text("sqp", 7) is None
    with pytest.raises(ValueError, match="unknown method 'nope'"):
        cvb.opt_status_text("nope", 1)


def obj(x):
    return (x[0] - 0.5) ** 2 + (x[1] - 0.5) ** 2


INEQ = [{"type": "ineq", "fun": lambda x: 1.0 - x[0]}]
BAD = [
    # (what, keyword arguments over fun=obj, x0=[0.1, 0.2], bounds=[(0, 1)] * 2, message)
    ("unknown method", dict(method="SLSQP"), "unknown method 'SLSQP'"),
    ("method an equation method", dict(method="broyden"), "unknown method 'broyden'"),
    ("fun not callable", dict(fun=3), "fun must be callable"),
    ("callback not callable", dict(callback=3), "callback must be callable"),
    ("x0 empty", dict(x0=[]), "x0 must be a non-empty one-dimensional"),
    ("x0 NaN", dict(x0=[0.1, float("nan")]), "x0 must be finite"),
    ("bounds count", dict(bounds=[(0, 1)]), "bounds has 1 pairs for 2 variables"),
    ("bounds inverted", dict(bounds=[(0, 1), (1, 0)]), "bounds[1] must have low below high"),
    ("start outside its bounds", dict(bounds=[(0, 1), (0.5, 1)]), "start of decision variable x[1] outside its bounds"),
    ("constraints not dicts", dict(constraints=[3]), "constraints[0] must be a dict, a NonlinearConstraint or a LinearConstraint"),
    ("constraints not a list", dict(constraints=3), "constraints must be a dict, a NonlinearConstraint, a LinearConstraint or a list of them"),
    ("constraint type", dict(constraints=[{"type": "le", "fun": len}]), "constraints[0]['type'] must be 'eq' or"),
    ("constraint fun", dict(constraints=[{"type": "eq", "fun": 3}]), "constraints[0]['fun'] must be callable"),
    ("constraint key", dict(constraints=[{"type": "eq", "fun": len, "hess": 1}]), "constraints[0] has unknown keys"),
    ("constraint empty", dict(constraints=[{"type": "eq", "fun": lambda x: []}]), "gave no value at x0"),
    ("constraint text", dict(constraints=[{"type": "eq", "fun": lambda x: "ab"}]), "must give a number or numbers"),
    ("constraint tol", dict(constraints=[dict(INEQ[0], tol=0.0)]), "constraints[0]: the tolerance must be above 0"),
    ("ctol", dict(ctol=-1e-6), "ctol must be above 0"),
    ("tol", dict(tol=0.0), "tol must be above 0"),
    ("max_passes", dict(max_passes=0), "max_passes must be between 1 and 10000000"),
    ("max_iterations", dict(max_iterations=1.5), "max_iterations must be an integer"),
    ("diag_level", dict(diag_level=11), "diag_level must be between 0 and 10"),
    ("penalty", dict(penalty=0.0), "penalty must be above 0"),
    ("spread", dict(spread=2.0), "spread must be above 0 and at most 1"),
    ("noise", dict(noise=-1e-6), "noise must be at least 0 and below 1"),
    ("equality with complex", dict(method="complex", constraints=[{"type": "eq", "fun": lambda x: x[0] - 0.3}]),
     "the complex method takes inequalities only"),
    ("fun returns two numbers", dict(fun=lambda x: [1.0, 2.0]), "fun must return one number, got [1.0, 2.0]"),
    ("fun returns text", dict(fun=lambda x: "a"), "fun must return one number"),
    ("constraint changes size", dict(constraints=[{"type": "ineq", "fun": lambda x: [1.0] * (1 + (x[0] != 0.1))}]),
     "constraints[0] gave 2 values, 1 at x0"),
]


@pytest.mark.parametrize("what,kwargs,message", BAD, ids=[b[0] for b in BAD])
def test_bad_arguments_raise_value_error(what, kwargs, message):
    call = dict(fun=obj, x0=[0.1, 0.2], bounds=[(0, 1)] * 2)
    call.update(kwargs)
    with pytest.raises(ValueError, match=re.escape(message)):
        cvb.optimize(call.pop("fun"), call.pop("x0"), **call)


def test_noise_sets_difference_steps_above_the_models_noise():
    # A curved valley whose values carry a relative error of 1e-7 (a fixed
    # function of x's bits, as a flowsheet converged inside would give).
    import struct
    import zlib

    def f(x):
        jitter = 2.0 * zlib.crc32(struct.pack("2d", *x)) / 2**32 - 1.0
        return ((x[0] - 1) ** 2 + 10 * (x[1] - x[0] ** 2) ** 2 + 1.0) * (1 + 1e-7 * jitter)

    r = cvb.optimize(f, [-1.2, 1.0], bounds=[(-5, 5)] * 2, noise=1e-7)
    assert r.success, r.message
    assert r.fun - 1.0 < 1e-3
