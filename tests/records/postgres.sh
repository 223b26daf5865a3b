#!/usr/bin/env bash
# A PostgreSQL server of the test run's own, in a temporary folder, reachable only through
# its Unix socket in that folder and trusting local connections.
#   postgres.sh start INFO   starts it and writes the folder's path into the file INFO
#   postgres.sh stop INFO    stops it and removes the folder
# The server refuses to run as root: under root it runs as the user "nobody".
set -euo pipefail
action=$1
info=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ]; then
  echo "postgres.sh: PostgreSQL is not installed (Debian package postgresql)" >&2
  exit 1
fi
as_server=()
if [ "$(id -u)" -eq 0 ]; then
  as_server=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

case "$action" in
start)
  if [ -f "$info" ]; then
    "$0" stop "$info" || true
  fi
  dir=$(mktemp -d /tmp/holvar-records-pg.XXXXXX)
  chmod 755 "$dir"
  [ "$(id -u)" -ne 0 ] || chown nobody:nogroup "$dir"
  cd "$dir"
  "${as_server[@]}" "$bin/initdb" -D "$dir/data" -U holvar --auth=trust -E UTF8 --no-sync \
    >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  "${as_server[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c max_connections=40" \
    >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
  echo "$dir" >"$info"
  ;;
stop)
  [ -f "$info" ] || exit 0
  dir=$(cat "$info")
  if [ -d "$dir/data" ]; then
    (cd "$dir" && "${as_server[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null) || true
  fi
  rm -rf "$dir" "$info"
  ;;
*)
  echo "usage: postgres.sh start|stop INFO" >&2
  exit 2
  ;;
esac
