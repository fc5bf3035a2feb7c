#!/usr/bin/env bash
# The SQL window over a large result: builds bench/sqlwin_bench (Release) and
# runs it against the server of the PG* variables (the dev server of
# scripts/pg.sh when PGHOST is unset), offscreen.
#
#   bench/sqlwin.sh [ROWS]        (default 10000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${PGHOST:-}" ]; then
  eval "$(bash "$root/scripts/pg.sh" start)"
fi
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target sqlwin_bench >/dev/null
QT_QPA_PLATFORM=offscreen build/release/bench/sqlwin_bench "${1:-10000000}"
