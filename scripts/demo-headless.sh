#!/usr/bin/env bash
# Runs inside Xvfb (scripts/demo.sh starts it): drives the real tessel window as an
# engineer would, typing a script into the command box and pressing EXECUTE, then
# saves a picture of the screen. Arguments: the tessel program, the demo folder.
set -euo pipefail
tessel=$1
demo=$2

"$tessel" &
tessel_pid=$!
trap 'kill $tessel_pid 2>/dev/null || true' EXIT

# The main window shows once the port scan (about one second per present port) ends.
window=$(xdotool search --sync --onlyvisible --name '^Holvar Tessel$' | head -n 1)
sleep 1.5 # the port's settling wait after opening

# Client-area positions in pixels (twips / 15), below a menu bar of about 20 pixels:
# the command box at 24,128 (297 x 249), EXECUTE at 352,216 (89 x 41).
xdotool mousemove --window "$window" 150 250 click 1
for line in "C B4" "S 00" "W 01FF, 000000" "V 01FF, 000000" "R 01FF"; do
  xdotool type --delay 15 "$line"
  xdotool key Return
done
xdotool mousemove --window "$window" 396 256 click 1
sleep 2 # the write's wait and the two reads' answers
import -window "$window" "$demo/tessel-demo.png"
