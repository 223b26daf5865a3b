#!/usr/bin/env bash
# Builds the Debian package from a build folder, runs lintian on it, unpacks it into a
# temporary root (the machine's package database is not touched) and starts the
# programs from there with their libraries resolved: modsim --help, holvar --version
# when it is built, tessel offscreen finding a simulated module, and ostrel through its
# menu launcher. Validates the desktop entries.
# Arguments: the build folder, a work folder (emptied first).
set -euo pipefail
build=$(realpath "$1")
work=$2
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")

step() { echo "== $*"; }
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true' EXIT

step "package"
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack could not build the package"
fi
debs=("$work"/cpack/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single package: ${debs[*]}"
deb=${debs[0]}
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

step "lintian"
lintian --fail-on error --display-info "$deb" || fail "lintian reports errors"

step "unpacked into $work/root"
root=$work/root
dpkg-deb -x "$deb" "$root"
for program in "$root"/usr/bin/*; do
  if ldd "$program" | grep 'not found'; then fail "$program misses libraries"; fi
done
for name in tessel ostrel modsim; do
  [ -x "$root/usr/bin/$name" ] || fail "the package has no /usr/bin/$name"
  [ -f "$root/usr/share/man/man1/$name.1.gz" ] || fail "the package has no manual page for $name"
done
for size in 16 22 24 32 48 64 128 256; do
  for icon in holvar-tessel holvar-ostrel; do
    [ -f "$root/usr/share/icons/hicolor/${size}x$size/apps/$icon.png" ] || fail "no $size pixel icon $icon"
  done
done

step "desktop entries"
entries=("$root"/usr/share/applications/*.desktop)
[ ${#entries[@]} -eq 2 ] || fail "expected the two windows' desktop entries, found: ${entries[*]}"
desktop-file-validate "${entries[@]}" || fail "desktop-file-validate refuses an entry"
for entry in "${entries[@]}"; do
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  program=${exec_line%% *}
  case $program in
    /*) [ -x "$root$program" ] || fail "$entry starts $program, which the package lacks" ;;
    *) [ -x "$root/usr/bin/$program" ] || fail "$entry starts $program, which the package lacks" ;;
  esac
done

step "modsim --help"
"$root/usr/bin/modsim" --help >"$work/modsim-help.txt" || fail "modsim --help failed"
head -n 3 "$work/modsim-help.txt"
if [ -x "$root/usr/bin/holvar" ]; then
  step "holvar --version"
  "$root/usr/bin/holvar" --version
  [ -f "$root/usr/share/man/man1/holvar.1.gz" ] || fail "the package has no manual page for holvar"
fi

# A simulated module on COM3, in a settings folder and home of the check's own.
export HOME=$work/home XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Holvar"
{
  echo "[Ports]"
  for n in $(seq 1 16); do
    if [ "$n" -eq 3 ]; then echo "COM3=$work/COM3"; else echo "COM$n="; fi
  done
} >"$XDG_CONFIG_HOME/Holvar/ports.conf"
log=$work/modsim.log
"$root/usr/bin/modsim" --link "$work/COM3" --log "$log" >"$work/modsim.out" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  grep -q ready "$work/modsim.out" && break
  sleep 0.1
done
grep -q ready "$work/modsim.out" || fail "modsim did not start: $(cat "$work/modsim.out")"

# wait_for_log SECONDS AWK_CONDITION: true once the simulator's log meets the condition.
wait_for_log() {
  for _ in $(seq 1 $(($1 * 10))); do
    awk "$2" "$log" && return 0
    sleep 0.1
  done
  return 1
}

step "tessel, offscreen, finds the module on COM3"
"$root/usr/bin/tessel" >"$work/tessel.out" 2>&1 &
tessel=$!
pids+=($tessel)
# The module answers the probe; tessel then opens the port for work (8 data, 2 stop bits).
wait_for_log 60 '/ frame 2A3F$/ { probed = 1 } probed && / line 9600,n,8,2$/ { found = 1 } END { exit !found }' ||
  fail "tessel did not find the module; simulator log: $(tail -n 20 "$log"), tessel: $(cat "$work/tessel.out")"
kill -0 "$tessel" 2>/dev/null || fail "tessel ended after finding the module: $(cat "$work/tessel.out")"
kill "$tessel"
wait "$tessel" 2>/dev/null || true
echo "found; the simulator received: $(grep -c ' frame ' "$log") frames"

step "ostrel from its menu launcher, offscreen"
probes_before=$(grep -c ' frame 2A3F$' "$log")
launcher=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/holvar-ostrel.desktop")
"$root$launcher" >"$work/ostrel.out" 2>&1 &
ostrel=$!
pids+=($ostrel)
wait_for_log 60 "/ frame 2A3F\$/ { n++ } END { exit !(n > $probes_before) }" ||
  fail "ostrel did not probe the module; ostrel: $(cat "$work/ostrel.out")"
kill -0 "$ostrel" 2>/dev/null || fail "ostrel ended after probing: $(cat "$work/ostrel.out")"
[ "$(readlink "/proc/$ostrel/exe")" = "$root/usr/bin/ostrel" ] || fail "the launcher did not start the package's ostrel"
[ "$(readlink "/proc/$ostrel/cwd")" = "$HOME/Ostrel" ] ||
  fail "ostrel runs in $(readlink "/proc/$ostrel/cwd"), not in the image folder $HOME/Ostrel"
echo "ostrel runs in its image folder ~/Ostrel and probed the module"

echo "Package check passed: $(basename "$deb")"
