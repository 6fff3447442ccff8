"""cvb.run over the runner's cases, python3 -m cvb beside cvbrun, and the
Python example."""

import os
import pathlib
import subprocess
import sys

import numpy as np
import pytest

import cvb

ROOT = pathlib.Path(__file__).resolve().parents[2]
CVBRUN = os.environ.get("CVBRUN")


@pytest.mark.parametrize("case,methods", sorted(cvb.cases().items()))
def test_every_case_converges_with_its_default_method(case, methods):
    r = cvb.run(case)
    assert r.converged, r.message
    assert r.case == case and r.method == methods[0]
    assert r.passes == r.history["max_err_tol"].shape[0] >= 1
    assert r.history["x"].shape == (r.passes, r.x.size)
    assert r.products and all(isinstance(line, str) for line in r.products)
    assert "CONVERGED IN %d PASSES" % r.passes in r.report


def test_run_takes_a_method_and_a_pass_limit():
    r = cvb.run("purity", method="halving")
    assert r.converged and r.method == "halving"
    limited = cvb.run("cavett", max_passes=3)
    assert not limited.converged and limited.stop == cvb.PASS_LIMIT and limited.passes == 3
    assert "NOT CONVERGED" in limited.report


def test_runs_repeat_exactly():
    a, b = cvb.run("two-specs", method="multivar"), cvb.run("two-specs", method="multivar")
    assert a.passes == b.passes and a.report == b.report
    np.testing.assert_array_equal(a.x, b.x)


@pytest.mark.skipif(not CVBRUN, reason="CVBRUN (the cvbrun program to compare with) is not set")
@pytest.mark.parametrize("args", [["recycle"], ["purity", "--method", "bracket"], ["--list"], ["nope"],
                                  ["recycle", "--max-passes", "2"]])
def test_python_m_cvb_does_what_cvbrun_does(args, tmp_path):
    mine = subprocess.run([sys.executable, "-m", "cvb", *args], cwd=tmp_path / ".", capture_output=True, text=True,
                          env=dict(os.environ))
    (tmp_path / "ref").mkdir()
    ref = subprocess.run([CVBRUN, *args], cwd=tmp_path / "ref", capture_output=True, text=True)
    assert mine.returncode == ref.returncode
    assert mine.stdout == ref.stdout
    assert mine.stderr == ref.stderr
    if args and args[0] in ("recycle", "purity"):
        name = args[0] + ".rpt"
        assert (tmp_path / name).read_text() == (tmp_path / "ref" / name).read_text()


def test_the_cavett_example_runs(tmp_path):
    out = subprocess.run([sys.executable, str(ROOT / "examples" / "python" / "cavett_history.py"), str(tmp_path)],
                         capture_output=True, text=True, env=dict(os.environ))
    assert out.returncode == 0, out.stderr
    assert "cavett: converged in" in out.stdout
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        assert "matplotlib is not installed" in out.stdout
    else:
        assert (tmp_path / "cavett_history.png").stat().st_size > 0


def test_a_run_lets_other_python_threads_go_on():
    # cvb.run is C++ from end to end: with the GIL let go, the main thread
    # keeps running beside it; held, it would stand still for the whole run.
    import threading
    import time

    t0 = time.perf_counter()
    cvb.run("cavett", method="direct")
    alone = time.perf_counter() - t0
    worker = threading.Thread(target=cvb.run, args=("cavett",), kwargs=dict(method="direct"))
    gaps, last = [], time.perf_counter()
    start = last
    worker.start()
    while worker.is_alive():
        now = time.perf_counter()
        gaps.append(now - last)
        last = now
    worker.join()
    total = last - start
    assert len(gaps) > 100
    # A held GIL stops the main thread for the whole run; a loaded machine
    # only preempts it now and then. Long stalls must not fill the run.
    stalled = sum(g for g in gaps if g > 0.1 * alone)
    assert stalled < 0.5 * total, (stalled, total, alone)


@pytest.mark.skipif(not CVBRUN, reason="CVBRUN (the cvbrun program to compare with) is not set")
@pytest.mark.parametrize("units", ["metric", "english"])
def test_run_shows_the_runs_units_as_cvbrun_does(units, tmp_path):
    import json

    r = cvb.run("cavett", units=units)
    assert r.units == units
    out = subprocess.run([CVBRUN, "cavett", "--quiet", "--units", units, "--report", str(tmp_path / "c.rpt"),
                          "--json", str(tmp_path / "c.json")], capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    j = json.loads((tmp_path / "c.json").read_text())
    assert j["units"] == units
    values = list(j["variables"].values())
    assert r.x_units == [v["unit"] for v in values]
    assert r.x_units[0] == ("KMOL/HR" if units == "metric" else "LBMOL/HR")
    np.testing.assert_allclose(r.x, [v["value"] for v in values], rtol=1e-12)
    np.testing.assert_allclose(r.history["x"][-1], j["history"][-1]["x"], rtol=1e-12)
    # The report's final values show the same numbers, in the report's 0.ddddd form.
    e = int(np.floor(np.log10(abs(r.x[1])))) + 1
    assert "%.5fE%+03d" % (r.x[1] / 10.0 ** e, e) in r.report
    with pytest.raises(ValueError, match="units"):
        cvb.run("cavett", units="si")
