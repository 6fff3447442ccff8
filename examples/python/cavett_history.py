"""Converge Cavett's four-flash recycle with Broyden's method and plot how the
largest error/tolerance falls pass by pass.

    PYTHONPATH=PREFIX/lib/python3.11/site-packages /usr/bin/python3 cavett_history.py [OUTDIR]

(the interpreter the package was built for, Debian's by default).

Writes OUTDIR/cavett_history.png when matplotlib is installed (Debian:
python3-matplotlib); prints the history either way.
"""

import pathlib
import sys

import cvb

# %% Converge the built-in case, as `cvbrun cavett` does.
r = cvb.run("cavett", method="broyden")
print("cavett: converged in %d passes" % r.passes if r.converged else "cavett: %s" % r.message)
for line in r.products[:4]:
    print(line)

# %% The history: one row per flowsheet pass.
err = r.history["max_err_tol"]
for k in range(0, r.passes, 10):
    print("  pass %3d  max err/tol %.3e" % (k + 1, err[k]))

# %% Plot it (the largest error/tolerance on a log scale), when matplotlib
# is there.
out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".") / "cavett_history.png"
try:
    r.plot(str(out), title="Cavett recycle, Broyden: %d passes" % r.passes)
except ImportError:
    print("matplotlib is not installed: no plot")
    sys.exit(0)
print("plot:", out)
