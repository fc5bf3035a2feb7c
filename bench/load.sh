#!/usr/bin/env bash
# The load benchmark: how fast Tarnwick fills a table, against psql's \copy of
# the same rows as flat text (the physical reference).
#
#   bench/load.sh [RECORDS] [WORK_DIR]        (RECORDS default 1000000; 200000 on a shared 2-core machine)
#
# Untimed: builds the program (Release), makes the data (bench/gen_load.py: one
# object per line, the same records as one whole-document array, the same rows
# as tab-separated text) and the table. Timed, one after another on the same
# table: \copy of the text, then Tarnwick with the write methods "values_array"
# and "copy" on both JSON layouts. Then Update and Upsert by the key id (unique)
# of a table that already holds every other record with other values, so that
# half the keys are new and half exist: psql's reference (\copy into a
# temporary table and the same merge statement) beside Tarnwick's default
# method on the one-object-per-line file; MERGE_ONE_BY_ONE=1 adds the
# record-by-record Upsert. Every run's table is checked against its group's
# reference (row count and a digest of all rows). Prints rows/s, the ratio to
# the group's reference, the peak memory and the CPU time of each run's client
# (/usr/bin/time -v), and keeps the table with the machine's description in
# bench/results/<date>.txt. ERRORS_TO_ALLOW sets the sessions' error limit
# (default 0: none; a new session allows 50).
#
# Uses the server of PGHOST/PGPORT/PGUSER/PGPASSWORD/PGDATABASE, or the dev
# server of scripts/pg.sh when PGHOST is unset.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
records=${1:-1000000}
work=${2:-$root/build/bench-load}
build=$work/build
data=$work/data-$records
mkdir -p "$work" "$data" "$root/bench/results"

[ -n "${PGHOST:-}" ] || eval "$(bash "$root/scripts/pg.sh" env)"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF >/dev/null
cmake --build "$build" --target tarnwick -j 2 >/dev/null
program=$build/tarnwick

if [ ! -s "$data/records.tsv" ]; then
  echo "Making $records records in $data"
  python3 "$root/bench/gen_load.py" "$records" "$data"
fi

table=bench_load_$$
psql_q() { psql -X -q -v ON_ERROR_STOP=1 "$@"; }
psql_q -c "drop table if exists $table; create table $table (id bigint, name text, qty integer,
  price numeric(12,2), created timestamp, active boolean, address_city text, address_zip varchar(10))"
trap 'psql_q -c "drop table if exists $table" >/dev/null 2>&1 || true' EXIT

fields="id*bigint**NULL|name*text**NULL|qty*integer**NULL|price*numeric(12,2)**NULL"
fields+="|created*timestamp*yyyy-mm-dd hh24:mi:ss*NULL|active*boolean**NULL"
fields+="|address_city*text**NULL|address_zip*varchar(10)**NULL"
session() {   # session FILE SOURCE [LOADTYPE]
  cat >"$1" <<SESSION
[Load]
ConvertType=JsonToTable
SourceType=Json
DestType=Table
SourceFile=$2
DataItem=
Sublevel=2
RecordOn=
DestSchema=public
DestTable=$table
LoadType=${3:-1}
UpdateKey=id
DestFields=$fields
ErrorsToAllow=${ERRORS_TO_ALLOW:-0}
LogFile=
SESSION
}
session "$work/ndjson.jif" "$data/records.ndjson"
session "$work/array.jif" "$data/records.json"
session "$work/update.jif" "$data/records.ndjson" 2
session "$work/upsert.jif" "$data/records.ndjson" 3

# The write method comes from the settings file of a private application-data folder.
export XDG_DATA_HOME=$work/xdg
mkdir -p "$XDG_DATA_HOME/Tarnwick"
logon=("server=$PGHOST" "port=${PGPORT:-5432}" "database=${PGDATABASE:-$USER}" "username=${PGUSER:-$USER}")

digest() { psql -X -At -c "select count(*) || ' ' || md5(coalesce(string_agg(t::text, '|' order by id, t::text), '')) from $table t"; }
prepare=truncate
# Before a merge run: every other record (odd id) with other values.
half() { psql_q -c "truncate $table; insert into $table select id, 'old ' || id, 0, 0, created, not active, 'nowhere', '0'
  from ${table}_all where id % 2 = 1"; }

results=()
reference_rate=""
reference_digest=""
run() {   # run LABEL COMMAND...
  local label=$1; shift
  if [ "$prepare" = truncate ]; then psql_q -c "truncate $table"; else $prepare; fi
  psql_q -c "vacuum analyze $table" >/dev/null
  psql_q -c "checkpoint" >/dev/null
  local timing=$work/time.txt
  local code=0
  /usr/bin/time -v -o "$timing" "$@" >"$work/run.out" 2>&1 || code=$?
  local seconds rss cpu
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,p,":"); s=0; for(i=1;i<=n;i++) s=s*60+p[i]; print s}' "$timing")
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2/1024}' "$timing")
  cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.2f", s}' "$timing")
  local rows_digest
  rows_digest=$(digest)
  local rate ratio check
  rate=$(awk -v n="$records" -v s="$seconds" 'BEGIN {printf "%.0f", (s > 0 ? n / s : 0)}')
  if [ -z "$reference_rate" ]; then
    reference_rate=$rate
    reference_digest=$rows_digest
  fi
  ratio=$(awk -v r="$rate" -v b="$reference_rate" 'BEGIN {printf "%.2f", (b > 0 ? r / b : 0)}')
  check="same rows"
  [ "$rows_digest" = "$reference_digest" ] || check="ROWS DIFFER (${rows_digest%% *} rows)"
  [ "$code" = 0 ] || check="$check, exit code $code (see $work/${label// /_}.out)"
  cp "$work/run.out" "$work/${label// /_}.out"
  results+=("$(printf '%-24s %7.2f s %9s rows/s %5s x %7s MB %6s s CPU  %s' "$label" "$seconds" "$rate" "$ratio" "$rss" "$cpu" "$check")")
  echo "${results[-1]}"
}


echo "run                       wall time      rows/s  vs ref  peak RSS  client CPU"
run "psql \\copy (tsv)" psql -X -q -v ON_ERROR_STOP=1 -c "\\copy $table from '$data/records.tsv'"
for layout in ndjson array; do
  for method in values_array copy; do
    printf '[DBImport]\nWriteMethod=%s\n' "$method" >"$XDG_DATA_HOME/Tarnwick/config.ini"
    run "$method $layout" "$program" "${logon[@]}" "session=$work/$layout.jif" "logfile=$work/run.log"
  done
done

# Update and Upsert: the rows all records give, kept apart to prepare each run.
psql_q -c "drop table if exists ${table}_all; create table ${table}_all as select * from $table"
psql_q -c "create unique index on $table (id)"
trap 'psql_q -c "drop table if exists $table, ${table}_all" >/dev/null 2>&1 || true' EXIT
cols="name=s.name, qty=s.qty, price=s.price, created=s.created, active=s.active, address_city=s.address_city, address_zip=s.address_zip"
prepare=half
rm -f "$XDG_DATA_HOME/Tarnwick/config.ini"   # the default method
for load in update upsert; do
  reference_rate=""
  if [ $load = update ]; then
    merge="update $table t set $cols from s where t.id = s.id"
  else
    merge="insert into $table select * from s on conflict (id) do update set ${cols//s./excluded.}"
  fi
  run "psql $load (\\copy+merge)" psql -X -q -v ON_ERROR_STOP=1 -c "create temp table s (like $table)" \
    -c "\\copy s from '$data/records.tsv'" -c "$merge"
  run "$load ndjson" "$program" "${logon[@]}" "session=$work/$load.jif" "logfile=$work/run.log"
  if [ $load = upsert ] && [ "${MERGE_ONE_BY_ONE:-0}" = 1 ]; then
    printf '[DBImport]\nWriteMethod=one_by_one\n' >"$XDG_DATA_HOME/Tarnwick/config.ini"
    run "one_by_one upsert ndjson" "$program" "${logon[@]}" "session=$work/$load.jif" "logfile=$work/run.log"
    rm -f "$XDG_DATA_HOME/Tarnwick/config.ini"
  fi
done

out=$root/bench/results/$(date -u +%Y-%m-%d).txt
# A run from changed sources says so; the results kept here do not count.
commit=$(git -C "$root" rev-parse --short HEAD)
git -C "$root" diff --quiet HEAD -- . ':(exclude)bench/results' || commit+="-dirty"
{
  echo "== bench/load.sh $records records, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit, errors allowed ${ERRORS_TO_ALLOW:-0}"
  echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB, $(uname -sr)"
  echo "server: $(psql -X -At -c 'show server_version') on $PGHOST:${PGPORT:-5432}"
  echo "files: ndjson $(du -h "$data/records.ndjson" | cut -f1), array $(du -h "$data/records.json" | cut -f1), tsv $(du -h "$data/records.tsv" | cut -f1)"
  printf '%s\n' "${results[@]}"
  echo
} | tee -a "$out"
echo "kept in $out"
