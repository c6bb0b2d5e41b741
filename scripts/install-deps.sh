#!/usr/bin/env bash
# Installs everything the build, the program and the tests need, from Debian's packages.
# Safe to run again: quick when everything is present. scripts/check-tools.sh names the
# commands the tests run and the package of each. The `wine` package holds the wine, wineboot
# and wineserver commands; `wine64` only the 64-bit loader that they start.
set -euo pipefail

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

packages=(
  g++ cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev nlohmann-json3-dev
  libsodium-dev libcurl4-openssl-dev libarchive-dev libpng-dev libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick
  unicode-data minisign openssl ca-certificates
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64 wine64 wine dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js and npm may come from elsewhere (a newer Node.js with its npm); Debian's otherwise.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Windows build decodes the compiled-in start page with Brotli's own decoder, built from
# Debian's source package of the build machine's libbrotli (there is no mingw build of it).
brotli_source=/usr/src/brotli
if [ ! -f "$brotli_source/c/dec/decode.c" ]; then
  if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    # The source twins of the configured Debian archives (the security archive does not
    # carry the original tarballs).
    for list in /etc/apt/sources.list.d/*.sources; do
      [ -f "$list" ] && grep -q 'debian' "$list" || continue
      awk 'BEGIN { RS = ""; ORS = "\n\n" } !/security/' "$list" | sed 's/^Types: deb$/Types: deb-src/' |
        "${sudo_cmd[@]}" tee "/etc/apt/sources.list.d/source-$(basename "$list")" >/dev/null
    done
    if [ -f /etc/apt/sources.list ]; then
      grep -v security /etc/apt/sources.list | sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' |
        "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/source-lines.list >/dev/null
    fi
    "${sudo_cmd[@]}" apt-get update -qq
  fi
  unpack=$(mktemp -d)
  (cd "$unpack" && apt-get source -qq brotli >/dev/null)
  "${sudo_cmd[@]}" mkdir -p "$brotli_source"
  "${sudo_cmd[@]}" cp -r "$unpack"/brotli-*/. "$brotli_source"
  rm -rf "$unpack"
fi
