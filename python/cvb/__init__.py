"""cvb: converge your own equations with cvb's methods, and run the built-in
flowsheet cases.

    >>> import cvb
    >>> r = cvb.converge(lambda x: [x[0]**2 + x[1]**2 - 2, x[0] - x[1]], [0.5, 0.5],
    ...                  method="multivar", bounds=[(-5, 5), (-5, 5)], tol=1e-10)
    >>> r.converged, r.x
    (True, array([1., 1.]))

Results carry the names of every cvb binding (C, C++, Fortran, the runner's
JSON): converged, stop, message, istat, istat_text, passes, iterations, with
the passes in history. ``cvb.optimize`` minimises under constraints in
``scipy.optimize.minimize``'s form:

    >>> r = cvb.optimize(lambda x: (x[0] - 1) ** 2 + (x[1] - 2) ** 2, [0, 0], bounds=[(-5, 5)] * 2,
    ...                  constraints=[{"type": "ineq", "fun": lambda x: 1 - x[0] - x[1]}])
    >>> r.converged, round(r.objective, 6)
    (True, 2.0)

``cvb.run("cavett")`` converges a built-in case; ``python3 -m cvb CASE`` is
``cvbrun CASE``.
"""

import math

import numpy as np

from . import _cvb

# The one version of cvb (the project() line of CMakeLists.txt), as built.
__version__ = _cvb.__version__

__all__ = ["converge", "optimize", "run", "status_text", "opt_status_text", "methods", "opt_methods", "cases",
           "Result", "CONVERGED", "PASS_LIMIT", "METHOD_STOPPED", "CALLBACK_STOPPED", "NO_BOUND"]

# Result.stop: how a run ended (the C loop's values).
CONVERGED = 0  # every |fun(x)[i]| within its tolerance
PASS_LIMIT = 1  # max_passes evaluations without converging
METHOD_STOPPED = 2  # the method gave up or cannot get further (message says why)
CALLBACK_STOPPED = 3  # callback returned True

NO_BOUND = _cvb.NO_BOUND  # a bound at or beyond this magnitude is none


# SciPy's result names and the field each reads ("fun" is objective or f).
_SCIPY_NAMES = {"success": "converged", "nfev": "passes", "nit": "iterations", "status": "istat"}


class Result(dict):
    """The outcome of a run; fields are attributes as well as keys.

    x, f          the last point evaluated and its function values
    converged     every |f[i]| within its tolerance (stop is CONVERGED)
    stop          how the run ended: CONVERGED, PASS_LIMIT, METHOD_STOPPED or CALLBACK_STOPPED
    message       why the run ended
    istat         the method's status code: its kernel's last ISTAT
    istat_text    what istat means (status_text(method, istat)); None when nothing
    passes        evaluations of the function (flowsheet passes) the method asked for
    unused_evaluations  points evaluated ahead (workers, executor) that the method
                  never asked for: evaluations beyond passes
    iterations    the method's own iterations apart from the passes (newton's steps);
                  -1 when it counts none
    max_err_tol   largest |f[i]| / tolerance[i] at x
    messages      the kernel's messages during the run, one record a line (converge)
    history       dict of arrays, one row per pass: x (passes, n), f (passes, n), max_err_tol (passes,)

    SciPy's names read the same fields, so code written for
    ``scipy.optimize.root`` or ``minimize`` results runs unchanged: success
    (converged), fun (objective of optimize, f of converge), nfev (passes),
    nit (iterations), status (istat).
    """

    def __getattr__(self, name):
        try:
            return self[name]
        except KeyError as e:
            raise AttributeError(name) from e

    def __missing__(self, name):
        # Only SciPy's names reach here: they are read, never stored, so the
        # keys stay the one set of names every binding uses.
        if name == "fun":
            return self["objective"] if "objective" in self else self["f"]
        target = _SCIPY_NAMES.get(name)
        if target is None or target not in self:
            raise KeyError(name)
        return self[target]

    def __dir__(self):
        return list(self.keys()) + ["fun"] + [k for k, target in _SCIPY_NAMES.items() if target in self]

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


def opt_methods():
    """The names of the optimization methods."""
    return _cvb.opt_methods()


def opt_status_text(method, istat):
    """What ISTAT means for the optimization method's kernel (None when it has no meaning)."""
    _check_opt_method(method)
    return _cvb.opt_status_text(method, int(istat))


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


def _check_opt_method(method):
    if not isinstance(method, str) or method not in _cvb.opt_methods():
        raise ValueError("unknown method %r (the methods: %s)" % (method, ", ".join(_cvb.opt_methods())))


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
    lower = np.full(n, -NO_BOUND)
    upper = np.full(n, NO_BOUND)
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
            out[i] = min(max(b, -NO_BOUND), NO_BOUND)
        if not lower[i] < upper[i]:
            raise ValueError("bounds[%d] must have low below high, got %r" % (i, pair))
    return lower, upper


class _Call:
    """fun(x, *args), picklable when fun and args are (for an executor's processes)."""

    def __init__(self, fun, args):
        self.fun, self.args = fun, args

    def __call__(self, x):
        return self.fun(x, *self.args)


def _ahead(workers, executor, call):
    """The workers for the loop's threads and the batch over executor (None: none)."""
    workers = _integer("workers", workers, 1, 1024)
    if executor is None:
        return workers, None
    if workers != 1:
        raise ValueError("give workers or executor, not both")
    if not callable(getattr(executor, "map", None)):
        raise ValueError("executor must be a concurrent.futures.Executor (it has no map), got %r" % (executor,))
    # map gives the results in the points' order and raises, where it is
    # read, what a worker raised.
    return 1, lambda points: list(executor.map(call, points))


def converge(fun, x0, method="broyden", bounds=None, tol=-1e-6, max_passes=100, nspec=None, args=(),
             callback=None, diag_level=4, wait=1, accel_every=1, qmin=-5.0, qmax=0.0, max_step=1.0,
             first_step=None, workers=1, executor=None):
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
    callback    callback(x, f) after each pass; returning True stops the run
    diag_level, wait, accel_every, qmin, qmax, max_step, first_step: the
                block's options (see cvb/loop.h)
    workers     the points of a difference stage (newton's Jacobian) by this
                many calls of fun at once on threads: for a fun that releases
                the GIL and is safe to call from many threads
    executor    a concurrent.futures.Executor (ProcessPoolExecutor, a Dask
                client's get_executor(), an MPI pool) that evaluates those
                points: fun and args must pickle. Either way the run is the
                one-point-at-a-time run bit for bit; unused_evaluations counts
                the points evaluated ahead that the method never asked for

    Returns a Result. Bad arguments raise ValueError; an exception raised by
    fun (also in a worker) or callback ends the run and propagates.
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
    first_step = NO_BOUND if first_step is None else _real("first_step", first_step)
    if not first_step > 0.0:
        raise ValueError("first_step must be above 0")
    if not isinstance(args, tuple):
        args = (args,)
    f = _Call(fun, args) if args else fun
    workers, batch = _ahead(workers, executor, f)
    out = _cvb.converge(f, x, method, nspec, lower, upper, t, max_passes, diag_level, wait, accel_every, qmin,
                        qmax, max_step, first_step, callback, workers, batch)
    out["method"] = method
    return Result(out)


def _start(x0):
    try:
        x = np.array(x0, dtype=float)
    except (TypeError, ValueError):
        raise ValueError("x0 must be a sequence of numbers") from None
    if x.ndim == 0:
        x = x.reshape(1)
    if x.ndim != 1 or x.size == 0:
        raise ValueError("x0 must be a non-empty one-dimensional sequence of numbers")
    if not np.all(np.isfinite(x)):
        raise ValueError("x0 must be finite")
    return x


class _Constraint:
    """One of the caller's constraints: its function, arguments, rows and tolerance."""

    def __init__(self, k, c, x0, ctol):
        if not isinstance(c, dict):
            raise ValueError("constraints[%d] must be a dict with 'type' and 'fun', got %r" % (k, c))
        unknown = set(c) - {"type", "fun", "args", "jac", "tol"}
        if unknown:
            raise ValueError("constraints[%d] has unknown keys %s" % (k, ", ".join(sorted(map(repr, unknown)))))
        if c.get("type") not in ("eq", "ineq"):
            raise ValueError("constraints[%d]['type'] must be 'eq' or 'ineq', got %r" % (k, c.get("type")))
        if not callable(c.get("fun")):
            raise ValueError("constraints[%d]['fun'] must be callable" % k)
        self.index = k
        self.equality = c["type"] == "eq"
        self.fun = c["fun"]
        self.args = c.get("args", ())
        if not isinstance(self.args, tuple):
            self.args = (self.args,)
        self.tol = _real("constraints[%d]['tol']" % k, c.get("tol", ctol))
        if not (self.tol > 0.0 and math.isfinite(self.tol)):
            raise ValueError("constraints[%d]: the tolerance must be above 0, got %r" % (k, self.tol))
        # The number of rows, from the value at the start (as SciPy finds it).
        self.size = None
        self.size = self.values(x0.copy()).size
        if self.size == 0:
            raise ValueError("constraints[%d]['fun'] gave no value at x0" % k)

    def values(self, x):
        r = self.fun(x, *self.args)
        try:
            v = np.ravel(np.asarray(r, dtype=float))
        except (TypeError, ValueError):
            raise ValueError("constraints[%d]['fun'] must return a number or numbers, got %r" % (self.index, r)) \
                from None
        if self.size is not None and v.size != self.size:
            raise ValueError("constraints[%d]['fun'] gave %d values, %d at x0" % (self.index, v.size, self.size))
        return v


class _Model:
    """The objective and the constraint rows at x, equalities first; picklable when the caller's functions are."""

    def __init__(self, fun, args, ordered):
        self.fun, self.args, self.ordered = fun, args, ordered

    def __call__(self, v):
        obj = self.fun(v, *self.args)
        try:
            o = np.asarray(obj, dtype=float)
        except (TypeError, ValueError):
            raise ValueError("fun must return one number, got %r" % (obj,)) from None
        if o.size != 1:
            raise ValueError("fun must return one number, got %r" % (obj,))
        vals = [c.values(v) for c in self.ordered]
        return float(o.reshape(())), (np.concatenate(vals) if vals else np.empty(0))


def optimize(fun, x0, constraints=(), method="sqp", bounds=None, tol=None, max_passes=2000, args=(),
             callback=None, ctol=1e-6, maximize=False, max_iterations=200, diag_level=0, penalty=1.0, spread=1.0,
             noise=0.0, workers=1, executor=None):
    """Minimises fun(x) under constraints with one of cvb's optimization methods.

    fun(x, *args) returns the objective, one number.

    constraints  a dict or a list of dicts as scipy.optimize.minimize takes them:
                 {"type": "eq" | "ineq", "fun": c, "args": (...)}; c(x, *args) gives a
                 number or an array; an equality is met at 0, an inequality when not
                 negative. "tol" sets that constraint's tolerance (default ctol);
                 "jac" is ignored (derivatives are differences of passes). Each
                 constraint is called once at x0 first, for its number of values.
    method       "sqp" (default), "sqp-dgopt", "slp" (successive LP), "complex"
                 (inequalities only, a feasible start), "bobyqa" (constraints through
                 a penalty); see opt_methods()
    bounds       a (low, high) pair per variable: required, finite (every method
                 scales the variables by their bounds)
    tol          SQP: the objective's tolerance; complex: the relative spread of the
                 objective; bobyqa: the final trust radius on the variables scaled to
                 -1..+1; default 1e-7
    max_passes   evaluations of the model (fun and the constraints) at most
    ctol         the constraints' tolerance (above 0)
    callback     callback(xk) after each iteration; returning True stops the run
    maximize     maximise fun instead
    noise        SQP methods: the relative error of fun's and the constraints' values,
                 0 to below 1; the difference steps are its square root times each
                 variable's value. Default 0, a smooth model (steps of 1.5e-8); a model
                 that converges something inside to a relative 1e-6 wants 1e-6
    workers, executor  the points of a difference stage at once (see converge):
                 threads, or an executor to which fun and the constraints pickle
    max_iterations, diag_level, penalty (bobyqa), spread (complex): see cvb/loop.h

    Returns a Result: x, objective (at x), converged, stop, message, istat,
    istat_text, passes, iterations (the method's; every method counts them),
    constr (the values of each constraint at x), multipliers (SQP methods: one
    per constraint row, in the constraints' order; None otherwise), max_err_tol,
    messages, and history (one row per iteration: x, objective, max_err_tol,
    passes). Bad arguments raise ValueError; an exception raised by fun,
    a constraint or callback ends the run and propagates.
    """
    if not callable(fun):
        raise ValueError("fun must be callable")
    if callback is not None and not callable(callback):
        raise ValueError("callback must be callable or None")
    _check_opt_method(method)
    x = _start(x0)
    n = x.size
    if bounds is None:
        raise ValueError("bounds are required: every optimization method scales the variables by their bounds")
    lower, upper = _bounds(bounds, n)
    for i in range(n):
        if abs(lower[i]) >= NO_BOUND or abs(upper[i]) >= NO_BOUND:
            raise ValueError("bounds[%d] must have both ends finite, got %r" % (i, list(bounds)[i]))
    ctol = _real("ctol", ctol)
    if not (ctol > 0.0 and math.isfinite(ctol)):
        raise ValueError("ctol must be above 0, got %r" % ctol)
    tol = 1e-7 if tol is None else _real("tol", tol)
    if not (tol > 0.0 and math.isfinite(tol)):
        raise ValueError("tol must be above 0, got %r" % tol)
    max_passes = _integer("max_passes", max_passes, 1, 10_000_000)
    max_iterations = _integer("max_iterations", max_iterations, 1, 10_000_000)
    diag_level = _integer("diag_level", diag_level, 0, 10)
    penalty = _real("penalty", penalty)
    if not (penalty > 0.0 and math.isfinite(penalty)):
        raise ValueError("penalty must be above 0")
    noise = _real("noise", noise)
    if not 0.0 <= noise < 1.0:
        raise ValueError("noise must be at least 0 and below 1")
    spread = _real("spread", spread)
    if not 0.0 < spread <= 1.0:
        raise ValueError("spread must be above 0 and at most 1")
    if not isinstance(args, tuple):
        args = (args,)
    if isinstance(constraints, dict):
        constraints = [constraints]
    try:
        given = list(constraints)
    except TypeError:
        raise ValueError("constraints must be a dict or a list of dicts") from None
    cons = [_Constraint(k, c, x, ctol) for k, c in enumerate(given)]
    # The kernels take the equalities first.
    ordered = [c for c in cons if c.equality] + [c for c in cons if not c.equality]
    neq = sum(c.size for c in ordered if c.equality)
    rows_tol = np.concatenate([np.full(c.size, c.tol) for c in ordered]) if ordered else np.empty(0)

    model = _Model(fun, args, ordered)
    workers, batch = _ahead(workers, executor, model)
    out = _cvb.optimize(model, x, method, lower, upper, neq, rows_tol, tol, max_passes, max_iterations,
                        bool(maximize), diag_level, penalty, spread, noise, callback, workers, batch)
    # Rows back to the caller's order of constraints.
    values, mult = out.pop("constr_values"), out["multipliers"]
    at, by_index, mult_by_index = 0, {}, {}
    for c in ordered:
        by_index[c.index] = values[at:at + c.size] if values.size else np.full(c.size, np.nan)
        if mult is not None:
            mult_by_index[c.index] = mult[at:at + c.size]
        at += c.size
    out["constr"] = [by_index[c.index] for c in cons]
    if mult is not None:
        out["multipliers"] = np.concatenate([mult_by_index[c.index] for c in cons])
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
