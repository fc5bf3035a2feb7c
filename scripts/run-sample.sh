#!/usr/bin/env bash
# The main job on the built-in sample: loads examples/orders.json into the table
# example_orders through the saved session examples/orders.jif, unattended from
# the command line, then shows the run's log and the loaded rows.
#
# Installs the dependencies and builds the program when needed. Uses the server
# of PGHOST/PGPORT/PGUSER/PGPASSWORD/PGDATABASE when PGHOST is set; otherwise
# starts a throwaway PostgreSQL on 127.0.0.1 and stops it again at the end.
# Exits with the program's exit code (0 loaded, 1 some records rejected, 2 failed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"   # the session names its source file relative to the repository

bash scripts/install-deps.sh >/dev/null
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build --preset release --target tarnwick -j 2 >/dev/null

work=$(mktemp -d /tmp/tarnwick-sample.XXXXXX)
pgdir=""
cleanup() {
  if [ -n "$pgdir" ]; then bash scripts/pg.sh stop "$pgdir"; fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${PGHOST:-}" ]; then
  # A free port near the usual test port, so a test server already running is left alone.
  port=55440
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
  pgdir=$(mktemp -d /tmp/tarnwick-sample-pg.XXXXXX)
  eval "$(TARNWICK_PG_PORT=$port bash scripts/pg.sh start "$pgdir")"
  echo "Started a throwaway PostgreSQL on 127.0.0.1:$port"
fi

psql -X -q -v ON_ERROR_STOP=1 -f examples/orders_table.sql

# Logon from the command line; the password stays with libpq (PGPASSWORD), off the command line.
logon=("server=$PGHOST")
[ -n "${PGPORT:-}" ] && logon+=("port=$PGPORT")
[ -n "${PGDATABASE:-}" ] && logon+=("database=$PGDATABASE")
[ -n "${PGUSER:-}" ] && logon+=("username=$PGUSER")

set +e
build/release/tarnwick "${logon[@]}" session=examples/orders.jif "logfile=$work/run.log"
code=$?
set -e

echo "== tarnwick exit code: $code"
echo "== log file"
cat "$work/run.log"
echo
echo "== rows of example_orders"
psql -X -c "select * from example_orders order by id"
exit $code
