#!/usr/bin/env bash
# A PostgreSQL server of the test run's own, in a temporary folder, reachable through its
# Unix socket in that folder and trusting local connections; and, for the TLS tests, on a
# free loopback TCP port with TLS on, a second server (a copy of the first's fresh cluster,
# its socket in "tls/"), its certificate (CN=localhost) self-signed by this script with
# openssl: the folder holds "tcp.port", "server.crt" (the CA a station trusts) and
# "other-ca.crt" (a CA that did not sign it). Its TCP port takes TLS connections only, with
# SCRAM passwords, as the README's pg_hba.conf says; "pgpass" holds holvar_admin's.
# Both are set up by the README's own block ("-- holvar server set-up"): the roles
# holvar_owner, holvar_station, holvar_viewer and holvar_admin, and the database "holvar"
# that a test copies for a database of its own.
#   postgres.sh start INFO   starts it and writes the folder's path into the file INFO
#   postgres.sh stop INFO    stops it and removes the folder
# The server refuses to run as root: under root it runs as the user "nobody".
set -euo pipefail
action=$1
info=$2
readme=$(cd "$(dirname "$0")/../.." && pwd)/README.md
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
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
    -keyout "$dir/server.key" -out "$dir/server.crt" >/dev/null 2>&1
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
    -keyout "$dir/other-ca.key" -out "$dir/other-ca.crt" >/dev/null 2>&1
  chmod 600 "$dir/server.key"
  [ "$(id -u)" -ne 0 ] || chown nobody:nogroup "$dir/server.key" "$dir/server.crt"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  echo "$port" >"$dir/tcp.port"
  "${as_server[@]}" mkdir -m 700 "$dir/tls"
  "${as_server[@]}" cp -a "$dir/data" "$dir/tls/data"
  # TCP only with TLS: a plaintext attempt is refused by the server itself.
  printf '%s\n' 'local all all trust' \
    'hostssl all +holvar_owner 127.0.0.1/32 scram-sha-256' \
    'hostssl all +holvar_station 127.0.0.1/32 scram-sha-256' \
    'hostssl all +holvar_viewer 127.0.0.1/32 scram-sha-256' |
    "${as_server[@]}" tee "$dir/tls/data/pg_hba.conf" >/dev/null
  "${as_server[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c max_connections=40" \
    >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
  "${as_server[@]}" "$bin/pg_ctl" -D "$dir/tls/data" -l "$dir/tls/server.log" -w -t 60 start \
    -o "-c listen_addresses='127.0.0.1' -c port=$port -c unix_socket_directories='$dir/tls' -c max_connections=20 -c ssl=on -c ssl_cert_file='$dir/server.crt' -c ssl_key_file='$dir/server.key'" \
    >/dev/null || { cat "$dir/tls/server.log" >&2; exit 1; }
  echo "$dir" >"$info"
  # The README's set-up, as it stands there, on both servers; a failure stops them again.
  trap '"$0" stop "$info"' ERR
  setup=$(sed -n '/^-- holvar server set-up$/,/^-- end of the set-up$/p' "$readme")
  if [ -z "$setup" ]; then
    echo "postgres.sh: no server set-up block in $readme" >&2
    "$0" stop "$info"
    exit 1
  fi
  for server in "-h $dir -p 5432" "-h $dir/tls -p $port"; do
    # shellcheck disable=SC2086 # the two words of each server's address
    printf '%s\n' "$setup" |
      "$bin/psql" -X -q -v ON_ERROR_STOP=1 $server -U holvar -d postgres >/dev/null
  done
  "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir/tls" -p "$port" -U holvar -d postgres \
    -c "ALTER ROLE holvar_admin PASSWORD 'admin-secret'" >/dev/null
  printf '*:*:*:holvar_admin:admin-secret\n' >"$dir/pgpass"
  chmod 600 "$dir/pgpass"
  trap - ERR
  ;;
stop)
  [ -f "$info" ] || exit 0
  dir=$(cat "$info")
  # Immediate: the folder goes with everything in it, so the shutdown's checkpoint of every
  # test's database (most of a minute on a loaded machine) would be written for nothing.
  for data in "$dir/data" "$dir/tls/data"; do
    if [ -d "$data" ]; then
      (cd "$dir" && "${as_server[@]}" "$bin/pg_ctl" -D "$data" -m immediate -w stop >/dev/null) || true
    fi
  done
  rm -rf "$dir" "$info"
  ;;
*)
  echo "usage: postgres.sh start|stop INFO" >&2
  exit 2
  ;;
esac
