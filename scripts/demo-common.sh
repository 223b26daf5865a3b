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

# run_headless DRIVER ARGS...: runs DRIVER under Xvfb (scripts/setup.sh installs it and
# ImageMagick, which takes the window's picture there).
run_headless() {
  xvfb-run -a -s "-screen 0 1024x768x24" "$@"
}

# The demos wait on what the simulator's log shows rather than for fixed times.

# frame_hex NAME: how the log writes the start of the named frame.
frame_hex() {
  case $1 in
    probe) echo 2A3F ;;
    reset) echo 2A23 ;;
    read) echo 2A52 ;;
    write) echo 2A57 ;;
    boot-mode) echo 2A55 ;;
    normal-mode) echo 2A42 ;;
    load-begin) echo 2A78 ;;
    load-end) echo 2A7A ;;
    *)
      echo "no frame is called $1" >&2
      return 1
      ;;
  esac
}

# log_count LOG PATTERN: the lines of the simulator's LOG that match the extended
# regular expression PATTERN (after the time stamp).
log_count() {
  local count
  count=$(grep -cE "^[0-9.]+ ($2)" "$1" 2>/dev/null) || true
  echo "${count:-0}"
}

# wait_for_log LOG PATTERN N SECONDS: waits until LOG holds N lines that match
# PATTERN; after SECONDS it says what it waited for and fails.
wait_for_log() {
  local log=$1 pattern=$2 wanted=$3 seconds=$4
  local tries=$((seconds * 10))
  while [ "$(log_count "$log" "$pattern")" -lt "$wanted" ]; do
    if [ $((tries -= 1)) -le 0 ]; then
      echo "Waited $seconds s for $wanted lines \"$pattern\" in $log; it holds $(log_count "$log" "$pattern")." >&2
      return 1
    fi
    sleep 0.1
  done
}

# wait_for_frames LOG NAME N SECONDS: waits until the module has received N frames NAME.
wait_for_frames() {
  wait_for_log "$1" "frame $(frame_hex "$2")" "$3" "$4"
}
