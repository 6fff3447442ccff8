#!/usr/bin/env bash
# Fuzzes every kernel for SECONDS (default 60), in parallel, under
# AddressSanitizer and UndefinedBehaviorSanitizer: call sequences with and
# without protocol breaks, each worker from a seed range of its own,
# resumed past any sequence that crashed, hung or ended the process. A
# kernel whose sequences cost more gets more workers (`cvb_fuzz list`); a
# mode that has run TARGET sequences stops, leaving the cores to the others.
# Then the bad-input tables of every export (the test programs' tables,
# under the same sanitizers). Prints a replay line for every failure and a
# table of sequences run and failed per kernel; exits 1 on any failure.
#   scripts/fuzz.sh [SECONDS] [KERNEL ...]
# Environment: BUILD_DIR (default build-fuzz), SEED (default 1), JOBS,
# TARGET (default 150000; 0: run until the time is up).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_WANTED=${1:-60}
shift || true
BUILD_DIR=${BUILD_DIR:-build-fuzz}
SEED=${SEED:-1}
JOBS=${JOBS:-$(nproc)}
TARGET=${TARGET:-150000}

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug -DCVB_SANITIZE=ON ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target cvb_fuzz test_fuzz test_report test_host test_optimize >/dev/null
fuzz="$BUILD_DIR/tests/cvb_fuzz"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

declare -A modes cost
kernels=()
while read -r name m c; do
  modes[$name]=$m
  cost[$name]=$c
  kernels+=("$name")
done < <("$fuzz" list)
[ $# -eq 0 ] || kernels=("$@")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
start=$SECONDS

# One worker: batches of sequences until the time is up or its share of
# TARGET is run; a batch that dies names its seed in a REPLAY line and the
# next batch starts after it.
worker() {
  local kernel=$1 mode=$2 w=$3 share=$4 log="$out/$1.$2.$3"
  local seed=$((SEED + w * 1000000000)) batch=200 end=$((start + SECONDS_WANTED)) run=0 failed=0
  local flag=""
  [ "$mode" = breaks ] && flag=breaks
  : >"$log.fail"
  while [ $SECONDS -lt $end ] && { [ "$share" = 0 ] || [ $run -lt "$share" ]; }; do
    local res
    res=$("$fuzz" "$kernel" "$seed" "$batch" $flag 2>&1) && true
    local dead
    dead=$(grep -m1 '^REPLAY:' <<<"$res" | awk '{print $4}' || true)
    grep -A1 '^FAIL' <<<"$res" >>"$log.fail" || true
    if [ -n "$dead" ]; then
      grep -m1 '^REPLAY:' <<<"$res" | sed 's/^REPLAY: /  replay: /' >>"$log.fail"
      grep -m3 -E 'ERROR: AddressSanitizer|runtime error|process exited' <<<"$res" | sed 's/^/    /' >>"$log.fail" || true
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
  echo "$kernel $mode $run $failed" >"$log.sum"
}

for k in "${kernels[@]}"; do
  n=${cost[$k]:-1}
  share=0
  [ "$TARGET" = 0 ] || share=$(((TARGET + n - 1) / n))
  for m in ${modes[$k]//,/ }; do
    for ((w = 0; w < n; w++)); do worker "$k" "$m" "$w" "$share" & done
  done
done
wait
elapsed=$((SECONDS - start))

status=0
printf '%-14s %-9s %10s %8s\n' kernel protocol sequences failed
for k in "${kernels[@]}"; do
  for m in ${modes[$k]//,/ }; do
    r=0 fl=0
    for f in "$out/$k.$m".*.sum; do
      read -r _ _ rr ff <"$f"
      r=$((r + rr)) fl=$((fl + ff))
    done
    printf '%-14s %-9s %10s %8s\n' "$k" "$m" "$r" "$fl"
    [ "$fl" = 0 ] || status=1
  done
done
echo "sequences in ${elapsed} s"
for f in "$out"/*.fail; do
  [ -s "$f" ] && cat "$f"
done

# The bad-input tables of every export, under the same sanitizers.
echo "bad-input tables:"
tables=(
  "test_fuzz:*"
  "test_report:*BadInput*:*DamagedCounts*"
  "test_host:*SqpFailures*:*SqpBadInput*"
  "test_optimize:*BadInput*:*Refused*:*NotFinite*"
  "test_loop:*Bad*:*NestedRun*:*LpRange*"
)
for t in "${tables[@]}"; do
  prog=${t%%:*} filter=${t#*:}
  [ -x "$BUILD_DIR/tests/$prog" ] || cmake --build "$BUILD_DIR" -j "$JOBS" --target "$prog" >/dev/null
  res=$("$BUILD_DIR/tests/$prog" --gtest_filter="$filter" 2>&1) && rc=0 || rc=$?
  passed=$(grep -m1 -oE '\[  PASSED  \] [0-9]+' <<<"$res" | awk '{print $4}' || true)
  nfail=$(grep -cE '^\[  FAILED  \] .*\.' <<<"$res" || true)
  printf '  %-14s %6s cases passed, %s failed%s\n' "$prog" "${passed:-0}" "$nfail" "$([ $rc = 0 ] || echo ', exit '$rc)"
  [ $rc = 0 ] || { status=1; grep -m5 -E 'FAILED|ERROR: AddressSanitizer|runtime error' <<<"$res" | sed 's/^/    /'; }
done
exit $status
