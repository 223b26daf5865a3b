#!/usr/bin/env bash
# Installs what the build needs (Debian 12 packages) when it is missing, then configures
# and builds everything in ./build. Quick when all is there already.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev libgtest-dev libbenchmark-dev
          fonts-liberation xvfb xauth xdotool libqt6sql6-sqlite libqt6sql6-psql postgresql
          help2man dpkg-dev file lintian desktop-file-utils g++-mingw-w64-x86-64-posix
          clang libclang-rt-14-dev qt6-httpserver-dev chromium)
# The Debian package's build (debhelper) and its checks (hardening-check is in devscripts);
# a window manager for the tests that need a window's frame under Xvfb.
packages+=(debhelper devscripts python3 openbox x11-utils)
# Qt HTTP Server's CMake files want Qt WebSockets', which its Debian package does not pull in.
packages+=(qt6-websockets-dev)
missing=()
# ImageMagick takes the pictures of the windows in the headless demos.
packages+=(imagemagick)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# --no-build: packages only (the sanitizer and fuzz builds configure folders of their own).
[ "${1:-}" = "--no-build" ] && exit 0

if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j"$(nproc)"
