#!/usr/bin/env bash
# Builds everything and runs every test: the unit and integration tests
# (CTest, the C and Fortran clients among them), then a C program built
# against an installed prefix with pkg-config alone, the Fortran example
# built the same way, and the installed Python package and its example.
# Environment: BUILD_DIR (default build), CVB_WERROR (ON in CI), JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DCVB_WERROR="${CVB_WERROR:-OFF}" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
ctest --test-dir "$BUILD_DIR" -j "$JOBS" --output-on-failure --timeout 600

if [ "${SKIP_INSTALL_CHECK:-0}" != 1 ]; then
  stage="$PWD/$BUILD_DIR/stage"
  rm -rf "$stage"
  cmake --install "$BUILD_DIR" --prefix "$stage" >/dev/null
  export PKG_CONFIG_PATH="$stage/lib/pkgconfig"
  # shellcheck disable=SC2046
  cc -o "$BUILD_DIR/installed_smoke" tests/c/smoke.c $(pkg-config --cflags --libs cvbhost)
  "$BUILD_DIR/installed_smoke"
  c++ -std=c++20 -o "$BUILD_DIR/installed_converge" tests/consumer/converge.cpp $(pkg-config --cflags --libs cvbloop)
  "$BUILD_DIR/installed_converge"
  gfortran -o "$BUILD_DIR/installed_fortran_loop" -J "$BUILD_DIR" -I "$stage/include/cvb" examples/fortran/converge.f90 \
    $(pkg-config --libs cvbloop)
  "$BUILD_DIR/installed_fortran_loop" >/dev/null
  echo "installed prefix: pkg-config builds ok"
  if [ -f "$BUILD_DIR/python/cvb/__init__.py" ]; then
    site=$(find "$stage/lib" -path '*/site-packages/cvb/__init__.py' | head -n 1)
    [ -n "$site" ] || { echo "installed prefix: the cvb Python package is missing" >&2; exit 1; }
    site=${site%/cvb/__init__.py}
    py=$(sed -n 's/^Python_EXECUTABLE:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")
    (cd "$BUILD_DIR" && PYTHONPATH="$site" "$py" -c 'import cvb, sys; sys.exit(0 if cvb.run("recycle").success else 1)')
    PYTHONPATH="$site" "$py" examples/python/cavett_history.py "$BUILD_DIR" >/dev/null
    echo "installed prefix: Python package ok"
  fi
  cmake -S tests/consumer -B "$BUILD_DIR/consumer" -DCMAKE_PREFIX_PATH="$stage" >/dev/null
  cmake --build "$BUILD_DIR/consumer" >/dev/null
  "$BUILD_DIR/consumer/consumer_smoke"
  echo "installed prefix: find_package build ok"
fi
