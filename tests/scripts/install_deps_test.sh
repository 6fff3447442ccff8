#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for dpkg-query, id and apt-get:
# nothing is installed when all is there; a missing package as a user who
# is not root prints the apt-get line and stops; as root it is installed
# through apt-get with the lock timeout; a busy package list is retried.
set -uo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for last; do :; done
for p in $FAKE_MISSING; do [ "$p" = "$last" ] && { echo "dpkg-query: no packages found matching $last" >&2; exit 1; }; done
printf 'install ok installed'
STUB
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo "$FAKE_UID"
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$FAKE_LOG"
case "$*" in *update*) [ -e "$FAKE_BUSY" ] && { rm -f "$FAKE_BUSY"; exit 100; } ;; esac
exit 0
STUB
printf '#!/bin/sh\nexit 0\n' >"$work/bin/sleep"
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH" FAKE_LOG="$work/apt.log" FAKE_BUSY="$work/busy"
failures=0
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }

run() {  # run UID MISSING [ARGS...]: exit code in rc, output in out
  FAKE_UID=$1 FAKE_MISSING=$2; shift 2
  export FAKE_UID FAKE_MISSING
  rm -f "$FAKE_LOG"
  out=$("$script" "$@" 2>&1); rc=$?
}

run 1000 ""
[ $rc -eq 0 ] || fail "all installed: exit $rc ($out)"
[ ! -e "$FAKE_LOG" ] || fail "all installed: apt-get was called"

run 1000 "coinor-libclp-dev gfortran"
[ $rc -eq 1 ] || fail "missing, not root: exit $rc"
[ ! -e "$FAKE_LOG" ] || fail "missing, not root: apt-get was called"
grep -qx '    apt-get install -y gfortran coinor-libclp-dev' <<<"$out" || fail "missing, not root: no install line in: $out"
grep -q sudo <<<"$out" && fail "missing, not root: mentions sudo"

run 0 "libgtest-dev" --check
[ $rc -eq 1 ] && [ ! -e "$FAKE_LOG" ] || fail "--check as root: exit $rc, or apt-get called"

touch "$FAKE_BUSY"
run 0 "libgtest-dev"
[ $rc -eq 0 ] || fail "missing, root: exit $rc ($out)"
[ "$(grep -c ' update' "$FAKE_LOG")" = 2 ] || fail "busy lists: update not retried: $(cat "$FAKE_LOG")"
grep -q -- '-o DPkg::Lock::Timeout=600 -q install -y -qq libgtest-dev$' "$FAKE_LOG" ||
  fail "missing, root: install line: $(cat "$FAKE_LOG")"

run 0 "libnlopt-dev" --bench
grep -q 'install -y -qq libnlopt-dev$' "$FAKE_LOG" || fail "--bench: peers not installed"
run 0 "libnlopt-dev"
[ ! -e "$FAKE_LOG" ] || fail "without --bench: bench package installed"

run 1000 "" --bogus
[ $rc -eq 2 ] || fail "unknown option: exit $rc"

[ $failures -eq 0 ] && echo "install-deps: 7 cases ok"
exit $((failures > 0))
