#!/usr/bin/env bash
# A private PostgreSQL instance for tests and benchmarks: its own data folder
# in a fresh temporary directory, reachable only through a Unix socket in
# that directory (no TCP listener at all), password (SCRAM) authentication
# for every role, the superuser's random password kept in a libpq password
# file (mode 0600) beside it.
#
#   eval "$(bash scripts/pg-instance.sh start)"    # prints the export lines
#   bash scripts/pg-instance.sh stop "$EST026_PG_DIR"
#
# stop removes only a folder start made: /tmp/est026-pg.XXXXXX named without
# a symbolic link, holding the marker file start wrote there (same user,
# naming that folder); anything else is refused (exit 2), nothing removed.
#
# start exports:
#   EST026_PG_DIR        the instance's directory (socket, data, log)
#   EST026_PG_HOST       socket directory (libpq's host)
#   EST026_PG_PORT       port (names the socket file)
#   EST026_PG_ADMIN_URI  postgresql:///postgres?host=...&port=...&user=postgres
#   PGPASSFILE           the password file libpq reads for the superuser
# The server runs as the operating-system user postgres when started by
# root (initdb refuses root), otherwise as the calling user.
set -euo pipefail

bindir=${EST026_PG_BINDIR:-/usr/lib/postgresql/15/bin}
# Instance folders live in the real temporary folder (its name resolved).
tmp_root=$(realpath -e /tmp)
marker=est026-pg-instance

marker_text() {
  printf 'est026 pg-instance %s' "$1"
}

run_as() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

free_port() {
  local p
  for p in $(shuf -i 20000-60000 -n 50); do
    if ! ss -Hltnx 2>/dev/null | grep -q "[.:]$p\b"; then
      echo "$p"
      return
    fi
  done
  echo 54329
}

start() {
  if [ ! -x "$bindir/initdb" ]; then
    echo "pg-instance: PostgreSQL 15 is not installed (bash scripts/install-deps.sh)" >&2
    exit 2
  fi
  local dir port pw
  dir=$(mktemp -d "$tmp_root/est026-pg.XXXXXX")
  chmod 0700 "$dir"
  # What stop looks for before it removes anything: written by the caller
  # (root keeps it even when the folder goes to postgres), naming the folder.
  (umask 077 && printf '%s\n' "$(marker_text "$dir")" >"$dir/$marker")
  port=$(free_port)
  pw=$(head -c 24 /dev/urandom | base64 | tr -d '/+=' | head -c 28)
  umask 077
  printf '%s\n' "$pw" >"$dir/superuser.pw"
  printf '*:*:*:postgres:%s\n' "$pw" >"$dir/pgpass"
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir" "$dir/superuser.pw"; fi
  run_as "$bindir/initdb" -D "$dir/data" -U postgres --pwfile="$dir/superuser.pw" \
    --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
      cat "$dir/initdb.log" >&2
      exit 1
    }
  rm -f "$dir/superuser.pw"
  cat >>"$dir/data/postgresql.conf" <<EOF
listen_addresses = ''
unix_socket_directories = '$dir'
unix_socket_permissions = 0700
port = $port
max_connections = 100
dynamic_shared_memory_type = mmap
fsync = off
synchronous_commit = off
full_page_writes = off
shared_buffers = 256MB
log_min_messages = warning
log_statement = none
EOF
  run_as "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null || {
    cat "$dir/server.log" >&2
    exit 1
  }
  echo "export EST026_PG_DIR='$dir'"
  echo "export EST026_PG_HOST='$dir'"
  echo "export EST026_PG_PORT='$port'"
  echo "export EST026_PG_ADMIN_URI='postgresql:///postgres?host=$dir&port=$port&user=postgres'"
  echo "export PGPASSFILE='$dir/pgpass'"
}

refuse() {
  echo "pg-instance: not an instance folder made by this script: '$1' ($2); nothing removed" >&2
  exit 2
}

stop() {
  local given=${1:-${EST026_PG_DIR:-}} dir lexical owner
  [ -n "$given" ] || refuse "$given" "no folder named"
  [ ! -L "$given" ] || refuse "$given" "a symbolic link"
  dir=$(realpath -e -- "$given" 2>/dev/null) || refuse "$given" "no such folder"
  lexical=$(realpath -s -m -- "$given")
  # Every part of the name as written, resolved: no link, no way out by "..".
  [ "$dir" = "$lexical" ] || refuse "$given" "reaches $dir through a symbolic link"
  [ -d "$dir" ] || refuse "$given" "not a folder"
  [[ "$dir" =~ ^"$tmp_root"/est026-pg\.[A-Za-z0-9]{6}$ ]] || refuse "$given" "not under $tmp_root/est026-pg.*"
  [ -f "$dir/$marker" ] && [ ! -L "$dir/$marker" ] || refuse "$given" "no marker file"
  owner=$(stat -c %u -- "$dir/$marker")
  [ "$owner" = "$(id -u)" ] || refuse "$given" "marker file of another user"
  [ "$(cat -- "$dir/$marker")" = "$(marker_text "$dir")" ] || refuse "$given" "marker file names another folder"
  if [ -d "$dir/data" ]; then
    run_as "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf -- "$dir"
}

case "${1:-}" in
start) start ;;
stop) stop "${2:-}" ;;
*)
  echo "usage: bash scripts/pg-instance.sh start | stop DIR" >&2
  exit 2
  ;;
esac
