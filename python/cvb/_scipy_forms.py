"""The arguments cvb takes in the forms SciPy's ``root`` and ``minimize``
take them: bounds as (low, high) pairs, as a ``(lb, ub)`` pair of arrays or
as a ``scipy.optimize.Bounds``; constraints as dicts, as
``NonlinearConstraint`` or as ``LinearConstraint``. SciPy itself is not
needed: its objects are recognised by their attributes.
"""

import math
from typing import Any, Callable, List, Optional, Sequence, Tuple

import numpy as np

from . import _cvb

NO_BOUND: float = _cvb.NO_BOUND  # a bound at or beyond this magnitude is none


def real(name: str, value: Any) -> float:
    try:
        return float(value)
    except (TypeError, ValueError):
        raise ValueError("%s must be a number, got %r" % (name, value)) from None


def _bound(name: str, v: Any, default: float) -> float:
    if v is None:
        return default
    b = real(name, v)
    if math.isnan(b):
        raise ValueError("%s is NaN" % name)
    return min(max(b, -NO_BOUND), NO_BOUND)


def _side(name: str, values: Any, n: int, default: float) -> np.ndarray:
    """One side of the bounds: a number for every variable, or one each; None
    or an infinity is no bound."""
    if values is None:
        return np.full(n, default)
    try:
        a = np.array(values, dtype=object)
    except (TypeError, ValueError):
        raise ValueError("%s must be a number or %d numbers" % (name, n)) from None
    if a.size == 1 and n != 1:  # one value for every variable (Bounds keeps it as one element)
        a = np.full(n, a.reshape(-1)[0], dtype=object)
    a = a.reshape(-1) if a.size == n else a
    if a.shape != (n,):
        raise ValueError("%s must be a number or %d numbers, got %d" % (name, n, a.size))
    return np.array([_bound("%s[%d]" % (name, i), v, default) for i, v in enumerate(a)])


def _pairs(pairs: List[Any], n: int) -> Tuple[np.ndarray, np.ndarray]:
    lower, upper = np.full(n, -NO_BOUND), np.full(n, NO_BOUND)
    for i, pair in enumerate(pairs):
        try:
            lo, hi = pair
        except (TypeError, ValueError):
            raise ValueError("bounds[%d] must be a (low, high) pair, got %r" % (i, pair)) from None
        lower[i] = _bound("bounds[%d] low" % i, lo, -NO_BOUND)
        upper[i] = _bound("bounds[%d] high" % i, hi, NO_BOUND)
    return lower, upper


def _in_order(lower: np.ndarray, upper: np.ndarray) -> Optional[int]:
    """The first variable whose low is not below its high, or None."""
    bad = np.nonzero(~(lower < upper))[0]
    return int(bad[0]) if bad.size else None


def bounds_arrays(bounds: Any, n: int) -> Tuple[np.ndarray, np.ndarray]:
    """(lower, upper), each of n numbers (+-NO_BOUND: none), from any of:

    - None: no bounds;
    - a ``scipy.optimize.Bounds`` (anything with ``lb`` and ``ub``): numbers
      broadcast to every variable, infinities are no bound;
    - a (low, high) pair per variable, as ``minimize`` takes them;
    - a pair of sequences ``(lb, ub)`` of n numbers each, as ``Bounds`` takes
      them. With two variables both readings can fit: the pairs are taken
      unless they are out of order where ``(lb, ub)`` is not.
    """
    if bounds is None:
        return np.full(n, -NO_BOUND), np.full(n, NO_BOUND)
    if hasattr(bounds, "lb") and hasattr(bounds, "ub"):
        lower, upper = _side("bounds.lb", bounds.lb, n, -NO_BOUND), _side("bounds.ub", bounds.ub, n, NO_BOUND)
    else:
        if isinstance(bounds, (str, bytes)):
            raise ValueError("bounds must be a list of (low, high) pairs, (lb, ub) arrays or a Bounds, got %r"
                             % (bounds,))
        try:
            items = list(bounds)
        except TypeError:
            raise ValueError("bounds must be a list of (low, high) pairs, (lb, ub) arrays or a Bounds, got %r"
                             % (bounds,)) from None
        as_arrays = None
        if len(items) == 2 and all(np.ndim(side) == 1 and len(side) == n for side in items):
            try:
                as_arrays = (_side("bounds lb", items[0], n, -NO_BOUND), _side("bounds ub", items[1], n, NO_BOUND))
            except ValueError:
                if n != 2:
                    raise
        if as_arrays is not None and n == 2:
            # Both readings fit the shape: the pairs win unless they fail.
            try:
                if _in_order(*_pairs(items, n)) is None or _in_order(*as_arrays) is not None:
                    as_arrays = None
            except ValueError:
                pass
        if as_arrays is not None:
            lower, upper = as_arrays
        else:
            if len(items) != n:
                raise ValueError("bounds has %d pairs for %d variables (or give (lb, ub) arrays, or a Bounds)"
                                 % (len(items), n))
            lower, upper = _pairs(items, n)
    bad = _in_order(lower, upper)
    if bad is not None:
        raise ValueError("bounds[%d] must have low below high, got (%r, %r)"
                         % (bad, float(lower[bad]), float(upper[bad])))
    return lower, upper


class ConstraintRows:
    """One constraint of the caller as rows the methods take: equalities met
    at 0, inequalities met when not negative. ``values(x)`` gives its rows
    at x; ``size`` and ``equality`` say how many and which kind."""

    def __init__(self, index: int, equality: bool, rows: Callable[[np.ndarray], np.ndarray], tol: float,
                 x0: np.ndarray):
        self.index = index
        self.equality = equality
        self.rows = rows
        self.tol = tol
        self.size = None
        self.size = self.values(x0.copy()).size

    def values(self, x: np.ndarray) -> np.ndarray:
        r = self.rows(x)
        try:
            v = np.ravel(reals("constraints[%d]" % self.index, r))
        except ValueError:
            raise ValueError("constraints[%d] must give a number or numbers, got %r" % (self.index, r)) from None
        if self.size is not None and v.size != self.size:
            raise ValueError("constraints[%d] gave %d values, %d at x0" % (self.index, v.size, self.size))
        return v


_FLOAT64 = np.dtype(np.float64)


def reals(what: str, r: Any) -> np.ndarray:
    """What a user's function returned as floats; None (NaN under a cast) and
    complex values (the imaginary part dropped) raise a TypeError."""
    if type(r) is np.ndarray and r.dtype is _FLOAT64:
        return r
    a = np.asarray(r)
    if a.dtype.kind == "c" or (a.dtype.kind == "O" and np.any(a == None)):  # noqa: E711 (elementwise)
        raise TypeError("%s must return real numbers, got %s: %r" % (what, "a complex value" if a.dtype.kind == "c"
                                                                     else "None", r))
    try:
        return a.astype(float, copy=False)
    except (TypeError, ValueError):
        raise ValueError("%s must return real numbers, got %r" % (what, r)) from None


def _vector(name: str, values: Any, m: int) -> np.ndarray:
    a = np.array(values, dtype=float)
    if a.ndim == 0:
        a = np.full(m, float(a))
    if a.shape != (m,):
        raise ValueError("%s must be a number or %d numbers" % (name, m))
    if np.any(np.isnan(a)):
        raise ValueError("%s has a NaN" % name)
    return a


def _ranged(k: int, what: str, fun: Callable[[np.ndarray], Any], lb: Any, ub: Any, tol: float,
            x0: np.ndarray) -> List[ConstraintRows]:
    """lb <= fun(x) <= ub as an equality for the rows where lb == ub and an
    inequality of the others' finite sides: fun - lb >= 0, ub - fun >= 0."""
    f = lambda x: np.ravel(reals("constraints[%d]" % k, fun(x)))  # noqa: E731
    m = f(x0.copy()).size
    if m == 0:
        raise ValueError("constraints[%d] (%s) gave no value at x0" % (k, what))
    lo, hi = _vector("constraints[%d].lb" % k, lb, m), _vector("constraints[%d].ub" % k, ub, m)
    if np.any(lo > hi):
        raise ValueError("constraints[%d] (%s) has lb above ub" % (k, what))
    eq = lo == hi
    low = ~eq & np.isfinite(lo) & (np.abs(lo) < NO_BOUND)
    high = ~eq & np.isfinite(hi) & (np.abs(hi) < NO_BOUND)
    if not (eq.any() or low.any() or high.any()):
        raise ValueError("constraints[%d] (%s) has no finite lb or ub" % (k, what))
    out = []
    if eq.any():
        out.append(ConstraintRows(k, True, lambda x: (f(x) - lo)[eq], tol, x0))
    if low.any() or high.any():
        out.append(ConstraintRows(k, False, lambda x: np.concatenate(((f(x) - lo)[low], (hi - f(x))[high])), tol,
                                  x0))
    return out


def constraint_rows(constraints: Any, x0: np.ndarray, ctol: float) -> List[ConstraintRows]:
    """The caller's constraints as rows, each tagged with its index in the
    caller's list: a dict {"type": "eq" | "ineq", "fun": c, "args": (...),
    "tol": t} as ``minimize`` takes it ("jac" is taken and not used), a
    ``NonlinearConstraint`` (fun, lb, ub) or a ``LinearConstraint`` (A, lb,
    ub), alone or in a list."""
    if isinstance(constraints, dict) or hasattr(constraints, "lb"):
        constraints = [constraints]
    try:
        given = list(constraints)
    except TypeError:
        raise ValueError("constraints must be a dict, a NonlinearConstraint, a LinearConstraint or a list of "
                         "them") from None
    rows: List[ConstraintRows] = []
    for k, c in enumerate(given):
        if isinstance(c, dict):
            unknown = set(c) - {"type", "fun", "args", "jac", "tol"}
            if unknown:
                raise ValueError("constraints[%d] has unknown keys %s" % (k, ", ".join(sorted(map(repr, unknown)))))
            if c.get("type") not in ("eq", "ineq"):
                raise ValueError("constraints[%d]['type'] must be 'eq' or 'ineq', got %r" % (k, c.get("type")))
            fun = c.get("fun")
            if not callable(fun):
                raise ValueError("constraints[%d]['fun'] must be callable" % k)
            args = c.get("args", ())
            if not isinstance(args, tuple):
                args = (args,)
            tol = real("constraints[%d]['tol']" % k, c.get("tol", ctol))
            if not (tol > 0.0 and math.isfinite(tol)):
                raise ValueError("constraints[%d]: the tolerance must be above 0, got %r" % (k, tol))
            r = ConstraintRows(k, c["type"] == "eq", (lambda f, a: lambda x: f(x, *a))(fun, args), tol, x0)
            if r.size == 0:
                raise ValueError("constraints[%d]['fun'] gave no value at x0" % k)
            rows.append(r)
        elif hasattr(c, "A") and hasattr(c, "lb") and hasattr(c, "ub"):
            A = np.atleast_2d(np.asarray(c.A, dtype=float))
            if A.shape[1] != x0.size:
                raise ValueError("constraints[%d] (LinearConstraint) has %d columns for %d variables"
                                 % (k, A.shape[1], x0.size))
            rows += _ranged(k, "LinearConstraint", lambda x, A=A: A @ x, c.lb, c.ub, ctol, x0)
        elif hasattr(c, "fun") and hasattr(c, "lb") and hasattr(c, "ub") and callable(c.fun):
            rows += _ranged(k, "NonlinearConstraint", c.fun, c.lb, c.ub, ctol, x0)
        else:
            raise ValueError("constraints[%d] must be a dict, a NonlinearConstraint or a LinearConstraint, got %r"
                             % (k, c))
    return rows


def merged_options(options: Any, allowed: Sequence[str], aliases: dict) -> dict:
    """options= as a dict of the method's own settings, SciPy's names
    (``maxfev``, ``maxiter``, ...) turned into cvb's."""
    if options is None:
        return {}
    if not isinstance(options, dict):
        raise ValueError("options must be a dict, got %r" % (options,))
    out = {}
    for key, value in options.items():
        name = aliases.get(key, key)
        if name not in allowed:
            raise ValueError("options has unknown key %r (it takes: %s)"
                             % (key, ", ".join(sorted(set(allowed) | set(aliases)))))
        if name in out:
            raise ValueError("options sets %s twice" % name)
        out[name] = value
    return out
