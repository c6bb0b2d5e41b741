#!/usr/bin/env bash
# Installs everything the build, the program and the tests need, from Debian's packages.
# Safe to run again: quick when everything is present. scripts/check-tools.sh names what the
# tests run, and from which of these packages.
set -euo pipefail

packages=(
  # the build
  g++ cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev nlohmann-json3-dev
  libsodium-dev libcurl4-openssl-dev libarchive-dev libpng-dev libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev unicode-data
  # the end-to-end tests: an X server, window look-ups, screenshots, signing, certificates
  xvfb xauth xdotool x11-utils imagemagick
  minisign openssl ca-certificates
  # the fuzz targets (clang with libFuzzer)
  clang libclang-rt-14-dev
  # the Windows build and its tests: the `wine` package holds the wine, wineboot and
  # wineserver commands, `wine64` the 64-bit loader they start
  g++-mingw-w64-x86-64 wine wine64
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js and npm may come from elsewhere (a newer Node.js); Debian's packages otherwise.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
