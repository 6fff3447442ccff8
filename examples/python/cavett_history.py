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

# %% Plot it, when matplotlib is there.
try:
    import matplotlib

    matplotlib.use("Agg")  # files only, no display needed
    import matplotlib.pyplot as plt
except ImportError:
    print("matplotlib is not installed: no plot")
    sys.exit(0)

out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".") / "cavett_history.png"
fig, ax = plt.subplots(figsize=(6, 4))
ax.semilogy(range(1, r.passes + 1), err, marker=".")
ax.axhline(1.0, color="grey", linestyle="--", label="tolerance")
ax.set_xlabel("flowsheet pass")
ax.set_ylabel("largest |error| / tolerance")
ax.set_title("Cavett recycle, Broyden: %d passes" % r.passes)
ax.legend()
fig.tight_layout()
fig.savefig(out, dpi=100)
print("plot:", out)
