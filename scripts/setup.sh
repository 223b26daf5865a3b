#!/usr/bin/env bash
# Installs what the build needs (Debian 12 packages) when it is missing, then configures
# and builds everything in ./build. Quick when all is there already.
set -euo pipefail
cd "$(dirname "$0")/.."

# --suite: only what the build and the test suite need (scripts/test.sh); without it also
# what the other scripts need. --no-build: packages only (the sanitizer and fuzz builds
# configure folders of their own). Either order.
suite_only=""
build=1
for argument in "$@"; do
  case $argument in
    --suite) suite_only=1 ;;
    --no-build) build="" ;;
  esac
done

# The build and the suite: the package check starts the programs under Xvfb and finds the
# windows with xdotool; the About frame's test needs a window manager (openbox, and xprop
# from x11-utils); the dashboard's tests a real browser; the Windows check the cross compiler.
packages=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev libgtest-dev libbenchmark-dev
          fonts-liberation xvfb xauth xdotool libqt6sql6-sqlite libqt6sql6-psql postgresql
          help2man dpkg-dev file desktop-file-utils g++-mingw-w64-x86-64-posix
          chromium python3 openbox x11-utils)
if [ -z "$suite_only" ]; then
  # The fuzz targets (clang, libFuzzer), the Debian package's build (debhelper) and its
  # checks (lintian; hardening-check is in devscripts), and ImageMagick, which takes the
  # pictures of the windows in the headless demos.
  packages+=(clang libclang-rt-14-dev debhelper devscripts lintian imagemagick)
fi
missing=()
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

[ -n "$build" ] || exit 0

if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j"$(nproc)"
