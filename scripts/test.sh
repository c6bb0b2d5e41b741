#!/usr/bin/env bash
# Sets everything up on a fresh machine, builds everything and runs every test:
# the program's tests under Xvfb, the unit tests again with sanitizers, the Windows
# build under Wine, and the fuzz targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/install-deps.sh"

echo "== build and test (Linux)"
"$root/scripts/build.sh"
(cd "$root/build" && xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$jobs" --timeout 600)

echo "== unit tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSOLVAREN_SANITIZE=ON \
  -DSOLVAREN_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build-asan"
(cd "$root/build-asan" && ctest --output-on-failure -j "$jobs" -L unit)

if [ -f "$root/cmake/mingw-w64.cmake" ]; then
  echo "== Windows build under Wine"
  cmake -S "$root" -B "$root/build-windows" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
  cmake --build "$root/build-windows"
  (cd "$root/build-windows" && ctest --output-on-failure --timeout 600)
fi

if [ -d "$root/tests/fuzz" ]; then
  echo "== fuzz targets"
  CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DSOLVAREN_FUZZ=ON \
    -DSOLVAREN_BENCHMARKS=OFF >/dev/null
  cmake --build "$root/build-fuzz" --target fuzz_targets
  "$root/tests/fuzz/run-all.sh" "$root/build-fuzz"
fi
