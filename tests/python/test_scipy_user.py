"""A SciPy user's calls: root and minimize translated by renaming the
function, SciPy's forms of bounds and constraints, options=, SciPy's result
names; and what such a user expects of the defaults: a general F(x) = 0
solved by the default method, bounds that are held or refused, the best
point of a run that does not converge."""

import numpy as np
import pytest

import cvb

try:
    import scipy.optimize as spo
except ImportError:  # the comparisons below are skipped
    spo = None

needs_scipy = pytest.mark.skipif(spo is None, reason="SciPy is not installed (python3-scipy)")


def general(x):  # no recycle, nothing of the form G(X) - X
    return [x[0] - 1.0 + 0.1 * (x[1] - 2.0) * (x[2] - 3.0), x[1] ** 3 - 8.0, x[2] ** 2 - 9.0]


def scipy_root_example(x):  # the example of scipy.optimize.root's documentation
    return [x[0] + 0.5 * (x[0] - x[1]) ** 3 - 1.0, 0.5 * (x[1] - x[0]) ** 3 + x[1]]


@needs_scipy
@pytest.mark.parametrize("fun,x0", [(general, [0.5, 1.8, 3.5]), (scipy_root_example, [0.0, 0.0])])
def test_a_root_call_translates_by_renaming_the_function(fun, x0):
    ref = spo.root(fun, x0, (), "hybr", None, 1e-10, None, {"maxfev": 200})
    r = cvb.converge(fun, x0, (), "multivar", None, 1e-10, None, {"maxfev": 200})
    assert ref.success and r.success
    np.testing.assert_allclose(r.x, ref.x, atol=1e-8)
    # SciPy's names read cvb's fields.
    assert (r.success, r.status, r.nfev) == (r.converged, r.stop, r.passes) == (True, cvb.CONVERGED, r.passes)
    assert r.nit == r.passes and r.iterations == -1  # multivar counts no iterations apart from its passes
    np.testing.assert_array_equal(r.fun, r.f)
    assert r.nfev <= 2 * ref.nfev  # as cheap as SciPy's hybrid method, within a factor of two
    # The default method is the general solver.
    assert cvb.converge(fun, x0, tol=1e-10).passes == r.passes


@needs_scipy
def test_a_minimize_call_translates_and_every_form_of_bounds_and_constraints_agrees():
    def f(x):
        return (x[0] - 1) ** 2 + (x[1] - 2.5) ** 2

    dicts = [{"type": "ineq", "fun": lambda x: x[0] - 2 * x[1] + 2},
             {"type": "ineq", "fun": lambda x: -x[0] - 2 * x[1] + 6},
             {"type": "ineq", "fun": lambda x: -x[0] + 2 * x[1] + 2}]
    ref = spo.minimize(f, [2, 0], (), "SLSQP", None, None, None, ((0, None), (0, None)), dicts)
    forms = {
        "dicts, pairs": dict(bounds=((0, None), (0, None)), constraints=dicts),
        "Bounds, Linear": dict(bounds=spo.Bounds([0, 0], [np.inf, np.inf]),
                               constraints=spo.LinearConstraint([[1, -2], [-1, -2], [-1, 2]], [-2, -6, -2], np.inf)),
        "(lb, ub), Nonlinear": dict(bounds=([0, 0], [np.inf, np.inf]),
                                    constraints=[spo.NonlinearConstraint(lambda x: [x[0] - 2 * x[1], x[0] + 2 * x[1]],
                                                                         [-2, -np.inf], [np.inf, 6]), dicts[2]]),
    }
    for name, kw in forms.items():
        r = cvb.optimize(f, [2, 0], **kw)
        assert r.success, name
        np.testing.assert_allclose(r.x, ref.x, atol=1e-5, err_msg=name)
        assert r.fun == r.objective and r.nit == r.iterations and r.nfev == r.passes, name
    # One entry of constr a constraint of the caller, its rows as the method saw them.
    r = cvb.optimize(f, [2, 0], **forms["(lb, ub), Nonlinear"])
    assert [c.size for c in r.constr] == [2, 1]


def test_bounds_in_every_form_and_what_is_refused():
    f = lambda x: [x[0] - 0.5, x[1] - 0.25]  # noqa: E731
    for bounds in ([(0, 1), (0, 1)], ([0, 0], [1, 1]), ((0, 0), (1, 1))):
        assert cvb.converge(f, [0.1, 0.1], method="broyden-specs", bounds=bounds).success, bounds
    # With two variables both readings fit: the pairs win where they are sound.
    with pytest.raises(ValueError, match=r"start of x\[1\] outside its bounds"):
        cvb.converge(f, [0.1, 0.1], method="broyden-specs", bounds=[(0, 1), (2, 3)])
    with pytest.raises(ValueError, match=r"bounds\[0\] must have low below high"):
        cvb.converge(f, [0.1, 0.1], bounds=[(1, 0), (1, 0)])
    # The design-spec methods need both bounds on every spec variable;
    # the general solver none.
    for method in ("broyden-specs", "secant", "bracket", "halving", "broyden"):
        with pytest.raises(ValueError, match=r"design-spec variable x\[0\] has no lower and upper bound: %s needs"
                           % method):
            cvb.converge(lambda x: [x[0] ** 2 - 2], [1.0], method=method, nspec=1)
    assert cvb.converge(lambda x: [x[0] ** 2 - 2], [1.0]).success


def test_direct_substitution_holds_the_bounds_it_is_given():
    seen = []

    def runaway(x):  # G(X) = 100 X, F = G(X) - X
        seen.append(np.abs(x).max())
        return 99.0 * np.asarray(x)

    r = cvb.converge(runaway, [1.0, -1.0], method="direct", bounds=[(-10, 10)] * 2, max_passes=20)
    assert not r.success
    assert max(seen) == 10.0


def test_a_run_that_does_not_converge_ends_at_its_best_point():
    r = cvb.converge(lambda x: [1.0 + (x[0] - 3.0) ** 2], [1.0], method="direct", bounds=[(-100, 100)],
                     max_passes=6)
    assert not r.success and r.status != cvb.CONVERGED
    best = int(np.argmin(r.history["max_err_tol"]))
    assert best != len(r.history["max_err_tol"]) - 1  # the last point is another, kept in the history
    assert r.x_pass == best + 1
    np.testing.assert_array_equal(r.x, r.history["x"][best])
    assert r.max_err_tol == r.history["max_err_tol"][best]


def test_optimize_takes_its_scales_from_the_start_without_bounds():
    r = cvb.optimize(lambda x: (x[0] - 3.0) ** 2 + (x[1] + 1.0) ** 2, [0.5, 0.5])
    assert r.success
    np.testing.assert_allclose(r.x, [3.0, -1.0], atol=1e-4)
    # An optimum out of reach of the bounds taken from the start says so.
    far = cvb.optimize(lambda x: -x[0], [0.5])
    assert far.x[0] == pytest.approx(10.5) and "ends on a bound taken from the start point" in far.message


@pytest.mark.parametrize("call,message", [
    (lambda: cvb.converge(general, [0.5, 1.8, 3.5], options={"xtol": 1e-8}), "options has unknown key 'xtol'"),
    (lambda: cvb.converge(general, [0.5, 1.8, 3.5], jac=True), "jac=True"),
    (lambda: cvb.optimize(lambda x: x[0] ** 2, [1.0], options={"maxiter": 0}), "max_iterations must be between"),
    (lambda: cvb.optimize(lambda x: x[0] ** 2, [1.0], options="fast"), "options must be a dict"),
])
def test_options_and_jacobians_that_are_refused(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_options_set_the_methods_own_settings():
    capped = cvb.converge(general, [0.5, 1.8, 3.5], method="direct", options={"maxfev": 3})
    assert capped.passes == 3
    w = cvb.converge(lambda x: [0.5 * np.cos(x[1]) + 0.5 - x[0], 0.5 * np.sin(x[0]) + 0.2 - x[1]], [0.0, 0.0],
                     method="wegstein", options={"wait": 3, "qmin": -2.0})
    assert w.success


@pytest.mark.parametrize("method", ["sqp", "bobyqa", "complex"])
def test_an_optimization_that_does_not_converge_ends_at_its_best_point(method):
    seen = []

    def rosen(x):
        f = 100.0 * (x[1] - x[0] ** 2) ** 2 + (1.0 - x[0]) ** 2
        seen.append((np.array(x, dtype=float), f))
        return f

    r = cvb.optimize(rosen, [-1.2, 1.0], method=method, bounds=[(-2, 2)] * 2, max_passes=12)
    assert not r.success and r.passes == len(seen)
    best = min(range(len(seen)), key=lambda k: seen[k][1])
    assert r.x_pass == best + 1
    np.testing.assert_array_equal(r.x, seen[best][0])
    assert r.objective == seen[best][1]
