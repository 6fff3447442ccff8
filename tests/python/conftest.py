"""pytest's temporary folders (tmp_path) under a folder of this run's own,
removed when the run ends: runs of several users, or of one user at once,
never share one, and a run leaves nothing behind."""
import shutil
import tempfile


def pytest_configure(config):
    if config.option.basetemp is None:
        config._cvb_basetemp = tempfile.mkdtemp(prefix="cvb-pytest-")
        config.option.basetemp = config._cvb_basetemp


def pytest_unconfigure(config):
    made = getattr(config, "_cvb_basetemp", None)
    if made:
        shutil.rmtree(made, ignore_errors=True)
