#!/usr/bin/env bash
# Installs, from Debian's packages, whatever of the build's needs is missing
# (nothing when all is there). Needs root or sudo only when something is.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v gfortran >/dev/null || need+=(gfortran)
command -v pkg-config >/dev/null || need+=(pkgconf)
[ -e /usr/lib/x86_64-linux-gnu/cmake/GTest/GTestConfig.cmake ] || [ -e /usr/lib/cmake/GTest/GTestConfig.cmake ] \
  || need+=(libgtest-dev libgmock-dev)
ls /usr/lib/*/liblapack.so /usr/lib/liblapack.so >/dev/null 2>&1 || need+=(liblapack-dev libblas-dev)
# A tuned BLAS and LAPACK; the build takes it when present.
ls /usr/lib/*/libopenblas.so /usr/lib/libopenblas.so >/dev/null 2>&1 || need+=(libopenblas-dev)
if [ "${1:-}" = "--bench" ]; then
  ls /usr/lib/*/libbenchmark.so >/dev/null 2>&1 || need+=(libbenchmark-dev)
fi
[ ${#need[@]} -eq 0 ] && exit 0
echo "installing: ${need[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
