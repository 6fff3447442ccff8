#!/usr/bin/env bash
# Builds the runner if needed and runs the demo: Cavett's four-flash
# recycle converged by Broyden's method (any arguments go to cvbrun
# instead).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target cvbrun >/dev/null
if [ $# -eq 0 ]; then
  set -- cavett --method broyden
fi
exec ./build/cvbrun "$@"
