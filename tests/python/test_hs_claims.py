"""Success claims on problems of the Hock-Schittkowski bench (bench/hs): a
method without derivatives (BOBYQA) and successive LP claim the optimum only
where the point is one. Each row is a problem where the method used to claim
success at a point that was none, or one where its claim is true; the bench's
box, start and published optimum, no derivatives given."""

import os
import sys

import numpy as np
import pytest

import cvb

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "hs"))
from problems import PROBLEMS  # noqa: E402

# (problem, method, claims): claims True means success is claimed and the point
# is the published optimum to 1e-6 (relative to max(1, |f*|)) within a
# violation of 1e-6; False means no success is claimed, where the point is no
# optimum (BOBYQA's penalty cycles stalled at HS12, HS35, HS66 and ended at the
# best point within tolerance seen, the start, at HS50 and HS93; successive LP
# stopped at Wood's saddle at HS38, short of the optimum at HS64 and HS108,
# and next to a bound it could still reach at HS97).
ROWS = [
    ("HS1", "bobyqa", True),
    ("HS41", "bobyqa", True),
    ("HS110", "bobyqa", True),
    ("HS12", "bobyqa", False),
    ("HS35", "bobyqa", False),
    ("HS50", "bobyqa", False),
    ("HS66", "bobyqa", False),
    ("HS93", "bobyqa", False),
    ("HS35", "slp", True),
    ("HS71", "slp", True),
    ("HS110", "slp", True),
    ("HS17", "slp", True),
    ("HS38", "slp", False),
    ("HS64", "slp", False),
    ("HS108", "slp", False),
    ("HS97", "slp", False),
]


def solve(p, method):
    lo, hi = p.box()
    cons = p.constraints()
    return cvb.optimize(p.fun, p.start(), constraints=cons, method=method, bounds=list(zip(lo, hi)),
                        max_passes=3000)


@pytest.mark.parametrize("name,method,claims", ROWS, ids=["%s-%s" % (n, m) for n, m, _ in ROWS])
def test_claims_the_optimum_only_where_it_has_it(name, method, claims):
    p = PROBLEMS[name]
    r = solve(p, method)
    err = abs(r.objective - p.fs) / max(1.0, abs(p.fs))
    if claims:
        assert r.converged and r.stop == cvb.CONVERGED, r.message
        assert "the point is confirmed" in r.message, r.message
        assert err <= 1e-6 and p.violation(r.x) <= 1e-6, (r.objective, p.violation(r.x))
    else:
        assert not r.converged and r.stop == cvb.METHOD_STOPPED, r.message
        # The point is indeed short of the optimum, and the message says why:
        # the loop's check, or the method's own stop short of its test.
        assert err > 1e-6 or p.violation(r.x) > 1e-6
        assert "no optimum" in r.message or "confirmed" not in r.message, r.message
    assert np.all(np.isfinite(r.x))
