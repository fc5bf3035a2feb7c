#!/usr/bin/env bash
# The SQL window over a large result: builds bench/sqlwin_bench (Release) and
# runs it offscreen against the server of the PG* variables (the dev server of
# scripts/pg.sh when PGHOST is unset). Prints the time to the first rows, to the
# count and to the last row after a jump to the end, with the client's resident
# and peak memory after each, and keeps them in bench/results/sqlwin-<date>.txt.
#
#   bench/sqlwin.sh [ROWS]        (default 10000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rows=${1:-10000000}
if [ -z "${PGHOST:-}" ]; then
  eval "$(bash "$root/scripts/pg.sh" start)"
fi
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target sqlwin_bench >/dev/null
report=$(QT_QPA_PLATFORM=offscreen build/release/bench/sqlwin_bench "$rows" 2>/dev/null)
echo "$report"

mkdir -p bench/results
out=bench/results/sqlwin-$(date -u +%Y-%m-%d).txt
commit=$(git rev-parse --short HEAD)
# A run from changed sources says so.
git diff --quiet HEAD -- . ':(exclude)bench/results' || commit+="-dirty"
{
  echo "== bench/sqlwin.sh $rows rows, $(date -u '+%Y-%m-%d %H:%M') UTC, commit $commit"
  echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB, $(uname -sr)"
  echo "server: $(psql -X -At -c 'show server_version') on $PGHOST:$PGPORT"
  echo "$report"
  echo
} >> "$out"
echo "kept in $out"
