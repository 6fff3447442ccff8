"""The history plots: Result.plot() of every kind of result, python3 -m cvb
plot over cvbrun's JSON, and the message where matplotlib is missing."""

import json
import os
import subprocess
import sys

import pytest

import cvb

try:
    import matplotlib  # noqa: F401

    HAVE_MATPLOTLIB = True
except ImportError:
    HAVE_MATPLOTLIB = False

needs_matplotlib = pytest.mark.skipif(not HAVE_MATPLOTLIB,
                                      reason="matplotlib (python3-matplotlib, the optional part) is not installed")
CVBRUN = os.environ.get("CVBRUN")
PNG = b"\x89PNG\r\n\x1a\n"


def is_png(path):
    with open(path, "rb") as f:
        return f.read(8) == PNG


@needs_matplotlib
def test_every_kind_of_result_draws_its_history(tmp_path):
    opt = cvb.optimize(lambda x: (x[0] - 1) ** 2 + (x[1] - 2) ** 2, [0, 0], bounds=[(-5, 5)] * 2,
                       constraints=[{"type": "ineq", "fun": lambda x: 1 - x[0] - x[1]}])
    conv = cvb.converge(lambda x: [x[0] ** 2 + x[1] ** 2 - 2, x[0] - x[1]], [0.5, 0.5], method="multivar",
                        bounds=[(-5, 5), (-5, 5)], tol=1e-10)
    case = cvb.run("recycle")
    for name, r in (("opt", opt), ("conv", conv), ("case", case)):
        path = tmp_path / (name + ".png")
        assert r.plot(str(path)) == str(path)
        assert is_png(path), name
    # On the caller's axes: the errors on a log scale, the objective on a
    # second axis for an optimization alone.
    from matplotlib.figure import Figure

    for r, axes in ((opt, 2), (conv, 1)):
        fig = Figure()
        ax = r.plot(ax=fig.add_subplot())
        assert ax.get_yscale() == "log"
        assert len(fig.axes) == axes
        assert len(ax.lines[0].get_xdata()) == len(r.history["max_err_tol"])


@needs_matplotlib
@pytest.mark.skipif(not CVBRUN, reason="CVBRUN (the cvbrun program) is not set")
@pytest.mark.parametrize("case", ["hs035", "recycle"])
def test_python_m_cvb_plot_draws_what_cvbrun_wrote(case, tmp_path):
    run_json = tmp_path / "run.json"
    r = subprocess.run([CVBRUN, case, "--quiet", "--report", str(tmp_path / "run.rpt"), "--json", str(run_json)],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    history = json.loads(run_json.read_text())["history"]
    assert history and all("max_err_tol" in row for row in history)
    out = tmp_path / "history.png"
    p = subprocess.run([sys.executable, "-m", "cvb", "plot", str(run_json), "-o", str(out)], capture_output=True,
                       text=True, env=dict(os.environ))
    assert p.returncode == 0, p.stderr
    assert p.stdout == "plot: %s\n" % out
    assert is_png(out)


def test_plot_says_what_is_missing_without_matplotlib(tmp_path):
    run_json = tmp_path / "run.json"
    run_json.write_text(json.dumps({"case": "x", "history": [{"pass": 1, "max_err_tol": 2.0}]}))
    # matplotlib made unimportable, whether or not it is installed.
    code = ("import sys; sys.modules['matplotlib'] = None; sys.modules['matplotlib.figure'] = None; "
            "sys.argv = ['cvb', 'plot', %r, '-o', %r]; from cvb.__main__ import main; sys.exit(main())"
            % (str(run_json), str(tmp_path / "h.png")))
    p = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=dict(os.environ))
    assert p.returncode == 3
    assert "matplotlib is needed for the history plots" in p.stderr
    assert "python3-matplotlib" in p.stderr
    assert not (tmp_path / "h.png").exists()
    r = cvb.optimize(lambda x: x[0] ** 2, [1.0], bounds=[(-2, 2)])
    names = ("matplotlib", "matplotlib.figure", "matplotlib.pyplot")
    saved = {n: sys.modules[n] for n in names if n in sys.modules}
    try:
        for n in names:
            sys.modules[n] = None
        with pytest.raises(ImportError, match="python3-matplotlib"):
            r.plot(str(tmp_path / "r.png"))
    finally:
        for n in names:
            del sys.modules[n]
        sys.modules.update(saved)


def test_plot_refuses_a_json_without_history(tmp_path):
    run_json = tmp_path / "run.json"
    run_json.write_text(json.dumps({"case": "x"}))
    p = subprocess.run([sys.executable, "-m", "cvb", "plot", str(run_json)], capture_output=True, text=True,
                       env=dict(os.environ), cwd=tmp_path)
    assert p.returncode == 2
    assert "the run has no history" in p.stderr
    assert p.stdout == ""
