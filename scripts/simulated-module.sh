# Sourced by the demo scripts: a demo folder with its own settings store, a port map
# that names the simulator's devices, and the simulator running until the script ends.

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
