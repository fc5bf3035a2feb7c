#!/usr/bin/env bash
# Builds the program if needed and runs it. (The sample load arrives with the load path;
# until then this shows the usage text.)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release -j 2 >/dev/null
build/release/tarnwick --help
