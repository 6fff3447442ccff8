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
from typing import Any, Callable, Dict, List, Optional

import numpy as np

from . import _cvb
from . import _scipy_forms as _forms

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


# SciPy's result names and the field each reads ("fun" is objective or f;
# "nit" the passes where the method counts no iterations of its own).
# status is how the run ended, 0 on success as SciPy's methods have it, so
# that it agrees with success (the kernel's own code, istat, need not).
_SCIPY_NAMES = {"success": "converged", "nfev": "passes", "nit": "iterations", "status": "stop"}


class Result(dict):
    """The outcome of a run; fields are attributes as well as keys.

    x, f          converged: the solution and its function values; otherwise the
                  best point evaluated (least max_err_tol) and its values
    x_pass        the pass that evaluated x: the last, or an earlier, better one
                  when the run did not converge (the last is history's last row)
    converged     every |f[i]| within its tolerance (stop is CONVERGED)
    stop          how the run ended: CONVERGED, PASS_LIMIT, METHOD_STOPPED or CALLBACK_STOPPED
    message       why the run ended (it agrees with converged and stop)
    istat         the method's status code: its kernel's last ISTAT, of the kernel's
                  last step (on a converged run often "a new point": the loop found
                  the point within its tolerances before the method looked again)
    istat_text    what istat means (status_text(method, istat)); None when nothing
    passes        evaluations of the function (flowsheet passes) the method asked for
    unused_evaluations  points evaluated ahead (workers, executor) that the method
                  never asked for: evaluations beyond passes
    iterations    the method's own iterations apart from the passes (newton's steps);
                  -1 when it counts none
    max_err_tol   largest |f[i]| / tolerance[i] at x
    messages      the kernel's messages during the run, one record a line (converge)
    history       dict of arrays, one row per pass kept (the last history_size, default 100; run: every
                  pass): x (rows, n), f (rows, n), max_err_tol (rows,)

    SciPy's names read the same fields, as keys and attributes, so code
    written for ``scipy.optimize.root`` or ``minimize`` results runs
    unchanged: success (converged), status (stop: 0 on success), fun
    (objective of optimize, f of converge), nfev (passes), nit (iterations;
    the passes where the method counts no iterations of its own).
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
        if name == "nit" and self[target] < 0:
            return self["passes"]
        return self[target]

    def __dir__(self):
        return list(self.keys()) + ["fun"] + [k for k, target in _SCIPY_NAMES.items() if target in self]

    def plot(self, path=None, ax=None, title=None):
        """Draws the history: the largest error over tolerance of each pass (or
        iteration) on a log scale, and the objective beside it for an
        optimization. Draws on ax when given; else writes a new figure to path
        (its type from the suffix) when given, else returns a pyplot figure.
        Returns ax, path or the figure. Needs matplotlib (python3-matplotlib).
        """
        from . import plot as _plot

        h = self["history"]
        err = np.asarray(h["max_err_tol"], dtype=float)
        steps = list(range(1, err.size + 1))
        optimization = "objective" in h
        objective = list(np.asarray(h["objective"], dtype=float)) if optimization else None
        labels = {"step_name": "iteration" if optimization else "pass",
                  "title": title if title is not None else "%s: %s" % (self.get("method", ""), self.get("message", ""))}
        if ax is not None:
            return _plot.draw(ax, steps, list(err), objective, **labels)
        if path is not None:
            return _plot.save(path, steps, list(err), objective, **labels)
        try:
            import matplotlib.pyplot as plt
        except ImportError:
            raise _plot.MissingMatplotlib(_plot.MISSING) from None
        fig, axes = plt.subplots(figsize=(8, 5))
        _plot.draw(axes, steps, list(err), objective, **labels)
        return fig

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


def methods() -> List[str]:
    """The names of the equation methods, as converge's method takes them:
    "multivar" (the default: any F(x) = 0), the tear-stream methods for
    F = G(X) - X ("direct", "wegstein", "broyden", "newton") and the
    design-spec methods ("secant", "bracket", "halving", "broyden-specs")."""
    return _cvb.methods()


def opt_methods() -> List[str]:
    """The names of the optimization methods, as optimize's method takes
    them ("sqp", the default, "sqp-dgopt", "slp", "complex", "bobyqa")."""
    return _cvb.opt_methods()


def opt_status_text(method: str, istat: int) -> Optional[str]:
    """What ISTAT means for the optimization method's kernel, in one line
    (None when it has no meaning); the istat_text of optimize's Result.
    An unknown method raises ValueError."""
    _check_opt_method(method)
    return _cvb.opt_status_text(method, int(istat))


def cases() -> Dict[str, List[str]]:
    """The built-in equation cases that run() takes: {name: [its methods,
    the default first]}. The optimization cases run through python3 -m cvb
    (cvbrun --list lists them all)."""
    return dict(_cvb.cases())


def status_text(method: str, istat: int) -> Optional[str]:
    """What ISTAT means for the equation method's kernel, in one line (None
    when it has no meaning); the istat_text of converge's Result. An unknown
    method raises ValueError."""
    _check_method(method)
    return _cvb.status_text(method, int(istat))


# The method names, asked for once.
_METHODS = frozenset(_cvb.methods())


def _check_method(method):
    if not isinstance(method, str) or method not in _METHODS:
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


_real = _forms.real


def _jac(jac):
    """SciPy's jac: the methods take no derivatives (they difference passes),
    so a callable or None is taken and not used; True (fun returns the
    Jacobian too) cannot be."""
    if jac is True:
        raise ValueError("jac=True: fun must return the values alone (cvb's methods take no Jacobian)")
    if jac is not None and jac is not False and not callable(jac):
        raise ValueError("jac must be None or a callable (it is not used), got %r" % (jac,))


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


def converge(fun: Callable[..., Any], x0: Any, args: Any = (), method: str = "multivar", jac: Any = None,
             tol: Any = None, callback: Optional[Callable[[np.ndarray, np.ndarray], Any]] = None,
             options: Optional[Dict[str, Any]] = None, *, bounds: Any = None, max_passes: int = 100,
             nspec: Optional[int] = None, diag_level: int = 4, wait: int = 1, accel_every: int = 1,
             qmin: float = -5.0, qmax: float = 0.0, max_step: float = 1.0,
             first_step: Optional[float] = None, history_size: int = 100, workers: int = 1,
             executor: Any = None) -> Result:
    """Solves fun(x) = 0 with one of cvb's equation methods.

    The arguments up to options are those of ``scipy.optimize.root``, in its
    order: a call of root translates by renaming the function (and picking
    one of cvb's methods if one is named).

    fun(x, *args) returns one value per variable. The default method,
    "multivar", solves any F(x) = 0 and needs no bounds. The tear-stream
    methods expect F = G(X) - X, the calculated minus the assumed value of
    a recycle's tear variables (direct substitution steps to X + F = G(X));
    the design-spec methods expect F to be a spec's error.

    args        extra arguments of fun
    method      "multivar" (default: the multivariable solver, any F(x) = 0);
                tear streams, F = G(X) - X: "direct", "wegstein", "broyden",
                "newton" ("broyden" also takes tears with specs); design specs,
                both bounds needed on every spec variable: "secant", "bracket",
                "halving" (one spec), "broyden-specs"; see methods()
    jac         not used: the methods difference passes (None or a callable;
                True is refused)
    tol         a tolerance on |fun(x)[i]| for every variable, or one each;
                negative: relative to max(|x[i]|, 1); default -1e-6
    callback    callback(x, f) after each pass; returning True stops the run
    options     the methods' own settings as a dict, by these names (SciPy's
                maxfev is max_passes): max_passes, nspec, diag_level, wait,
                accel_every, qmin, qmax, max_step, first_step
    bounds      (low, high) pairs, a (lb, ub) pair of arrays or a
                scipy.optimize.Bounds; None or an infinity: no bound
    max_passes  evaluations of fun at most
    history_size  passes the result's history keeps: the last ones (default
                100; 0: none)
    nspec       the last nspec variables are design-spec variables; default:
                all of them for the design-spec methods and multivar, none
                for the tear-stream methods
    diag_level  the kernel's messages up to this level (0 to 10)
    wait        wegstein, broyden: direct-substitution passes first
    accel_every wegstein: accelerate every this many passes
    qmin, qmax  wegstein: the bounds on q
    max_step    newton, broyden: the largest step, a fraction of the range
    first_step  secant, bracket, halving: the first step, a fraction of the range
    workers     the points of a difference stage (newton's Jacobian) by this
                many calls of fun at once on threads: for a fun that releases
                the GIL and is safe to call from many threads
    executor    a concurrent.futures.Executor (ProcessPoolExecutor, a Dask
                client's get_executor(), an MPI pool) that evaluates those
                points: fun and args must pickle. Either way the run is the
                one-point-at-a-time run bit for bit; unused_evaluations counts
                the points evaluated ahead that the method never asked for

    Returns a Result: converged, stop, message, x (the solution, or the best
    point evaluated when the run did not converge), f, x_pass, passes,
    iterations, istat, istat_text, max_err_tol, messages, history; SciPy's
    names (success, status, fun, nfev, nit) as attributes. Bad arguments
    raise ValueError, a design-spec variable without both bounds among them;
    an exception raised by fun (also in a worker) or callback ends the run
    and propagates.
    """
    _jac(jac)
    given = _forms.merged_options(options, ("max_passes", "nspec", "diag_level", "wait", "accel_every", "qmin",
                                            "qmax", "max_step", "first_step", "history_size"),
                                  {"maxfev": "max_passes"})
    max_passes = given.get("max_passes", max_passes)
    history_size = _integer("history_size", given.get("history_size", history_size), 0, 10_000_000)
    nspec = given.get("nspec", nspec)
    diag_level = given.get("diag_level", diag_level)
    wait = given.get("wait", wait)
    accel_every = given.get("accel_every", accel_every)
    qmin, qmax = given.get("qmin", qmin), given.get("qmax", qmax)
    max_step = given.get("max_step", max_step)
    first_step = given.get("first_step", first_step)
    if tol is None:
        tol = -1e-6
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
    lower, upper = _forms.bounds_arrays(bounds, n)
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
                        qmax, max_step, first_step, callback, history_size, workers, batch)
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


# A variable of optimize without a bound on a side gets one this many
# scales (max(|x0|, 1)) from its start: the methods scale every variable by
# its range.
_SCALES_FROM_START = 10.0


class _Model:
    """The objective and the constraint rows at x, equalities first; picklable when the caller's functions are."""

    def __init__(self, fun, args, ordered):
        self.fun, self.args, self.ordered = fun, args, ordered

    def __call__(self, v):
        obj = self.fun(v, *self.args)
        if isinstance(obj, float):  # np.float64 too
            obj = float(obj)
        else:
            try:
                o = _forms.reals("fun", obj)
            except ValueError:
                raise ValueError("fun must return one number, got %r" % (obj,)) from None
            if o.size != 1:
                raise ValueError("fun must return one number, got %r" % (obj,))
            obj = float(o.reshape(()))
        vals = [r.values(v) for r in self.ordered]
        return obj, (np.concatenate(vals) if vals else np.empty(0))


def optimize(fun: Callable[..., Any], x0: Any, args: Any = (), method: Optional[str] = None, jac: Any = None,
             hess: Any = None, hessp: Any = None, bounds: Any = None, constraints: Any = (), tol: Optional[float] = None,
             callback: Optional[Callable[[np.ndarray], Any]] = None, options: Optional[Dict[str, Any]] = None, *,
             max_passes: int = 2000, ctol: float = 1e-6, maximize: bool = False, max_iterations: int = 200,
             diag_level: int = 0, penalty: float = 1.0, spread: float = 1.0, noise: float = 0.0,
             history_size: int = 100, workers: int = 1, executor: Any = None) -> Result:
    """Minimises fun(x) under constraints with one of cvb's optimization methods.

    The arguments up to options are those of ``scipy.optimize.minimize``, in
    its order: a call of minimize translates by renaming the function (and
    picking one of cvb's methods if one is named).

    fun(x, *args) returns the objective, one number.

    args         extra arguments of fun
    method       "sqp" (default), "sqp-dgopt", "slp" (successive LP), "complex"
                 (inequalities only, a feasible start), "bobyqa" (constraints through
                 a penalty); see opt_methods()
    jac, hess, hessp  not used: the methods difference passes (None or a
                 callable; jac=True is refused)
    bounds       (low, high) pairs, a (lb, ub) pair of arrays or a
                 scipy.optimize.Bounds. Every method scales each variable by its
                 range: a side without a bound (None, an infinity, or bounds None)
                 is taken 10 * max(|x0[i]|, 1) from the start, and the message says
                 so when x ends on such a bound
    constraints  a dict, a scipy.optimize.NonlinearConstraint or LinearConstraint,
                 or a list of them. A dict as minimize takes it: {"type": "eq" |
                 "ineq", "fun": c, "args": (...)}, c(x, *args) a number or an array,
                 an equality met at 0, an inequality when not negative; "tol" sets
                 its tolerance (default ctol); "jac" is not used.
                 NonlinearConstraint(c, lb, ub) and LinearConstraint(A, lb, ub) are
                 lb <= c(x) (or A x) <= ub: an equality where lb == ub, else an
                 inequality on each finite side. Each constraint is evaluated once
                 at x0 first, for its number of values.
    tol          SQP: the objective's tolerance; complex: the relative spread of the
                 objective; bobyqa: the final trust radius on the variables scaled to
                 -1..+1; default 1e-7
    callback     callback(xk) after each iteration; returning True stops the run
    options      the methods' own settings as a dict, by these names (SciPy's
                 maxiter is max_iterations, maxfev max_passes): max_passes, ctol,
                 maximize, max_iterations, diag_level, penalty, spread, noise
    max_passes   evaluations of the model (fun and the constraints) at most
    history_size iterations the result's history keeps: the last ones (default
                 100; 0: none)
    ctol         the constraints' tolerance (above 0)
    maximize     maximise fun instead
    max_iterations  the method's own iterations at most (complex, slp, bobyqa)
    diag_level   the kernel's messages up to this level (0 to 10)
    penalty      bobyqa: the weight of the constraints' penalty
    spread       complex: the size of the first complex, a fraction of the range
    noise        SQP methods: the relative error of fun's and the constraints' values,
                 0 to below 1; the difference steps are its square root times each
                 variable's value. Default 0, a smooth model (steps of 1.5e-8); a model
                 that converges something inside to a relative 1e-6 wants 1e-6
    workers, executor  the points of a difference stage at once (see converge):
                 threads, or an executor to which fun and the constraints pickle

    Returns a Result: x (the optimum; when the run did not converge the best
    point evaluated: feasible with the least objective, else the least
    violation), x_pass, objective (at x), converged, stop, message, istat,
    istat_text, passes, iterations, constr (the rows of each constraint at x,
    in the caller's order: a dict's values, or lb <= c(x) <= ub as c - lb for
    equalities then c - lb and ub - c for its finite sides), multipliers (SQP
    methods: one per constraint row, in the same order; None otherwise),
    max_err_tol, messages, history (one row per iteration: x, objective,
    max_err_tol, passes); SciPy's names (success, status, fun, nfev, nit) as
    attributes. Bad arguments raise ValueError; an exception raised by fun,
    a constraint or callback ends the run and propagates.
    """
    for name, value in (("jac", jac), ("hess", hess), ("hessp", hessp)):
        if value is True and name == "jac":
            _jac(value)
        if value is not None and value is not False and not callable(value):
            raise ValueError("%s must be None or a callable (it is not used), got %r" % (name, value))
    given = _forms.merged_options(options, ("max_passes", "ctol", "maximize", "max_iterations", "diag_level",
                                            "penalty", "spread", "noise", "history_size"),
                                  {"maxiter": "max_iterations", "maxfev": "max_passes"})
    max_passes = given.get("max_passes", max_passes)
    history_size = _integer("history_size", given.get("history_size", history_size), 0, 10_000_000)
    ctol = given.get("ctol", ctol)
    maximize = given.get("maximize", maximize)
    max_iterations = given.get("max_iterations", max_iterations)
    diag_level = given.get("diag_level", diag_level)
    penalty = given.get("penalty", penalty)
    spread = given.get("spread", spread)
    noise = given.get("noise", noise)
    method = "sqp" if method is None else method
    if not callable(fun):
        raise ValueError("fun must be callable")
    if callback is not None and not callable(callback):
        raise ValueError("callback must be callable or None")
    _check_opt_method(method)
    x = _start(x0)
    n = x.size
    lower, upper = _forms.bounds_arrays(bounds, n)
    scale = _SCALES_FROM_START * np.maximum(np.abs(x), 1.0)
    from_start = []
    for i in range(n):
        if abs(lower[i]) >= NO_BOUND or abs(upper[i]) >= NO_BOUND:
            from_start.append(i)
            if abs(lower[i]) >= NO_BOUND:
                lower[i] = min(x[i], upper[i]) - scale[i]
            if abs(upper[i]) >= NO_BOUND:
                upper[i] = max(x[i], lower[i]) + scale[i]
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
    rows = _forms.constraint_rows(constraints, x, ctol)
    # The kernels take the equalities first.
    ordered = [r for r in rows if r.equality] + [r for r in rows if not r.equality]
    neq = sum(r.size for r in ordered if r.equality)
    rows_tol = np.concatenate([np.full(r.size, r.tol) for r in ordered]) if ordered else np.empty(0)

    model = _Model(fun, args, ordered)
    workers, batch = _ahead(workers, executor, model)
    out = _cvb.optimize(model, x, method, lower, upper, neq, rows_tol, tol, max_passes, max_iterations,
                        bool(maximize), diag_level, penalty, spread, noise, callback, history_size, workers,
                        batch)
    # Rows back to the caller's order of constraints.
    values, mult = out.pop("constr_values"), out["multipliers"]
    at, row_values, row_mult = 0, {}, {}
    for r in ordered:
        row_values[id(r)] = values[at:at + r.size] if values.size else np.full(r.size, np.nan)
        if mult is not None:
            row_mult[id(r)] = mult[at:at + r.size]
        at += r.size
    count = 1 + max((r.index for r in rows), default=-1)
    out["constr"] = [np.concatenate([row_values[id(r)] for r in rows if r.index == k]) for k in range(count)]
    if mult is not None:
        out["multipliers"] = np.concatenate([row_mult[id(r)] for r in rows]) if rows else mult
    ends = [i for i in from_start if out["x"][i] <= lower[i] or out["x"][i] >= upper[i]]
    if ends:
        out["message"] += "; x[%s] ends on a bound taken from the start point (give bounds)" % (
            ", ".join(map(str, ends)))
    out["method"] = method
    return Result(out)


def run(case: str, method: Optional[str] = None, max_passes: Optional[int] = None, diag: int = 4,
        history: bool = False, compact: bool = False, units: str = "metric") -> Result:
    """Converges a built-in flowsheet case as cvbrun does (see cases()).

    case        a name of cases()
    method      one of the case's methods; default: the case's first
    max_passes  the block's pass limit; default: the case's
    diag        the block's diagnostic level, 0 to 10 (cvbrun --diag)
    history     iteration history tables and plots in the report
    compact     the compact report style
    units       the run's unit set, "metric" (default) or "english", as
                cvbrun's --units: x, the tear variables' f, the history, the
                products and the report all in it; x_units gives each
                variable's unit

    Returns a Result with the case's fields besides the loop's: units,
    x_units, products (the lines cvbrun prints about the converged
    flowsheet) and report (the run report's text). No file is written. Bad
    arguments raise ValueError.
    """
    if not isinstance(case, str):
        raise ValueError("case must be a case name, got %r" % (case,))
    if method is not None:
        _check_method(method)
    if max_passes is not None:
        max_passes = _integer("max_passes", max_passes, 1, 1_000_000)
    diag = _integer("diag", diag, 0, 10)
    if units not in ("metric", "english"):
        raise ValueError("units must be 'metric' or 'english', got %r" % (units,))
    return Result(_cvb.run(case, method, max_passes, diag, bool(history), bool(compact), units))
