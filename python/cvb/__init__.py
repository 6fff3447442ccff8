"""cvb: converge your own equations with cvb's methods, and run the built-in
flowsheet cases.

    >>> import cvb
    >>> r = cvb.converge(lambda x: [x[0]**2 + x[1]**2 - 2, x[0] - x[1]], [0.5, 0.5],
    ...                  method="multivar", bounds=[(-5, 5), (-5, 5)], tol=1e-10)
    >>> r.success, r.x
    (True, array([1., 1.]))

Results follow SciPy's conventions (x, fun, success, status, message, nfev),
with the passes in history. ``cvb.run("cavett")`` converges a built-in case;
``python3 -m cvb CASE`` is ``cvbrun CASE``.
"""

import math

import numpy as np

from . import _cvb

__all__ = ["converge", "run", "status_text", "methods", "cases", "Result", "CONVERGED", "PASS_LIMIT",
           "METHOD_STOPPED", "CALLBACK_STOPPED"]

# Result.status: how a run ended (the C loop's values).
CONVERGED = 0  # every |fun(x)[i]| within its tolerance
PASS_LIMIT = 1  # max_passes evaluations without converging
METHOD_STOPPED = 2  # the method gave up or cannot get further (message says why)
CALLBACK_STOPPED = 3  # callback returned True

_NO_BOUND = 1.0e35  # a bound at or beyond this magnitude is none


class Result(dict):
    """The outcome of a run; fields are attributes as well as keys.

    x, fun        the last point evaluated and its function values
    success       every |fun[i]| within its tolerance
    status        CONVERGED, PASS_LIMIT, METHOD_STOPPED or CALLBACK_STOPPED
    message       why the run stopped
    nfev          evaluations of the function (flowsheet passes)
    istat         the kernel's last status (status_text(method, istat) says what it means)
    max_err_tol   largest |fun[i]| / tolerance[i] at x
    messages      the kernel's messages during the run, one record a line (converge)
    history       dict of arrays, one row per pass: x (passes, n), fun (passes, n), max_err_tol (passes,)
    """

    def __getattr__(self, name):
        try:
            return self[name]
        except KeyError as e:
            raise AttributeError(name) from e

    def __dir__(self):
        return list(self.keys())

    def __repr__(self):
        width = max(map(len, self.keys())) + 1
        lines = []
        for k, v in self.items():
            if k == "history":
                v = "{%s}" % ", ".join("%s: %s" % (hk, np.shape(hv)) for hk, hv in v.items())
            elif k == "report":
                v = "<%d lines>" % len(v.splitlines())
            lines.append("%s: %s" % (k.rjust(width), v))
        return "\n".join(lines)


def methods():
    """The names of the equation methods."""
    return _cvb.methods()


def cases():
    """The built-in cases: {name: [methods, the default first]}."""
    return dict(_cvb.cases())


def status_text(method, istat):
    """What ISTAT means for the method's kernel, in one line (None when it has no meaning)."""
    _check_method(method)
    return _cvb.status_text(method, int(istat))


def _check_method(method):
    if not isinstance(method, str) or method not in _cvb.methods():
        raise ValueError("unknown method %r (the methods: %s)" % (method, ", ".join(_cvb.methods())))


def _integer(name, value, low, high):
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        raise ValueError("%s must be an integer, got %r" % (name, value))
    if not low <= value <= high:
        raise ValueError("%s must be between %d and %d, got %d" % (name, low, high, value))
    return int(value)


def _real(name, value):
    try:
        return float(value)
    except (TypeError, ValueError):
        raise ValueError("%s must be a number, got %r" % (name, value)) from None


def _bounds(bounds, n):
    lower = np.full(n, -_NO_BOUND)
    upper = np.full(n, _NO_BOUND)
    if bounds is None:
        return lower, upper
    try:
        pairs = list(bounds)
    except TypeError:
        raise ValueError("bounds must be a list of (low, high) pairs, one per variable") from None
    if len(pairs) != n:
        raise ValueError("bounds has %d pairs for %d variables" % (len(pairs), n))
    for i, pair in enumerate(pairs):
        try:
            lo, hi = pair
        except (TypeError, ValueError):
            raise ValueError("bounds[%d] must be a (low, high) pair, got %r" % (i, pair)) from None
        for side, b, out in (("low", lo, lower), ("high", hi, upper)):
            if b is None:
                continue
            b = _real("bounds[%d] %s" % (i, side), b)
            if math.isnan(b):
                raise ValueError("bounds[%d] %s is NaN" % (i, side))
            out[i] = min(max(b, -_NO_BOUND), _NO_BOUND)
        if not lower[i] < upper[i]:
            raise ValueError("bounds[%d] must have low below high, got %r" % (i, pair))
    return lower, upper


def converge(fun, x0, method="broyden", bounds=None, tol=-1e-6, max_passes=100, nspec=None, args=(),
             callback=None, diag_level=4, wait=1, accel_every=1, qmin=-5.0, qmax=0.0, max_step=1.0,
             first_step=None):
    """Drives fun(x) to zero with one of cvb's equation methods.

    fun(x, *args) returns one value per variable: for a tear variable the
    calculated minus the assumed value (direct substitution steps to
    x + fun(x)), for a design-spec variable the spec error.

    method      "broyden" (default), "direct", "wegstein", "newton" (tear streams),
                "secant", "bracket", "halving" (one spec; both bounds needed),
                "broyden-specs", "multivar" (specs); see methods()
    bounds      a (low, high) pair per variable; None or an infinity: no bound
    tol         a tolerance on |fun(x)[i]| for every variable, or one each;
                negative: relative to max(|x[i]|, 1)
    max_passes  evaluations of fun at most
    nspec       the last nspec variables are design-spec variables; default:
                all of them for the design-spec methods, none otherwise
    callback    callback(x, fun) after each pass; returning True stops the run
    diag_level, wait, accel_every, qmin, qmax, max_step, first_step: the
                block's options (see cvb/loop.h)

    Returns a Result. Bad arguments raise ValueError; an exception raised by
    fun or callback ends the run and propagates.
    """
    if not callable(fun):
        raise ValueError("fun must be callable")
    if callback is not None and not callable(callback):
        raise ValueError("callback must be callable or None")
    _check_method(method)
    try:
        x = np.array(x0, dtype=float)
    except (TypeError, ValueError):
        raise ValueError("x0 must be a sequence of numbers") from None
    if x.ndim == 0:
        x = x.reshape(1)
    if x.ndim != 1 or x.size == 0:
        raise ValueError("x0 must be a non-empty one-dimensional sequence of numbers")
    n = x.size
    if not np.all(np.isfinite(x)):
        raise ValueError("x0 must be finite")
    lower, upper = _bounds(bounds, n)
    try:
        t = np.array(tol, dtype=float)
    except (TypeError, ValueError):
        raise ValueError("tol must be a number or one number per variable") from None
    if t.ndim == 0:
        t = np.full(n, float(t))
    if t.shape != (n,):
        raise ValueError("tol must be a number or one number per variable (%d)" % n)
    if np.any(t == 0.0) or np.any(np.isnan(t)):
        raise ValueError("tol must not be zero or NaN")
    max_passes = _integer("max_passes", max_passes, 1, 10_000_000)
    if nspec is None:
        nspec = n if _cvb.specs_only(method) else 0
    nspec = _integer("nspec", nspec, 0, n)
    diag_level = _integer("diag_level", diag_level, 0, 10)
    wait = _integer("wait", wait, 1, 10_000_000)
    accel_every = _integer("accel_every", accel_every, 1, 10_000_000)
    qmin, qmax = _real("qmin", qmin), _real("qmax", qmax)
    if not qmin <= qmax:
        raise ValueError("qmin must not be above qmax")
    max_step = _real("max_step", max_step)
    if not max_step > 0.0:
        raise ValueError("max_step must be above 0")
    first_step = _NO_BOUND if first_step is None else _real("first_step", first_step)
    if not first_step > 0.0:
        raise ValueError("first_step must be above 0")
    if not isinstance(args, tuple):
        args = (args,)
    f = (lambda v: fun(v, *args)) if args else fun
    out = _cvb.converge(f, x, method, nspec, lower, upper, t, max_passes, diag_level, wait, accel_every, qmin,
                        qmax, max_step, first_step, callback)
    out["method"] = method
    return Result(out)


def run(case, method=None, max_passes=None, diag=4, history=False, compact=False):
    """Converges a built-in flowsheet case as cvbrun does (see cases()).

    Returns a Result with the case's fields besides the loop's: products (the
    lines cvbrun prints about the converged flowsheet) and report (the run
    report's text). No file is written.
    """
    if not isinstance(case, str):
        raise ValueError("case must be a case name, got %r" % (case,))
    if method is not None:
        _check_method(method)
    if max_passes is not None:
        max_passes = _integer("max_passes", max_passes, 1, 1_000_000)
    diag = _integer("diag", diag, 0, 10)
    return Result(_cvb.run(case, method, max_passes, diag, bool(history), bool(compact)))
