#!/usr/bin/env bash
# ostrel, the upgrade tool, against the simulated module on COM3. ostrel takes its
# blanking and control images from the directory it starts in: this script copies
# the demo images of ostrel/demo, and the update image to pick, into build/demo-ostrel.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/setup.sh >/dev/null

source scripts/simulated-module.sh
prepare_demo_folder "$root/build/demo-ostrel"
write_port_map 3
# The demo images: a blanking image, a control image and an update image to pick.
cp "$root"/ostrel/demo/*.enc "$demo/"
start_modsim --link "$demo/COM3" --log "$demo/modsim.log"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here: ostrel is a window for an operator and needs one."
  echo "The tests run whole updates headless: bash scripts/test.sh -R Update"
  exit 0
fi
echo "Module simulator serving COM3. Press Update Module and pick $demo/km220_demo.enc."
cd "$demo"
"$root/build/ostrel/ostrel"
