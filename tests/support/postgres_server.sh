#!/bin/bash
# A throw-away PostgreSQL server for the test suite.
#
#   postgres_server.sh start         starts a server in a new temporary folder
#                                    and prints its admin URI (for PGW52_TEST_POSTGRES)
#   postgres_server.sh stop [URI]    stops the server of that URI (default:
#                                    $PGW52_TEST_POSTGRES) and removes its folder
#   postgres_server.sh halt URI      stops the server and keeps its databases,
#                                    as a crashed or restarted server would be
#   postgres_server.sh resume URI    starts a halted server again, same port
#   postgres_server.sh standby URI   starts a streaming standby of the server of
#                                    URI in a new folder, on a port of its own,
#                                    makes the primary wait for it at each commit
#                                    (synchronous replication), prints its URI
#   postgres_server.sh crash URI     stops the server at once (immediate mode),
#                                    as a power cut would; its folder stays
#   postgres_server.sh promote URI   makes the standby of URI the primary
#
# The server listens on 127.0.0.1 at a free port and on a Unix socket inside
# its folder, with trust authentication for every role but the members of
# pgw52_con_clave, which give their password (scram-sha-256).
# It runs as the system user "postgres" (the server refuses to run as root).
# Its databases sort texts in Spanish by default, as a clerks' server would:
# whatever relies on that order instead of the bytes shows up in the tests.
set -euo pipefail

PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}
PG_USER=${PG_USER:-postgres}
BASE=${TMPDIR:-/tmp}

fail() { echo "postgres_server.sh: $*" >&2; exit 1; }

as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$PG_USER" -- "$@"
  else
    "$@"
  fi
}

port_in_use() {
  ss -Htln "sport = :$1" | grep -q .
}

free_port() {
  local port
  for _ in $(seq 1 200); do
    port=$((20000 + RANDOM % 40000))
    port_in_use "$port" || { echo "$port"; return 0; }
  done
  fail "no free port found"
}

start() {
  [ -x "$PG_BIN/initdb" ] || fail "initdb not found in $PG_BIN (Debian package postgresql-15)"
  local port dir
  port=$(free_port)
  dir=$(mktemp -d "$BASE/pgw52-pg-$port-XXXXXX")
  [ "$(id -u)" -eq 0 ] && chown "$PG_USER" "$dir"
  if ! as_server_user "$PG_BIN/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 \
      --locale=C.UTF-8 --locale-provider=icu --icu-locale=es-CO >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    rm -rf "$dir"
    fail "initdb failed"
  fi
  # The members of the role pgw52_con_clave log in with their password, as
  # a clerk's role on a real server does; every other role is trusted.
  as_server_user sh -c "{ printf 'local all +pgw52_con_clave scram-sha-256\nhost all +pgw52_con_clave 127.0.0.1/32 scram-sha-256\n'; cat '$dir/data/pg_hba.conf'; } >'$dir/data/pg_hba.new' && mv '$dir/data/pg_hba.new' '$dir/data/pg_hba.conf'"
  dir=$(launch "$dir" "") || fail "server did not start"
  echo "postgresql://postgres@127.0.0.1:$(port_of_dir "$dir")/postgres"
}

# The port in the name of a server's folder.
port_of_dir() {
  local name=${1##*/pgw52-pg-}
  echo "${name%%-*}"
}

# Starts the server of folder $1 (named for a free port when it was made) with
# the further settings $2, on another free port whenever its port was taken
# meanwhile (the folder renamed for it); prints the folder it runs from. When
# it does not start, prints its log on standard error and removes the folder.
launch() {
  local dir=$1 port moved
  for _ in 1 2 3 4 5; do
    port=$(port_of_dir "$dir")
    echo "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories=$dir -c fsync=off" \
      "-c max_connections=200 $2" >"$dir/options"
    rm -f "$dir/server.log"
    if run_server "$dir" start 2>/dev/null; then
      echo "$dir"
      return 0
    fi
    grep -q "Address already in use" "$dir/server.log" 2>/dev/null || break
    moved="$BASE/pgw52-pg-$(free_port)-${dir##*-}"
    mv "$dir" "$moved"
    dir=$moved
  done
  cat "$dir/server.log" >&2 || true
  rm -rf "$dir"
  return 1
}

# pg_ctl start or stop for the server in folder $1.
run_server() {
  local dir=$1
  if [ "$2" = start ]; then
    as_server_user "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$(cat "$dir/options")" \
      start >/dev/null
  else
    as_server_user "$PG_BIN/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  fi
}

# The folders of the test server of URI $2, for command $1.
server_dirs() {
  local uri=${2:-${PGW52_TEST_POSTGRES:-}}
  [ -n "$uri" ] || fail "$1: give the server's URI (or set PGW52_TEST_POSTGRES)"
  local port
  port=$(sed -nE 's#^postgres(ql)?://[^/]*:([0-9]+)(/.*)?$#\2#p' <<<"$uri")
  [ -n "$port" ] || fail "$1: no port in $uri"
  local dir found=0
  for dir in "$BASE"/pgw52-pg-"$port"-*; do
    [ -d "$dir/data" ] || continue
    found=1
    echo "$dir"
  done
  [ "$found" -eq 1 ] || fail "$1: no test server on port $port"
}

stop() {
  local dir dirs
  dirs=$(server_dirs stop "$1") || exit 1
  for dir in $dirs; do
    run_server "$dir" stop || true
    rm -rf "$dir"
  done
}

halt() {
  local dir dirs
  dirs=$(server_dirs halt "$1") || exit 1
  for dir in $dirs; do run_server "$dir" stop || fail "halt: the server did not stop"; done
}

resume() {
  local dir dirs
  dirs=$(server_dirs resume "$1") || exit 1
  for dir in $dirs; do
    run_server "$dir" start || { cat "$dir/server.log" >&2; fail "resume: the server did not start"; }
  done
}

# Waits up to ten seconds until the primary on port $1 has one standby
# whose replication row meets condition $2.
replicas_with() {
  local n
  for _ in $(seq 1 100); do
    n=$(as_server_user "$PG_BIN/psql" -X -At -h 127.0.0.1 -p "$1" -U postgres -d postgres \
      -c "SELECT count(*) FROM pg_stat_replication WHERE $2" 2>/dev/null || true)
    [ "$n" = 1 ] && return 0
    sleep 0.1
  done
  return 1
}

# A standby of the server of URI $1: a base backup with its recovery settings
# (-R), streaming from the primary over loopback. The primary's pg_hba.conf of
# initdb -A trust already lets the local "postgres" replicate from 127.0.0.1.
# Only once the standby streams is the primary told to wait for it: a commit
# then returns only when the standby holds it too. The standby's copy of the
# settings does not wait, so that it commits alone once promoted.
standby() {
  local primary_dir primary_port port dir
  primary_dir=$(server_dirs standby "$1" | head -n1) || exit 1
  primary_port=$(port_of_dir "$primary_dir")
  port=$(free_port)
  dir=$(mktemp -d "$BASE/pgw52-pg-$port-XXXXXX")
  [ "$(id -u)" -eq 0 ] && chown "$PG_USER" "$dir"
  if ! as_server_user "$PG_BIN/pg_basebackup" -h 127.0.0.1 -p "$primary_port" -U postgres -D "$dir/data" \
      -R -X stream -c fast >"$dir/basebackup.log" 2>&1; then
    cat "$dir/basebackup.log" >&2
    rm -rf "$dir"
    fail "standby: pg_basebackup failed"
  fi
  dir=$(launch "$dir" "-c synchronous_standby_names=") || fail "standby: the server did not start"
  port=$(port_of_dir "$dir")
  replicas_with "$primary_port" "state = 'streaming'" || fail "standby: it does not stream from the primary"
  as_server_user "$PG_BIN/psql" -X -q -h 127.0.0.1 -p "$primary_port" -U postgres -d postgres \
    -c "ALTER SYSTEM SET synchronous_standby_names = '*'" -c "SELECT pg_reload_conf()" >/dev/null ||
    fail "standby: the primary does not take synchronous replication"
  replicas_with "$primary_port" "sync_state = 'sync'" || fail "standby: the primary does not wait for it"
  echo "postgresql://postgres@127.0.0.1:$port/postgres"
}

crash() {
  local dir dirs
  dirs=$(server_dirs crash "$1") || exit 1
  for dir in $dirs; do
    as_server_user "$PG_BIN/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null || fail "crash: the server did not stop"
  done
}

promote() {
  local dir dirs
  dirs=$(server_dirs promote "$1") || exit 1
  for dir in $dirs; do
    as_server_user "$PG_BIN/pg_ctl" -D "$dir/data" -w -t 60 promote >/dev/null || fail "promote: the standby did not take over"
  done
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:-}" ;;
  halt) halt "${2:-}" ;;
  resume) resume "${2:-}" ;;
  standby) standby "${2:-}" ;;
  crash) crash "${2:-}" ;;
  promote) promote "${2:-}" ;;
  *) fail "usage: $0 start | stop [URI] | halt URI | resume URI | standby URI | crash URI | promote URI" ;;
esac
