#!/usr/bin/env bash
# The wizard's figures under Xvfb: how long the JSON source page takes to show
# the tree and first 20 rows of large files (one object per line, and one
# whole-document array), when their record count arrives, and how many times a
# second the run step's controls change during a load of the line file.
#
#   bench/wizard.sh [RECORDS] [WORK_DIR]    (RECORDS default 5000000: about 1 GB a file)
#
# Uses the server of PGHOST/PGPORT/PGUSER/PGPASSWORD/PGDATABASE, or the dev
# server of scripts/pg.sh when PGHOST is unset.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
records=${1:-5000000}
work=${2:-$root/build/bench-wizard}
data=$work/data-$records
mkdir -p "$data"
cd "$root"
[ -n "${PGHOST:-}" ] || eval "$(bash scripts/pg.sh env)"
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build --preset release --target wizard_bench -j 2 >/dev/null
[ -f "$data/records.json" ] || python3 bench/gen_load.py "$records" "$data"
ls -l "$data"/records.ndjson "$data"/records.json

table=bench_wizard_$$
psql -X -q -v ON_ERROR_STOP=1 -c "create table $table (id bigint, name text, qty integer, price numeric(12,2),
  created timestamp, active boolean, address_city text, address_zip varchar(10))"
trap 'psql -X -q -c "drop table if exists $table" >/dev/null 2>&1 || true' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/share"
bench=build/release/bench/wizard_bench
xvfb-run -a "$bench" "$data/records.ndjson" "$data/records.json"
xvfb-run -a "$bench" --run "$table" "$data/records.ndjson"
