#!/usr/bin/env bash
# Sets up (scripts/setup.sh) and runs the whole test suite headless.
#   --sanitize  the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#               in build-sanitize (a folder of its own).
# Other arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen

if [ "${1:-}" = "--sanitize" ]; then
  shift
  scripts/setup.sh --no-build
  if [ ! -f build-sanitize/build.ninja ]; then
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DHOLVAR_SANITIZE=ON >/dev/null
  fi
  cmake --build build-sanitize -j"$(nproc)"
  # Qt keeps some process-lifetime allocations; leaks are not what this run looks for.
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/scripts/ubsan.supp
  cd build-sanitize
  # The package and the Windows syntax check say nothing new about a sanitized build.
  exec ctest --output-on-failure --timeout 900 -j2 -E "^(package_check|windows_portability)" "$@"
fi

scripts/setup.sh
cd build
ctest --output-on-failure --timeout 600 -j2 "$@"
