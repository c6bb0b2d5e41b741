#!/usr/bin/env bash
# Sets everything up on a fresh machine, builds everything and runs every test:
# the program's tests under Xvfb, the unit tests again with sanitizers, the Windows
# build under Wine, and the fuzz targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/install-deps.sh"
"$root/scripts/check-tools.sh"

# Every ctest run's output is also kept here, for the closing count.
results=$(mktemp)
trap 'rm -f "$results"' EXIT

# One X server per ctest run. Without -noreset it starts over whenever its last client leaves,
# and a program connecting just then is turned away ("no display").
in_x() { xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$@"; }

echo "== build and test (Linux)"
"$root/scripts/build.sh"
(cd "$root/build" && in_x ctest --output-on-failure -j "$jobs" --timeout 600) | tee -a "$results"

echo "== unit tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSOLVAREN_SANITIZE=ON \
  -DSOLVAREN_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build-asan"
(cd "$root/build-asan" && ctest --output-on-failure -j "$jobs" -L unit) | tee -a "$results"

if [ -f "$root/cmake/mingw-w64.cmake" ]; then
  echo "== Windows build under Wine"
  "$root/scripts/build.sh" windows
  # solvaren.exe opens its window on the X display that Wine draws on.
  (cd "$root/build-windows" && in_x ctest --output-on-failure --timeout 600) | tee -a "$results"
fi

if [ -d "$root/tests/fuzz" ]; then
  echo "== fuzz targets"
  CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DSOLVAREN_FUZZ=ON \
    -DSOLVAREN_BENCHMARKS=OFF >/dev/null
  cmake --build "$root/build-fuzz" --target fuzz_targets
  "$root/tests/fuzz/run-all.sh" "$root/build-fuzz" | tee -a "$results"
fi

# ctest closes each run with "N% tests passed, F tests failed out of T"; fuzzers print "ok".
awk '/tests passed, [0-9]+ tests failed out of/ { failed += $4; total += $NF }
     /^ok / { total += 1 }
     END { printf "all: %d passed, %d failed\n", total - failed, failed }' "$results"
