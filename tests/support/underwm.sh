#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb) with a window manager (openbox), for the
# tests that need what only a window manager gives: window frames, WM_CLASS as a task bar
# reads it. The command sees DISPLAY and QT_QPA_PLATFORM=xcb; its status is the script's.
#   underwm.sh COMMAND [ARGS...]
set -euo pipefail
for program in Xvfb openbox xprop; do
  command -v "$program" >/dev/null || {
    echo "underwm.sh: $program is missing (scripts/setup.sh installs it)" >&2
    exit 1
  }
done
work=$(mktemp -d /tmp/holvar-underwm.XXXXXX)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"' EXIT
# Xvfb picks a free display number itself and writes it to the descriptor given. It must not
# reset when its last client goes: another server starting beside it (the suite runs tests
# side by side) tries our display number first with a connection of its own, and the reset
# after that connection left openbox now and then with no display.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "underwm.sh: Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")
export QT_QPA_PLATFORM=xcb
HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# The manager is ready once it owns the screen's WM selection.
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' ||
  { echo "underwm.sh: openbox did not start: $(cat "$work/openbox.log")" >&2; exit 1; }
status=0
"$@" || status=$?
exit "$status"
