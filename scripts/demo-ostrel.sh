#!/usr/bin/env bash
# ostrel, the upgrade tool, against the simulated module on COM3. ostrel takes its
# blanking and control images from the directory it starts in: this script copies
# the demo images of ostrel/demo, and the update image to pick, into build/demo-ostrel.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/setup.sh >/dev/null

demo=$root/build/demo-ostrel
rm -rf "$demo"
mkdir -p "$demo/config/Holvar"
export XDG_CONFIG_HOME=$demo/config
{
  echo "[Ports]"
  for n in $(seq 1 16); do
    if [ "$n" = 3 ]; then echo "COM3=$demo/COM3"; else echo "COM$n="; fi
  done
} >"$demo/config/Holvar/ports.conf"

# The demo images: a blanking image, a control image and an update image to pick.
cp "$root"/ostrel/demo/*.enc "$demo/"

"$root/build/modsim/modsim" --link "$demo/COM3" --log "$demo/modsim.log" >"$demo/modsim.out" 2>&1 &
modsim_pid=$!
trap 'kill $modsim_pid 2>/dev/null || true; wait $modsim_pid 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  grep -q ready "$demo/modsim.out" 2>/dev/null && break
  sleep 0.1
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here: ostrel is a window for an operator and needs one."
  echo "The tests run whole updates headless: bash scripts/test.sh -R Update"
  exit 0
fi
echo "Module simulator serving COM3. Press Update Module and pick $demo/km220_demo.enc."
cd "$demo"
"$root/build/ostrel/ostrel"
