#!/usr/bin/env bash
# Runs inside Xvfb (scripts/demo-ostrel.sh starts it, in the demo folder): presses
# Update Module on the real ostrel window, picks the update image in the file dialog,
# waits for the update to end and saves a picture of the window.
# Arguments: the ostrel program, the demo folder.
set -euo pipefail
ostrel=$1
demo=$2

"$ostrel" &
ostrel_pid=$!
trap 'kill $ostrel_pid 2>/dev/null || true' EXIT

window=$(xdotool search --sync --onlyvisible --name '^Ostrel' | head -n 1)
sleep 2 # the port scan
# Update Module sits at 96,256 (89 x 41 pixels) in the window.
xdotool mousemove --window "$window" 140 276 click 1
sleep 2 # the file dialog opens
xdotool type --delay 10 "$demo/km220_demo.enc"
xdotool key Return
# Blanking, control and update loads, the ready checks and the read-back: about 20 s.
for _ in $(seq 1 60); do
  grep -q ' frame 2A42' "$demo/modsim.log" 2>/dev/null && break # normal mode: passed
  grep -c ' frame 2A23' "$demo/modsim.log" 2>/dev/null | grep -q '^[3-9]' && break
  sleep 1
done
sleep 2.5 # the final reset's waits
import -window "$window" "$demo/ostrel-demo.png"
