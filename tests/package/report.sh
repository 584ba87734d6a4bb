# shellcheck shell=bash
# The package tests' reporting, sourced by both scripts: one PASS/FAIL line per check, then the wall time since T0
# and "package: N passed, M failed".
passed=0 failed=0 summarised=0
pass() { passed=$((passed + 1)); echo "PASS: $*"; }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
# check DESCRIPTION COMMAND... : passes when COMMAND succeeds.
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
# check_eq DESCRIPTION EXPECTED ACTUAL
check_eq() {
    if [[ $2 == "$3" ]]; then pass "$1"; else fail "$1 (expected '$2', got '$3')"; fi
}
elapsed() { awk -v a="$T0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }
# summarised tells the scripts' exit traps that the summary was printed.
# shellcheck disable=SC2034
summary() {
    summarised=1
    echo "package: wall time $(elapsed) s"
    echo "package: $passed passed, $failed failed"
}
