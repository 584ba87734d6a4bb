#!/usr/bin/env bash
# Start-up and memory of deskflip.exe against its two baselines, under the project's Wine harness: the same-UI
# baseline (same window, controls, texts, manifest, tray icon, private heap with its 20 MiB region) and the empty
# window. startup_timing launches the three round-robin, each time from process creation to its first visible
# top-level window, reads RssAnon with the window up, and prints medians, minimums and ratios.
#
#   bench/startup/measure.sh [BUILD_DIR [ROUNDS [RUNS]]] [NAME=EXE...]   defaults: build/win32, 20 rounds, 1 run
#
# BUILD_DIR is a Windows build tree (win32, win64, bench-win32, bench-win64) with deskflip.exe and bench/startup
# built. NAME=EXE adds programs to the same rounds, for instance an older deskflip.exe to compare with. The machine, the sizes and each run's report go to stdout and to build/startup-artifacts/. The timings are
# whole-process wall times on a shared machine: compare programs within one run, never across runs.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
readonly REPO
positional=()
while [[ $# -gt 0 && $1 != *=* ]]; do positional+=("$1"); shift; done
BUILD=$(cd "${positional[0]:-$REPO/build/win32}" && pwd)
readonly BUILD ROUNDS=${positional[1]:-20} RUNS=${positional[2]:-1}
readonly EXTRA=("$@")
readonly HARNESS=$REPO/tools/wine-harness.sh

need() { [[ -f $1 ]] || { echo "measure: $1 is not built (cmake --build $BUILD)" >&2; exit 2; }; }
readonly DESKFLIP=$BUILD/deskflip.exe BASELINES=$BUILD/bench/startup
readonly SAME_UI=$BASELINES/baseline_same_ui.exe EMPTY=$BASELINES/baseline_empty_window.exe
readonly TIMING=$BASELINES/startup_timing.exe
for exe in "$DESKFLIP" "$SAME_UI" "$EMPTY" "$TIMING"; do need "$exe"; done
for extra in "${EXTRA[@]}"; do need "${extra#*=}"; done

ARTIFACTS=$REPO/build/startup-artifacts
mkdir -p "$ARTIFACTS"
LOG=$ARTIFACTS/$(basename "$BUILD")-$(date +%Y%m%d-%H%M%S).txt
readonly ARTIFACTS LOG

eval "$("$HARNESS" env)"
{
    echo "date:     $(date -Iseconds)"
    echo "machine:  $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n1), $(nproc) cores, $(uname -sr)"
    echo "wine:     $(wine --version), i386 $("$HARNESS" mode)"
    echo "build:    $BUILD ($(file -b "$DESKFLIP" | cut -d, -f1))"
    for exe in "$DESKFLIP" "$SAME_UI" "$EMPTY" "${EXTRA[@]#*=}"; do
        printf 'size:     %-52s %8d bytes\n' "${exe#"$REPO"/}" "$(stat -c %s "$exe")"
    done
    echo "rounds:   $ROUNDS per run, $RUNS run(s); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
} | tee "$LOG"

for ((run = 1; run <= RUNS; run++)); do
    echo "-- run $run of $RUNS" | tee -a "$LOG"
    "$HARNESS" run --expect '^startup: report' "$TIMING" --rounds "$ROUNDS" \
        empty="$EMPTY" same_ui="$SAME_UI" deskflip="$DESKFLIP" "${EXTRA[@]}" | tee -a "$LOG"
    echo "load after run $run: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$LOG"
done
# All runs together: per program the median and minimum of every launch outside the warm-up rounds.
# stat NAME COLUMN median|min : COLUMN of the launch lines is 4 (wall ms), 6 (processor ms) or 9 (RssAnon KiB).
stat() {
    awk -v name="$1" -v column="$2" '$1 == "launch" && $3 == name && !/warm-up/ { print $column }' "$LOG" | sort -g |
        awk -v want="$3" '{ v[NR] = $1 } END {
            if (want == "min") print v[1]; else print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
names=(empty same_ui deskflip "${EXTRA[@]%%=*}")
{
    echo "-- all $RUNS run(s) together, $((ROUNDS * RUNS)) rounds per program"
    printf '%-10s %10s %10s %10s %10s %12s\n' program "median ms" "min ms" "CPU med" "CPU min" "RssAnon KiB"
    for name in "${names[@]}"; do
        printf '%-10s %10s %10s %10s %10s %12s\n' "$name" "$(stat "$name" 4 median)" "$(stat "$name" 4 min)" \
            "$(stat "$name" 6 median)" "$(stat "$name" 6 min)" "$(stat "$name" 9 median)"
    done
    for name in "${names[@]:2}"; do
        for reference in same_ui empty; do
            printf '%-20s medians %s, minimums %s, CPU medians %s, RssAnon %+d KiB\n' "$name / $reference" \
                "$(ratio "$(stat "$name" 4 median)" "$(stat "$reference" 4 median)")" \
                "$(ratio "$(stat "$name" 4 min)" "$(stat "$reference" 4 min)")" \
                "$(ratio "$(stat "$name" 6 median)" "$(stat "$reference" 6 median)")" \
                "$(awk -v a="$(stat "$name" 9 median)" -v b="$(stat "$reference" 9 median)" 'BEGIN { print a - b }')"
        done
    done
} | tee -a "$LOG"
echo "measure: written to $LOG"
