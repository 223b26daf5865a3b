#!/usr/bin/env bash
# ostrel, the upgrade tool, against the simulated module on COM3. ostrel takes its
# blanking and control images from the directory it starts in: this script copies
# the demo images of ostrel/demo, and the update image to pick, into build/demo-ostrel.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/setup.sh >/dev/null

source scripts/demo-common.sh
prepare_demo_folder "$root/build/demo-ostrel"
write_port_map 3
# The demo images: a blanking image, a control image and an update image to pick.
cp "$root"/ostrel/demo/*.enc "$demo/"
start_modsim --link "$demo/COM3" --log "$demo/modsim.log"

cd "$demo"
if has_display; then
  echo "Module simulator serving COM3. Press Update Module and pick $demo/km220_demo.enc."
  "$root/build/ostrel/ostrel"
else
  echo "No display here: running ostrel under Xvfb, pressing Update Module and picking km220_demo.enc."
  run_headless "$root/scripts/demo-ostrel-headless.sh" "$root/build/ostrel/ostrel" "$demo"
  echo "Picture of the window after the update: $demo/ostrel-demo.png"
  echo "Frames the module received: $(grep -c ' frame ' "$demo/modsim.log") (log: $demo/modsim.log)"
fi
