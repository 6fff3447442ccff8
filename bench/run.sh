#!/bin/bash
# Builds the benchmarks, installs the peers when missing, runs our kernels and
# the peers on the same problems, measures the call cost and writes
# docs/benchmarks.md. Usage: bench/run.sh [build-dir]   (default build-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
py=/usr/bin/python3

# The build's needs and the peers (SciPy, NLopt, cminpack, Google
# Benchmark): installed as root, or the apt-get line to run otherwise.
"$root/scripts/install-deps.sh" --bench
# Powell's BOBYQA for the bound-constrained group, from R's minqa package
# (its recommends are not needed).
if ! dpkg-query -W -f='${Status}' r-cran-minqa 2>/dev/null | grep -q 'install ok installed'; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends r-cran-minqa
  else
    echo "bench/run.sh: Powell's BOBYQA needs r-cran-minqa; as root: apt-get install --no-install-recommends r-cran-minqa" >&2
    exit 1
  fi
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCVB_BUILD_BENCH=ON -DCVB_BUILD_TESTS=OFF -DCVB_WERROR=OFF >/dev/null
targets=(cvbb_problems cvbb_plant bench_ours bench_peers bench_callcost cvb_python)
for f in "$root"/bench/*_bench.cpp; do [ -f "$f" ] && targets+=("$(basename "$f" .cpp)"); done
cmake --build "$build" -j4 --target "${targets[@]}"

out=$build/bench-results
mkdir -p "$out"
echo "running our kernels"
"$build/bench/bench_ours" >"$out/ours.jsonl"
echo "running the native peers (cminpack, NLopt)"
"$build/bench/bench_peers" >"$out/peers.jsonl"
echo "running the SciPy peers"
"$py" "$root/bench/peers/scipy_peers.py" "$build/bench/libcvbb_problems.so" >"$out/scipy.jsonl"
echo "running Powell's BOBYQA (R's minqa)"
Rscript "$root/bench/peers/r_peers.R" "$build/bench/libcvbb_problems.so" >"$out/powell.jsonl"
echo "running the plant (ours and SciPy's SLSQP)"
"$py" "$root/bench/peers/plant_peers.py" "$build/bench/libcvbb_plant.so" >"$out/plant.jsonl"
echo "measuring the call cost"
# The library's BLAS calls run single-threaded by default; the threads part
# measures them with more.
"$build/bench/bench_callcost" | tee "$out/callcost.jsonl"
echo "measuring the Python per-evaluation overhead (ours and SciPy's hybr)"
cmake --build "$build" -j4 --target cvb_python cvb_python_files
PYTHONPATH="$build/python" "$py" "$root/bench/peers/python_overhead.py" | tee -a "$out/callcost.jsonl"
# The same with the reference BLAS and LAPACK (Debian's, by the library
# path), where they are installed beside OpenBLAS.
refdirs=/usr/lib/x86_64-linux-gnu/blas:/usr/lib/x86_64-linux-gnu/lapack
if [ -e /usr/lib/x86_64-linux-gnu/blas/libblas.so.3 ] && [ -e /usr/lib/x86_64-linux-gnu/lapack/liblapack.so.3 ]; then
  cmake -S "$root" -B "$build-refblas" -DCMAKE_BUILD_TYPE=Release -DCVB_BUILD_BENCH=ON -DCVB_BUILD_TESTS=OFF \
    -DCVB_WERROR=OFF -DCVB_BLAS_VENDOR=Generic >/dev/null
  cmake --build "$build-refblas" -j4 --target bench_callcost
  LD_LIBRARY_PATH=$refdirs "$build-refblas/bench/bench_callcost" scaling | tee -a "$out/callcost.jsonl"
fi
for f in "$root"/bench/*_bench.cpp; do
  [ -f "$f" ] || continue
  echo "$(basename "$f" .cpp)"
  "$build/bench/$(basename "$f" .cpp)" --benchmark_min_time=0.05
done

mkdir -p "$root/docs"
cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -1)
machine="$cpu, $(nproc) logical CPUs, $(. /etc/os-release && echo "$PRETTY_NAME"), $(${CXX:-c++} --version | head -1), load average $(cut -d' ' -f1-3 /proc/loadavg) at the start of the report, commit $(git -C "$root" rev-parse --short HEAD)$(git -C "$root" diff --quiet -- . ':!docs/benchmarks.md' || echo ' (with local changes)')"
"$py" "$root/bench/report.py" "$root/docs/benchmarks.md" "$machine" "$out/callcost.jsonl" \
  "$out/ours.jsonl" "$out/peers.jsonl" "$out/scipy.jsonl" "$out/plant.jsonl" "$out/powell.jsonl"
# The Hock-Schittkowski collection through the Python package, beside SciPy
# and NLopt: its own section at the end of the file.
echo "running the Hock-Schittkowski bench"
PYTHONPATH="$build/python" "$py" "$root/bench/hs/run.py" --json "$out/hs.json" --markdown "$root/docs/benchmarks.md" \
  >"$out/hs.txt"
