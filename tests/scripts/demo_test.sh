#!/usr/bin/env bash
# scripts/demo.sh from another folder: the file names given to it are the
# caller's, and the build's progress is shown. BUILD_DIR is the build under
# test, whose cvbrun is up to date.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/sub"
cd "$work/sub"
out=$(CVB_SKIP_DEPS=1 "$root/scripts/demo.sh" recycle --report my.rpt --summary ../sum.txt 2>&1)
rc=$?
failures=0
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }
[ $rc -eq 0 ] || fail "demo.sh recycle: exit $rc: $out"
[ -s "$work/sub/my.rpt" ] || fail "--report my.rpt did not land in the caller's folder"
[ -s "$work/sum.txt" ] || fail "--summary ../sum.txt did not land beside the caller's folder"
grep -q '^building cvbrun' <<<"$out" || fail "no build progress shown"
grep -q 'Built target cvbrun' <<<"$out" || fail "the build's own lines are not shown"
# Options alone are the demo's: cavett by Broyden's method.
out=$(CVB_SKIP_DEPS=1 "$root/scripts/demo.sh" --quiet --report=demo.rpt 2>/dev/null)
rc=$?
[ $rc -eq 0 ] || fail "demo.sh --quiet --report=demo.rpt: exit $rc: $out"
grep -q '^block C-LOOP CONVERGED' <<<"$out" || fail "options alone did not run the demo's case: $out"
grep -q 'METHOD: BROYDEN' "$work/sub/demo.rpt" || fail "the demo's report is not Broyden's"
[ $failures -eq 0 ] && echo "demo.sh: ok"
exit $((failures > 0))
