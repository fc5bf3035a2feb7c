#!/usr/bin/env bash
# Starts or stops a throwaway PostgreSQL server for tests and the sample run.
#   scripts/pg.sh start [DIR]   initdb (first time) + start; prints the settings
#   scripts/pg.sh stop  [DIR]   stops it and removes its data folder
#   scripts/pg.sh env   [DIR]   prints the settings as export lines
# The server listens on 127.0.0.1 only, on port $TARNWICK_PG_PORT (default 55432),
# with fsync off. It runs as the postgres user when started by root.
set -euo pipefail

cmd=${1:-}
dir=${2:-${TARNWICK_PG_DIR:-/tmp/tarnwick-pg}}
port=${TARNWICK_PG_PORT:-55432}
user=tarnwick
password=tarnwick
database=tarnwick

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$pgbin" ] || { echo "PostgreSQL server binaries not found (run scripts/install-deps.sh)" >&2; exit 2; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

print_env() {
  cat <<EOT
export PGHOST=127.0.0.1
export PGPORT=$port
export PGUSER=$user
export PGPASSWORD=$password
export PGDATABASE=$database
EOT
}

case "$cmd" in
  start)
    if [ ! -s "$dir/data/PG_VERSION" ]; then
      mkdir -p "$dir"
      [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
      pwfile=$(mktemp)
      echo "$password" > "$pwfile"
      [ "$(id -u)" -eq 0 ] && chown postgres "$pwfile"
      as_owner "$pgbin/initdb" -D "$dir/data" -U "$user" --pwfile="$pwfile" -A scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
        || { cat "$dir/initdb.log" >&2; rm -f "$pwfile"; exit 2; }
      rm -f "$pwfile"
    fi
    if ! as_owner "$pgbin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
      as_owner "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -p $port -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c unix_socket_directories=$dir -c max_connections=50" \
        start >/dev/null || { cat "$dir/server.log" >&2; exit 2; }
    fi
    PGPASSWORD=$password "$pgbin/psql" -h 127.0.0.1 -p "$port" -U "$user" -d postgres -tAc \
      "select 1 from pg_database where datname='$database'" | grep -q 1 \
      || PGPASSWORD=$password "$pgbin/psql" -h 127.0.0.1 -p "$port" -U "$user" -d postgres -qc "create database $database" 
    print_env
    ;;
  stop)
    if [ -d "$dir/data" ]; then
      as_owner "$pgbin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
      rm -rf "$dir"
    fi
    ;;
  env)
    print_env
    ;;
  *)
    echo "usage: $0 start|stop|env [DIR]" >&2
    exit 2
    ;;
esac
