#!/usr/bin/env bash
# Times the memory pool on Linux and under Wine (i686 and x86-64) in interleaved rounds, one JSON file per run, for
# tools/plot-pool-timings.py. Each TREE is a source tree whose bench presets are built (cmake --preset bench,
# bench-win32, bench-win64; targets pool_benchmark and pool_timing), say the tree before and after a change:
# every round runs each tree's builds once, in turn, so that both see the same load of the machine.
#
#   tools/time-pool.sh OUTDIR ROUNDS LABEL=TREE [LABEL=TREE...]
#
# Writes OUTDIR/LABEL-linux-R.json, LABEL-win32-R.json and LABEL-win64-R.json for round R; a build that is missing
# is skipped with a note. Wine runs go through this tree's tools/wine-harness.sh.
set -euo pipefail

readonly REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[[ $# -ge 3 ]] || { sed -n '2,10p' "$0" >&2; exit 2; }
readonly OUT=$1 ROUNDS=$2
shift 2
mkdir -p "$OUT"

for round in $(seq 1 "$ROUNDS"); do
    for pair in "$@"; do
        label=${pair%%=*} tree=${pair#*=}
        linux=$tree/build/bench/bench/pool_benchmark
        if [[ -x $linux ]]; then
            echo "time-pool: round $round, $label, linux" >&2
            "$linux" --benchmark_repetitions=5 --benchmark_min_time=0.2 --benchmark_out_format=json \
                --benchmark_out="$OUT/$label-linux-$round.json" >/dev/null
        else
            echo "time-pool: no $linux" >&2
        fi
        for preset in win32 win64; do
            exe=$tree/build/bench-$preset/bench/pool_timing.exe
            if [[ -f $exe ]]; then
                echo "time-pool: round $round, $label, $preset" >&2
                "$REPO/tools/wine-harness.sh" run "$exe" --json >"$OUT/$label-$preset-$round.json"
            else
                echo "time-pool: no $exe" >&2
            fi
        done
    done
done
