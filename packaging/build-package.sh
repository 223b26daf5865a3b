#!/usr/bin/env bash
# Builds the Debian package of the tools in ./build-package, without the tests and
# benchmarks, and prints its path. Needs the packages that scripts/setup.sh installs
# (at least cmake, ninja-build, g++, qt6-base-dev, qt6-serialport-dev, help2man,
# dpkg-dev, file).
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in cmake ninja g++ help2man dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null || {
    echo "Missing $tool: run scripts/setup.sh, or apt-get install the packages it lists." >&2
    exit 1
  }
done
# Debian's build flags, hardening included, as a package built by Debian's own tools gets.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-package -j"$(nproc)"
(cd build-package && cpack -G DEB >/dev/null)
ls "$PWD"/build-package/*.deb
