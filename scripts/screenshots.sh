#!/usr/bin/env bash
# Pictures of the window for the README: the logon dialog, the start page, the
# main window after a logon with its tree filled, the Options dialog, the batch
# file dialog, the task list, the new-task wizard, the create-table dialog in
# both views (and as its statements run), the target step with a filled map (and as it waits for its
# connection), the import wizard's steps
# over the example session, and the SQL window with a table's rows and with an
# error in red, at 100 % and at 200 % scale (names ending in "@2x").
# Starts a throwaway
# PostgreSQL with the sample table loaded, opens the window under Xvfb, and
# writes the PNG files into the folder given as the first argument (a new
# folder of its own when none is given), which it names at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

out=${1:-}
if [ -z "$out" ]; then out=$(mktemp -d /tmp/tarnwick-screenshots.XXXXXX); fi
mkdir -p "$out"
out=$(cd "$out" && pwd)

[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
if ! log=$(cmake --build --preset release --target tarnwick tarnwick_screenshots -j 2 2>&1); then
  echo "$log" >&2
  exit 2
fi

work=$(mktemp -d /tmp/tarnwick-shots-work.XXXXXX)
pgdir=""
cleanup() {
  if [ -n "$pgdir" ]; then bash scripts/pg.sh stop "$pgdir" >/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A free port near the usual test port, so a server already running is left alone.
port=55450
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
pgdir=$(mktemp -d /tmp/tarnwick-shots-pg.XXXXXX)
settings=$(TARNWICK_PG_PORT=$port bash scripts/pg.sh start "$pgdir")
eval "$settings"
psql -X -q -v ON_ERROR_STOP=1 -f examples/orders_table.sql
build/release/tarnwick "server=$PGHOST" "port=$PGPORT" "database=$PGDATABASE" "username=$PGUSER" \
  session=examples/orders.jif "logfile=$work/run.log" >/dev/null || true

# The window's settings (saved logons, start page) of this run alone.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
# The batch file pictures use a copy of the example session (the dialog saves
# the logon into it), and a stand-in `crontab` keeping its table in the work
# folder, so the user's own crontab is never touched.
mkdir -p "$work/jobs" "$work/bin"
sed "s#^SourceFile=.*#SourceFile=$root/examples/orders.json#" examples/orders.jif >"$work/jobs/orders.jif"
export TARNWICK_SESSION="$work/jobs/orders.jif" TARNWICK_PROGRAM="$root/build/release/tarnwick"
cat >"$work/bin/crontab" <<'EOF'
#!/bin/sh
table="$(dirname "$0")/../crontab.txt"
case "$1" in
-l) [ -f "$table" ] || { echo "no crontab for $(id -un)" >&2; exit 1; }; cat "$table";;
-) cat >"$table";;
*) exit 2;;
esac
EOF
chmod 755 "$work/bin/crontab"
export PATH="$work/bin:$PATH"
shots=build/release/tests/screenshots/tarnwick_screenshots
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 2600x1800x24" "$shots" "$out"
rm -rf "$XDG_CONFIG_HOME"
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2600x1800x24" "$shots" "$out" "@2x"

echo "Screenshots in $out"
