#!/usr/bin/env bash
# The wizard's figures under Xvfb: how long the JSON source page takes to show
# the tree and first 20 rows of large files (one object per line, one
# whole-document array, each opened as the first and as the second file of the
# page, and an object whose root record holds the array as a member), when
# their record count arrives, the window's longest pause meanwhile, and how
# many times a second the run step's controls change during a load of
# the line file.
#
#   bench/wizard.sh [RECORDS] [WORK_DIR]    (RECORDS default 5000000: about 1 GB a file)
#   KEEP_DATA=1 keeps the generated files; otherwise they are deleted at the end.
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
# The shape of a feature collection: the root record holds the large array.
[ -f "$data/member.json" ] || { printf '{"meta":{"n":1},"items":'; cat "$data/records.json"; printf '}\n'; } >"$data/member.json"
ls -l "$data"/records.ndjson "$data"/records.json "$data"/member.json

table=bench_wizard_$$
psql -X -q -v ON_ERROR_STOP=1 -c "create table $table (id bigint, name text, qty integer, price numeric(12,2),
  created timestamp, active boolean, address_city text, address_zip varchar(10))"
cleanup() {
    psql -X -q -c "drop table if exists $table" >/dev/null 2>&1 || true
    [ -n "${KEEP_DATA:-}" ] || rm -rf "$data"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/share"
bench=build/release/bench/wizard_bench
# Each layout as the first and as the second file of the page.
xvfb-run -a "$bench" "$data/records.ndjson" "$data/records.json"
xvfb-run -a "$bench" "$data/records.json" "$data/records.ndjson"
xvfb-run -a "$bench" "$data/member.json"
xvfb-run -a "$bench" --run "$table" "$data/records.ndjson"
