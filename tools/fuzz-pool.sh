#!/usr/bin/env bash
# Builds the memory pool's libFuzzer target (preset fuzz: clang, ASan+UBSan), then runs it on its corpus.
#
#   tools/fuzz-pool.sh [LIBFUZZER-OPTION...]     e.g. -max_total_time=600 -jobs=2
#
# The corpus and any crash files stay in build/fuzz; replay a crash with any preset's
# tests/fuzz/pool_fuzz_replay --file <crash file>.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly REPO
readonly BUILD=$REPO/build/fuzz
cd "$REPO"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2
mkdir -p "$BUILD/corpus" "$BUILD/crashes"
cd "$BUILD/crashes"
exec "$BUILD/tests/fuzz/pool_fuzzer" -max_len=16384 "$@" "$BUILD/corpus"
