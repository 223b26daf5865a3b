#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on)
# in build-fuzz and runs each for SECONDS (default 60), as many at once as there are cores, on a
# copy of its seed corpus in fuzz/corpus.
# A finding stops that target, leaves its crash file in build-fuzz/findings and fails the run.
#   --build-only  builds the targets and runs none (CI builds them beside the sanitized
#                 suite's tests that only wait, then runs them on a quiet machine)
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=""
if [ "${1:-}" = "--build-only" ]; then
  build_only=1
  shift
fi
seconds=${1:-60}
scripts/setup.sh --no-build

if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHOLVAR_FUZZ=ON >/dev/null
fi
cmake --build build-fuzz -j"$(nproc)" --target fuzzers
[ -z "$build_only" ] || exit 0

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/scripts/ubsan.supp
mkdir -p build-fuzz/findings build-fuzz/corpus
# One target a core at a time: a target's run is one process on one core, so the smoke
# takes its SECONDS once per round of cores instead of once per target.
fuzz_one() {
  local target=$1 name=$2 work=build-fuzz/corpus/$2
  mkdir -p "$work"
  cp -n fuzz/corpus/"$name"/* "$work"/ 2>/dev/null || true
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/findings/"$name"- -print_final_stats=1 "$work" \
    2>build-fuzz/"$name".log
}
names=()
pids=()
failed=()
for target in build-fuzz/fuzz/fuzz_*; do
  # Only the programs: Qt's code generation leaves fuzz_<name>_autogen folders beside them.
  [[ -f $target && -x $target ]] || continue
  while (($(jobs -rp | wc -l) >= $(nproc))); do
    wait -n || true
  done
  name=${target##*/fuzz_}
  echo "$name: ${seconds} s"
  fuzz_one "$target" "$name" &
  names+=("$name")
  pids+=($!)
done
# Each target's status from its own process, in the order they started.
for i in "${!pids[@]}"; do
  name=${names[$i]}
  echo "== $name"
  if ! wait "${pids[$i]}"; then
    failed+=("$name")
    tail -40 build-fuzz/"$name".log
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' build-fuzz/"$name".log || true
done
if ((${#failed[@]})); then
  echo "Findings in: ${failed[*]} (see build-fuzz/findings)"
  exit 1
fi
echo "No findings."
