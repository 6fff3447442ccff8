#!/usr/bin/env bash
# Builds everything and runs every test: the unit and integration tests
# (CTest, the C, Fortran and Python clients among them), then the examples
# built against an installed prefix with pkg-config alone and with
# CMake's find_package alone, and the installed Python package.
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
# A skipped test says why here too (pytest's -rs lines), not only in the log.
grep -h '^SKIPPED' "$BUILD_DIR/Testing/Temporary/LastTest.log" 2>/dev/null || true

if [ "${SKIP_INSTALL_CHECK:-0}" != 1 ]; then
  # The examples, built as a user would against the installed prefix: with
  # pkg-config alone, then as a CMake project with find_package alone.
  stage="$PWD/$BUILD_DIR/stage"
  ex="$PWD/$BUILD_DIR/examples"
  rm -rf "$stage" "$ex"
  mkdir -p "$ex"
  cmake --install "$BUILD_DIR" --prefix "$stage" >/dev/null
  export PKG_CONFIG_PATH="$stage/lib/pkgconfig"
  # shellcheck disable=SC2046
  {
    cc -o "$ex/secant_c" examples/c/secant.c $(pkg-config --cflags --libs cvbhost)
    # The module's folder must come from the flags alone: build elsewhere.
    (cd "$ex" && gfortran -o secant_f "$OLDPWD/examples/fortran/secant.f90" $(pkg-config --cflags --libs cvbhost))
    c++ -std=c++20 -o "$ex/recycle_cpp" examples/cpp/recycle.cpp $(pkg-config --cflags --libs cvbloop)
    c++ -std=c++20 -o "$ex/optimize_cpp" examples/cpp/optimize.cpp $(pkg-config --cflags --libs cvbloop)
    cc -o "$ex/loop_c" examples/c/loop.c $(pkg-config --cflags --libs cvbloop)
    cc -o "$ex/optimize_c" examples/c/optimize.c $(pkg-config --cflags --libs cvbloop)
    (cd "$ex" && gfortran -o loop_f "$OLDPWD/examples/fortran/converge.f90" $(pkg-config --cflags --libs cvbloop))
    (cd "$ex" && gfortran -o optimize_f "$OLDPWD/examples/fortran/optimize.f90" $(pkg-config --cflags --libs cvbloop))
  }
  for p in secant_c secant_f recycle_cpp optimize_cpp loop_c optimize_c loop_f optimize_f; do "$ex/$p" >/dev/null || { echo "example $p failed"; exit 1; }; done
  echo "installed prefix: the examples build and run with pkg-config"
  cmake -S examples/cmake -B "$ex/cmake" -DCMAKE_PREFIX_PATH="$stage" >/dev/null
  cmake --build "$ex/cmake" >/dev/null
  for p in secant_c secant_f recycle_cpp optimize_cpp loop_c optimize_c loop_f optimize_f; do "$ex/cmake/$p" >/dev/null || { echo "example $p (CMake) failed"; exit 1; }; done
  # The same from a C-only and a Fortran-only project: the targets bring
  # the run times their libraries need, in any order of naming them.
  for lang in c fortran; do
    cmake -S "examples/cmake-$lang" -B "$ex/cmake-$lang" -DCMAKE_PREFIX_PATH="$stage" >/dev/null
    cmake --build "$ex/cmake-$lang" >/dev/null
  done
  for p in cmake-c/secant_c cmake-c/loop_c cmake-c/optimize_c cmake-fortran/secant_f cmake-fortran/loop_f \
    cmake-fortran/optimize_f; do
    "$ex/$p" >/dev/null || { echo "example $p failed"; exit 1; }
  done
  echo "installed prefix: the examples build and run with find_package (also from C-only and Fortran-only projects)"
  if [ -f "$BUILD_DIR/python/cvb/__init__.py" ]; then
    # The package from the prefix's site-packages, with the interpreter it
    # was built for, away from the build tree.
    site=$(find "$stage/lib" -path '*/site-packages/cvb/__init__.py' | head -n 1)
    [ -n "$site" ] || { echo "installed prefix: the cvb Python package is missing" >&2; exit 1; }
    site=${site%/cvb/__init__.py}
    py=$(sed -n 's/^Python_EXECUTABLE:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")
    (cd "$ex" && PYTHONPATH="$site" "$py" -c 'import cvb, sys; sys.exit(0 if cvb.run("recycle").success else 1)')
    (cd "$ex" && PYTHONPATH="$site" "$py" "$OLDPWD/examples/python/cavett_history.py" "$ex" >/dev/null)
    echo "installed prefix: the Python package imports and its example runs"
    # pip, as Python users install, without network: into a venv that sees
    # Debian's NumPy, and into a user site (Debian marks its own Python as
    # managed by apt; --break-system-packages lets pip write the user's
    # site, never the system's). The CMake build under build-python/ is
    # shared by both.
    version=$(sed -n 's/^project(cvb VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    check='import cvb, os, sys; ok = cvb.__version__ == sys.argv[1] and cvb.run("recycle").success
ok = ok and os.path.exists(os.path.join(os.path.dirname(cvb.__file__), "py.typed"))
sys.exit(0 if ok and cvb.__file__.startswith(sys.argv[2]) else 1)'
    pip=(-m pip install -q --root-user-action=ignore --no-build-isolation --no-index)
    export CMAKE_BUILD_PARALLEL_LEVEL="$JOBS"
    "$py" -m venv --system-site-packages "$ex/venv"
    "$ex/venv/bin/python" "${pip[@]}" .
    (cd "$ex" && "$ex/venv/bin/python" -c "$check" "$version" "$ex/venv/") || { echo "pip: the venv's cvb does not work"; exit 1; }
    PYTHONUSERBASE="$ex/user" "$py" "${pip[@]}" --user --break-system-packages .
    (cd "$ex" && PYTHONUSERBASE="$ex/user" "$py" -c "$check" "$version" "$ex/user/") ||
      { echo "pip: the user site's cvb does not work"; exit 1; }
    echo "pip install --no-build-isolation .: cvb $version in a venv and in a user site"
  fi
fi
