#!/usr/bin/env bash
# Configures and builds the program into build/ (extra arguments go to cmake).
#   scripts/build.sh windows [cmake arguments]   cross-builds solvaren.exe and the Windows
#                                                 tests into build-windows/ (mingw-w64)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = windows ]; then
  shift
  cmake -S "$root" -B "$root/build-windows" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" "$@" >/dev/null
  cmake --build "$root/build-windows"
  exit 0
fi
cmake -S "$root" -B "$root/build" -G Ninja "$@" >/dev/null
cmake --build "$root/build"
