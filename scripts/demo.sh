#!/usr/bin/env bash
# Builds the runner if needed and runs the demo case.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target cvbrun >/dev/null
exec ./build/cvbrun "$@"
