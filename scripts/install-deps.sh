#!/usr/bin/env bash
# Checks that what the build and the tests need is installed, and installs
# from Debian's packages whatever is missing (nothing when all is there).
#
#   scripts/install-deps.sh [--bench] [--check] [--no-optional]
#
# --bench        also the benchmarks' needs (Google Benchmark and the peers)
# --check        only report what is missing (exit 1 if anything required is)
# --no-optional  leave out the optional part (matplotlib, Dask's distributed)
#
# Installing needs root. As another user the script prints the one
# apt-get line to run as root and stops; it never calls sudo.
# CVB_SKIP_DEPS=1 skips every check (a system that is not Debian, or one
# whose packages are managed elsewhere).
set -euo pipefail

# The Debian packages the build and the tests need. Extend this list (one
# place) when a new dependency arrives; the checks below read it.
CVB_PACKAGES=(
  cmake make g++ gfortran pkgconf
  libgtest-dev libgmock-dev
  liblapack-dev libblas-dev libopenblas-dev
  coinor-libclp-dev
  python3-dev pybind11-dev python3-numpy python3-pytest python3-scipy
  python3-setuptools python3-wheel python3-pip python3-venv
)
# The optional part: installed with the rest, but the build and the tests
# go on without it (`python3 -m cvb plot` says what is missing, its tests
# skip): the history plots' matplotlib, Dask's distributed (the Python
# package's executor= on a cluster).
CVB_OPTIONAL_PACKAGES=(python3-matplotlib python3-distributed)
# What bench/run.sh needs on top.
CVB_BENCH_PACKAGES=(libbenchmark-dev python3-nlopt libnlopt-dev libcminpack-dev)
# How long to wait for another apt or dpkg process to let go of its lock.
CVB_APT_LOCK_TIMEOUT=${CVB_APT_LOCK_TIMEOUT:-600}

check_only=0
optional=("${CVB_OPTIONAL_PACKAGES[@]}")
packages=("${CVB_PACKAGES[@]}")
for arg in "$@"; do
  case "$arg" in
    --bench) packages+=("${CVB_BENCH_PACKAGES[@]}") ;;
    --check) check_only=1 ;;
    --no-optional) optional=() ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install-deps.sh: unknown option $arg (try --help)" >&2; exit 2 ;;
  esac
done
[ "${CVB_SKIP_DEPS:-0}" = 1 ] && exit 0

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps.sh: this is not a Debian system (no dpkg-query); install the" >&2
  echo "equivalents of: ${packages[*]}" >&2
  echo "and run again with CVB_SKIP_DEPS=1." >&2
  exit 1
fi

# Only "install ok installed" counts: a package removed but not purged, or
# half configured, still has a status line.
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" = "install ok installed" ]; }
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
missing_optional=()
for p in ${optional[@]+"${optional[@]}"}; do
  installed "$p" || missing_optional+=("$p")
done
if [ ${#missing_optional[@]} -gt 0 ] && { [ "$check_only" = 1 ] || [ "$(id -u)" -ne 0 ]; }; then
  echo "install-deps.sh: optional, not installed: ${missing_optional[*]} (history plots; as root: apt-get install -y ${missing_optional[*]})" >&2
  missing_optional=()
fi

if [ ${#missing[@]} -gt 0 ]; then
  line="apt-get install -y ${missing[*]}"
  if [ "$check_only" = 1 ]; then
    echo "install-deps.sh: missing Debian packages: ${missing[*]}" >&2
    echo "install them as root with:  $line" >&2
    exit 1
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps.sh: cvb needs Debian packages that are not installed: ${missing[*]}" >&2
    echo "Installing them needs root. Run this as root (or ask your administrator to):" >&2
    echo "" >&2
    echo "    $line" >&2
    echo "" >&2
    echo "then run this command again." >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  apt=(apt-get -o "DPkg::Lock::Timeout=$CVB_APT_LOCK_TIMEOUT" -q)
  # The package lists may be old or empty on a fresh machine; another apt
  # process holding the lists' lock makes update fail at once, so retry.
  for try in 1 2 3 4 5 6; do
    if "${apt[@]}" update -qq; then break; fi
    [ "$try" = 6 ] && { echo "install-deps.sh: apt-get update failed" >&2; exit 1; }
    echo "apt-get update failed (another apt process?); trying again in 20 s" >&2
    sleep 20
  done
  log=$(mktemp /tmp/cvb-install-deps.XXXXXX.log)
  if ! DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq "${missing[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps.sh: apt-get install failed (its output is above and in $log)" >&2
    exit 1
  fi
  rm -f "$log"
fi
if [ ${#missing_optional[@]} -gt 0 ]; then
  # The optional part may fail to install without failing the rest.
  echo "installing (optional): ${missing_optional[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=$CVB_APT_LOCK_TIMEOUT" -q install -y -qq \
    "${missing_optional[@]}" >/dev/null 2>&1 ||
    echo "install-deps.sh: the optional ${missing_optional[*]} did not install; plots stay unavailable" >&2
fi

# The packages being there is not the whole story: the compilers must work
# at the language levels the build uses.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '#include <span>\nint main() { int a[1] = {0}; return std::span<int>(a).front(); }\n' >"$tmp/t.cpp"
printf 'program t\nuse iso_c_binding\ninteger(c_int64_t) :: i = 0\nend program t\n' >"$tmp/t.f90"
g++ -std=c++20 -o "$tmp/t" "$tmp/t.cpp" 2>"$tmp/err" ||
  { echo "install-deps.sh: g++ cannot build C++20 (g++ 12 or newer is needed):" >&2; cat "$tmp/err" >&2; exit 1; }
gfortran -o "$tmp/tf" "$tmp/t.f90" 2>"$tmp/err" ||
  { echo "install-deps.sh: gfortran does not work:" >&2; cat "$tmp/err" >&2; exit 1; }
for pc in lapack blas gtest gmock; do
  pkg-config --exists "$pc" ||
    { echo "install-deps.sh: pkg-config does not find $pc although its package is installed" >&2; exit 1; }
done
exit 0
