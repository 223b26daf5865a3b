# Sourced by the demo scripts: a demo folder with its own settings store, a port map
# that names the simulator's devices, the simulator running until the script ends, and
# what a display-less machine needs to drive a window and take its picture.

# prepare_demo_folder DIR: empties DIR and moves the settings store (port map, window
# placement) into it, apart from the user's own.
prepare_demo_folder() {
  demo=$1
  rm -rf "$demo"
  mkdir -p "$demo/config/Holvar"
  export XDG_CONFIG_HOME=$demo/config
}

# write_port_map N... : COMn is the device $demo/COMn for each N given, every other
# number is "no such port".
write_port_map() {
  {
    echo "[Ports]"
    for n in $(seq 1 16); do
      if [[ " $* " == *" $n "* ]]; then echo "COM$n=$demo/COM$n"; else echo "COM$n="; fi
    done
  } >"$demo/config/Holvar/ports.conf"
}

# start_modsim ARGS...: starts the simulator with ARGS, waits until it is ready, and
# stops it when the script exits.
start_modsim() {
  "$root/build/modsim/modsim" "$@" >"$demo/modsim.out" 2>&1 &
  modsim_pid=$!
  trap 'kill $modsim_pid 2>/dev/null || true; wait $modsim_pid 2>/dev/null || true' EXIT
  for _ in $(seq 1 50); do
    grep -q ready "$demo/modsim.out" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "The module simulator did not start:" >&2
  cat "$demo/modsim.out" >&2
  exit 1
}

# has_display: true when there is a screen to show the window on.
has_display() {
  [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]
}

# run_headless DRIVER ARGS...: runs DRIVER under Xvfb; ImageMagick, which takes the
# window's picture there, is installed first when missing.
run_headless() {
  if ! dpkg-query -W -f='${Status}' imagemagick 2>/dev/null | grep -q "install ok installed"; then
    local sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends imagemagick >/dev/null
  fi
  xvfb-run -a -s "-screen 0 1024x768x24" "$@"
}
