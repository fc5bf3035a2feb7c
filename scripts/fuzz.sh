#!/usr/bin/env bash
# Runs every libFuzzer target (fuzz/) for SECONDS each, one after the other, and
# prints per target the seconds, executions, coverage and crashes found.
#   scripts/fuzz.sh SECONDS [TARGET...]
# The build goes to build/fuzz (TARNWICK_FUZZ_BUILD to change it). Each target
# grows its own corpus in <build>/corpus/<target>, seeded from
# fuzz/regressions/<target>, the test fixtures and, when present, the shared
# corpus; crashers land in <build>/artifacts/<target>/. Copy a crasher into
# fuzz/regressions/<target>/ once it is fixed so that ctest replays it.
set -euo pipefail

seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARNWICK_FUZZ_BUILD:-$root/build/fuzz}
shared=${TARNWICK_SHARED_CORPUS:-/work/shared/corpus}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(json session datetime number cmdline)

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=OFF \
    -DTARNWICK_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}" >/dev/null

# Seed folders of a target beyond its regressions.
seeds() {
  local dirs=("$root/fuzz/regressions/$1")
  case $1 in
    json) dirs+=("$root/tests/data/jsonparse/JSONTestSuite/test_parsing" "$root/tests/data/jsonsource"
                 "$shared/conformance" "$shared/ndjson") ;;
    session) dirs+=("$root/examples") ;;
  esac
  local d
  for d in "${dirs[@]}"; do [ -d "$d" ] && echo "$d"; done
  return 0
}

# libFuzzer reads every file of a seed folder; keep the big ones out of its way.
max_len=65536
status=0
printf '%-9s %8s %12s %8s %8s %7s\n' target seconds executions cov features crashes
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  artifacts=$build/artifacts/$t
  log=$build/fuzz-$t.log
  mkdir -p "$corpus" "$artifacts"
  mapfile -t seed_dirs < <(seeds "$t")
  marker=$build/.fuzz-start-$t
  touch "$marker"
  start=$(date +%s)
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=$max_len -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "${seed_dirs[@]}" >"$log" 2>&1 || true
  elapsed=$(( $(date +%s) - start ))
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  crashes=$(find "$artifacts" -type f -newer "$marker" \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  printf '%-9s %8s %12s %8s %8s %7s\n' "$t" "$elapsed" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$crashes"
  [ "$crashes" -eq 0 ] || status=1
done
exit $status
