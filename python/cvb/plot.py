"""A run's history drawn with matplotlib: the largest error over tolerance
of every pass (or iteration) on a log scale and, where the run has one, the
objective beside it.

    python3 -m cvb plot RUN.json -o history.png

reads what ``cvbrun CASE --json RUN.json`` wrote; ``Result.plot()`` draws a
result of ``cvb.converge``, ``cvb.optimize`` or ``cvb.run`` the same way.
matplotlib (Debian: python3-matplotlib, the optional part of
scripts/install-deps.sh) is needed only here.
"""

import json
import math

MISSING = ("matplotlib is needed for the history plots and is not installed "
           "(Debian: apt-get install python3-matplotlib, or scripts/install-deps.sh)")


class MissingMatplotlib(ImportError):
    """matplotlib is not installed; the message says how to install it."""


def _figure_class():
    try:
        from matplotlib.figure import Figure
    except ImportError:
        raise MissingMatplotlib(MISSING) from None
    return Figure


def _positive(values):
    # A log scale shows no 0: an error of exactly 0 is left out of the line.
    return [v if v is not None and math.isfinite(v) and v > 0.0 else math.nan for v in values]


def draw(ax, steps, max_err_tol, objective=None, step_name="pass", objective_label="objective", title=None):
    """Draws the history on the matplotlib Axes ax; returns ax.

    steps        the pass (or iteration) of each row
    max_err_tol  the largest error over tolerance of each row (log scale)
    objective    the objective of each row, or None (a second, linear axis)
    """
    steps = list(steps)
    err = _positive(list(max_err_tol))
    if len(err) != len(steps):
        raise ValueError("max_err_tol has %d values for %d steps" % (len(err), len(steps)))
    from matplotlib.ticker import MaxNLocator

    ax.set_yscale("log")
    ax.xaxis.set_major_locator(MaxNLocator(integer=True))
    ax.plot(steps, err, marker=".", color="tab:red", label="largest error / tolerance")
    ax.axhline(1.0, color="tab:red", linewidth=0.8, linestyle=":")
    ax.set_xlabel(step_name)
    ax.set_ylabel("largest error / tolerance", color="tab:red")
    if objective is not None:
        obj = list(objective)
        if len(obj) != len(steps):
            raise ValueError("objective has %d values for %d steps" % (len(obj), len(steps)))
        right = ax.twinx()
        right.plot(steps, [math.nan if v is None else v for v in obj], marker=".", color="tab:blue",
                   label=objective_label)
        right.set_ylabel(objective_label, color="tab:blue")
    if title:
        ax.set_title(title)
    ax.grid(True, which="both", linewidth=0.3)
    return ax


def save(path, steps, max_err_tol, objective=None, **labels):
    """Draws the history into a new figure and writes it to path (its type from the suffix)."""
    Figure = _figure_class()
    fig = Figure(figsize=(8, 5))
    draw(fig.add_subplot(), steps, max_err_tol, objective, **labels)
    fig.tight_layout()
    fig.savefig(path)
    return path


def from_json(run):
    """The history of a run's JSON outcome (a dict): steps, errors, objective, labels."""
    history = run.get("history")
    if not isinstance(history, list) or not history:
        raise ValueError("the run has no history (written by cvbrun --json)")
    step_name = "iteration" if "iteration" in history[0] else "pass"
    steps = [row[step_name] for row in history]
    err = [row.get("max_err_tol") for row in history]
    objective = None
    labels = {"step_name": step_name}
    if all("objective" in row for row in history):
        objective = [row["objective"] for row in history]
        obj = run.get("objective")
        if isinstance(obj, dict):
            name, unit = obj.get("name", "objective"), obj.get("unit", "")
            labels["objective_label"] = name + (" (%s)" % unit if unit else "")
    title = "%s, %s: %s" % (run.get("case", "run"), run.get("method", ""), run.get("status", ""))
    labels["title"] = title
    return steps, err, objective, labels


def plot_file(json_path, out_path):
    """Reads a run's JSON outcome and writes its history plot."""
    with open(json_path, encoding="utf-8") as f:
        run = json.load(f)
    steps, err, objective, labels = from_json(run)
    return save(out_path, steps, err, objective, **labels)


def main(argv):
    """python3 -m cvb plot RUN.json -o history.png"""
    import argparse
    import sys

    p = argparse.ArgumentParser(prog="python3 -m cvb plot",
                                description="Draws a run's history (cvbrun --json) on a log scale.")
    p.add_argument("json", help="the run's JSON outcome (cvbrun CASE --json RUN.json)")
    p.add_argument("-o", "--output", default="history.png", help="the picture to write (default history.png)")
    a = p.parse_args(argv)
    try:
        plot_file(a.json, a.output)
    except MissingMatplotlib as e:
        print("cvb plot: %s" % e, file=sys.stderr)
        return 3
    except (OSError, ValueError, KeyError, TypeError) as e:
        print("cvb plot: %s: %s" % (a.json, e), file=sys.stderr)
        return 2
    print("plot: %s" % a.output)
    return 0
