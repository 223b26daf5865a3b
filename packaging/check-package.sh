#!/usr/bin/env bash
# Checks the tools as the Debian package installs them, in a temporary root (the
# machine's package database is not touched), and starts the programs from there with
# their libraries resolved: --help and --version without a display, the manual pages,
# holvar's bash completion, the desktop entries, tessel offscreen finding a simulated
# module, and ostrel through its menu launcher.
#   check-package.sh --staged BUILD WORK   the tree that the package's install step
#       (dh_auto_install: the build's install rules under /usr) makes from a build folder;
#       quick, for the test suite
#   check-package.sh --deb CHANGES WORK    the packages that dpkg-buildpackage made
#       (packaging/build-deb.sh), unpacked; also lintian and hardening-check
# WORK is emptied first.
set -euo pipefail
mode=$1
input=$(realpath "$2")
work=$3
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
root=$work/root

step() { echo "== $*"; }
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true' EXIT

programs=(tessel ostrel holvar modsim)
case $mode in
--staged)
  step "staged into $root by the build's install rules"
  DESTDIR=$root cmake --install "$input" --prefix /usr >"$work/install.log" ||
    fail "the install step failed: $(cat "$work/install.log")"
  ;;
--deb)
  folder=$(dirname "$input")
  deb=$(sed -n 's/^ [0-9a-f]\{32\} [0-9]* [a-z]* [a-z]* \(holvar-module-tools_[^ ]*\.deb\)$/\1/p' "$input")
  [ -n "$deb" ] && [ -f "$folder/$deb" ] || fail "$input names no holvar-module-tools package"
  grep -q 'holvar-module-tools-dbgsym_.*\.deb' "$input" || fail "no -dbgsym package among $(cat "$input")"
  deb=$folder/$deb
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"

  step "lintian"
  lintian --fail-on error,warning --display-info "$input" || fail "lintian reports errors or warnings"

  step "unpacked into $root"
  dpkg-deb -x "$deb" "$root"

  step "hardening-check"
  # The five protections of Debian 12's hardening flags: PIE, stack protector, fortified
  # functions, RELRO, BIND_NOW. Control-flow protection (-fcf-protection) is not among
  # bookworm's hardening flags; stack clash protection is reported, not required.
  for name in "${programs[@]}"; do
    hardening-check --nocfprotection "$root/usr/bin/$name" ||
      fail "$name lacks a protection"
  done
  ;;
*) fail "usage: check-package.sh --staged BUILD WORK | --deb CHANGES WORK" ;;
esac

step "programs, manual pages, completion"
for program in "$root"/usr/bin/*; do
  if ldd "$program" | grep 'not found'; then fail "$program misses libraries"; fi
done
for name in "${programs[@]}"; do
  [ -x "$root/usr/bin/$name" ] || fail "the package has no /usr/bin/$name"
  page=$root/usr/share/man/man1/$name.1.gz
  [ -f "$page" ] || fail "the package has no manual page for $name"
  # A page that man renders without a complaint, naming the others.
  problems=$(zcat "$page" | LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l - 2>&1 >/dev/null) ||
    fail "man cannot show $page"
  [ -z "$problems" ] || fail "$page: $problems"
  zcat "$page" | grep -q '^\.SH "SEE ALSO"' || fail "$page has no SEE ALSO"
  zcat "$page" | grep -q '^\.SH FILES' || fail "$page has no FILES"
  # --version and --help answer without a display.
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/$name" --version >"$work/$name-version.txt" 2>&1 ||
    fail "$name --version: $(cat "$work/$name-version.txt")"
  grep -q "^$name " "$work/$name-version.txt" || fail "$name --version says: $(cat "$work/$name-version.txt")"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/$name" --help >"$work/$name-help.txt" 2>&1 ||
    fail "$name --help: $(cat "$work/$name-help.txt")"
done
holvar_page=$root/usr/share/man/man1/holvar.1.gz
for section in '"EXIT STATUS"' ENVIRONMENT EXAMPLES COMMANDS; do
  zcat "$holvar_page" | grep -q "^\.SH $section" || fail "holvar(1) has no $section section"
done
# Every command that holvar lists has its place in the page.
for command in $(sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\)  .*/\1/p' "$work/holvar-help.txt"); do
  zcat "$holvar_page" | grep -q "^\.SS \"holvar $command" || fail "holvar(1) does not describe $command"
done
completion=$root/usr/share/bash-completion/completions/holvar
[ -f "$completion" ] || fail "the package has no bash completion for holvar"
# complete_words WORDS...: what the completion offers for the last word.
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _holvar; printf "%s\n" "${COMPREPLY[@]}"' \
    complete "$completion" "$@"
}
complete_words holvar up | grep -qx update || fail "the completion does not offer update"
complete_words holvar update --p | grep -qx -- --port || fail "the completion does not offer --port to update"
complete_words holvar run --port COM1 | grep -qx COM16 || fail "the completion does not offer COM16 to --port"
complete_words holvar records ex | grep -qx export || fail "the completion does not offer records export"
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
  grep -q '^StartupWMClass=.' "$entry" || fail "$entry has no StartupWMClass"
  case $program in
    /*) [ -x "$root$program" ] || fail "$entry starts $program, which the package lacks" ;;
    *) [ -x "$root/usr/bin/$program" ] || fail "$entry starts $program, which the package lacks" ;;
  esac
done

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
echo "found; the simulator received: $(grep -c ' frame ' "$log") frames"

step "SIGTERM closes tessel as File Exit does"
kill -TERM "$tessel"
status=0
wait "$tessel" || status=$?
[ "$status" -eq 0 ] || fail "tessel ended by SIGTERM with status $status: $(cat "$work/tessel.out")"
grep -q '^MainLeft=' "$XDG_CONFIG_HOME/Holvar/Tessel.conf" ||
  fail "tessel stored no window placement on SIGTERM"
wait_for_log 10 '/ close$/ { closed = 1 } END { exit !closed }' || fail "tessel left its port open"
echo "closed with status 0, placement stored, port closed"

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

step "StartupWMClass is the class of the window, under a window manager"
# The desktop entries' StartupWMClass must be the WM_CLASS the program's windows carry,
# or a task bar cannot tie the window to its entry and its icon.
for entry in "${entries[@]}"; do
  class=$(sed -n 's/^StartupWMClass=//p' "$entry")
  program=$root$(sed -n 's/^Exec=//p' "$entry")
  bash "$(dirname "$0")/../tests/support/underwm.sh" bash -c '
    "$1" >/dev/null 2>&1 &
    started=$!
    found=0
    timeout 60 xdotool search --sync --class "^$2\$" >/dev/null && found=1
    kill "$started" 2>/dev/null
    wait "$started" 2>/dev/null
    [ "$found" -eq 1 ]' check "$program" "$class" ||
    fail "$(basename "$entry"): no window of class $class appeared"
  echo "$(basename "$entry"): windows of class $class"
done

echo "Package check passed ($mode)"
