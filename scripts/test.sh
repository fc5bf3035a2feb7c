#!/usr/bin/env bash
# Installs what is needed, builds the Release and the sanitizer builds, starts a
# throwaway PostgreSQL server, runs every test in both builds and stops the server.
#   scripts/test.sh            both builds
#   scripts/test.sh release    one preset (release, debug, asan or tsan)
# The tsan preset (ThreadSanitizer) builds and runs only the tests labelled
# "threads": the work on worker threads and the shared state it reaches.
# The tests labelled "gui" drive real widgets: they run in a private X server
# (xvfb-run) unless TARNWICK_TEST_DISPLAY=keep asks for the caller's display.
# A test that fails is run once more on its own, so that a failure from a busy
# machine can be told from a fault; both runs are named in the summary at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(release asan)

bash scripts/install-deps.sh

export TARNWICK_PG_DIR=${TARNWICK_PG_DIR:-$(mktemp -d /tmp/tarnwick-pg-XXXXXX)}
# Stopping the server must not turn the tests' outcome into another one.
trap 'bash scripts/pg.sh stop "$TARNWICK_PG_DIR" || echo "warning: the test server in $TARNWICK_PG_DIR did not stop cleanly"' EXIT
eval "$(bash scripts/pg.sh start "$TARNWICK_PG_DIR")"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A reported race fails the test that met it.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
# One private X server for the whole run, so that the widget tests meet the
# platform the program uses on a desktop.
ctest_cmd=(ctest)
if [ "${TARNWICK_TEST_DISPLAY:-}" != keep ]; then
  ctest_cmd=(xvfb-run -a -s "-screen 0 1280x1024x24" ctest)
fi

status=0
summary=()
for preset in "${presets[@]}"; do
  echo "=== $preset: configure and build"
  if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j 2; }; then
    summary+=("$preset: build failed")
    status=1
    continue
  fi
  echo "=== $preset: tests"
  failed_log="build/$preset/Testing/Temporary/LastTestsFailed.log"
  if "${ctest_cmd[@]}" --preset "$preset"; then
    summary+=("$preset: all tests passed")
    continue
  fi
  first=$(sed 's/^[0-9]*://' "$failed_log" 2>/dev/null | tr '\n' ' ')
  echo "=== $preset: running the failed tests again: $first"
  if "${ctest_cmd[@]}" --preset "$preset" --rerun-failed -j 1; then
    summary+=("$preset: passed on the second run: $first")
  else
    summary+=("$preset: FAILED twice: $(sed 's/^[0-9]*://' "$failed_log" 2>/dev/null | tr '\n' ' ')")
    status=1
  fi
done

echo "=== summary"
printf '%s\n' "${summary[@]}"
exit $status
