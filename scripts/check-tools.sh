#!/usr/bin/env bash
# Checks that every command the build and the tests run is on PATH, and every file they read
# is in place; names each one that is not, with the Debian package that holds it, and fails.
set -euo pipefail

# command, then the package that scripts/install-deps.sh installs for it
tools=(
  "cmake cmake" "ctest cmake" "ninja ninja-build" "pkg-config pkg-config" "c++ g++"
  "clang clang" "clang++ clang"
  "x86_64-w64-mingw32-gcc-posix g++-mingw-w64-x86-64"
  "x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64"
  "x86_64-w64-mingw32-windres g++-mingw-w64-x86-64"
  "wine wine" "wineboot wine" "wineserver wine"
  "xvfb-run xvfb" "Xvfb xvfb" "xauth xauth" "xdotool xdotool" "xwininfo x11-utils"
  "import imagemagick" "convert imagemagick"
  "minisign minisign" "openssl openssl" "node nodejs" "npm npm"
  "tar tar" "timeout coreutils" "flock util-linux" "prlimit util-linux"
)
# file, then its package
files=(
  "/usr/share/unicode/UnicodeData.txt unicode-data"
  "/usr/share/unicode/DerivedCoreProperties.txt unicode-data"
  "/usr/src/googletest/CMakeLists.txt googletest"
  "/usr/share/ca-certificates ca-certificates"
  "/usr/src/brotli/c/dec/decode.c brotli-source-package"
)

missing=()
for entry in "${tools[@]}"; do
  read -r command package <<<"$entry"
  command -v "$command" >/dev/null 2>&1 || missing+=("$command (package $package)")
done
for entry in "${files[@]}"; do
  read -r file package <<<"$entry"
  [ -e "$file" ] || missing+=("$file (package $package)")
done

if ((${#missing[@]})); then
  echo "error: still missing after the install step:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
