#!/usr/bin/env bash
# Builds the runner if needed and runs the demo: Cavett's four-flash
# recycle converged by Broyden's method. Arguments go to cvbrun: options
# alone (`demo.sh --report my.rpt --quiet`) to the demo's case, a case
# name first (`demo.sh purity --method secant`) runs that case instead;
# `demo.sh --help` lists the options. File names in them are taken from
# where you stand, as for any command.
# Environment: BUILD_DIR (default build, in the repository).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac

"$root/scripts/install-deps.sh"
if [ ! -e "$build/CMakeCache.txt" ]; then
  echo "configuring the build in $build" >&2
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# The first build takes about a minute: show its progress, on one line on a
# terminal, and every warning or error as it comes.
tty=0
[ -t 2 ] && tty=1
echo "building cvbrun" >&2
cmake --build "$build" -j "$(nproc)" --target cvbrun 2>&1 |
  awk -v tty=$tty '
    /^\[ *[0-9]+%\]/ { if (tty) { printf "\r%-78.78s", $0 > "/dev/stderr"; pending = 1 } else print > "/dev/stderr"; next }
    { if (pending) { printf "\n" > "/dev/stderr"; pending = 0 } print > "/dev/stderr" }
    END { if (pending) printf "\r%-78s\r", "" > "/dev/stderr" }'
# Options without a case are the demo's; --help, --list and --version
# are cvbrun's own. Broyden's method is cavett's default.
case "${1:-}" in
  --help | -h | --list | --version) ;;
  "" | -*) set -- cavett "$@" ;;
esac
exec "$build/cvbrun" "$@"
