#!/usr/bin/env bash
# Sets up what the suite needs (scripts/setup.sh --suite) and runs the whole test suite headless.
#   --sanitize       the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#                    in build-sanitize (a folder of its own).
#   --alongside CMD  runs the command CMD (bash -c) at the lowest processor priority while
#                    the tests that only wait run, and waits for it before the other tests
#                    start: CI builds the package or the fuzz targets in that time. Its
#                    failure fails the run.
# Other arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export QT_QPA_PLATFORM=offscreen
# One name for this run: a fixture made in the first pass (the dashboard's records) is not
# made again when CTest starts it once more for the second pass's tests.
export HOLVAR_TEST_RUN="$(date +%s.%N)-$$"

sanitize=""
alongside=""
while (($#)); do
  case $1 in
    --sanitize) sanitize=1; shift ;;
    --alongside) alongside=$2; shift 2 ;;
    *) break ;;
  esac
done

# The command of --alongside, in the background (its output in a log file of its own,
# shown when it fails), and the wait for it.
alongside_pid=""
alongside_log=""
start_alongside() {
  [ -n "$alongside" ] || return 0
  alongside_log=$(mktemp --suffix=.log)
  echo "Alongside the tests that only wait: $alongside (log: $alongside_log)"
  (cd "$root" && exec nice -n 19 bash -c "$alongside") >"$alongside_log" 2>&1 &
  alongside_pid=$!
}
finish_alongside() {
  [ -n "$alongside_pid" ] || return 0
  if wait "$alongside_pid"; then
    cat "$alongside_log"
  else
    tail -n 60 "$alongside_log"
    echo "Failed alongside the tests that only wait: $alongside" >&2
    status=1
  fi
  rm -f "$alongside_log"
}

if [ -n "$sanitize" ]; then
  scripts/setup.sh --suite --no-build
  if [ ! -f build-sanitize/build.ninja ]; then
    # Line tables only (-g1): enough for the sanitizers' stack traces, and a good part
    # quicker to build and link than full debug information. No benchmarks: this run
    # does not start them.
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DHOLVAR_SANITIZE=ON \
      -DHOLVAR_BENCHMARKS=OFF >/dev/null
  fi
  cmake --build build-sanitize -j"$(nproc)"
  # Qt keeps some process-lifetime allocations; leaks are not what this run looks for.
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/scripts/ubsan.supp
  cd build-sanitize
  # The package and the Windows syntax check say nothing new about a sanitized build; nor
  # does the About frame's check under a window manager, which starts Qt's X11 platform,
  # whose keyboard library (libxkbcommon-x11) reads past its own buffer in strndup, a
  # finding in Debian's library, not in ours.
  # The tests that only wait first, with more slots than cores, as below (fewer than
  # there: a sanitized program needs more of the processor for the same work).
  status=0
  start_alongside
  ctest --output-on-failure --timeout 900 -j6 -L waits -E "^(package_check|windows_portability|tessel_frame_tests)" \
    "$@" || status=$?
  finish_alongside
  ctest --output-on-failure --timeout 900 -j2 -LE waits -E "^(package_check|windows_portability|tessel_frame_tests)" \
    "$@" || status=$?
  exit $status
fi

scripts/setup.sh --suite
cd build
# The tests that only wait (label waits: the fault matrix, asleep through the module's
# delays and checking no more than an upper bound on them, and the whole updates, loads
# and manufacturing tests that assert no time at all, with the dashboard's records; about
# 2 % of their wall time is processor time) go first, with more slots than the machine
# has cores, and with them the checks that only compute and measure no time
# (label untimed: the Windows check, one compiler at a time); then the rest, two at a
# time, so that the tests that measure time keep the quiet they have always had. Both
# passes run even when the first fails.
status=0
start_alongside
ctest --output-on-failure --timeout 600 -j8 -L '^(waits|untimed)$' "$@" || status=$?
finish_alongside
ctest --output-on-failure --timeout 600 -j2 -LE '^(waits|untimed)$' "$@" || status=$?
exit $status
