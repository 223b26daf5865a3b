#!/usr/bin/env bash
# The main job: tessel, the register utility, against the simulated module.
# Sets up (scripts/setup.sh), starts the module simulator on a pseudo-terminal that the
# port map calls COM3 (COM2 is a silent port), and starts tessel. Without a display it
# says so, runs tessel under Xvfb, types a short script, presses EXECUTE and saves a
# picture of the window.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/setup.sh >/dev/null

source scripts/demo-common.sh
prepare_demo_folder "$root/build/demo"
write_port_map 2 3
start_modsim --link "$demo/COM2" --silent \
  --link "$demo/COM3" --eeprom "$demo/eeprom.dat" --log "$demo/modsim.log"
echo "Module simulator serving COM3 ($demo/COM3); COM2 is a silent port."

if has_display; then
  echo "Starting tessel. Try the script: C B4, S 00, W 01FF, 000000, V 01FF, 000000, R 01FF, then EXECUTE."
  "$root/build/tessel/tessel"
else
  echo "No display here: running tessel under Xvfb, typing a script into it and pressing EXECUTE."
  run_headless "$root/scripts/demo-headless.sh" "$root/build/tessel/tessel" "$demo"
  echo "Picture of the window: $demo/tessel-demo.png"
  echo "Frames the module received (from the simulator's log, $demo/modsim.log):"
  grep ' frame ' "$demo/modsim.log" | sed 's/^[0-9.]* frame /  /' || true
fi
