#!/usr/bin/env bash
# Fuzzes every kernel for SECONDS (default 60), in parallel, under
# AddressSanitizer and UndefinedBehaviorSanitizer: call sequences with and
# without protocol breaks, each from a fresh seed range, resumed past any
# sequence that crashed. Prints a replay line for every failure and a
# table of sequences run and failed per kernel; exits 1 on any failure.
#   scripts/fuzz.sh [SECONDS] [KERNEL ...]
# Environment: BUILD_DIR (default build-fuzz), SEED (default 1), JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_WANTED=${1:-60}
shift || true
BUILD_DIR=${BUILD_DIR:-build-fuzz}
SEED=${SEED:-1}
JOBS=${JOBS:-$(nproc)}

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug -DCVB_SANITIZE=ON ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target cvb_fuzz >/dev/null
fuzz="$BUILD_DIR/tests/cvb_fuzz"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

kernels=("$@")
[ ${#kernels[@]} -gt 0 ] || mapfile -t kernels < <("$fuzz" list)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One worker: batches of sequences until the time is up; a batch that dies
# names its seed in a REPLAY line and the next batch starts after it.
worker() {
  local kernel=$1 mode=$2 log="$out/$1.$2"
  local seed=$SEED batch=200 end=$((SECONDS + SECONDS_WANTED)) run=0 failed=0
  : >"$log.fail"
  while [ $SECONDS -lt $end ]; do
    local res
    res=$("$fuzz" "$kernel" "$seed" "$batch" $mode 2>&1) && true
    local dead
    dead=$(grep -m1 '^REPLAY:' <<<"$res" | awk '{print $4}' || true)
    grep -A1 '^FAIL' <<<"$res" >>"$log.fail" || true
    if [ -n "$dead" ]; then
      grep -m1 '^REPLAY:' <<<"$res" | sed 's/^REPLAY: /  replay: /' >>"$log.fail"
      grep -m3 -E 'ERROR: AddressSanitizer|runtime error' <<<"$res" | sed 's/^/    /' >>"$log.fail" || true
      local done_count=$((dead - seed + 1))
      run=$((run + done_count))
      failed=$((failed + $(grep -c '^FAIL' <<<"$res" || true) + 1))
      seed=$((dead + 1))
    else
      run=$((run + batch))
      failed=$((failed + $(grep -c '^FAIL' <<<"$res" || true)))
      seed=$((seed + batch))
    fi
  done
  echo "$kernel ${mode:-kept} $run $failed" >"$log.sum"
}

for k in "${kernels[@]}"; do
  worker "$k" "" &
  worker "$k" breaks &
done
wait

status=0
printf '%-14s %-9s %10s %8s\n' kernel protocol sequences failed
for f in "$out"/*.sum; do
  read -r k m r fl <"$f"
  printf '%-14s %-9s %10s %8s\n' "$k" "$m" "$r" "$fl"
  [ "$fl" = 0 ] || status=1
done
for f in "$out"/*.fail; do
  [ -s "$f" ] && cat "$f"
done
exit $status
