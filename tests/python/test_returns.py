"""What the user's functions return is taken only as real numbers: None and
complex values raise, for every n, at the first point and at a later one,
where a cast would make them NaN or drop the imaginary part."""

import warnings

import numpy as np
import pytest

import cvb

# (case, the bad value for n variables, the error's type, text in its message)
BAD = [
    ("None", lambda n: None, TypeError, "None"),
    ("[None]", lambda n: [None] * n, TypeError, "None"),
    ("one None among numbers", lambda n: [0.5] * (n - 1) + [None], TypeError, "None"),
    ("complex", lambda n: [1.0 + 2.0j] * n, TypeError, "a complex value"),
    ("complex with zero imaginary part", lambda n: np.zeros(n, dtype=complex), TypeError, "a complex value"),
]

WHEN = ["first point", "later point"]


def spoiled(good, bad, when):
    """good(x) at the first point too when the bad value comes later, then bad."""
    calls = [0]

    def fun(x):
        calls[0] += 1
        return bad if when == "first point" or calls[0] > 1 else good(x)

    return fun


@pytest.mark.parametrize("when", WHEN)
@pytest.mark.parametrize("n", [1, 2])
@pytest.mark.parametrize("case,bad,error,text", BAD, ids=[b[0] for b in BAD])
def test_converge_refuses(case, bad, error, text, n, when):
    fun = spoiled(lambda x: np.asarray(x) - 1.0, bad(n), when)
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # no NumPy cast warning in place of the error
        with pytest.raises(error, match="fun must return real numbers, got %s" % text):
            cvb.converge(fun, [0.0] * n, method="multivar")


@pytest.mark.parametrize("when", WHEN)
@pytest.mark.parametrize("n", [1, 2])
@pytest.mark.parametrize("case,bad,error,text", BAD, ids=[b[0] for b in BAD])
@pytest.mark.parametrize("where", ["objective", "constraint"])
def test_optimize_refuses(case, bad, error, text, n, when, where):
    value = bad(1) if where == "objective" else bad(n)
    if where == "objective" and case == "one None among numbers":
        value = None
    good_obj = lambda x: float(np.sum((np.asarray(x) - 1.0) ** 2))  # noqa: E731
    good_con = lambda x: np.asarray(x) + 5.0  # noqa: E731
    fun = spoiled(good_obj, value, when) if where == "objective" else good_obj
    cons = [{"type": "ineq", "fun": spoiled(good_con, value, when) if where == "constraint" else good_con}]
    who = "fun" if where == "objective" else r"constraints\[0\]"
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(error, match="%s must return real numbers, got %s" % (who, text)):
            cvb.optimize(fun, [0.0] * n, constraints=cons, bounds=[(-3.0, 3.0)] * n)


@pytest.mark.parametrize("ret", [[1.5], (1.5,), np.array([1.5]), np.array([1], dtype=np.int64), [np.float64(1.5)]])
def test_real_values_still_taken(ret):
    r = cvb.converge(lambda x: ret, [0.0], method="direct", max_passes=1)
    assert r.f[0] == float(np.ravel(ret)[0])
