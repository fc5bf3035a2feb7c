#!/usr/bin/env bash
# Builds the JSON reading benchmark (Release, with the peer library) and runs it.
#   bench/jsonread.sh [DATA_DIR]
# Input files are generated once into DATA_DIR (default build/jsonread-bench/data);
# the corpus under /work/shared/corpus is used when present.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/jsonread-bench
data=${1:-$build/data}
corpus=${TARNWICK_CORPUS:-/work/shared/corpus}
[ -d "$corpus" ] || corpus=""

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF >/dev/null
cmake --build "$build" --target tarnwick_jsonsource -j 2 >/dev/null
g++ -std=c++20 -O2 -DNDEBUG -DTARNWICK_BENCH_PEER -Isrc bench/bench_jsonread.cpp \
  "$build/src/jsonsource/libtarnwick_jsonsource.a" "$build/src/log/libtarnwick_log.a" \
  "$build/src/platform/libtarnwick_platform.a" -lsimdjson -o "$build/bench_jsonread"
"$build/bench_jsonread" "$data" $corpus
