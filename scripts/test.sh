#!/usr/bin/env bash
# Installs what is needed, builds the Release and the sanitizer builds, starts a
# throwaway PostgreSQL server, runs every test in both builds and stops the server.
#   scripts/test.sh            both builds
#   scripts/test.sh release    one preset (release, debug or asan)
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(release asan)

bash scripts/install-deps.sh

export TARNWICK_PG_DIR=${TARNWICK_PG_DIR:-$(mktemp -d /tmp/tarnwick-pg-XXXXXX)}
trap 'bash scripts/pg.sh stop "$TARNWICK_PG_DIR"' EXIT
eval "$(bash scripts/pg.sh start "$TARNWICK_PG_DIR")"

status=0
for preset in "${presets[@]}"; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j 2
  echo "=== $preset: tests"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --preset "$preset" || status=1
done
exit $status
