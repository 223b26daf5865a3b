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

demo=$root/build/demo
rm -rf "$demo"
mkdir -p "$demo/config/Holvar"
# The demo keeps its settings (port map, window placement) apart from the user's own.
export XDG_CONFIG_HOME=$demo/config
{
  echo "[Ports]"
  for n in $(seq 1 16); do
    case $n in
      2) echo "COM2=$demo/COM2" ;;
      3) echo "COM3=$demo/COM3" ;;
      *) echo "COM$n=" ;;
    esac
  done
} >"$demo/config/Holvar/ports.conf"

"$root/build/modsim/modsim" --link "$demo/COM2" --silent \
  --link "$demo/COM3" --eeprom "$demo/eeprom.dat" --log "$demo/modsim.log" \
  >"$demo/modsim.out" 2>&1 &
modsim_pid=$!
trap 'kill $modsim_pid 2>/dev/null || true; wait $modsim_pid 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  grep -q ready "$demo/modsim.out" 2>/dev/null && break
  sleep 0.1
done
echo "Module simulator serving COM3 ($demo/COM3); COM2 is a silent port."

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting tessel. Try the script: C B4, S 00, W 01FF, 000000, V 01FF, 000000, R 01FF, then EXECUTE."
  "$root/build/tessel/tessel"
else
  echo "No display here: running tessel under Xvfb, typing a script into it and pressing EXECUTE."
  dpkg-query -W -f='${Status}' imagemagick 2>/dev/null | grep -q "install ok installed" || {
    sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends imagemagick >/dev/null
  }
  xvfb-run -a -s "-screen 0 1024x768x24" "$root/scripts/demo-headless.sh" "$root/build/tessel/tessel" "$demo"
  echo "Picture of the window: $demo/tessel-demo.png"
  echo "Frames the module received (from the simulator's log, $demo/modsim.log):"
  grep ' frame ' "$demo/modsim.log" | sed 's/^[0-9.]* frame /  /' || true
fi
