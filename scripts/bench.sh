#!/usr/bin/env bash
# Sets up (scripts/setup.sh) and runs every benchmark program; each prints its figures
# and their ratios against the physical limit (line time at 9600 baud 8N2, fixed waits);
# soak_bench runs several minutes of faults and prints resident memory and any hang.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
export QT_QPA_PLATFORM=offscreen
status=0
for bench in $(find build/bench -type f -executable -name '*_bench' | sort); do
  echo "== ${bench#build/bench/}"
  "$bench" || status=1
  echo
done
exit $status
