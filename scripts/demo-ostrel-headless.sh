#!/usr/bin/env bash
# Runs inside Xvfb (scripts/demo-ostrel.sh starts it, in the demo folder): presses
# Update Module on the real ostrel window, picks the update image in the file dialog,
# waits for the update to end and saves a picture of the window.
# Arguments: the ostrel program, the demo folder.
set -euo pipefail
ostrel=$1
demo=$2
log=$demo/modsim.log
source "$(dirname "$0")/demo-common.sh"

"$ostrel" &
ostrel_pid=$!
trap 'kill $ostrel_pid 2>/dev/null || true' EXIT

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Ostrel' | head -n 1)
# The port scan: the module answers the probe, and ostrel closes the port again.
wait_for_frames "$log" probe 1 20
wait_for_log "$log" "close" 1 10
# Update Module sits at 96,256 (89 x 41 pixels) in the window.
xdotool mousemove --window "$window" 140 276 click 1
timeout 10 xdotool search --sync --onlyvisible --name '^Open$' >/dev/null
xdotool type --delay 10 "$demo/km220_demo.enc"
xdotool key Return
# Blanking, control and update loads, the ready checks, the read-back and the last
# reset: about 25 s. The update ends with the port closed a second time.
wait_for_frames "$log" boot-mode 1 10
wait_for_log "$log" "close" 2 90
sleep 0.3 # the window shows the outcome
import -window "$window" "$demo/ostrel-demo.png"
