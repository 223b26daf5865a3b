#!/usr/bin/env bash
# Runs inside Xvfb (scripts/demo.sh starts it): drives the real tessel window as an
# engineer would, typing a script into the command box and pressing EXECUTE, then
# saves a picture of the screen. Arguments: the tessel program, the demo folder.
set -euo pipefail
tessel=$1
demo=$2
log=$demo/modsim.log
source "$(dirname "$0")/demo-common.sh"

"$tessel" &
tessel_pid=$!
trap 'kill $tessel_pid 2>/dev/null || true' EXIT

# The main window shows once the port scan ends; then tessel opens the module's port
# for work, which the simulator logs as the work settings.
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Holvar Tessel$' | head -n 1)
wait_for_log "$log" "line 9600,n,8,2" 1 10
sleep 1.2 # the port's settling second after opening, which sends nothing the log could show

# Client-area positions in pixels (twips / 15), below a menu bar of about 20 pixels:
# the command box at 24,128 (297 x 249), EXECUTE at 352,216 (89 x 41).
xdotool mousemove --window "$window" 150 250 click 1
for line in "C B4" "S 00" "W 01FF, 000000" "V 01FF, 000000" "R 01FF"; do
  xdotool type --delay 15 "$line"
  xdotool key Return
done
answered=$(log_count "$log" "tx")
xdotool mousemove --window "$window" 396 256 click 1
# The write, then the V and R reads and their answers, three bytes each.
wait_for_frames "$log" write 1 10
wait_for_frames "$log" read 2 10
wait_for_log "$log" "tx" $((answered + 6)) 10
sleep 0.3 # the window shows what it read
import -window "$window" "$demo/tessel-demo.png"
